// Sensor geometry and channel description: the coil layouts of the sensor
// systems, complete channel descriptions, channel lists by type, lookup by
// label, and tidy rounding of numbers and axis ranges.
#pragma once

#include "header/header256.h"
#include "header/header640.h"
#include "support/rk_ini.h"

// Room of the name buffer used while a position file is chosen, terminator
// included: the chosen path and the fallback path must fit it.
constexpr int SQ_POS_NAME_SIZE = 128;
// Room of the path of the position file used last, terminator included.
constexpr int SQ_POS_TEMP_NAME_SIZE = 256;
// Lines of a position file searched for a channel, from its top.
constexpr int SQ_POS_MAX_LINES = 256;

// The site's folders that channel geometry needs, looked up in browser.ini
// on first use and kept: a reader describing all the channels of a header
// passes one of these to every channel instead of reading browser.ini once
// per channel.
class sq_site_folders {
public:
    // The calibration folder ("cal_data", or its default when the key is
    // missing) without its trailing separator; null when browser.ini cannot
    // be found.
    const char *cal_data();

private:
    bool looked_up_ = false;
    bool found_ = false;
    char cal_data_[RK_INI_LINE_SIZE] = "";
};

// The coil geometry of channel `ich` of sensor system `isns`: ncoils, wgt
// and pos, every other field zero. Codes 28 to 36 are built-in layouts
// addressed by ich - 1 (0 to 27); codes 45, 55, 153 and 154 are read from
// the position file valid on `date` in the calibration folder of
// browser.ini, matched by the number ich. Failures show as ncoils 0, and as
// number -1 when browser.ini cannot be found; messages go to the standard
// error stream. The form without `site` looks browser.ini up for this
// channel alone.
ch_info sq_get_ch_pos(int ich, int isns, char *date, sq_site_folders &site);
ch_info sq_get_ch_pos(int ich, int isns, char *date);

// The built-in layouts (isns 28 to 36) by layout index a (0 to 27); no coils
// for an index or a code outside them.
ch_info sq_builtin_ch_pos(int a, int isns);

// The measured layouts (isns 45, 55, 153, 154): channel number a of the
// position file chosen in `cal_folder` (no trailing separator) for `date`.
ch_info sq_measured_ch_pos(int a, int isns, const char *date, const char *cal_folder);

// A complete description of channel `number` of type `type` (1 electric,
// 2 magnetic) of sensor system `isns`: the coils of sq_get_ch_pos, the type,
// number, label ("MAG_n", "MAG_REF_n", "ELE_n") and unit ("fT", "uV").
// Magnetic channel 19 of codes 29 to 39, and 23 and 27 of codes 29 to 33,
// become magnetic reference channels (type 8, flag 2).
ch_info sq_get_ch_info(int number, int type, int isns, char *date, sq_site_folders &site);
ch_info sq_get_ch_info(int number, int type, int isns, char *date);

// Writes into `list` the numbers (from 1, in header order) of the channels
// whose type shares a bit with the low byte of `mask`, leaving out those of
// flag 1 unless mask is above 256; returns how many were written. `list`
// must hold nchan entries; at most the record's own channel room is looked at.
int sq_get_channel_number(const header &h, int *list, int mask);
int sq_get_ch_number(const header640 &h, int *list, int mask);

// Whether a channel is one the lists by type leave out: its flag is 1 (a
// channel marked bad).
bool sq_channel_left_out(const ch_info &ch);

// The number (from 1) of the first channel whose label equals `label` once
// that is upper-cased in place; -1 when none does.
int sq_label2number(const header640 &h, char *label);

// `value` rounded to a multiple of `step`, halves away from zero.
float sq_round(float value, float step);

// Widens [*low, *high] to multiples of a tidy step (1, 2 or 5 times a power
// of ten) of about a tenth of its width. A range with an infinite or
// undefined end is left as it is.
void sq_round_scale(float *low, float *high);
