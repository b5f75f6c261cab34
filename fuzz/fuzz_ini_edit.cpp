// Fuzz target: INI files in both edit modes. The first byte chooses the
// mode, the value type, where the record is saved and how the file lies (on
// its own; with a second hard link, so that it is written in place; or with
// HOME naming no folder, so that a save into the home folder falls back to
// the file's own name); the rest is the file.
// Values are set under the sections and keys the file holds and under new
// ones; after saving, each value set is read back from the saved file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "fuzz/fuzz_input.h"
#include "support/rk_ini.h"

namespace {

constexpr std::size_t kNames = 3;

std::string folder(const std::string &name)
{
    std::string dir = fuzz::scratch_dir() + "/" + name;
    mkdir(dir.c_str(), 0700);
    return dir;
}

const std::string &home()
{
    static const std::string dir = folder("home");
    return dir;
}

const std::string &source()
{
    static const std::string path = folder("cfg") + "/t.ini";
    return path;
}

// saveDir followed by the whole fileName: the folders are made once, so the
// save lands there.
const std::string &save_dir()
{
    static const std::string dir = [] {
        std::string out = folder("out");
        std::string at = out;
        const std::string rest = source().substr(0, source().rfind('/'));
        for (std::size_t from = 1; from <= rest.size();) {
            std::size_t to = rest.find('/', from);
            if (to == std::string::npos)
                to = rest.size();
            at += rest.substr(from - 1, to - from + 1);
            mkdir(at.c_str(), 0700);
            from = to + 1;
        }
        return out;
    }();
    return dir;
}

void add_name(std::vector<std::string> &names, const char *name)
{
    if (names.size() < kNames && std::strlen(name) <= static_cast<std::size_t>(RK_INI_TEXT_MAX) &&
        std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
}

// The value text a reader sees for what was set: the formatted number, or
// the text up to any "#", without surrounding blanks.
std::string expected_text(iniTypeKey type, const void *value)
{
    char text[512];
    switch (type) {
    case iniInt: std::snprintf(text, sizeof text, "%i", *static_cast<const int32_t *>(value)); break;
    case iniDouble: std::snprintf(text, sizeof text, "%.3f", *static_cast<const double *>(value)); break;
    case iniFloat:
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(*static_cast<const float *>(value)));
        break;
    case iniBool:
        std::snprintf(text, sizeof text, "%i", static_cast<int>(*static_cast<const unsigned char *>(value)));
        break;
    case iniString: {
        std::snprintf(text, sizeof text, "%s", static_cast<const char *>(value));
        if (char *hash = std::strchr(text, '#'))
            *hash = '\0';
        return rk_strTrim(text);
    }
    }
    return text;
}

std::string whole_file(const std::string &path)
{
    std::string bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, got);
        std::fclose(f);
    }
    return bytes;
}

struct Written {
    std::string section;
    std::string key;
    std::string text;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("HOME", home().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t control = data[0];
    const iniOpenType mode = control & 1 ? iniEditInPlace : iniEdit;
    const auto type = static_cast<iniTypeKey>((control >> 1) % 5);
    const int save = (control >> 4) % 3;      // 0 by the mode, 1 saveDir, 2 saveAsNamed
    const int lies = (control >> 4) / 3 % 3;  // 0 alone, 1 hard-linked, 2 no home folder
    const bool missing = control & 0x80;
    ++data;
    --size;

    unlink(source().c_str());
    const std::string link_name = source() + ".link";
    unlink(link_name.c_str());
    const std::string in_home = home() + "/t.ini";
    const std::string in_dir = save_dir() + source();
    unlink(in_home.c_str());
    unlink(in_dir.c_str());
    if (!missing && !fuzz::write_bytes(source(), data, size))
        std::abort();
    if (!missing && lies == 1 && link(source().c_str(), link_name.c_str()) != 0)
        std::abort();
    setenv("HOME", lies == 2 ? (home() + "/none").c_str() : home().c_str(), 1);

    // Names the file holds, as the getters read its lines.
    std::vector<std::string> sections;
    std::vector<std::string> keys;
    const char *text = reinterpret_cast<const char *>(data);
    for (std::size_t start = 0; start < size && (sections.size() < kNames || keys.size() < kNames);) {
        const void *lf = std::memchr(text + start, '\n', size - start);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - text) + 1 : size;
        std::string line(text + start, std::min<std::size_t>(end - start, RK_INI_TEXT_MAX));
        std::vector<char> a(line.c_str(), line.c_str() + line.size() + 1);
        std::vector<char> b = a;
        if (const char *name = rk_iniGetSection(a.data()))
            add_name(sections, name);
        else if (const char *key = rk_iniGetKey(b.data(), nullptr, iniInt))
            add_name(keys, key);
        start = end;
    }
    sections.emplace_back("fuzz");
    keys.emplace_back("added");

    // The value: bytes from the end of the file.
    unsigned char value[RK_INI_LINE_SIZE] = {};
    const std::size_t take = std::min<std::size_t>(size, 40);
    std::memcpy(value, data + size - take, take);
    if (type != iniString && take < 8)
        std::memset(value, 0, 8);

    iniFilePtr ini(rk_iniOpen(source().c_str(), mode));
    if (!ini)
        return 0;  // more lines than a table holds
    std::vector<Written> written;
    for (const std::string &s : sections) {
        for (const std::string &k : keys) {
            if (rk_iniWriteValue(ini.get(), s.c_str(), k.c_str(), type, value) != 1)
                continue;
            const std::string expected = expected_text(type, value);
            for (Written &w : written)
                if (w.section == s && w.key == k)
                    w.section.clear();
            written.push_back({s, k, expected});
        }
    }
    if (save == 1)
        std::snprintf(ini->saveDir, sizeof ini->saveDir, "%s/", save_dir().c_str());
    else if (save == 2)
        ini->saveAsNamed = 1;
    ini.reset();

    const bool into_home = save == 0 && mode == iniEdit;
    const std::string saved = save == 1 ? in_dir : !into_home || lies == 2 ? source() : in_home;
    iniFilePtr back(rk_iniOpen(saved.c_str(), iniRead));
    if (!back) {
        std::fprintf(stderr, "the edited file was not saved as %s\n", saved.c_str());
        std::abort();
    }
    for (const Written &w : written) {
        if (w.section.empty())
            continue;  // set again later
        char read[RK_INI_LINE_SIZE];
        if (rk_iniReadValue(back.get(), w.section.c_str(), w.key.c_str(), iniString, read) == nullptr) {
            std::fprintf(stderr, "[%s] %s set, but not found in the saved file\n", w.section.c_str(), w.key.c_str());
            std::abort();
        }
        if (w.text != read) {
            std::fprintf(stderr, "[%s] %s set to \"%s\", read back as \"%s\"\n", w.section.c_str(), w.key.c_str(),
                         w.text.c_str(), read);
            std::abort();
        }
    }
    // Written in place, the file's other name holds the same.
    if (!missing && lies == 1 && saved == source() && whole_file(link_name) != whole_file(source())) {
        std::fprintf(stderr, "the hard link of the saved file kept other content\n");
        std::abort();
    }
    return 0;
}
