// The coil geometry of one channel of one sensor system: the calibration
// folder from the configuration, then the layout the sensor code names.
#include <climits>
#include "support/sq_message.h"
#include <cstdio>

#include "geometry/sq_lib_general.h"
#include "support/rk_ini.h"

namespace {

constexpr const char *msg_instrument_not_defined =
    "\n ERROR!  Instrument not defined. Sensor code %d\n";

// Sensor codes below this address their built-in layout by ich - 1; the
// measured layouts match ich itself against the position file.
constexpr int first_numbered_code = 41;

bool is_builtin(int isns)
{
    return isns >= 28 && isns <= 36;
}

bool is_measured(int isns)
{
    return isns == 45 || isns == 55 || isns == 153 || isns == 154;
}

} // namespace

ch_info sq_get_ch_pos(int ich, int isns, char *date)
{
    ch_info c{};
    iniFileStruct *ini = rk_openBrowserIni();
    if (ini == nullptr) {
        sq_note("%s", RK_MSG_CONFIG_NOT_FOUND);
        c.number = -1;
        return c;
    }
    char folder[RK_INI_LINE_SIZE] = "";
    if (rk_iniReadValue(ini, RK_INI_PATHS, RK_INI_CAL_DATA, iniString, folder) == nullptr)
        sq_text::copy(folder, RK_INI_CAL_DATA_DEFAULT);
    rk_iniClose(ini);
    rk_dropTrailingSeparator(folder);

    int a = ich;
    if (isns < first_numbered_code)
        a = ich == INT_MIN ? -1 : ich - 1;

    if (is_builtin(isns))
        return sq_builtin_ch_pos(a, isns);
    if (is_measured(isns))
        return sq_measured_ch_pos(a, isns, date, folder);
    sq_warn(msg_instrument_not_defined, isns);
    return c;
}
