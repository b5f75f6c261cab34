// Where a path's folder part ends and its name begins, by each system's
// rule; the library takes the rule of the system it runs on.
#include "support/rk_platform.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_windows_separator(char c) { return c == '/' || c == '\\'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of the path component that begins at `from`, with the separator
// behind it when there is one.
std::size_t past_component(std::string_view path, std::size_t from)
{
    std::size_t at = from;
    while (at < path.size() && !is_windows_separator(path[at]))
        ++at;
    return at < path.size() ? at + 1 : at;
}

// The root a folder part keeps on Windows: "\\?\" with what follows it, a
// UNC prefix "\\server\share\" (either slash kind), a drive "c:" or "c:\",
// or a leading separator.
std::size_t windows_root(std::string_view path)
{
    const std::size_t n = path.size();
    if (n >= 4 && path.substr(0, 4) == "\\\\?\\") {
        std::string_view rest = path.substr(4);
        if (rest.size() >= 4 && (rest.substr(0, 4) == "UNC\\" || rest.substr(0, 4) == "unc\\"))
            return 8 + (past_component(rest.substr(4), past_component(rest.substr(4), 0)));
        return 4 + windows_root(rest);
    }
    if (n >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1]) &&
        (n == 2 || !is_windows_separator(path[2])))
        return past_component(path, past_component(path, 2));
    if (n >= 2 && is_letter(path[0]) && path[1] == ':')
        return n >= 3 && is_windows_separator(path[2]) ? 3 : 2;
    return n >= 1 && is_windows_separator(path[0]) ? 1 : 0;
}

}  // namespace

rk_path_split rk_split_path_posix(std::string_view path)
{
    std::size_t cut = path.rfind('/');
    if (cut == npos)
        cut = path.rfind('\\');
    if (cut == npos)
        return {0, 0};
    return {cut == 0 ? 1 : cut, cut + 1};
}

rk_path_split rk_split_path_windows(std::string_view path)
{
    const std::size_t root = windows_root(path);
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == npos || cut + 1 <= root)
        return {root, root};
    return {cut, cut + 1};
}

rk_path_split rk_split_path(std::string_view path)
{
#ifdef _WIN32
    return rk_split_path_windows(path);
#else
    return rk_split_path_posix(path);
#endif
}
