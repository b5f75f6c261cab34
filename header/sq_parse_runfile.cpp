// Keyword parsing of run-file texts and the file routines of their readers.
#include "header/sq_parse_runfile.h"
#include "support/rk_numbers.h"
#include "support/rk_stream.h"
#include "support/sq_message.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr const char *msg_token_not_found = "\nERROR in sq_parse_runfile. Token %s not found in header";

bool is_graph(char c) { return std::isgraph(static_cast<unsigned char>(c)) != 0; }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads a decimal integer as "%d" does: leading white space, an optional
// sign, at least one digit. Values beyond the range of int are clamped.
bool read_int_value(const char *at, int *value)
{
    while (is_space(*at))
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*at)))
        return false;
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*at)); ++at)
        if (v <= INT_MAX)
            v = v * 10 + (*at - '0');
    if (negative)
        v = -v;
    *value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    return true;
}

bool read_float(const char *at, float *value)
{
    char *end = nullptr;
    float v = rk_strtof(at, &end);
    if (end == at)
        return false;
    *value = v;
    return true;
}

// Reads one word as "%s" does (a run of non-space characters behind
// leading white space), cut to size - 1 characters.
bool read_word(const char *at, char *text, std::size_t size)
{
    while (is_space(*at))
        ++at;
    if (*at == '\0' || size == 0)
        return false;
    std::size_t n = 0;
    for (; *at != '\0' && !is_space(*at); ++at)
        if (n + 1 < size)
            text[n++] = *at;
    text[n] = '\0';
    return true;
}

void read_value(char conversion, const char *at, const sq_runfile_dest &dest)
{
    switch (conversion) {
    case 'd':
        if (dest.kind() == sq_runfile_dest::as_int && dest.int_value() != nullptr)
            read_int_value(at, dest.int_value());
        break;
    case 'f':
        if (dest.kind() == sq_runfile_dest::as_float && dest.float_value() != nullptr)
            read_float(at, dest.float_value());
        break;
    case 's':
        if (dest.kind() == sq_runfile_dest::as_text && dest.text() != nullptr)
            read_word(at, dest.text(), dest.size());
        break;
    }
}

const char *find_token(const char *text, const char *token)
{
    if (text == nullptr || token == nullptr)
        return nullptr;
    const char *at = std::strstr(text, token);
    if (at == nullptr) {
        sq_warn(msg_token_not_found, token);
        return nullptr;
    }
    return at + std::strlen(token);
}

}  // namespace

int sq_parse_runfile_list(const char *text, const char *token, const char *format, const sq_runfile_dest *dests,
                          std::size_t ndests)
{
    const char *at = find_token(text, token);
    if (at == nullptr)
        return 0;
    return sq_parse_runfile_at(at, format, dests, ndests);
}

void sq_report_missing_token(const char *token) { sq_warn(msg_token_not_found, token); }

int sq_parse_runfile_at(const char *at, const char *format, const sq_runfile_dest *dests, std::size_t ndests)
{
    if (at == nullptr || format == nullptr)
        return 0;

    int count = 0;
    std::size_t next = 0;
    for (const char *f = format; *f != '\0'; ++f) {
        if (*f != '%' || f[1] == '\0')
            continue;
        char conversion = *++f;
        if (conversion != 'd' && conversion != 'f' && conversion != 's')
            continue;
        if (next == ndests)
            break;
        read_value(conversion, at, dests[next++]);
        ++count;
        at = sq_advance_ptr(at);
    }
    return count;
}

const char *sq_setpos_runfile(const char *text, const char *token) { return find_token(text, token); }

const char *sq_advance_ptr(const char *position)
{
    if (position == nullptr)
        return nullptr;
    while (*position != '\0' && !is_graph(*position))
        ++position;
    while (is_graph(*position))
        ++position;
    while (*position != '\0' && !is_graph(*position))
        ++position;
    return position;
}

unsigned char sq_rnf2header(const char *name, int *number)
{
    struct prefix_rule {
        const char *prefix;
        unsigned char type;
    };
    static constexpr prefix_rule rules[] = {
        {"MAG_REF_", 8}, {"MAG_", 2}, {"ELC_REF_", 4}, {"ELC_", 1}, {"AUX_", 16},
    };
    int n = 1;
    unsigned char type = 32;
    if (name != nullptr)
        for (const prefix_rule &rule : rules) {
            std::size_t len = std::strlen(rule.prefix);
            if (std::strncmp(name, rule.prefix, len) == 0) {
                type = rule.type;
                if (!read_int_value(name + len, &n))
                    n = 0;
                break;
            }
        }
    if (number != nullptr)
        *number = n;
    return type;
}

unsigned char sq_setchtype(char *name)
{
    struct type_name {
        const char *name;
        unsigned char type;
    };
    static constexpr type_name names[] = {
        {"NONE", 0},   {"MAG", 2},  {"ELE", 1},  {"ELEC", 1}, {"ELEREF", 4},
        {"MAGREF", 8}, {"AUX", 16}, {"PAR", 32}, {"DIG", 64}, {"FLAG", 128},
    };
    if (name == nullptr)
        return 255;
    for (char *c = name; *c != '\0'; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    for (const type_name &t : names)
        if (std::strcmp(name, t.name) == 0)
            return t.type;
    return 255;
}

namespace sq_runfile {

const char msg_no_memory[] = "\n ERROR in sq_read_runfile_header!  can't allocate memory";
const char msg_channel_sum[] =
    "\n WARNING! Total number of channels different from the sum of all channels of different kind";
const char msg_no_segment[] = "\n ERROR! At least one data segment must be present %d";
const char msg_slot_mismatch[] = "\n ERROR. Number of channels in slot map and packet size do not match";

namespace {

// A piece of a line and the first word in it.
struct piece {
    char text[piece_max + 1] = "";
    char word[piece_max + 1] = "";
    const char *word_at = text;  // where the first word starts in `text`
};

bool read_piece(piece_reader &file, piece &p)
{
    if (!file.read(p.text, sizeof p.text))
        return false;
    p.word[0] = '\0';
    p.word_at = p.text;
    while (is_space(*p.word_at))
        ++p.word_at;
    read_word(p.word_at, p.word, sizeof p.word);
    return true;
}

}  // namespace

bool piece_reader::fill()
{
    block_at_ = next_;
    block_size_ = 0;
    const long long got = rk_read_at(file_, block_, sizeof block_, next_);
    if (got <= 0)
        return false;
    block_size_ = static_cast<std::size_t>(got);
    return true;
}

bool piece_reader::read(char *text, std::size_t size)
{
    std::size_t n = 0;
    while (n + 1 < size) {
        if (next_ < block_at_ || next_ >= block_at_ + static_cast<long long>(block_size_))
            if (!fill())
                break;
        const char c = block_[next_ - block_at_];
        text[n++] = c;
        ++next_;
        if (c == '\n')
            break;
    }
    if (size > 0)
        text[n] = '\0';
    return n > 0;
}

long long scan_landmarks(FILE *file, const char *stop, landmark *marks, int nmarks)
{
    if (file == nullptr)
        return 0;
    piece_reader pieces(file, 0);
    piece p;
    while (read_piece(pieces, p)) {
        long long behind = pieces.position();
        if (std::strcmp(p.word, stop) == 0)
            return behind;
        for (int m = 0; m < nmarks; ++m)
            if (std::strcmp(p.word, marks[m].word) == 0) {
                if (marks[m].first == 0)
                    marks[m].first = behind;
                marks[m].last = behind;
            }
    }
    return 0;
}

int find_total(FILE *file, const char *keyword)
{
    if (file == nullptr)
        return 0;
    piece_reader pieces(file, 0);
    std::size_t len = std::strlen(keyword);
    piece p;
    while (read_piece(pieces, p)) {
        if (std::strncmp(p.word, keyword, len) != 0)
            continue;
        int value = 0;
        if (read_int_value(p.word_at + len, &value) && value != 0)
            return value;
    }
    return 0;
}

std::unique_ptr<char[]> load_text(FILE *file, long long length)
{
    std::unique_ptr<char[]> text;
    if (length >= 0 && static_cast<unsigned long long>(length) < SIZE_MAX)
        text.reset(new (std::nothrow) char[static_cast<std::size_t>(length) + 1]);
    if (!text) {
        sq_warn("%s", msg_no_memory);
        return text;
    }
    const long long got = rk_read_at(file, text.get(), static_cast<std::size_t>(length), 0);
    text[got > 0 ? got : 0] = '\0';
    return text;
}

bool check_data_position(long long data)
{
    if (data <= 0) {
        sq_warn("%s", "\n ERROR! No START_DATA line found: the header has no end");
        return false;
    }
    if (data > INT_MAX) {
        sq_warn("\n ERROR! Header of %lld bytes exceeds the offsets a header can hold", static_cast<long long>(data));
        return false;
    }
    return true;
}

bool read_int(const char *at, int *value) { return read_int_value(at, value); }

void copy_cut(char *field, std::size_t width, const char *src)
{
    std::size_t n = 0;
    if (src != nullptr)
        for (; n < width && src[n] != '\0'; ++n)
            field[n] = src[n];
    for (; n < width; ++n)
        field[n] = '\0';
}

bool take_reader_work(FILE *file, long long length, std::size_t room, reader_work &work)
{
    work.text = load_text(file, length);
    if (!work.text)
        return false;
    work.slots.reset(new (std::nothrow) slot_map());
    work.buffer.reset(new (std::nothrow) char[room]);
    if (!work.slots || !work.buffer) {
        sq_warn("%s", msg_no_memory);
        return false;
    }
    return true;
}

void slot_map::read(const char *text)
{
    count_ = 0;
    const char *at = sq_setpos_runfile(text, "START_STORED_SLOT_MAP");
    if (at == nullptr)
        return;
    char word[256];
    for (;; at = sq_advance_ptr(at)) {
        if (!read_word(at, word, sizeof word)) {
            sq_warn("%s", "\n ERROR! END_STORED_SLOT_MAP not found: the slot map ends with the header");
            return;
        }
        if (std::strcmp(word, "END_STORED_SLOT_MAP") == 0)
            return;
        if (count_ == max_slots) {
            sq_warn("\n ERROR! Slot map holds more than %d names; the rest are ignored", max_slots);
            return;
        }
        if (std::strlen(word) >= name_width) {
            word[name_width - 1] = '\0';
            sq_warn("\n WARNING! Slot name longer than %d characters cut to %s", name_width - 1, word);
        }
        std::memcpy(names_[count_++], word, std::strlen(word) + 1);
    }
}

int slot_map::find(const char *name) const
{
    for (int s = 0; s < count_; ++s)
        if (std::strcmp(names_[s], name) == 0)
            return s;
    return -1;
}

bool check_packet_size(int nchan, const char *keyword)
{
    if (nchan >= 0 && nchan <= slot_map::max_slots)
        return true;
    sq_warn("\n ERROR! %s %d is outside the 0 to %d channels this format can hold", keyword, nchan,
            slot_map::max_slots);
    return false;
}

}  // namespace sq_runfile
