// The coil geometry of one channel of one sensor system: the calibration
// folder from the configuration, then the layout the sensor code names.
#include <climits>
#include <cstdio>

#include "geometry/sq_lib_general.h"
#include "support/sq_message.h"

namespace {

constexpr const char *msg_instrument_not_defined = "\n ERROR!  Instrument not defined. Sensor code %d\n";

// Sensor codes below this address their built-in layout by ich - 1; the
// measured layouts match ich itself against the position file.
constexpr int first_numbered_code = 41;

bool is_builtin(int isns) { return isns >= 28 && isns <= 36; }

bool is_measured(int isns) { return isns == 45 || isns == 55 || isns == 153 || isns == 154; }

}  // namespace

const char *sq_site_folders::cal_data()
{
    if (!looked_up_) {
        looked_up_ = true;
        iniFilePtr ini(rk_openBrowserIni());
        found_ = ini != nullptr;
        if (found_) {
            if (rk_iniReadValue(ini.get(), RK_INI_PATHS, RK_INI_CAL_DATA, iniString, cal_data_) == nullptr)
                sq_text::copy(cal_data_, RK_INI_CAL_DATA_DEFAULT);
            rk_dropTrailingSeparator(cal_data_);
        }
    }
    return found_ ? cal_data_ : nullptr;
}

ch_info sq_get_ch_pos(int ich, int isns, char *date)
{
    sq_site_folders site;
    return sq_get_ch_pos(ich, isns, date, site);
}

ch_info sq_get_ch_pos(int ich, int isns, char *date, sq_site_folders &site)
{
    ch_info c{};
    const char *folder = site.cal_data();
    if (folder == nullptr) {
        sq_note("%s", RK_MSG_CONFIG_NOT_FOUND);
        c.number = -1;
        return c;
    }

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
