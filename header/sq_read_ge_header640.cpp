// Reader of BIOMAG_RUNFILE headers: a keyword text with one channel block
// per data slot, followed by 16-bit big-endian samples, time point by time
// point.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "header/sq_parse_runfile.h"
#include "header/sq_text_readers.h"
#include "support/sq_message.h"

namespace {

constexpr const char *msg_not_in_slot_map = "\n ERROR! channel %s is not in slot map";
constexpr const char *msg_block_without_end = "\n ERROR! Channel block %d has no END_DATA_WORD";

// Room of the copy that one channel block is searched in.
constexpr std::size_t block_room = 16384;

// The year counted from 1900 that some files write as the last word of
// their date, and the year it stands for.
struct year_word {
    const char *file;
    const char *year;
};
constexpr year_word year_words[] = {
    {"97", "1997"},  {"98", "1998"},  {"99", "1999"},  {"100", "2000"},
    {"101", "2001"}, {"102", "2002"}, {"103", "2003"}, {"104", "2004"},
};

void read_date(const char *text, header640 &h)
{
    char day[256] = "";
    char month[80] = "";
    char year[80] = "";
    if (sq_parse_runfile(text, "DATE:", "%s %s %s", day, month, year) == 0)
        return;
    const char *shown = year;
    for (const year_word &w : year_words)
        if (std::strcmp(year, w.file) == 0)
            shown = w.year;
    std::snprintf(h.date, sizeof h.date, "%s %s %s", day, month, shown);
}

// The year in the last five characters of the date (the whole date when it
// is shorter); 0 when they hold no number.
int date_year(const header640 &h)
{
    std::size_t n = sq_text::length(h.date);
    char tail[sizeof h.date + 1] = {};
    std::size_t from = n > 5 ? n - 5 : 0;
    std::memcpy(tail, h.date + from, n - from);
    int year = 0;
    if (std::sscanf(tail, "%d", &year) != 1)
        return 0;
    return year;
}

int sensor_system(int nmagch, int year)
{
    if (nmagch >= 41 && nmagch <= 99)
        return 55;
    if (nmagch > 100 && year >= 2002)
        return 154;
    return 153;
}

void read_vector(const char *text, const char *token, float (&v)[3])
{
    sq_parse_runfile(text, token, "%f %f %f", &v[0], &v[1], &v[2]);
}

// Divides the vector by its length; a vector of length zero stays as read.
void normalise(float (&v)[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length != 0.0f)
        for (float &c : v)
            c /= length;
}

// The unit before its first "/", else before its first backslash.
void set_unit(ch_info &ch, char *word)
{
    char *cut = std::strchr(word, '/');
    if (cut == nullptr)
        cut = std::strchr(word, '\\');
    if (cut != nullptr)
        *cut = '\0';
    sq_text::copy(ch.unit, word);
}

void fill_channel(const char *block, const char *name, int k, ch_info &ch, header640 &h)
{
    sq_runfile::copy_cut(ch.label, sizeof ch.label, name);
    if (std::strcmp(name, "AUX_0") == 0 || std::strcmp(name, "TRIGGER") == 0)
        h.itri = k;
    ch.type = sq_rnf2header(name, &ch.number);
    if (ch.type != SQ_CH_PARAMETER) {
        char units[256] = "";
        sq_parse_runfile(block, "UNITS:", "%s", units);
        set_unit(ch, units);
    }
    ch.ncoils = 1;
    ch.wgt[0] = 1.0f;
    position &p = ch.pos[0];
    read_vector(block, "POSITION:", p.r_s.comp);
    for (float &c : p.r_s.comp)
        c *= 10.0f;
    read_vector(block, "ORIENTATION:", p.u_s.comp);
    normalise(p.u_s.comp);
    float gain = 1.0f;
    float factor = 1.0f;
    sq_parse_runfile(block, "GAIN:", "%f", &gain);
    sq_parse_runfile(block, "CONVERSION_FACTOR:", "%f", &factor);
    ch.calib = 1.0f / (gain * factor);
    if (ch.calib == 0.0f)
        ch.calib = 1.0f;
    ch.flag = 0;
    ch.amvbit = 1.0f;
}

// One channel block per data slot, in the order of the text; k counts the
// blocks.
void read_channel_blocks(const char *text, const sq_runfile::slot_map &slots, char *block, header640 &h)
{
    const char *search = text;
    for (int k = 0; k < h.nchan; ++k) {
        const char *start = sq_setpos_runfile(search, "START_DATA_WORD");
        if (start == nullptr)
            return;
        search = start;
        const char *end = std::strstr(start, "END_DATA_WORD");
        const char *next = std::strstr(start, "START_DATA_WORD");
        if (end == nullptr) {
            sq_warn(msg_block_without_end, k);
            return;
        }
        if (next != nullptr && next < end) {
            sq_warn(msg_block_without_end, k);
            continue;
        }
        end += std::strlen("END_DATA_WORD");
        std::size_t length = static_cast<std::size_t>(end - start);
        if (length >= block_room) {
            sq_warn("\n WARNING! Channel block %d longer than %zu characters is cut", k, block_room - 1);
            length = block_room - 1;
        }
        std::memcpy(block, start, length);
        block[length] = '\0';

        char name[256] = "";
        sq_parse_runfile(block, "NAME:", "%s", name);
        int slot = slots.find(name);
        if (slot < 0) {
            sq_warn(msg_not_in_slot_map, name);
            continue;
        }
        fill_channel(block, name, k, h.ch[slot], h);
        search = end;
    }
}

void read_head_frame(const char *text, header640 &h)
{
    const char *frame = sq_setpos_runfile(text, "START_PATIENT_COORDINATE_SYSTEM");
    if (frame == nullptr)
        return;
    read_vector(frame, "POSITION:", h.r_center);
    read_vector(frame, "ORIENTATION:", h.u_center);
    sq_parse_runfile(frame, "TWIST:", "%f", &h.rotation_angle);
}

void read_runfile(FILE *file, header640 &h)
{
    sq_runfile::landmark marks[] = {{"START_REFERENCE_DATA"}, {"START_SEGMENT_MAP"}};
    long long data = sq_runfile::scan_landmarks(file, "START_DATA", marks, 2);
    if (!sq_runfile::check_data_position(data))
        return;
    long long length = data;
    long long segment_map = marks[1].first;
    long long reference = marks[0].first;
    if (segment_map > 0 && segment_map < length)
        length = segment_map;
    if (reference > 0 && reference < length)
        length = reference;

    h.start_data = h.header_size = static_cast<int>(data);
    int total = sq_runfile::find_total(file, "TOTAL_OUTPUT_PACKETS:");
    sq_runfile::reader_work work;
    if (!sq_runfile::take_reader_work(file, length, block_room, work)) {
        std::memset(&h, 0, sizeof h);
        return;
    }
    const char *text = work.text.get();

    sq_text::copy(h.first_name, "FirstName");
    sq_text::copy(h.last_name, "LastName");
    sq_parse_runfile(text, "TIME:", "%s", h.time);
    read_date(text, h);

    sq_parse_runfile(text, "STORED_SAMPLE_RATE:", "%f", &h.smpfq);
    sq_parse_runfile(text, "STORED_PACKET_SIZE:", "%d", &h.nchan);
    sq_parse_runfile(text, "STORED_MAG_CHANNELS:", "%d", &h.nmagch);
    sq_parse_runfile(text, "STORED_MAG_REF_CHANNELS:", "%d", &h.nmagrefch);
    sq_parse_runfile(text, "STORED_ELECTRICAL_CHANNELS:", "%d", &h.nelech);
    sq_parse_runfile(text, "STORED_ELECTRICAL_REF_CHANNELS:", "%d", &h.nelerefch);
    sq_parse_runfile(text, "STORED_AUX_CHANNELS:", "%d", &h.nauxch);
    sq_parse_runfile(text, "STORED_PARAMETER_CHANNELS:", "%d", &h.nparamch);
    if (!sq_runfile::check_packet_size(h.nchan, "STORED_PACKET_SIZE:")) {
        h.nchan = 0;
        return;
    }
    // Summed in 64 bits: each count is whatever the text says.
    if (h.nchan != 0LL + h.nmagch + h.nmagrefch + h.nelech + h.nelerefch + h.nauxch + h.nparamch)
        sq_warn("%s", sq_runfile::msg_channel_sum);

    int segments = 0;
    sq_parse_runfile(text, "NUMBER_OF_SEGMENTS:", "%d", &segments);
    if (segments <= 0) {
        sq_warn(sq_runfile::msg_no_segment, segments);
        return;
    }

    h.data_type = 0;
    h.ntpdata = total;
    h.itri = 0;
    h.rawfile = 1;
    h.multiplexed_data = 1;
    h.header_type = 3;
    h.raw_header_type = 3;
    h.isns = sensor_system(h.nmagch, date_year(h));

    work.slots->read(text);
    if (work.slots->count() != h.nchan)
        sq_warn("%s", sq_runfile::msg_slot_mismatch);
    read_channel_blocks(text, *work.slots, work.buffer.get(), h);
    read_head_frame(text, h);
}

}  // namespace

header640 sq_read_ge_header640(FILE *file)
{
    std::unique_ptr<header640> h(new (std::nothrow) header640());
    if (!h) {
        sq_warn("%s", sq_runfile::msg_no_memory);
        return header640{};
    }
    std::memset(h.get(), 0, sizeof(header640));
    if (file != nullptr)
        read_runfile(file, *h);
    return *h;
}
