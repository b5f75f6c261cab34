// Fuzz target: INI files in read mode. The bytes become browser.ini of a
// scratch home folder; its lines go through the section and key getters
// in a buffer of its own size, and the names they give are looked up again
// with every value type, as are the configured folders.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "fuzz/fuzz_input.h"
#include "support/rk_ini.h"
#include "support/rk_support.h"

namespace {

// Most names taken from the file for the lookups, so a large file stays quick.
constexpr std::size_t kNames = 3;
// Lines given to the getters one by one (each is a case of its own; the
// lookups read them all).
constexpr std::size_t kGetterLines = 4096;
// Above this many bytes an input is looked up in only twice, and no
// configured folder is read.
constexpr std::size_t kLargeFile = 65536;

const std::string &home()
{
    static const std::string dir = [] {
        std::string h = fuzz::scratch_dir() + "/home";
        mkdir(h.c_str(), 0700);
        return h;
    }();
    return dir;
}

// The text in a heap block of exactly its size, so that the sanitizer sees
// any access past its end.
std::vector<char> exact_copy(const char *text, std::size_t n) { return std::vector<char>(text, text + n); }

void add_name(std::vector<std::string> &names, const char *name)
{
    if (names.size() < kNames && std::strlen(name) <= static_cast<std::size_t>(RK_INI_TEXT_MAX) &&
        std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
}

// Value storage of exactly the size of the type, filled with a mark.
std::vector<unsigned char> storage(iniTypeKey type)
{
    static const std::size_t sizes[] = {sizeof(int32_t), sizeof(double), sizeof(float), 1, RK_INI_LINE_SIZE};
    return std::vector<unsigned char>(sizes[type], 0xA5);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("HOME", home().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = home() + "/browser.ini";
    if (!fuzz::write_bytes(path, data, size))
        std::abort();

    // The getters on the lines of the bytes, of any length, NUL bytes and
    // all (the text a getter sees ends at the first of them).
    std::vector<std::string> sections;
    std::vector<std::string> keys;
    const char *text = reinterpret_cast<const char *>(data);
    for (std::size_t start = 0, line_number = 0; start < size && line_number < kGetterLines; ++line_number) {
        const void *lf = std::memchr(text + start, '\n', size - start);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - text) + 1 : size;
        std::vector<char> line = exact_copy(text + start, end - start);
        line.push_back('\0');
        std::vector<char> again = line;
        if (const char *name = rk_iniGetSection(line.data()))
            add_name(sections, name);
        std::vector<unsigned char> value = storage(static_cast<iniTypeKey>(end % 5));
        if (const char *key = rk_iniGetKey(again.data(), value.data(), static_cast<iniTypeKey>(end % 5)))
            add_name(keys, key);
        start = end;
    }
    if (sections.empty())
        sections.emplace_back(RK_INI_PATHS);
    keys.insert(keys.begin() + (keys.empty() ? 0 : 1), RK_INI_CAL_DATA);

    iniFilePtr ini(rk_openBrowserIni());
    if (!ini)
        std::abort();  // the file was just written
    // Each lookup reads the whole file: a large file gets two, so that an
    // input's time stays that of the library reading it once or twice.
    const int most = size > kLargeFile ? 2 : 16;
    int lookup = 0;
    for (const std::string &s : sections) {
        for (const std::string &k : keys) {
            if (lookup == most)
                break;
            const auto type = static_cast<iniTypeKey>(lookup++ % 5);
            std::vector<unsigned char> value = storage(type);
            void *found = rk_iniReadValue(ini.get(), s.c_str(), k.c_str(), type, value.data());
            if (found != nullptr && found != value.data())
                std::abort();
            if (found != nullptr && type == iniString && std::memchr(value.data(), '\0', value.size()) == nullptr)
                std::abort();
        }
    }
    ini.reset();

    // A configured folder for one small input in eight: each lookup opens
    // and reads the whole file once more.
    if (size % 8 == 0 && size <= kLargeFile) {
        std::vector<char> folder(RK_TEXT_SIZE, 'x');
        if (rk_getDataPath(folder.data(), static_cast<int32_t>(size / 8 % 3)) != 1)
            std::abort();
        if (std::memchr(folder.data(), '\0', folder.size()) == nullptr)
            std::abort();
    }
    return 0;
}
