// Reader of the two sibling sectioned text formats, ATB-BIOMAGDATA and
// BMDSYS-Apollo55: one algorithm, with the differences of the two formats
// in a small table.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "header/sq_parse_runfile.h"
#include "header/sq_text_readers.h"
#include "support/sq_message.h"

namespace {

constexpr const char *msg_one_segment = "\n ERROR! Only one data segment must be present %d";
constexpr const char *msg_unknown_format = "\n ERROR! Unknown data format: %s";
constexpr const char *msg_not_in_stored_slot_map = "\n ERROR! channel %s is not in stored slot map";

// Room of the copy that one sensor description is searched in.
constexpr std::size_t description_room = 16384;
// Longest unit text kept from one section to the next.
constexpr std::size_t unit_text_max = 15;

// What tells the two formats apart.
struct format_rules {
    int header_code;              // raw_header_type and header_type
    int fixed_isns;               // 0: by the number of magnetic channels
    bool patient_comment;         // "START_PATIENT_COMMENT" gives notes
    bool coordinate_units;        // "COORDINATE_UNITS:" scales magnetic positions
    bool aux_geometry;            // auxiliary channels get a coil and its position
    bool packet_ids_by_number;    // DIGDAT_001 and _002 are the packet ids
    bool report_missing_digital;  // a digital name not in the slot map is reported
    const char *packet_id_upper_label;
    float digital_calib;
};

constexpr format_rules atb_rules = {31, 0, false, false, true, false, false, "ID_UPPER", 0.0f};
constexpr format_rules bmdsys_rules = {51, 45, true, true, false, true, true, "FLG_002", 1.0f};

enum class section_kind { magnetic, reference, electric, auxiliary, digital, flag };

struct section_rule {
    section_kind kind;
    const char *start;
    const char *end;
    const char *prefix;  // of the names built from sensor numbers
    unsigned char type;
    bool has_units;
};

constexpr section_rule sections[] = {
    {section_kind::magnetic, "START_MAGNETIC_SENSOR_DESCRIPTION", "END_MAGNETIC_SENSOR_DESCRIPTION", "MAG_",
     SQ_CH_MAGNETIC, true},
    {section_kind::reference, "START_MAGNETIC_REFERENCE_DESCRIPTION", "END_MAGNETIC_REFERENCE_DESCRIPTION", "REF_",
     SQ_CH_MAGNETIC_REF, true},
    {section_kind::electric, "START_ELECTRIC_SENSOR_DESCRIPTION", "END_ELECTRIC_SENSOR_DESCRIPTION", "ELEC_",
     SQ_CH_ELECTRIC, true},
    {section_kind::auxiliary, "START_AUXILIARY_CHANNEL_DESCRIPTION", "END_AUXILIARY_CHANNEL_DESCRIPTION", "AUX_",
     SQ_CH_AUXILIARY, false},
    {section_kind::digital, "START_DIGITAL_DATA_CHANNEL_DESCRIPTION", "END_DIGITAL_DATA_CHANNEL_DESCRIPTION", "DIGDAT_",
     SQ_CH_DIGITAL, false},
    {section_kind::flag, "START_FLAG_CHANNEL_DESCRIPTION", "END_FLAG_CHANNEL_DESCRIPTION", "", SQ_CH_FLAG, false},
};

struct data_word {
    const char *word;
    int data_type;
};
constexpr data_word data_words[] = {{"PC16", 3}, {"PC32", 4}, {"HP16", 0}, {"HP32", 1}};

constexpr const char *sensor_token = "START_DESCRIPTION_SENSOR";
constexpr const char *packet_id_upper = "PACKET_ID_UPPER";
constexpr const char *packet_id_lower = "PACKET_ID_LOWER";

// What one section hands to the sensors it describes.
struct section_state {
    const section_rule *rule;
    char unit[unit_text_max + 1];
    float scale;  // of the magnetic positions
};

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

float sensor_calib(const char *description)
{
    float s = 1.0f;
    sq_parse_runfile(description, "SENSOR_CALIBRATION:", "%f", &s);
    float calib = 1.0f / s;
    return calib == 0.0f ? 1.0f : calib;
}

// The name the slot map knows the sensor by, and its number (0 when the
// description gives none).
void sensor_name(const char *description, const section_rule &rule, const format_rules &format, char (&name)[256],
                 int &number)
{
    number = 0;
    name[0] = '\0';
    if (rule.kind == section_kind::flag) {
        sq_parse_runfile(description, "START_DESCRIPTION_SENSOR:", "%s", name);
        return;
    }
    if (rule.kind == section_kind::digital) {
        sq_parse_runfile(description, "START_DESCRIPTION_SENSOR:", "%s", name);
        if (std::strcmp(name, packet_id_upper) == 0 || std::strcmp(name, packet_id_lower) == 0)
            return;
    }
    sq_parse_runfile(description, "START_DESCRIPTION_SENSOR:", "%d", &number);
    std::snprintf(name, sizeof name, "%s%.3d", rule.prefix, number);
    if (rule.kind == section_kind::digital && format.packet_ids_by_number) {
        if (std::strcmp(name, "DIGDAT_001") == 0)
            std::snprintf(name, sizeof name, "%s", packet_id_upper);
        else if (std::strcmp(name, "DIGDAT_002") == 0)
            std::snprintf(name, sizeof name, "%s", packet_id_lower);
    }
}

void fill_sensor(const char *description, const section_state &section, const format_rules &format, const char *name,
                 int number, int slot, header640 &h)
{
    ch_info &ch = h.ch[slot];
    const section_kind kind = section.rule->kind;
    ch.type = section.rule->type;
    ch.number = number;
    ch.flag = 0;
    ch.amvbit = 1.0f;

    if (kind == section_kind::digital) {
        if (std::strcmp(name, packet_id_upper) == 0)
            sq_text::copy(ch.label, format.packet_id_upper_label);
        else if (std::strcmp(name, packet_id_lower) == 0)
            sq_text::copy(ch.label, "ID_LOWER");
        else
            sq_text::copy(ch.label, name);
        ch.calib = format.digital_calib;
        return;
    }
    if (kind == section_kind::flag) {
        sq_text::copy(ch.label, name);
        const char *flg = std::strstr(name, "FLG_");
        ch.number = 0;
        if (flg != nullptr && !sq_runfile::read_int(flg + 4, &ch.number))
            ch.number = 0;
        ch.calib = 1.0f;
        if (ch.number == 2)
            h.itri = slot + 1;
        return;
    }

    sq_runfile::copy_cut(ch.label, sizeof ch.label, name);
    sq_text::copy(ch.unit, section.unit);
    ch.calib = sensor_calib(description);
    if (kind == section_kind::auxiliary && !format.aux_geometry)
        return;

    ch.ncoils = 1;
    ch.wgt[0] = 1.0f;
    position &p = ch.pos[0];
    read_vector(description, "SENSOR_POSITION:", p.r_s.comp);
    float scale = kind == section_kind::magnetic ? section.scale : kind == section_kind::reference ? 1.0f : 10.0f;
    for (float &c : p.r_s.comp)
        c *= scale;
    if (kind != section_kind::electric) {
        read_vector(description, "SENSOR_ORIENTATION:", p.u_s.comp);
        normalise(p.u_s.comp);
    }
}

// The first `token` that begins in [from, finish), or null. The search
// stops at the section's end rather than running on through the rest of
// the header for every description.
const char *find_before(const char *from, const char *finish, const char *token)
{
    if (from >= finish)
        return nullptr;
    const std::string_view haystack(from, static_cast<std::size_t>(finish - from));
    const std::size_t at = haystack.find(token);
    return at == std::string_view::npos ? nullptr : from + at;
}

// The sensor descriptions of one section, each searched in a bounded copy
// of its own text.
void read_section(const char *text, section_state &section, const format_rules &format,
                  const sq_runfile::slot_map &slots, char *description, header640 &h)
{
    const section_rule &rule = *section.rule;
    const char *begin = sq_setpos_runfile(text, rule.start);
    if (begin == nullptr)
        return;
    const char *finish = sq_setpos_runfile(begin, rule.end);
    if (finish == nullptr)
        finish = begin + std::strlen(begin);

    if (rule.kind == section_kind::magnetic && format.coordinate_units) {
        char units[256] = "";
        sq_parse_runfile(begin, "COORDINATE_UNITS:", "%s", units);
        section.scale = std::strcmp(units, "cm") == 0 ? 10.0f : 1.0f;
    }
    if (rule.has_units) {
        char units[256];
        sq_text::copy(units, section.unit);
        sq_parse_runfile(begin, "CALIBRATION_UNITS:", "%s", units);
        sq_text::copy(section.unit, units);
    }
    int count = 0;
    sq_parse_runfile(begin, "NO_OF_SENSORS:", "%d", &count);

    const char *search = begin;
    const std::size_t token_length = std::strlen(sensor_token);
    for (int j = 0; j < count; ++j) {
        const char *start = find_before(search, finish, sensor_token);
        if (start == nullptr) {
            sq_warn("\n ERROR! %s holds %d of the %d sensor descriptions it announces", rule.start, j, count);
            return;
        }
        const char *end = finish;
        if (j + 1 < count) {
            const char *next = find_before(start + token_length, finish, sensor_token);
            if (next != nullptr)
                end = next;
        }
        search = end;
        std::size_t length = static_cast<std::size_t>(end - start);
        if (length >= description_room) {
            sq_warn("\n WARNING! Sensor description %d of %s longer than %zu characters is cut", j, rule.start,
                    description_room - 1);
            length = description_room - 1;
        }
        std::memcpy(description, start, length);
        description[length] = '\0';

        char name[256];
        int number = 0;
        sensor_name(description, rule, format, name, number);
        int slot = slots.find(name);
        if (slot < 0) {
            if (rule.kind == section_kind::digital && format.report_missing_digital)
                sq_warn(msg_not_in_stored_slot_map, name);
            continue;
        }
        fill_sensor(description, section, format, name, number, slot, h);
    }
}

void read_biomagdata(FILE *file, const format_rules &format, header640 &h)
{
    sq_runfile::landmark reference_mark = {"START_REFERENCE_DATA"};
    long long data = sq_runfile::scan_landmarks(file, "START_DATA", &reference_mark, 1);
    if (!sq_runfile::check_data_position(data))
        return;
    long long reference = reference_mark.last;
    long long length = reference > 0 && reference < data ? reference : data;
    h.start_data = h.header_size = static_cast<int>(data);

    h.ntpdata = sq_runfile::find_total(file, "TOTAL_NO_OF_PACKET:");
    if (reference > 0)
        h.ntpref = sq_runfile::find_total(file, "TOTAL_REFERENCE_PACKETS:");
    sq_runfile::reader_work work;
    if (!sq_runfile::take_reader_work(file, length, description_room, work)) {
        std::memset(&h, 0, sizeof h);
        return;
    }
    const char *text = work.text.get();

    sq_text::copy(h.first_name, "FirstName");
    sq_text::copy(h.last_name, "LastName");
    sq_parse_runfile(text, "TIME:", "%s", h.time);
    sq_parse_runfile(text, "DATE:", "%s", h.date);
    if (format.patient_comment)
        sq_parse_runfile(text, "START_PATIENT_COMMENT", "%s", h.notes);

    sq_parse_runfile(text, "STORED_SAMPLING_RATE:", "%f", &h.smpfq);
    sq_parse_runfile(text, "STORED_PKT_SIZE:", "%d", &h.nchan);
    sq_parse_runfile(text, "STORED_ELEC_CHANNELS:", "%d", &h.nelech);
    sq_parse_runfile(text, "STORED_MAG_CHANNELS:", "%d", &h.nmagch);
    sq_parse_runfile(text, "STORED_MAG_REF_CHANNELS:", "%d", &h.nmagrefch);
    sq_parse_runfile(text, "STORED_AUX_CHANNELS:", "%d", &h.nauxch);
    sq_parse_runfile(text, "STORED_DIGITAL_DATA:", "%d", &h.ndigitch);
    sq_parse_runfile(text, "STORED_FLAG_CHANNELS:", "%d", &h.nflagch);
    h.nelerefch = 0;
    h.nparamch = 0;
    if (!sq_runfile::check_packet_size(h.nchan, "STORED_PKT_SIZE:")) {
        h.nchan = 0;
        return;
    }
    // Summed in 64 bits: each count is whatever the text says.
    if (h.nchan != 0LL + h.nmagch + h.nelech + h.nmagrefch + h.nauxch + h.ndigitch + h.nflagch)
        sq_warn("%s", sq_runfile::msg_channel_sum);

    sq_parse_runfile(text, "NO_OF_SEGMENTS:", "%d", &h.no_segments);
    if (h.no_segments <= 0) {
        sq_warn(sq_runfile::msg_no_segment, h.no_segments);
        return;
    }
    if (h.no_segments != 1) {
        sq_warn(msg_one_segment, h.no_segments);
        return;
    }

    char word[256] = "";
    sq_parse_runfile(text, "STORED_DATA_TYPE:", "%s", word);
    const data_word *stored = nullptr;
    for (const data_word &w : data_words)
        if (std::strcmp(word, w.word) == 0)
            stored = &w;
    if (stored == nullptr) {
        sq_warn(msg_unknown_format, word);
        return;
    }
    h.data_type = stored->data_type;

    h.rawfile = 1;
    h.multiplexed_data = 1;
    h.raw_header_type = format.header_code;
    h.header_type = format.header_code;
    h.isns = format.fixed_isns != 0 ? format.fixed_isns : h.nmagch > 100 ? 154 : 55;

    work.slots->read(text);
    if (work.slots->count() != h.nchan)
        sq_warn("%s", sq_runfile::msg_slot_mismatch);

    section_state state = {nullptr, "", 1.0f};
    for (const section_rule &rule : sections) {
        state.rule = &rule;
        state.scale = 1.0f;
        read_section(text, state, format, *work.slots, work.buffer.get(), h);
    }
}

header640 read_with(FILE *file, const format_rules &format)
{
    std::unique_ptr<header640> h(new (std::nothrow) header640());
    if (!h) {
        sq_warn("%s", sq_runfile::msg_no_memory);
        return header640{};
    }
    std::memset(h.get(), 0, sizeof(header640));
    if (file != nullptr)
        read_biomagdata(file, format, *h);
    return *h;
}

}  // namespace

header640 sq_read_atb_header640(FILE *file) { return read_with(file, atb_rules); }

header640 sq_read_bmdsys_header640(FILE *file) { return read_with(file, bmdsys_rules); }
