// Fuzz target: the calibration lookup by date. The first byte chooses the
// listing and the room of the name buffer; the lines after it are the
// measurement date, the file-name prefix and candidate file names. Dates,
// months and reordered dates are read from buffers of their own size; every
// name goes into a dated-file list that is sorted and searched, and the
// first names become files of a scratch folder for rk_selectFile.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz/fuzz_input.h"
#include "support/rk_select_file.h"

namespace {

// Names made into files for each input.
constexpr std::size_t kFiles = 8;
// Lines read by the date parsers one by one.
constexpr std::size_t kParsed = 256;
// Names added to the dated list through its own calls.
constexpr std::size_t kByCall = 64;
// Longest dated list: a folder of more position files than this is beyond
// any site, and half a million two-byte names cost the sanitizers seconds
// of allocation and bookkeeping alone.
constexpr std::size_t kListed = 50000;

const std::string &cal()
{
    static const std::string dir = [] {
        std::string c = fuzz::scratch_dir() + "/cal";
        mkdir(c.c_str(), 0700);
        return c;
    }();
    return dir;
}

void empty_cal()
{
    DIR *dir = opendir(cal().c_str());
    if (dir == nullptr)
        std::abort();
    std::vector<std::string> names;
    while (const dirent *e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    closedir(dir);
    for (const std::string &n : names)
        unlink((cal() + "/" + n).c_str());
}

bool file_name(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::vector<char> exact(const std::string &text)
{
    return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}

// The date of a candidate name as rk_selectFile reads it: characters 7 to
// 14, reordered from year month day.
bool name_date(const std::string &name, int32_t &d, int32_t &m, int32_t &y)
{
    std::string eight = name.size() > 7 ? name.substr(7, 8) : std::string();
    eight = eight.c_str();  // up to a NUL byte, as a C text
    std::vector<char> text = exact(eight);
    d = m = y = 0;
    return rk_readDate(rk_reverseDate(text.data()), d, m, y);
}

bool later(const datafilelist *n, int32_t d, int32_t m, int32_t y)
{
    if (n->year != y)
        return n->year > y;
    if (n->month != m)
        return n->month > m;
    return n->day > d;
}

// Sorting keeps every node, orders by date and keeps equal dates in the
// order they were added; search and searchn agree with a walk from the end.
void check_list(const std::vector<std::string> &names, bool by_name, int32_t d, int32_t m, int32_t y)
{
    DFLM list;
    datafilelist *tail = nullptr;
    for (std::size_t i = 0; i < names.size() && i < kListed; ++i) {
        int32_t nd, nm, ny;
        name_date(names[i], nd, nm, ny);
        const std::string text = names[i].c_str();
        if (i < kByCall) {
            if (by_name)
                list.insertByName(text.c_str(), nd, nm, ny);
            else
                list.append(text.c_str(), nd, nm, ny);
            continue;
        }
        // Adding at the end walks the list each time: further nodes are
        // linked here, so that a long list costs only its sorting.
        if (text.size() > static_cast<std::size_t>(RK_DFL_NAME_MAX))
            continue;
        if (tail == nullptr)
            for (tail = list.first; tail != nullptr && tail->next != nullptr; tail = tail->next) {
            }
        auto *node = new datafilelist{};
        std::memcpy(node->name, text.c_str(), text.size() + 1);
        node->day = nd;
        node->month = nm;
        node->year = ny;
        node->prev = tail;
        (tail != nullptr ? tail->next : list.first) = node;
        tail = node;
    }
    std::unordered_map<const datafilelist *, int32_t> added;
    int32_t count = 0;
    for (const datafilelist *n = list.first; n != nullptr; n = n->next)
        added[n] = count++;
    list.sort();
    int32_t seen = 0;
    const datafilelist *prev = nullptr;
    const datafilelist *expected = nullptr;
    int32_t expected_position = 0;
    for (const datafilelist *n = list.first; n != nullptr; prev = n, n = n->next) {
        ++seen;
        if (n->prev != prev)
            std::abort();
        if (prev != nullptr) {
            if (later(prev, n->day, n->month, n->year))
                std::abort();
            if (!later(n, prev->day, prev->month, prev->year) && added.at(prev) > added.at(n))
                std::abort();  // equal dates changed their order
        }
        if (!later(n, d, m, y)) {
            expected = n;
            expected_position = seen;
        }
    }
    if (seen != count || list.length() != count)
        std::abort();
    if (list.search(d, m, y) != expected || list.searchn(d, m, y) != expected_position)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t control = data[0];
    std::vector<std::string> lines;
    const char *text = reinterpret_cast<const char *>(data + 1);
    const std::size_t n = size - 1;
    for (std::size_t start = 0; start < n || lines.size() < 2;) {
        if (start >= n) {
            lines.emplace_back();
            continue;
        }
        const void *lf = std::memchr(text + start, '\n', n - start);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - text) : n;
        lines.emplace_back(text + start, end - start);
        start = end + 1;
    }

    // The parsers on texts of any length, in buffers of exactly their size
    // (the first lines: each line is a case of its own, the list below takes
    // all of them).
    for (std::size_t i = 0; i < lines.size() && i < kParsed; ++i) {
        const std::string &line = lines[i];
        std::vector<char> a = exact(line);
        int32_t d = -1, m = -1, y = -1;
        rk_readDate(a.data(), d, m, y);
        std::vector<char> b = exact(line);
        const int32_t month = rk_readMonth(b.data());
        if (month < 0 || month > 19 || std::strlen(b.data()) > std::strlen(line.c_str()))
            std::abort();
        std::vector<char> c = exact(line);
        rk_reverseDate(c.data());
        if (std::strlen(c.data()) != std::strlen(line.c_str()))
            std::abort();
    }

    const std::string &date = lines[0];
    int32_t d = 0, m = 0, y = 0;
    const bool dated = rk_readDate(exact(date).data(), d, m, y);
    const std::vector<std::string> names(lines.begin() + 2, lines.end());
    check_list(names, control & 2, d, m, y);

    empty_cal();
    std::vector<std::string> made;
    for (const std::string &name : names) {
        if (made.size() == kFiles)
            break;
        if (file_name(name) && fuzz::write_bytes(cal() + "/" + name, "", 0))
            made.push_back(name);
    }
    static const std::size_t rooms[] = {256, 1, 4, 16, 40, 64, 128, 300};
    const std::size_t room = rooms[(control >> 2) % 8];
    std::vector<char> buffer(room, 'x');
    const std::string prefix = lines[1].c_str();
    std::memcpy(buffer.data(), prefix.c_str(), std::min(prefix.size() + 1, room));
    const bool verbose = control & 1;
    const bool chosen = room == 256 && (control & 0x80)
                            ? rk_selectFile(cal().c_str(), buffer.data(), exact(date).data(), verbose)
                            : rk_selectFile(cal().c_str(), buffer.data(), room, exact(date).data(), verbose);
    if (chosen) {
        if (!dated || std::memchr(buffer.data(), '\0', room) == nullptr)
            std::abort();
        const std::string path = buffer.data();
        if (path.compare(0, cal().size() + 1, cal() + "/") != 0)
            std::abort();
        const std::string name = path.substr(cal().size() + 1);
        int32_t nd, nm, ny;
        bool listed = false;
        for (const std::string &f : made)
            listed = listed || f == name;
        if (!listed || !name_date(name, nd, nm, ny))
            std::abort();
        datafilelist node{};
        node.day = nd;
        node.month = nm;
        node.year = ny;
        if (later(&node, d, m, y))
            std::abort();  // chosen a file dated after the measurement
    }
    return 0;
}
