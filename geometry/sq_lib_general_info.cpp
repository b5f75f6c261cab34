// Channel descriptions for the readers of the oldest layouts, channel lists
// by type and lookup of a channel by its label.
#include <algorithm>
#include <cstdio>

#include "geometry/sq_lib_general.h"
#include "support/rk_support.h"

namespace {

// Above this a type mask also lists the channels of flag 1.
constexpr int mask_with_flagged = 256;
constexpr unsigned char flag_left_out = 1;
constexpr unsigned char flag_made_reference = 2;

// Magnetic channel 19 of these codes is a magnetic reference channel, and
// so are 23 and 27 of the narrower range.
bool reference_channel(int number, int isns)
{
    if (number == 19)
        return isns >= 29 && isns <= 39;
    if (number == 23 || number == 27)
        return isns >= 29 && isns <= 33;
    return false;
}

template <typename Header>
int list_channels(const Header &h, int room, int *list, int mask)
{
    if (h.nchan <= 0)
        return 0;
    const int n = std::min(h.nchan, room);
    int count = 0;
    for (int j = 1; j <= n; ++j) {
        const ch_info &d = h.ch[j - 1];
        if ((d.type & mask) != 0 && (mask > mask_with_flagged || !sq_channel_left_out(d))) {
            if (list != nullptr)
                list[count] = j;
            ++count;
        }
    }
    return count;
}

}  // namespace

bool sq_channel_left_out(const ch_info &ch) { return ch.flag == flag_left_out; }

ch_info sq_get_ch_info(int number, int type, int isns, char *date)
{
    sq_site_folders site;
    return sq_get_ch_info(number, type, isns, date, site);
}

ch_info sq_get_ch_info(int number, int type, int isns, char *date, sq_site_folders &site)
{
    ch_info c = sq_get_ch_pos(number, isns, date, site);
    c.type = static_cast<unsigned char>(type);
    c.number = number;
    c.flag = 0;
    c.amvbit = 0.0f;
    c.calib = 0.0f;
    if (type == SQ_CH_MAGNETIC) {
        std::snprintf(c.label, sizeof c.label, "MAG_%d", number);
        sq_text::copy(c.unit, "fT");
        if (reference_channel(number, isns)) {
            c.type = SQ_CH_MAGNETIC_REF;
            std::snprintf(c.label, sizeof c.label, "MAG_REF_%d", number);
            c.flag = flag_made_reference;
        }
    }
    if (type == SQ_CH_ELECTRIC) {
        std::snprintf(c.label, sizeof c.label, "ELE_%d", number);
        sq_text::copy(c.unit, "uV");
    }
    return c;
}

int sq_get_channel_number(const header &h, int *list, int mask)
{
    return list_channels(h, static_cast<int>(sizeof h.ch / sizeof h.ch[0]), list, mask);
}

int sq_get_ch_number(const header640 &h, int *list, int mask) { return list_channels(h, SQ_MAX_CHANNELS, list, mask); }

int sq_label2number(const header640 &h, char *label)
{
    if (label == nullptr)
        return -1;
    strhigher(label);
    const int n = std::min(h.nchan, SQ_MAX_CHANNELS);
    for (int i = 0; i < n; ++i)
        if (sq_text::equals(h.ch[i].label, label))
            return i + 1;
    return -1;
}
