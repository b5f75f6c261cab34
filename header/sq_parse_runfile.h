// Keyword (token) parsing shared by the readers of the text headers (run
// files), and the small file routines those readers have in common.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

// One destination of sq_parse_runfile: an int for "%d", a float for "%f", or
// a character array whose size travels with it for "%s".
class sq_runfile_dest {
public:
    enum kind_t { as_int, as_float, as_text };

    sq_runfile_dest(int *value) : kind_(as_int), int_(value) {}
    sq_runfile_dest(float *value) : kind_(as_float), float_(value) {}
    template <std::size_t N>
    sq_runfile_dest(char (&text)[N]) : kind_(as_text), text_(text), size_(N)
    {
    }
    // A text buffer of `size` bytes (terminating zero included).
    sq_runfile_dest(char *text, std::size_t size) : kind_(as_text), text_(text), size_(size) {}

    kind_t kind() const { return kind_; }
    int *int_value() const { return int_; }
    float *float_value() const { return float_; }
    char *text() const { return text_; }
    std::size_t size() const { return size_; }

private:
    kind_t kind_;
    int *int_ = nullptr;
    float *float_ = nullptr;
    char *text_ = nullptr;
    std::size_t size_ = 0;
};

// Finds the first occurrence of `token` in `text` and reads the consecutive
// words behind it, one per conversion of `format` ("%d", "%f" or "%s"; other
// characters and other conversions are ignored), into the destinations in
// order. A word longer than its text destination is cut to fit. A value
// that cannot be read, or whose destination is of another kind, leaves the
// destination unchanged and still uses up one word. Returns the number of
// conversions processed, or 0 when the token is absent: then
// "\nERROR in sq_parse_runfile. Token %s not found in header" goes to the
// standard error stream and no destination is touched.
int sq_parse_runfile_list(const char *text, const char *token, const char *format, const sq_runfile_dest *dests,
                          std::size_t ndests);

// The reading of sq_parse_runfile_list from `at`, the position just behind
// a token the caller has found itself.
int sq_parse_runfile_at(const char *at, const char *format, const sq_runfile_dest *dests, std::size_t ndests);

// The message of sq_parse_runfile for a token that is absent.
void sq_report_missing_token(const char *token);

template <typename... Dest>
int sq_parse_runfile(const char *text, const char *token, const char *format, Dest &&...dests)
{
    if constexpr (sizeof...(Dest) == 0) {
        return sq_parse_runfile_list(text, token, format, nullptr, 0);
    } else {
        const sq_runfile_dest list[] = {sq_runfile_dest(dests)...};
        return sq_parse_runfile_list(text, token, format, list, sizeof...(Dest));
    }
}

// The position just behind the first occurrence of `token` in `text`, or
// null, with the message of sq_parse_runfile, when it is absent.
const char *sq_setpos_runfile(const char *text, const char *token);

// The start of the next word behind `position`: skips blanks, one word and
// the blanks behind it; never moves past the terminating zero.
const char *sq_advance_ptr(const char *position);

// The channel type code of a BIOMAG_RUNFILE channel name ("MAG_REF_n" 8,
// "MAG_n" 2, "ELC_REF_n" 4, "ELC_n" 1, "AUX_n" 16, anything else 32); the
// number n goes to `*number` (1 for other names, 0 when no digits follow a
// known prefix).
unsigned char sq_rnf2header(const char *name, int *number);

// The channel type code of a channel type name ("NONE", "MAG", "ELE",
// "ELEC", "ELEREF", "MAGREF", "AUX", "PAR", "DIG", "FLAG"; 255 for any
// other). The name is turned to upper case in place.
unsigned char sq_setchtype(char *name);

// What the readers of the text formats share: landmark lines, packet totals,
// the keyword text and the slot map.
namespace sq_runfile {

// Landmark and total passes read the file in pieces of at most this many
// characters; a longer line is read as several pieces.
constexpr int piece_max = 79;

// Messages common to the text formats.
extern const char msg_no_memory[];
extern const char msg_channel_sum[];
extern const char msg_no_segment[];
extern const char msg_slot_mismatch[];

// Reads a file from a position on in pieces as fgets does: each piece up
// to and with its line end, or as many characters as its room holds less
// one; at explicit positions, so that the file's offset plays no part.
class piece_reader {
public:
    piece_reader(FILE *file, long long from) : file_(file), next_(from) {}
    // The next piece into `text` of `size` bytes, zero-terminated; false at
    // the end of the file or when it cannot be read.
    bool read(char *text, std::size_t size);
    // Just behind the last piece read.
    long long position() const { return next_; }

private:
    bool fill();

    FILE *file_;
    long long next_;
    long long block_at_ = 0;
    std::size_t block_size_ = 0;
    char block_[8192];
};

struct landmark {
    const char *word;
    long long first = 0;  // position just behind the first piece whose first word is `word`
    long long last = 0;   // ... and behind the last one
};

// Reads pieces from the start of the file until one whose first word is
// `stop` has been read, noting the landmarks met on the way. Returns the
// position just behind the `stop` piece, or 0 when there is none.
long long scan_landmarks(FILE *file, const char *stop, landmark *marks, int nmarks);

// The value behind `keyword` in the first piece whose first word begins with
// it and whose value is non-zero; 0 when no piece has one. Reads the whole
// file when needed.
int find_total(FILE *file, const char *keyword);

// The first `length` bytes of the file as one zero-terminated text, or null
// with msg_no_memory when it cannot be held.
std::unique_ptr<char[]> load_text(FILE *file, long long length);

// The header ends at `data` (0: no "START_DATA" line); false, with a
// message, when it is missing or too long for the record's offsets.
bool check_data_position(long long data);

// Reads a decimal integer as "%d" does (leading blanks, optional sign);
// values beyond the range of int are clamped. False when there is none.
bool read_int(const char *at, int *value);

// Copies up to `width` characters of `src` into a field of `width` bytes,
// zero-filling the rest; a text of `width` characters fills the field
// without a terminating zero.
void copy_cut(char *field, std::size_t width, const char *src);

// The names of the data slots, in slot order.
class slot_map {
public:
    static constexpr int max_slots = 256;
    static constexpr int name_width = 64;

    // Reads the names between "START_STORED_SLOT_MAP" and
    // "END_STORED_SLOT_MAP"; names past the room, or longer than 63
    // characters, are refused or cut with a message.
    void read(const char *text);
    int count() const { return count_; }
    // The first slot holding exactly `name`, or -1.
    int find(const char *name) const;
    const char *name(int slot) const { return names_[slot]; }

private:
    char names_[max_slots][name_width] = {};
    int count_ = 0;
};

// What a reader of the sectioned text formats works with: the header text,
// the slot map and a work buffer of a reader's own size.
struct reader_work {
    std::unique_ptr<char[]> text;
    std::unique_ptr<slot_map> slots;
    std::unique_ptr<char[]> buffer;
};

// Loads the first `length` bytes of the file as the text and obtains the
// slot map and a buffer of `room` characters; false, with msg_no_memory
// written once, when any of them cannot be had.
bool take_reader_work(FILE *file, long long length, std::size_t room, reader_work &work);

// Checks the packet size against the slot map's room; false, with a
// message, when it lies outside 0 to 256.
bool check_packet_size(int nchan, const char *keyword);

}  // namespace sq_runfile
