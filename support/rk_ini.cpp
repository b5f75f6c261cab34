// Reading and editing INI files, and locating the site configuration.
#include "support/rk_ini.h"

#include "support/rk_numbers.h"
#include "support/rk_platform.h"
#include "support/rk_replace.h"
#include "support/rk_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char kConfigFallback[] = "c:/corvina/config/browser.ini";
constexpr const char kDefaultEditName[] = "/browser.ini";
// Room for a path built from the home folder and a file name.
constexpr size_t kPathRoom = 4096;

bool is_blank(char c) { return c == ' ' || static_cast<signed char>(c) < 20; }

void cut_trailing_blanks(char *text)
{
    size_t n = std::strlen(text);
    while (n > 0 && is_blank(text[n - 1]))
        text[--n] = '\0';
}

// Copies at most size - 1 characters and always terminates.
void copy_bounded(char *dest, const char *src, size_t size)
{
    size_t n = std::strlen(src);
    if (n >= size)
        n = size - 1;
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

int32_t read_int(const char *text)
{
    // long long: 64 bits on every system (long has 32 on Windows).
    long long v = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(v)));
}

void convert(const char *text, void *value, iniTypeKey type)
{
    if (value == nullptr)
        return;
    switch (type) {
    case iniInt: *static_cast<int32_t *>(value) = read_int(text); break;
    case iniDouble: *static_cast<double *>(value) = rk_strtod(text, nullptr); break;
    case iniFloat: *static_cast<float *>(value) = static_cast<float>(rk_strtod(text, nullptr)); break;
    case iniBool: *static_cast<unsigned char *>(value) = read_int(text) != 0 ? 1 : 0; break;
    case iniString: copy_bounded(static_cast<char *>(value), text, RK_INI_LINE_SIZE); break;
    }
}

// The value text of a new key line; false when it cannot be formatted into
// `size` bytes.
bool format_value(char *dest, size_t size, iniTypeKey type, const void *value)
{
    int n = -1;
    switch (type) {
    case iniInt: n = std::snprintf(dest, size, "%i", *static_cast<const int32_t *>(value)); break;
    case iniDouble: n = rk_format_double(dest, size, *static_cast<const double *>(value), 'f', 3); break;
    case iniFloat:
        n = rk_format_double(dest, size, static_cast<double>(*static_cast<const float *>(value)), 'f', 3);
        break;
    case iniBool:
        n = std::snprintf(dest, size, "%i", static_cast<int>(*static_cast<const unsigned char *>(value)));
        break;
    case iniString: {
        const char *text = static_cast<const char *>(value);
        if (std::strchr(text, '\n') != nullptr)
            return false;
        n = std::snprintf(dest, size, "%s", text);
        break;
    }
    }
    return n >= 0 && static_cast<size_t>(n) < size;
}

// Scratch storage for conversions of keys the caller did not ask for.
union Scratch {
    int32_t i;
    double d;
    float f;
    unsigned char b;
    char s[RK_INI_LINE_SIZE];
};

// A header begins with "[" in the first column: any other slot is passed
// over without a copy.
bool slot_is_section(const char *slot, const char *section)
{
    if (slot[0] != '[')
        return false;
    char copy[RK_INI_LINE_SIZE];
    copy_bounded(copy, slot, sizeof copy);
    const char *name = rk_iniGetSection(copy);
    return name != nullptr && std::strcmp(name, section) == 0;
}

bool slot_is_any_section(const char *slot)
{
    if (slot[0] != '[')
        return false;
    char copy[RK_INI_LINE_SIZE];
    copy_bounded(copy, slot, sizeof copy);
    return rk_iniGetSection(copy) != nullptr;
}

bool slot_has_key(const char *slot, const char *key, iniTypeKey type)
{
    char copy[RK_INI_LINE_SIZE];
    copy_bounded(copy, slot, sizeof copy);
    Scratch scratch;
    const char *found = rk_iniGetKey(copy, &scratch, type);
    return found != nullptr && std::strcmp(found, key) == 0;
}

int find_section(const iniFileStruct *ini, const char *section)
{
    for (int i = 0; i < ini->nLines; ++i)
        if (slot_is_section(ini->lines[i], section))
            return i;
    return -1;
}

// A section and key that, once written, are read back as themselves.
bool can_be_written(const char *section, const char *key)
{
    if (std::strchr(section, '\n') != nullptr || std::strchr(key, '\n') != nullptr)
        return false;
    char line[RK_INI_LINE_SIZE];
    int n = std::snprintf(line, sizeof line, "[%s]", section);
    if (n < 0 || static_cast<size_t>(n) >= sizeof line - 1 || !slot_is_section(line, section))
        return false;
    n = std::snprintf(line, sizeof line, "%s=0", key);
    return n >= 0 && static_cast<size_t>(n) < sizeof line - 1 && slot_has_key(line, key, iniInt);
}

// A line that ends with CR LF in the file is held in its slot as one that
// ends with a line feed, with a mark behind the slot table (one byte per
// slot, in the same block) that it is saved with CR LF: the 255 characters
// a slot holds bound a CR LF line as they bind an LF line.
constexpr size_t kTableBytes = static_cast<size_t>(RK_INI_MAX_LINES) * RK_INI_LINE_SIZE;
unsigned char *crlf_marks(const iniFileStruct *ini)
{
    return reinterpret_cast<unsigned char *>(ini->lines) + kTableBytes;
}

// Gives slot `i` a line end when it has none (CR LF when `crlf`), so that
// a line put after it starts a line of its own in the saved file.
bool end_slot_line(iniFileStruct *ini, int i, bool crlf)
{
    char *slot = ini->lines[i];
    size_t n = std::strlen(slot);
    if (n > 0 && slot[n - 1] == '\n')
        return true;
    if (n + 1 >= RK_INI_LINE_SIZE)
        return false;
    slot[n] = '\n';
    slot[n + 1] = '\0';
    crlf_marks(ini)[i] = crlf ? 1 : 0;
    return true;
}

// Whether lines put into the table end with CR LF, so that an edited file
// keeps the line ends it had: when its first line that ends does so.
bool ends_crlf(const iniFileStruct *ini)
{
    for (int i = 0; i < ini->nLines; ++i) {
        const size_t n = strnlen(ini->lines[i], RK_INI_LINE_SIZE);
        if (n > 0 && ini->lines[i][n - 1] == '\n')
            return crlf_marks(ini)[i] != 0;
    }
    return false;
}

// A table that can take one more line.
bool has_room(const iniFileStruct *ini) { return ini->nLines < RK_INI_MAX_LINES; }

// Bytes of RK_INI_MAX_LINES pieces of RK_INI_TEXT_MAX: a longer file has
// more lines than a table holds.
constexpr size_t kMostTableBytes = static_cast<size_t>(RK_INI_MAX_LINES) * RK_INI_TEXT_MAX;

// Reads the open file whole, or its first `most` + 1 bytes; false when a
// read fails or memory is short.
bool read_file_bytes(FILE *in, size_t most, char *&bytes, size_t &size)
{
    bytes = nullptr;
    size = 0;
    size_t room = 0;
    // Room for the whole file at once, as large as it is now.
    long long bytes_now = 0;
    size_t first = 65536;
    if (rk_descriptor_info(fileno(in), &bytes_now, nullptr) && bytes_now >= 0)
        first = static_cast<unsigned long long>(bytes_now) < most ? static_cast<size_t>(bytes_now) + 1 : most + 1;
    for (;;) {
        if (size == room) {
            if (room > most)
                return true;
            room = room == 0 ? first : room * 2;
            if (room > most + 1)
                room = most + 1;
            char *grown = static_cast<char *>(std::realloc(bytes, room));
            if (grown == nullptr) {
                std::free(bytes);
                bytes = nullptr;
                return false;
            }
            bytes = grown;
        }
        const size_t got = std::fread(bytes + size, 1, room - size, in);
        size += got;
        if (got == 0)
            break;
    }
    if (std::ferror(in) != 0) {
        std::free(bytes);
        bytes = nullptr;
        return false;
    }
    return true;
}

// Whether a failed open of a file to edit leaves it as missing: nothing
// there, or what is not a regular file (never saved over). Any other
// failure is of a file that is there but cannot be read.
bool counts_as_missing(int error) { return error == ENOENT || error == ENOTDIR || error == EISDIR || error == EINVAL; }

// A digest of the bytes of a file (64-bit FNV-1a): the file a save would
// replace is still the one read when its size and digest are the same.
uint64_t digest_of(const char *bytes, size_t size)
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The length of the piece of a line at `text` as fgets reads one: at most
// RK_INI_TEXT_MAX bytes, up to and with a line feed, where a CR LF counts
// as one byte, as the slot holds it.
size_t piece_length(const char *text, size_t left)
{
    const size_t most = left < static_cast<size_t>(RK_INI_TEXT_MAX) ? left : RK_INI_TEXT_MAX;
    const void *feed = std::memchr(text, '\n', most);
    if (feed != nullptr)
        return static_cast<size_t>(static_cast<const char *>(feed) - text) + 1;
    if (most == static_cast<size_t>(RK_INI_TEXT_MAX) && left > most && text[most] == '\n' && text[most - 1] == '\r')
        return most + 1;
    return most;
}

// Every reader sees a line end at its first NUL byte. A slot that holds one
// (more bytes were read than its text has) gets a line feed after its text,
// so that saving it does not join it with the line after it.
void end_line_at_nul(char *slot, size_t bytes)
{
    const size_t n = std::strlen(slot);
    if (bytes <= n || (n > 0 && slot[n - 1] == '\n'))
        return;
    slot[n] = '\n';
    slot[n + 1] = '\0';
}

// The home folder as the saving rule sees it: "HOME", or "/" when unset,
// without one trailing separator; that is the folder browser.ini is looked
// for in. False when it does not fit `size` bytes.
bool home_folder(char *dest, size_t size) { return rk_browserIniHome(iniHomeOnly, dest, size) < size; }

// Where an edit-mode record is saved first; false when the target does not
// fit `size` bytes.
bool save_target(const iniFileStruct *ini, char *dest, size_t size)
{
    if (ini->saveAsNamed != 0 || (ini->saveDir[0] == '\0' && ini->openType == iniEditInPlace)) {
        copy_bounded(dest, ini->fileName, size);
        return true;
    }
    int n;
    if (ini->saveDir[0] != '\0') {
        char dir[RK_INI_LINE_SIZE];
        copy_bounded(dir, ini->saveDir, sizeof dir);
        rk_dropTrailingSeparator(dir);
        n = std::snprintf(dest, size, "%s/%s", dir, ini->fileName);
    } else {
        char home[kPathRoom];
        if (!home_folder(home, sizeof home))
            return false;
        // The file's own name, cut from its folder as this system cuts
        // paths, goes into the home folder itself.
        const rk_path_split split = rk_split_path(ini->fileName);
        n = std::snprintf(dest, size, "%s/%s", home, ini->fileName + split.name_begin);
    }
    return n >= 0 && static_cast<size_t>(n) < size;
}

// Writes slot `i` as the file had it: a line marked CR LF with CR LF.
void put_line(const iniFileStruct *ini, int i, FILE *out)
{
    const char *slot = ini->lines[i];
    const size_t n = std::strlen(slot);
    if (crlf_marks(ini)[i] != 0 && n > 0 && slot[n - 1] == '\n') {
        std::fwrite(slot, 1, n - 1, out);
        std::fputs("\r\n", out);
    } else {
        std::fputs(slot, out);
    }
}

// Whether the file read at opening is no longer what it was: gone, come,
// or holding other bytes.
bool changed_since_open(const iniFileStruct *ini)
{
    FILE *in = rk_fopen_regular(ini->fileName);
    if (in == nullptr)
        return !(ini->fileSize < 0 && counts_as_missing(errno));
    char *bytes = nullptr;
    size_t size = 0;
    const bool read = read_file_bytes(in, kMostTableBytes, bytes, size);
    std::fclose(in);
    const bool same = read && ini->fileSize >= 0 && static_cast<uint64_t>(ini->fileSize) == size &&
                      ini->fileDigest == digest_of(bytes, size);
    std::free(bytes);
    return !same;
}

// Writes the table in place of `path` unless `path` is the file read at
// opening and that changed since; `made` tells whether a write began (or
// another save of the file held it too long). The replacement holds the
// file's save lock from before the check to after the rename, so that no
// other save comes between them.
bool save_to(const iniFileStruct *ini, const char *path, bool &made)
{
    bool saved = false;
    int cause = 0;
    {
        rk_replacement out(path);
        made = out.stream() != nullptr || out.busy();
        if (out.stream() == nullptr) {
            cause = errno;
        } else if (rk_same_place(path, ini->fileName) && changed_since_open(ini)) {
            cause = ESTALE;
        } else {
            for (int i = 0; i < ini->nLines; ++i)
                put_line(ini, i, out.stream());
            saved = out.commit();
            cause = errno;
        }
    }
    // What the replacement does as it ends (removing its new file, letting
    // the lock go) is not the cause.
    errno = cause;
    return saved;
}

// The target, or fileName when no file can be made beside the target; a
// write that failed once begun is not tried again elsewhere.
bool save_lines(const iniFileStruct *ini)
{
    char target[kPathRoom];
    bool made = false;
    if (!save_target(ini, target, sizeof target)) {
        errno = ENAMETOOLONG;
    } else {
        if (save_to(ini, target, made))
            return true;
        if (made)
            return false;
    }
    return save_to(ini, ini->fileName, made);
}

}  // namespace

char *rk_strTrim(char *text)
{
    if (text == nullptr)
        return nullptr;
    cut_trailing_blanks(text);
    while (*text != '\0' && is_blank(*text))
        ++text;
    return text;
}

void rk_dropTrailingSeparator(char *folder)
{
    if (folder == nullptr)
        return;
    size_t n = std::strlen(folder);
    if (n > 0 && checkDir(folder[n - 1]))
        folder[n - 1] = '\0';
}

char *rk_iniGetSection(char *line)
{
    if (line == nullptr)
        return nullptr;
    cut_trailing_blanks(line);
    size_t n = std::strlen(line);
    if (n < 3 || line[0] != '[' || line[n - 1] != ']')
        return nullptr;
    line[n - 1] = '\0';
    return line + 1;
}

char *rk_iniGetKey(char *line, void *value, iniTypeKey type)
{
    if (line == nullptr)
        return nullptr;
    cut_trailing_blanks(line);
    if (std::strlen(line) < 3)
        return nullptr;
    if (char *comment = std::strchr(line, '#'))
        *comment = '\0';
    char *equals = std::strchr(line, '=');
    if (equals == nullptr)
        return nullptr;
    *equals = '\0';
    cut_trailing_blanks(line);
    convert(rk_strTrim(equals + 1), value, type);
    return line;
}

iniFileStruct *rk_iniOpen(const char *path, iniOpenType type)
{
    const bool has_path = path != nullptr && path[0] != '\0';
    if (type == iniRead && !has_path)
        return nullptr;
    if (type != iniRead && has_path && std::strlen(path) > static_cast<size_t>(RK_INI_TEXT_MAX)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }

    if (type == iniRead) {
        FILE *file = rk_fopen_regular(path);
        if (file == nullptr)
            return nullptr;
        auto *ini = static_cast<iniFileStruct *>(std::calloc(1, sizeof(iniFileStruct)));
        if (ini == nullptr) {
            std::fclose(file);
            return nullptr;
        }
        ini->openType = type;
        ini->file = file;
        return ini;
    }

    FILE *in = has_path ? rk_fopen_regular(path) : nullptr;
    // A missing file starts an empty table; one that is there but cannot be
    // read is not edited, since saving would replace what was never seen.
    if (has_path && in == nullptr && !counts_as_missing(errno))
        return nullptr;
    auto *ini = static_cast<iniFileStruct *>(std::calloc(1, sizeof(iniFileStruct)));
    char(*lines)[RK_INI_LINE_SIZE] =
        ini != nullptr ? static_cast<char(*)[RK_INI_LINE_SIZE]>(std::calloc(1, kTableBytes + RK_INI_MAX_LINES))
                       : nullptr;
    if (lines == nullptr) {
        if (in != nullptr)
            std::fclose(in);
        std::free(ini);
        errno = ENOMEM;
        return nullptr;
    }
    ini->lines = lines;
    ini->openType = type;
    ini->fileSize = -1;
    copy_bounded(ini->fileName, has_path ? path : kDefaultEditName, sizeof ini->fileName);
    if (in == nullptr)
        return ini;
    char *bytes = nullptr;
    size_t size = 0;
    const bool read = read_file_bytes(in, kMostTableBytes, bytes, size);
    const int read_error = errno;
    std::fclose(in);
    size_t at = 0;
    for (; read && at < size && has_room(ini); ++ini->nLines) {
        const size_t length = piece_length(bytes + at, size - at);
        char *slot = ini->lines[ini->nLines];
        const bool crlf = length >= 2 && bytes[at + length - 1] == '\n' && bytes[at + length - 2] == '\r';
        const size_t kept = crlf ? length - 1 : length;
        std::memcpy(slot, bytes + at, kept);
        if (crlf)
            slot[kept - 1] = '\n';
        slot[kept] = '\0';
        crlf_marks(ini)[ini->nLines] = crlf ? 1 : 0;
        end_line_at_nul(slot, kept);
        at += length;
    }
    if (read) {
        ini->fileSize = static_cast<int64_t>(size);
        ini->fileDigest = digest_of(bytes, size);
    }
    std::free(bytes);
    // More lines than the table holds, a failed read or memory short:
    // saving the table would cut the file.
    if (!read || at < size) {
        std::free(ini->lines);
        std::free(ini);
        errno = read ? EFBIG : read_error;
        return nullptr;
    }
    return ini;
}

void *rk_iniReadValue(iniFileStruct *ini, const char *section, const char *key, iniTypeKey type, void *value)
{
    if (ini == nullptr || ini->openType != iniRead || ini->file == nullptr || section == nullptr || key == nullptr)
        return nullptr;
    std::rewind(ini->file);
    char line[RK_INI_LINE_SIZE];
    bool in_section = false;
    while (std::fgets(line, sizeof line, ini->file) != nullptr) {
        if (const char *name = rk_iniGetSection(line)) {
            in_section = std::strcmp(name, section) == 0;
            continue;
        }
        if (!in_section)
            continue;
        const char *found = rk_iniGetKey(line, value, type);
        if (found != nullptr && std::strcmp(found, key) == 0)
            return value;
    }
    return nullptr;
}

int32_t rk_iniWriteValue(iniFileStruct *ini, const char *section, const char *key, iniTypeKey type, const void *value)
{
    if (ini == nullptr || ini->openType == iniRead || section == nullptr || key == nullptr || value == nullptr ||
        type < iniInt || type > iniString)
        return 0;
    if (!can_be_written(section, key))
        return 0;

    char text[RK_INI_LINE_SIZE];
    char composed[RK_INI_LINE_SIZE];
    if (!format_value(text, sizeof text, type, value))
        return 0;
    const bool crlf = ends_crlf(ini);
    int n = std::snprintf(composed, sizeof composed, "%s=%s\n", key, text);
    // The line must read back as this key: a one-letter key with an empty
    // value makes a line too short to be a key line.
    if (n < 0 || static_cast<size_t>(n) >= sizeof composed || slot_is_any_section(composed) ||
        !slot_has_key(composed, key, type))
        return 0;

    unsigned char *marks = crlf_marks(ini);
    int header = find_section(ini, section);
    if (header < 0) {
        if (!has_room(ini))
            return 0;
        if (ini->nLines > 0 && !end_slot_line(ini, ini->nLines - 1, crlf))
            return 0;
        std::snprintf(ini->lines[ini->nLines], RK_INI_LINE_SIZE, "[%s]\n", section);
        marks[ini->nLines] = crlf ? 1 : 0;
        header = ini->nLines++;
    }
    if (header == RK_INI_MAX_LINES - 1)
        return 0;

    for (int slot = header + 1; slot < ini->nLines; ++slot) {
        if (slot_is_any_section(ini->lines[slot]))
            break;
        if (slot_has_key(ini->lines[slot], key, type)) {
            copy_bounded(ini->lines[slot], composed, RK_INI_LINE_SIZE);
            marks[slot] = crlf ? 1 : 0;
            return 1;
        }
    }

    // The section has no such key: it becomes the section's first line.
    if (!has_room(ini) || !end_slot_line(ini, header, crlf))
        return 0;
    const int slot = header + 1;
    std::memmove(ini->lines[slot + 1], ini->lines[slot], static_cast<size_t>(ini->nLines - slot) * RK_INI_LINE_SIZE);
    std::memmove(marks + slot + 1, marks + slot, static_cast<size_t>(ini->nLines - slot));
    ++ini->nLines;
    copy_bounded(ini->lines[slot], composed, RK_INI_LINE_SIZE);
    marks[slot] = crlf ? 1 : 0;
    return 1;
}

int32_t rk_iniClose(iniFileStruct *ini)
{
    if (ini == nullptr)
        return 0;
    bool closed = true;
    if (ini->openType == iniRead) {
        if (ini->file != nullptr)
            std::fclose(ini->file);
    } else {
        closed = save_lines(ini);
        std::free(ini->lines);
    }
    std::free(ini);
    return closed ? 1 : 0;
}

void rk_iniDiscard(iniFileStruct *ini)
{
    if (ini == nullptr)
        return;
    if (ini->openType == iniRead && ini->file != nullptr)
        std::fclose(ini->file);
    if (ini->openType != iniRead)
        std::free(ini->lines);
    std::free(ini);
}

size_t rk_browserIniHome(iniHomeRule rule, char *dest, size_t size)
{
    std::string home, drive, path;
    if (!rk_environment("HOME", home) && rule == iniHomeOrDrive && rk_environment("HOMEDRIVE", drive) &&
        rk_environment("HOMEPATH", path))
        home = drive + path;
    if (!home.empty() && (home.back() == '/' || (home.back() == '\\' && rule == iniHomeOnly)))
        home.pop_back();
    if (size > 0) {
        const size_t n = std::min(home.size(), size - 1);
        std::memcpy(dest, home.data(), n);
        dest[n] = '\0';
    }
    return home.size();
}

int rk_browserIniHomePath(char *dest, size_t size, iniHomeRule rule)
{
    if (dest == nullptr || size == 0)
        return -1;
    char folder[kPathRoom];
    if (rk_browserIniHome(rule, folder, sizeof folder) >= sizeof folder)
        return -1;
    int n = std::snprintf(dest, size, "%s/browser.ini", folder);
    return n >= 0 && static_cast<size_t>(n) < size ? 0 : -1;
}

iniFileStruct *rk_openBrowserIni(iniHomeRule rule)
{
    char path[kPathRoom];
    if (rk_browserIniHomePath(path, sizeof path, rule) == 0)
        if (iniFileStruct *ini = rk_iniOpen(path, iniRead))
            return ini;
    return rk_iniOpen(kConfigFallback, iniRead);
}
