// The measured layouts (sensor codes 45, 55, 153 and 154): coil positions
// read from the dated sensor position file of the calibration folder, with
// a fixed-name file as fallback, and the note of the file used last.
#include <climits>
#include <cstdio>
#include <cstring>

#include "geometry/sq_lib_general.h"
#include "support/rk_numbers.h"
#include "support/rk_platform.h"
#include "support/rk_select_file.h"
#include "support/sq_message.h"

namespace {

constexpr const char *msg_position_file_not_found = "\n WARNING! Position file not found!\n";
constexpr const char *msg_using_file = "\n WARNING! Using sensor position file %s\n";
constexpr const char *msg_using_old_file = "\n WARNING! Using OLD sensor position file %s\n";
constexpr const char *msg_cannot_open = "\n ERROR ! Can't open file %s\n";
constexpr const char *msg_channel_not_found = "\n ERROR ! Channel no. %d not found in file.\n";
constexpr const char *msg_fallback_too_long =
    "\n ERROR ! Sensor position file path %s%s has %zu characters, more than the %d the name "
    "buffer holds\n";

// The path of the position file chosen last, kept while the library stays
// loaded: the messages naming the file in use appear once per change of file.
char tempFileName[SQ_POS_TEMP_NAME_SIZE] = "";

struct measured_layout {
    int isns;
    const char *prefix;    // of the dated file names
    const char *fallback;  // in the calibration folder; null for none
    bool announce;         // name a newly chosen dated file
};

constexpr measured_layout measured_layouts[] = {
    {45, "pos045", nullptr, false},
    {55, "pos55", "/chpos_55.dat", true},
    {153, "pos153", "/chpos_153.dat", true},
    {154, "pos154", "/chpos_154.dat", false},
};

const measured_layout *find_layout(int isns)
{
    for (const measured_layout &m : measured_layouts)
        if (m.isns == isns)
            return &m;
    return nullptr;
}

// Notes `path` as the file in use; true when it differs from the one noted.
bool note_file_in_use(const char *path)
{
    if (std::strncmp(path, tempFileName, sizeof tempFileName) == 0)
        return false;
    sq_text::copy(tempFileName, path);
    return true;
}

// One line of a position file: channel number, position, orientation.
struct position_line {
    int number = 0;
    float r[3] = {};
    float u[3] = {};
};

// Reads lines from the top, at most SQ_POS_MAX_LINES, up to the first whose
// channel number is `a`. Once a read fails every further read fails too.
bool find_line(FILE *file, int a, position_line &line)
{
    for (int n = 0; n < SQ_POS_MAX_LINES; ++n) {
        line = position_line{};
        float values[6] = {};
        const int got = rk_scan_channel_position(file, &line.number, values);
        for (int k = 0; k < 3; ++k) {
            line.r[k] = values[k];
            line.u[k] = values[3 + k];
        }
        if (got < 1)
            return false;
        if (line.number == a)
            return true;
    }
    return false;
}

// Baseline of the gradiometers of code 45, in millimetres.
constexpr float baseline_45 = 79.6f;

void set_magnetometer(ch_info &c)
{
    c.ncoils = 1;
    c.wgt[0] = 1.0f;
}

// Code 45: millimetres; the orientation is divided by its squared length
// (a unit vector stays as it is). Channels 0 to 15 are gradiometers whose
// second coil lies 79.6 mm along the orientation.
void fill_45(ch_info &c, const position_line &line)
{
    const float w = line.u[0] * line.u[0] + line.u[1] * line.u[1] + line.u[2] * line.u[2];
    for (int k = 0; k < 3; ++k) {
        c.pos[0].r_s.comp[k] = line.r[k];
        c.pos[0].u_s.comp[k] = w != 0.0f ? line.u[k] / w : line.u[k];
    }
    if (line.number > 15) {
        set_magnetometer(c);
        return;
    }
    c.ncoils = 2;
    c.wgt[0] = 1.0f;
    c.wgt[1] = -1.0f;
    for (int k = 0; k < 3; ++k) {
        c.pos[1].r_s.comp[k] = static_cast<float>(static_cast<double>(c.pos[0].r_s.comp[k]) +
                                                  static_cast<double>(baseline_45) * c.pos[0].u_s.comp[k]);
        c.pos[1].u_s.comp[k] = line.u[k];
    }
}

// Codes 55 (centimetres), 153 and 154 (millimetres): one coil.
void fill_magnetometer(ch_info &c, const position_line &line, float scale)
{
    set_magnetometer(c);
    for (int k = 0; k < 3; ++k) {
        c.pos[0].r_s.comp[k] = scale * line.r[k];
        c.pos[0].u_s.comp[k] = line.u[k];
    }
}

// Opens the chosen file, or for the layouts that have one the fallback file;
// null, with a message, when neither opens. `path` ends holding the last path
// tried.
FILE *open_position_file(const measured_layout &m, const char *cal_folder, char (&path)[SQ_POS_NAME_SIZE])
{
    if (FILE *file = rk_fopen_regular(path))
        return file;
    if (m.fallback == nullptr) {
        sq_warn(msg_cannot_open, path);
        return nullptr;
    }
    const std::size_t length = std::strlen(cal_folder) + std::strlen(m.fallback);
    if (length >= sizeof path) {
        sq_warn(msg_fallback_too_long, cal_folder, m.fallback, length, SQ_POS_NAME_SIZE - 1);
        return nullptr;
    }
    const std::size_t folder_length = std::strlen(cal_folder);
    std::memcpy(path, cal_folder, folder_length);
    std::memcpy(path + folder_length, m.fallback, length - folder_length + 1);
    if (note_file_in_use(path))
        sq_note(msg_using_old_file, path);
    FILE *file = rk_fopen_regular(path);
    if (file == nullptr)
        sq_warn(msg_cannot_open, path);
    return file;
}

}  // namespace

ch_info sq_measured_ch_pos(int a, int isns, const char *date, const char *cal_folder)
{
    ch_info c{};
    const measured_layout *m = find_layout(isns);
    if (m == nullptr || cal_folder == nullptr)
        return c;

    char path[SQ_POS_NAME_SIZE] = "";
    sq_text::copy(path, m->prefix);
    if (!rk_selectFile(cal_folder, path, sizeof path, date, false)) {
        // Nothing to read the geometry from: the channel gets no coils.
        sq_note("%s", msg_position_file_not_found);
        return c;
    }
    if (note_file_in_use(path) && m->announce)
        sq_note(msg_using_file, path);

    FILE *file = open_position_file(*m, cal_folder, path);
    if (file == nullptr)
        return c;

    position_line line;
    const bool found = find_line(file, a, line);
    std::fclose(file);
    if (!found) {
        sq_warn(msg_channel_not_found, a < INT_MAX ? a + 1 : a);
        if (isns != 45)
            set_magnetometer(c);
        return c;
    }
    switch (isns) {
    case 45: fill_45(c, line); break;
    case 55: fill_magnetometer(c, line, 10.0f); break;
    default: fill_magnetometer(c, line, 1.0f); break;
    }
    return c;
}
