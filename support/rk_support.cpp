// Small text, path and number helpers of the support library, and the
// configured data folders.
#include "support/rk_support.h"

#include "support/rk_ini.h"
#include "support/rk_platform.h"
#include "support/rk_round.h"
#include "support/sq_message.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace {

// Fourteen decimals, so an angle passed through it is slightly off: the cosine of 90 degrees comes
// out as a tiny nonzero number. That is why rk_cos tries table_cos first.
constexpr double kPi = 3.14159265358979;

// Cuts the text at size - 1 characters and terminates it in every case. `size` must be at least 1,
// since size - 1 is unsigned and wraps at 0, and the two buffers must not overlap.
void copy_bounded(char *dest, const char *src, size_t size)
{
    size_t n = std::strlen(src);
    if (n >= size)
        n = size - 1;
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// Cosines at the multiples of 30 degrees from 0 to 360.
double table_cos(int n, bool *found)
{
    *found = true;
    switch (n) {
    case 0:
    case 360: return 1.0;
    case 30:
    case 330: return 0.866025403784439;
    case 60:
    case 300: return 0.5;
    case 90:
    case 270: return 0.0;
    case 120:
    case 240: return -0.5;
    case 150:
    case 210: return -0.866025403784439;
    case 180: return -1.0;
    // The 0.0 here is no cosine. `found` tells it apart from the true zeros at 90 and 270.
    default: *found = false; return 0.0;
    }
}

}  // namespace

namespace rk_support_detail {

double round(double value)
{
    double r = std::floor(value);
    // Strictly greater, so an exact half goes down: 2.5 gives 2 and -2.5 gives -3.
    if (value - r > 0.5)
        r = std::ceil(value);
    return r;
}

}  // namespace rk_support_detail

int32_t rk_getDataPath(char *dest, int32_t selector)
{
    iniFilePtr ini(rk_openBrowserIni());
    if (ini == nullptr) {
        sq_note("%s", RK_MSG_CONFIG_NOT_FOUND);
        return 0;
    }
    struct Folder {
        const char *key;
        const char *fallback;
    };
    // Indexed by the RK_PATH_ selectors below, so the rows must stay in the order 0, 1, 2 of that
    // enum.
    const Folder keys[] = {
        {RK_INI_DATA_ROOT, RK_INI_DATA_ROOT_DEFAULT},
        {RK_INI_RAW_DATA, RK_INI_RAW_DATA_DEFAULT},
        {RK_INI_CAL_DATA, RK_INI_CAL_DATA_DEFAULT},
    };
    char folders[3][RK_INI_LINE_SIZE];
    for (int i = 0; i < 3; ++i) {
        if (rk_iniReadValue(ini.get(), RK_INI_PATHS, keys[i].key, iniString, folders[i]) == nullptr)
            copy_bounded(folders[i], keys[i].fallback, sizeof folders[i]);
        rk_dropTrailingSeparator(folders[i]);
    }
    ini.reset();
    // A null `dest` or an unknown selector copies nothing, yet the result is still 1, because it
    // reports only that the configuration file was found.
    if (dest != nullptr && selector >= RK_PATH_DATA_ROOT && selector <= RK_PATH_CAL_DATA)
        copy_bounded(dest, folders[selector], RK_TEXT_SIZE);
    return 1;
}

bool checkDir(char c) { return c == '/' || c == '\\'; }

char *subChar(char *text, char from, char to)
{
    // Searching for the terminating zero would find the end of the text, overwrite it and carry on
    // past the buffer, so that case returns early.
    if (text == nullptr || from == '\0' || from == to)
        return text;
    for (char *p = std::strchr(text, from); p != nullptr; p = std::strchr(p + 1, from))
        *p = to;
    return text;
}

int32_t rk_logFileAppend(const char *path, const char (*lines)[RK_TEXT_SIZE], int32_t count)
{
    if (path == nullptr)
        return 0;
    // The entry is put together in memory first, so that it reaches the file in one call and a
    // memory shortage leaves the file untouched.
    std::string entry;
    try {
        char stamp[64] = "";
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (rk_local_time(now, &local))
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        entry.append("\n").append(stamp).append("\n");
        // strnlen keeps a line that fills all 256 characters without a zero byte from being read
        // into the next one. With null `lines` only the time stamp is written.
        for (int32_t i = 0; lines != nullptr && i < count; ++i)
            entry.append(lines[i], strnlen(lines[i], RK_TEXT_SIZE)).append("\n");
    } catch (const std::bad_alloc &) {
        return 0;
    }
    // Without waiting on the open: a FIFO nobody reads is refused.
    return rk_append_whole(path, entry.data(), entry.size()) ? 1 : 0;
}

void fnsplit(const char *path, filename_split_struct *parts)
{
    if (parts == nullptr)
        return;
    // Emptied before the path is tested, so a refused path still leaves three valid texts.
    parts->name[0] = parts->dir[0] = parts->ext[0] = '\0';
    if (path == nullptr || std::strlen(path) >= static_cast<size_t>(RK_TEXT_SIZE))
        return;
    char work[RK_TEXT_SIZE];
    copy_bounded(work, path, sizeof work);

    if (char *dot = std::strrchr(work, '.')) {
        copy_bounded(parts->ext, dot, sizeof parts->ext);
        // Of two dots in a row both leave the name: "a..b" gives the name "a" and the extension
        // ".b".
        if (dot > work && dot[-1] == '.')
            --dot;
        *dot = '\0';
    }
    // Cut where the system's rule cuts; the folder loses the separator
    // before the name.
    const rk_path_split split = rk_split_path(work);
    if (split.name_begin > 0) {
        // The name is copied before the folder is terminated: when no separator precedes it,
        // dir_end equals name_begin and the zero lands on the name's first character.
        copy_bounded(parts->name, work + split.name_begin, sizeof parts->name);
        std::size_t dir_end = split.name_begin;
        if (checkDir(work[dir_end - 1]))
            --dir_end;
        work[dir_end] = '\0';
        copy_bounded(parts->dir, work, sizeof parts->dir);
    } else {
        copy_bounded(parts->name, work, sizeof parts->name);
    }
}

double rk_cos(double degrees)
{
    const double q = degrees / 30.0;
    const double off = q - rk_support_detail::round(q);
    // The tolerance is in units of 30 degrees, so about 0.000003 degrees. A NaN or infinite angle
    // fails both comparisons and goes to std::cos, never reaching the cast to int.
    if (off > -1e-7 && off < 1e-7) {
        // Whole degrees brought into 0 to 360, computed in double so that no
        // angle overflows an int; -360 gives 360.
        const double r = rk_support_detail::round(degrees);
        // For -30 this gives 360 - 30 = 330, whose table entry equals the one for 30.
        const double n = r >= 0 ? std::fmod(r, 360.0) : 360.0 - std::fmod(-r, 360.0);
        bool found = false;
        const double c = table_cos(static_cast<int>(n), &found);
        // A huge angle can pass the test above merely because its quotient has no fraction bits
        // left. If its remainder is no multiple of 30, the table misses and std::cos answers.
        if (found)
            return c;
    }
    return std::cos(degrees * kPi / 180.0);
}

double rk_sin(double degrees) { return rk_cos(degrees + 90.0); }

char *strhigher(char *text)
{
    if (text == nullptr)
        return nullptr;
    for (char *p = text; *p != '\0'; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 32);
    return text;
}

char *strlower(char *text)
{
    if (text == nullptr)
        return nullptr;
    for (char *p = text; *p != '\0'; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p + 32);
    return text;
}

int32_t quit(int32_t status) { return status; }
