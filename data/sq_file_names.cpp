// Taking file names apart and building the names of the data tree, always
// within buffers of SQ_NAME_SIZE bytes.
#include "data/sq_lib_file.h"
#include "support/rk_platform.h"
#include "support/sq_message.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr char too_long[] = "\n ERROR in sq_find_filename! Name longer than 255 characters: %.*s...";
constexpr char bad_number[] = "\n ERROR in sq_find_filename! File number %d outside 0 to 99";

constexpr std::size_t npos = std::string_view::npos;

std::string_view view(const char *text) { return text ? std::string_view(text) : std::string_view(); }

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool ends_in_separator(std::string_view s) { return !s.empty() && is_separator(s.back()); }

// Copies `part` into dst, cut to 255 characters; `part` may lie inside dst.
void put(char *dst, std::string_view part)
{
    if (dst == nullptr)
        return;
    std::size_t n = part.size() < SQ_NAME_SIZE - 1 ? part.size() : SQ_NAME_SIZE - 1;
    // An empty part may have no storage at all (a null path): nothing to move.
    if (n > 0)
        std::memmove(dst, part.data(), n);
    dst[n] = '\0';
}

// The folder part: as the system's rule cuts the path; a path it does not
// cut keeps up to and including its last ":" ("c:file" gives "c:").
std::string_view folder_of(std::string_view path)
{
    const rk_path_split split = rk_split_path(path);
    if (split.name_begin > 0)
        return path.substr(0, split.folder_end);
    const std::size_t cut = path.rfind(':');
    return cut != npos ? path.substr(0, cut + 1) : std::string_view();
}

// The file-name part: as the system's rule cuts the path, else after the
// last ":".
std::string_view name_of(std::string_view path)
{
    const rk_path_split split = rk_split_path(path);
    if (split.name_begin > 0)
        return path.substr(split.name_begin);
    const std::size_t cut = path.rfind(':');
    return cut == npos ? path : path.substr(cut + 1);
}

std::string_view name_noext_of(std::string_view path)
{
    std::string_view name = name_of(path);
    return name.substr(0, name.find('.'));
}

// A text being built in a buffer of SQ_NAME_SIZE bytes; remembers whether
// anything did not fit.
class Name {
public:
    void add(std::string_view part)
    {
        for (char c : part)
            add(c);
    }
    void add(char c)
    {
        if (size_ < SQ_NAME_SIZE - 1)
            text_[size_++] = c;
        else
            overflow_ = true;
    }
    void add_number(int value)
    {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%.2d", value);
        add(std::string_view(digits));
    }
    std::string_view text() const { return std::string_view(text_, size_); }
    bool overflow() const { return overflow_; }

private:
    char text_[SQ_NAME_SIZE] = {};
    std::size_t size_ = 0;
    bool overflow_ = false;
};

}  // namespace

int sq_file_exist(const char *path)
{
    if (path == nullptr)
        return 0;
    // Opened without waiting, and only a regular file counts: a FIFO never
    // blocks the search for a master header.
    const int fd = rk_open_regular(path);
    if (fd < 0)
        return 0;
    rk_close(fd);
    return 1;
}

void sq_get_filepath(char *dst, const char *path) { put(dst, folder_of(view(path))); }

void sq_get_filename(char *dst, const char *path) { put(dst, name_of(view(path))); }

void sq_get_extension(char *dst, const char *path)
{
    std::string_view p = view(path);
    std::size_t dot = p.rfind('.');
    put(dst, dot == npos ? p : p.substr(dot + 1));
}

void sq_get_filename_noext(char *dst, const char *path) { put(dst, name_noext_of(view(path))); }

int sq_get_filenumber(const char *path)
{
    std::string_view base = name_noext_of(view(path));
    if (base.size() < 2)
        return -1;
    char digits[3] = {base[base.size() - 2], base[base.size() - 1], '\0'};
    return static_cast<int>(std::strtol(digits, nullptr, 10));
}

void sq_find_filename(char *dst, const char *first, const char *second, const char *name, int number, const char *ext,
                      int extnumber)
{
    if (dst == nullptr)
        return;
    const std::string_view full = view(name);
    const std::string_view folder = folder_of(full);
    std::string_view base = name_of(full);

    // The extension part runs from the base's last "." on; "." alone is none.
    std::string_view extension;
    const std::size_t dot = base.rfind('.');
    if (dot != npos) {
        extension = base.substr(dot);
        base = base.substr(0, dot);
        if (extension == ".")
            extension = {};
    }

    Name ext_part;
    const std::string_view word = view(ext);
    if (word.empty()) {
        ext_part.add(extension);
    } else if (word.substr(0, 3) == "mhd") {
        ext_part.add(extension);
        ext_part.add(".mhd");
    } else {
        ext_part.add('.');
        ext_part.add(word);
    }
    if (extnumber >= 0 && extnumber <= 99)
        ext_part.add_number(extnumber);

    if (number > 99) {
        sq_warn(bad_number, number);
        dst[0] = '\0';
        return;
    }

    Name result;
    if (folder.empty()) {
        const std::string_view e = ext_part.text();
        const bool raw = e.empty() || (e.size() >= 4 && e.substr(e.size() - 4) == ".raw");
        const std::string_view root = view(raw ? second : first);
        result.add(root);
        if (!ends_in_separator(root))
            result.add('/');
        result.add(base.substr(0, base.size() <= 10 ? 6 : 11));
    } else {
        result.add(folder);
    }
    if (!ends_in_separator(result.text()))
        result.add('/');

    if (number >= 0) {
        result.add(base.size() > 6 ? base.substr(0, base.size() - 2) : base);
        result.add_number(number);
    } else {
        result.add(base);
    }
    result.add(ext_part.text());

    if (result.overflow() || ext_part.overflow()) {
        sq_warn(too_long, 40, result.text().data());
        dst[0] = '\0';
        return;
    }
    put(dst, result.text());
}
