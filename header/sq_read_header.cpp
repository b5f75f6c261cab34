// The format dispatcher: recognises a recording from its first words and
// reads its header into a header640, preferring an agreeing master header.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "header/old_header.h"
#include "header/sq_ifn_reader.h"
#include "header/sq_lib_conv.h"
#include "header/sq_lib_header.h"
#include "header/sq_text_readers.h"
#include "support/rk_parse.h"
#include "support/rk_stream.h"
#include "support/sq_message.h"

namespace {

constexpr const char *msg_parse_failed = "Errore nel parsing dell'header...";
constexpr const char *msg_master_incompatible =
    "\n ERROR ! Master header is not compatible with raw file. Returning header from raw file.";
constexpr const char *msg_no_master = "\n WARNING ! No master header found. \n";

constexpr int recognition_bytes = 1536;
// A channel count above this, read as unsigned, means the other byte order.
constexpr unsigned foreign_order_nchan = 1024;

enum format_code {
    format_unknown = 0,
    format_oldest = SQ_FORMAT_OLDEST,  // selected by no rule: sq_read_header_as only
    format_rtea = SQ_FORMAT_RTEA,      // likewise
    format_runfile = 3,
    format_atb = 31,
    format_dm10 = 41,
    format_bmdsys = 51,
    format_legacy = 10,
    format_native = 20,
};

// The recognition rules in the order they are tried: the first word, and the
// second word or null for any.
struct recognition_rule {
    const char *first;
    const char *second;
    format_code code;
};

constexpr recognition_rule recognition_rules[] = {
    {"BIOMAG_RUNFILE", nullptr, format_runfile},   {"FORMAT:", "ATB-BIOMAGDATA", format_atb},
    {"[HeaderType]", "FORMAT=DM1.0", format_dm10}, {"FORMAT:", "BMDSYS-Apollo55", format_bmdsys},
    {"SQ_BIOMAG", "2.0", format_native},           {"SQ_BIOMAG", nullptr, format_legacy},
};

format_code recognise(const char *first, const char *second)
{
    for (const recognition_rule &rule : recognition_rules)
        if (std::strcmp(first, rule.first) == 0 && (rule.second == nullptr || std::strcmp(second, rule.second) == 0))
            return rule.code;
    return format_unknown;
}

// Reads up to `size` bytes from the start of the file, at that position
// (the file's offset stays as it was); a shorter file leaves the rest of
// the record as it was.
void read_from_start(FILE *file, void *record, std::size_t size) { rk_read_at(file, record, size, 0); }

unsigned stored_nchan(int nchan) { return static_cast<unsigned>(nchan); }

void read_native(FILE *file, header640 &h)
{
    read_from_start(file, &h, sizeof h);
    if (stored_nchan(h.nchan) > foreign_order_nchan)
        sq_swap_header640_in_place(h);
    if (h.nchan > SQ_MAX_CHANNELS)
        sq_warn("\n WARNING ! nchan %d exceeds the %d channels a header can hold\n", h.nchan, SQ_MAX_CHANNELS);
}

bool read_legacy(FILE *file, header640 &h)
{
    std::unique_ptr<header> legacy(new (std::nothrow) header());
    if (!legacy) {
        sq_warn("\n ERROR! Not enough memory for the legacy header\n");
        return false;
    }
    read_from_start(file, legacy.get(), sizeof(header));
    if (stored_nchan(legacy->nchan) > foreign_order_nchan)
        sq_swap_header256_in_place(*legacy);
    legacy->start_data = legacy->header_size;
    if (legacy->nchan > SQ_LEGACY_CHANNELS)
        sq_warn("\n WARNING ! nchan %d exceeds the %d channels a legacy header can hold\n", legacy->nchan,
                SQ_LEGACY_CHANNELS);
    sq_header_to_header640_into(*legacy, h);
    std::memcpy(h.stendian, "LE", 3);
    return true;
}

// The five counts a master header must share with the raw file.
bool master_agrees(const header640 &master, const header640 &raw)
{
    return master.nchan == raw.nchan && master.nelech == raw.nelech && master.nmagch == raw.nmagch &&
           master.nmagrefch == raw.nmagrefch && master.ntpdata / 4096 == raw.ntpdata / 4096;
}

// Replaces `h` with the master header of the raw file at `path` when one
// exists and agrees; returns true when it did.
bool take_master_header(const char *path, header640 &h)
{
    std::unique_ptr<header640> master(new (std::nothrow) header640(sq_read_mhd(path)));
    if (master && sq_text::equals(master->stname, "SQ_BIOMAG")) {
        if (master_agrees(*master, h)) {
            h = *master;
            return true;
        }
        sq_note("%s", msg_master_incompatible);
        return false;
    }
    sq_note("%s", msg_no_master);
    return false;
}

}  // namespace

header640 sq_read_header(FILE *file, const char *path)
{
    if (file == nullptr)
        return header640{};

    char bytes[recognition_bytes] = {};
    rk_read_at(file, bytes, sizeof bytes, 0);

    char first[RK_PARSE_WORD_MAX + 1] = "";
    char second[RK_PARSE_WORD_MAX + 1] = "";
    char third[RK_PARSE_WORD_MAX + 1] = "";
    if (rk_parse(bytes, recognition_bytes, "sSs", first, second, third) != 0)
        sq_print("%s", msg_parse_failed);
    return sq_read_header_as(file, path, recognise(first, second));
}

// Every way out returns `result` itself, so that the 300 kB record is built
// in the caller's storage rather than copied.
header640 sq_read_header_as(FILE *file, const char *path, int code)
{
    header640 result{};
    if (file == nullptr)
        return result;

    // A reader's record is built straight into `result` (placement over a
    // trivially copyable record), not in a 300 kB temporary beside it.
    switch (code) {
    case format_oldest: new (&result) header640(sq_read_old_header640(file)); break;
    case format_rtea:
        new (&result) header640(sq_read_rtea_header640(file));
        result.raw_header_type = 2;
        std::memcpy(result.stendian, "LE", 3);
        break;
    case format_runfile: new (&result) header640(sq_read_ge_header640(file)); break;
    case format_atb: new (&result) header640(sq_read_atb_header640(file)); break;
    case format_dm10: new (&result) header640(sq_read_ifn_header640(file)); break;
    case format_bmdsys: new (&result) header640(sq_read_bmdsys_header640(file)); break;
    case format_native: read_native(file, result); break;
    case format_legacy:
        if (!read_legacy(file, result)) {
            std::memset(&result, 0, sizeof result);
            return result;
        }
        break;
    default: return result;
    }

    if (result.rawfile == 1 && result.data_type != 6 && path != nullptr && take_master_header(path, result))
        return result;

    std::memcpy(result.stver, "2.0", 4);
    std::memcpy(result.stname, "SQ_BIOMAG", 10);
    return result;
}
