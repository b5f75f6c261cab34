// The DM1.0 reader: keys found by plain text search in the header up to the
// "[DATA]" line, per-channel keys in their own sections, coil geometry from
// the sensor position tables.

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "geometry/sq_lib_general.h"
#include "header/sq_ifn_reader.h"
#include "header/sq_parse_runfile.h"
#include "support/rk_stream.h"
#include "support/sq_message.h"

namespace {

constexpr const char *data_line = "[DATA]";
constexpr const char *end_data_line = "[ENDDATA]";
constexpr const char *acquired_section = "[AcquiredChannels]";
constexpr const char *amplifier_section = "[Amplifiers]";
// The one sensor model word that selects the 28-channel layout of code 36.
constexpr const char *model_28 = "28Canali";

// Room for one word of a value, terminator included; a longer word is cut.
constexpr std::size_t word_size = 256;

constexpr int format_code = 41;
constexpr int sensor_default = 33;
constexpr int sensor_28 = 36;

constexpr const char *msg_no_data_line = "\n ERROR! No [DATA] line found: the header has no end\n";
constexpr const char *msg_header_too_long = "\n ERROR! Header of %lld bytes exceeds the offsets a header can hold\n";
constexpr const char *msg_too_many_channels = "\n ERROR! nchan %lld exceeds the %d channels a header can hold\n";
constexpr const char *msg_no_end_data =
    "\n WARNING! No [ENDDATA] line found: the samples are taken to run to the end of the file\n";
constexpr const char *msg_too_many_points =
    "\n WARNING! %lld time points exceed the count a header can hold; %d kept\n";

// The first word of `text`: white space skipped, up to the next white space.
bool first_word_is(const char *text, const char *word)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const std::size_t n = std::strlen(word);
    if (std::strncmp(text, word, n) != 0)
        return false;
    const char after = text[n];
    return after == '\0' || after == ' ' || (after >= '\t' && after <= '\r');
}

// Where the first piece behind `from` whose first word is "[ENDDATA]"
// begins, or -1 when there is none. Pieces are read as for the "[DATA]" line.
long long find_end_data(FILE *file, long long from)
{
    if (from < 0)
        return -1;
    sq_runfile::piece_reader pieces(file, from);
    char piece[sq_runfile::piece_max + 1];
    for (;;) {
        const long long at = pieces.position();
        if (!pieces.read(piece, sizeof piece))
            return -1;
        if (first_word_is(piece, end_data_line))
            return at;
    }
}

long long file_end(FILE *file) { return rk_stream_size(file); }

// Time points of `nchan` channels of 16-bit samples between the data
// position and the "[ENDDATA]" line (the end of the file when there is none).
int count_time_points(FILE *file, long long data, int nchan)
{
    long long end = find_end_data(file, data);
    if (end < 0) {
        sq_warn("%s", msg_no_end_data);
        end = file_end(file);
    }
    if (nchan <= 0 || end < data)
        return 0;
    const long long points = static_cast<long long>((end - data) / 2) / nchan;
    if (points > INT_MAX) {
        sq_warn(msg_too_many_points, points, INT_MAX);
        return INT_MAX;
    }
    return static_cast<int>(points);
}

// A section's text: from just behind its header to just behind the next
// "[" (or to the end of the keyword text), copied into `room` of `size`
// bytes. False, after the token message, when the section is absent.
bool section_text(const char *text, const char *name, char *room, std::size_t size)
{
    room[0] = '\0';
    const char *begin = sq_setpos_runfile(text, name);
    if (begin == nullptr)
        return false;
    const char *bracket = std::strchr(begin, '[');
    std::size_t length = bracket != nullptr ? static_cast<std::size_t>(bracket + 1 - begin) : std::strlen(begin);
    if (length >= size)
        length = size - 1;
    std::memcpy(room, begin, length);
    room[length] = '\0';
    return true;
}

// A per-channel key: the name with the channel index, as "Channel%d=".
struct channel_key {
    char text[48];
    channel_key(const char *format, int i) { std::snprintf(text, sizeof text, format, i); }
};

// The per-channel keys "<name><i>=" of one section, found as a plain text
// search finds them (the first occurrence, also as the tail of a longer
// key) but without searching the whole section for each key of each
// channel. Every occurrence of such a key ends in a "=" behind exactly the
// digits of i (the name ends in a letter), so the "=" signs are grouped once
// by the number their digits spell. Without storage for the groups every
// key is searched in the text as before.
class channel_keys {
public:
    channel_keys(const char *section, int nchan) : text_(section), nchan_(nchan)
    {
        std::size_t signs = 0;
        for (const char *p = section; *p != '\0'; ++p)
            signs += *p == '=';
        at_.reset(new (std::nothrow) const char *[signs + 1]);
        if (!at_)
            return;
        int count[SQ_MAX_CHANNELS + 1] = {};
        for (const char *p = section; *p != '\0'; ++p)
            if (*p == '=') {
                const int i = number_before(p);
                if (i >= 0)
                    ++count[i];
            }
        first_[0] = 0;
        for (int i = 0; i < nchan_; ++i)
            first_[i + 1] = first_[i] + count[i];
        int fill[SQ_MAX_CHANNELS] = {};
        for (const char *p = section; *p != '\0'; ++p)
            if (*p == '=') {
                const int i = number_before(p);
                if (i >= 0)
                    at_[first_[i] + fill[i]++] = p;
            }
    }

    // sq_parse_runfile(section, "<name><i>=", format, dest).
    template <typename Dest>
    int parse(const char *name, int i, const char *format, Dest &&dest) const
    {
        char key[48];
        std::snprintf(key, sizeof key, "%s%d=", name, i);
        if (!at_)
            return sq_parse_runfile(text_, key, format, dest);
        const std::size_t length = std::strlen(key) - 1;  // up to the "="
        for (int k = first_[i]; k < first_[i + 1]; ++k) {
            const char *sign = at_[k];
            if (static_cast<std::size_t>(sign - text_) >= length && std::memcmp(sign - length, key, length) == 0) {
                const sq_runfile_dest list[] = {sq_runfile_dest(dest)};
                return sq_parse_runfile_at(sign + 1, format, list, 1);
            }
        }
        sq_report_missing_token(key);
        return 0;
    }

private:
    // The channel index spelt by the digits just before `sign` (no leading
    // zero), or -1 when there are none or they name no channel.
    int number_before(const char *sign) const
    {
        const char *p = sign;
        int value = 0, scale = 1, digits = 0;
        while (p > text_ && p[-1] >= '0' && p[-1] <= '9') {
            --p;
            if (++digits > 3)
                return -1;
            value += (*p - '0') * scale;
            scale *= 10;
        }
        if (digits == 0 || (digits > 1 && *p == '0') || value >= nchan_)
            return -1;
        return value;
    }

    const char *text_;
    int nchan_;
    std::unique_ptr<const char *[]> at_;
    int first_[SQ_MAX_CHANNELS + 1] = {};
};

void read_channels(const char *s, header640 &h)
{
    const channel_keys keys(s, h.nchan);
    for (int i = 0; i < h.nchan; ++i) {
        ch_info &c = h.ch[i];
        char word[word_size] = "";
        if (keys.parse("Channel", i, "%s", word) != 0)
            c.type = sq_setchtype(word);
        keys.parse("Label", i, "%s", c.label);
        keys.parse("Number", i, "%d", &c.number);
        word[0] = '\0';
        if (keys.parse("Unit", i, "%s", word) != 0)
            sq_text::copy(c.unit, word);
        keys.parse("mV_to_Unit", i, "%f", &c.calib);
    }
}

// calib becomes first gain x calib x second gain; an absent gain counts as
// 1, and a product of 0 as 1.0.
void apply_gains(const char *section, header640 &h)
{
    std::unique_ptr<channel_keys> keys;
    if (section != nullptr)
        keys.reset(new (std::nothrow) channel_keys(section, h.nchan));
    for (int i = 0; i < h.nchan; ++i) {
        int first = 1;
        int second = 1;
        if (keys) {
            keys->parse("AmpFirst", i, "%d", &first);
            keys->parse("AmpSecond", i, "%d", &second);
        } else if (section != nullptr) {
            sq_parse_runfile(section, channel_key("AmpFirst%d=", i).text, "%d", &first);
            sq_parse_runfile(section, channel_key("AmpSecond%d=", i).text, "%d", &second);
        }
        ch_info &c = h.ch[i];
        c.calib = static_cast<float>(first) * c.calib * static_cast<float>(second);
        if (c.calib == 0.0f)
            c.calib = 1.0f;
    }
}

// Magnetic channels take their coils from the position tables, looked up by
// their place in the header; every other channel gets one unit coil at the
// origin facing +x.
void set_geometry(header640 &h)
{
    sq_site_folders site;
    for (int i = 0; i < h.nchan; ++i) {
        ch_info &c = h.ch[i];
        if (c.type == SQ_CH_MAGNETIC || c.type == SQ_CH_MAGNETIC_REF) {
            const ch_info coils = sq_get_ch_pos(i + 1, h.isns, h.date, site);
            c.ncoils = coils.ncoils < 0 ? 0 : coils.ncoils > SQ_MAX_COILS ? SQ_MAX_COILS : coils.ncoils;
            for (int k = 0; k < c.ncoils; ++k) {
                c.wgt[k] = coils.wgt[k];
                c.pos[k] = coils.pos[k];
            }
        } else {
            c.ncoils = 1;
            c.wgt[0] = 1.0f;
            c.pos[0] = position{};
            c.pos[0].u_s.comp[0] = 1.0f;
        }
    }
}

// The counts of each kind; digital, flag and unused channels count as
// parameter channels. False, with a message, when they sum to more channels
// than the record holds.
bool read_counts(const char *text, header640 &h)
{
    sq_parse_runfile(text, "num_mag_channels=", "%d", &h.nmagch);
    sq_parse_runfile(text, "num_magref_channels=", "%d", &h.nmagrefch);
    sq_parse_runfile(text, "num_ele_channels=", "%d", &h.nelech);
    sq_parse_runfile(text, "num_eleref_channels=", "%d", &h.nelerefch);
    sq_parse_runfile(text, "num_aux_channels=", "%d", &h.nauxch);
    sq_parse_runfile(text, "num_param_channels=", "%d", &h.nparamch);
    long long param = h.nparamch;
    for (const char *key : {"num_digit_channels=", "num_flag_channels=", "num_none_channels="}) {
        int more = 0;
        sq_parse_runfile(text, key, "%d", &more);
        param += more;
    }
    const long long nchan = static_cast<long long>(h.nmagch) + h.nmagrefch + h.nelech + h.nelerefch + h.nauxch + param;
    if (nchan > SQ_MAX_CHANNELS || param > INT_MAX || param < INT_MIN || nchan < INT_MIN) {
        sq_warn(msg_too_many_channels, nchan, SQ_MAX_CHANNELS);
        return false;
    }
    h.nparamch = static_cast<int>(param);
    h.nchan = static_cast<int>(nchan);
    return true;
}

}  // namespace

// Every way out returns `h` itself, so that the 300 kB record is built in
// the caller's storage.
header640 sq_read_ifn_header640(FILE *file)
{
    header640 h;
    std::memset(&h, 0, sizeof h);
    if (file == nullptr)
        return h;

    const long long data = sq_runfile::scan_landmarks(file, data_line, nullptr, 0);
    if (data <= 0) {
        sq_warn("%s", msg_no_data_line);
        return h;
    }
    if (data > INT_MAX) {
        sq_warn(msg_header_too_long, static_cast<long long>(data));
        return h;
    }
    // A section is a part of the keyword text, so one buffer of the text's
    // size holds either section whatever its length.
    std::unique_ptr<char[]> keywords = sq_runfile::load_text(file, data);
    if (!keywords)
        return h;
    const std::size_t section_size = static_cast<std::size_t>(data) + 1;
    std::unique_ptr<char[]> section(new (std::nothrow) char[section_size]);
    if (!section) {
        sq_warn("%s", sq_runfile::msg_no_memory);
        return h;
    }
    const char *text = keywords.get();
    h.start_data = h.header_size = static_cast<int>(data);

    sq_text::copy(h.first_name, "FirstName");
    sq_text::copy(h.last_name, "LastName");
    sq_parse_runfile(text, "Name=", "%s", h.first_name);
    sq_parse_runfile(text, "Surname=", "%s", h.last_name);
    sq_parse_runfile(text, "Time=", "%s", h.time);
    sq_parse_runfile(text, "Date=", "%s", h.date);
    sq_parse_runfile(text, "SamplingRate=", "%f", &h.smpfq);

    if (!read_counts(text, h)) {
        std::memset(&h, 0, sizeof h);
        return h;
    }
    h.ntpdata = count_time_points(file, data, h.nchan);

    char word[word_size] = "";
    sq_parse_runfile(text, "DataFormat=", "%s", word);

    h.data_type = 0;
    h.itri = 0;
    h.rawfile = 1;
    h.multiplexed_data = 1;
    h.raw_header_type = format_code;
    h.header_type = format_code;
    h.isns = sensor_default;
    word[0] = '\0';
    sq_parse_runfile(text, "SensorModel=", "%s", word);
    if (std::strcmp(word, model_28) == 0)
        h.isns = sensor_28;

    const bool has_acquired = section_text(text, acquired_section, section.get(), section_size);
    float lsb = 0.0f;
    if (h.nchan <= 0) {
        sq_parse_runfile(text, "LSB_to_mV=", "%f", &lsb);
        return h;
    }
    if (has_acquired)
        read_channels(section.get(), h);

    sq_parse_runfile(text, "LSB_to_mV=", "%f", &lsb);
    for (int i = 0; i < h.nchan; ++i)
        h.ch[i].amvbit = lsb;

    const bool has_amplifiers = section_text(text, amplifier_section, section.get(), section_size);
    apply_gains(has_amplifiers ? section.get() : nullptr, h);

    set_geometry(h);
    return h;
}
