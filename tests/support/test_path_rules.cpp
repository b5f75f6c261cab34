// One table of paths with the folder and the name each system's rule
// gives, run on every system: both rules are checked everywhere, and every
// user of the rule (the file-name helpers, fnsplit, the master-header
// candidates' base, the INI save rule) gives the answer of the system it
// runs on.
#include "data/sq_lib_file.h"
#include "support/rk_ini.h"
#include "support/rk_platform.h"
#include "support/rk_support.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// What a cut must give. The separator between the two belongs to neither, unless it is part of a
// root: "/file" has the folder "/". Either part may be empty.
struct Answer {
    const char *folder;
    const char *name;
};

struct PathCase {
    const char *path;
    Answer posix;
    Answer windows;
};

// The POSIX column cuts at the last "/" and turns to a backslash only where there is no "/":
// "a/b\\c.raw" gives "a", but "odd\\name.raw" gives "odd". The Windows column cuts at the last of
// either separator and keeps a drive or share root whole: "c:\\x.raw" gives "c:\\", and a bare
// "\\\\server\\share" is all folder with an empty name.
const PathCase path_cases[] = {
    {"/home/u/odd\\name.raw", {"/home/u", "odd\\name.raw"}, {"/home/u/odd", "name.raw"}},
    {"a/b\\c.raw", {"a", "b\\c.raw"}, {"a/b", "c.raw"}},
    {"/raw/sbjt01/sbjt\\0101.raw", {"/raw/sbjt01", "sbjt\\0101.raw"}, {"/raw/sbjt01/sbjt", "0101.raw"}},
    {"odd\\name.raw", {"odd", "name.raw"}, {"odd", "name.raw"}},
    {"Z:/data\\sbjt01\\sbjt0101.raw", {"Z:", "data\\sbjt01\\sbjt0101.raw"}, {"Z:/data\\sbjt01", "sbjt0101.raw"}},
    {"/file", {"/", "file"}, {"/", "file"}},
    {"\\file", {"\\", "file"}, {"\\", "file"}},
    {"file", {"", "file"}, {"", "file"}},
    {"", {"", ""}, {"", ""}},
    {"c:file", {"", "c:file"}, {"c:", "file"}},
    {"c:\\x.raw", {"c:", "x.raw"}, {"c:\\", "x.raw"}},
    {"c:/data/x.raw", {"c:/data", "x.raw"}, {"c:/data", "x.raw"}},
    {"\\\\server\\share\\sbjt01\\a.raw",
     {"\\\\server\\share\\sbjt01", "a.raw"},
     {"\\\\server\\share\\sbjt01", "a.raw"}},
    {"\\\\server\\share\\a.raw", {"\\\\server\\share", "a.raw"}, {"\\\\server\\share\\", "a.raw"}},
    {"\\\\server\\share", {"\\\\server", "share"}, {"\\\\server\\share", ""}},
    {"//server/share/a.raw", {"//server/share", "a.raw"}, {"//server/share/", "a.raw"}},
    {"\\\\?\\C:\\a.raw", {"\\\\?\\C:", "a.raw"}, {"\\\\?\\C:\\", "a.raw"}},
    {"\\\\?\\C:\\data\\a.raw", {"\\\\?\\C:\\data", "a.raw"}, {"\\\\?\\C:\\data", "a.raw"}},
    {"\\\\?\\UNC\\server\\share\\a.raw",
     {"\\\\?\\UNC\\server\\share", "a.raw"},
     {"\\\\?\\UNC\\server\\share\\", "a.raw"}},
};

#ifdef _WIN32
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif

// The column for the system the tests run on; the reference points into the table passed in, so
// nothing is copied.
const Answer &native(const PathCase &c) { return on_windows ? c.windows : c.posix; }

TEST(PathRules, EachSystemCutsPathsByItsOwnRule)
{
    for (const PathCase &c : path_cases) {
        const std::string path = c.path;
        const rk_path_split posix = rk_split_path_posix(path);
        // folder_end is one past the folder and name_begin is the first character of the name. In
        // "a/b\\c.raw" POSIX gives 1 and 2, skipping the "/"; in "/file" both are 1, since the "/"
        // stays in the folder.
        EXPECT_EQ(path.substr(0, posix.folder_end), c.posix.folder) << path;
        EXPECT_EQ(path.substr(posix.name_begin), c.posix.name) << path;
        const rk_path_split windows = rk_split_path_windows(path);
        EXPECT_EQ(path.substr(0, windows.folder_end), c.windows.folder) << path;
        EXPECT_EQ(path.substr(windows.name_begin), c.windows.name) << path;
        const rk_path_split own = rk_split_path(path);
        const rk_path_split expected = on_windows ? windows : posix;
        EXPECT_EQ(own.folder_end, expected.folder_end) << path;
        EXPECT_EQ(own.name_begin, expected.name_begin) << path;
    }
}

// The file-name helpers take the rule; a path it does not cut is cut after
// its last ":" ("c:file" gives the folder "c:" on every system).
TEST(PathRules, FileNameHelpersAndFnsplitTakeTheRule)
{
    for (const PathCase &c : path_cases) {
        const Answer &a = native(c);
        const std::string path = c.path;
        // A name that begins at 0 means the rule found no folder, and only then does the colon
        // count. "c:file" on POSIX has its colon at 1, so the helpers give "c:" and "file" where
        // the table has "" and "c:file". On Windows the rule itself cuts at 2 and the table's
        // answer stands.
        const bool cut = rk_split_path(path).name_begin > 0;
        const std::size_t colon = path.rfind(':');
        const std::string folder = cut || colon == std::string::npos ? a.folder : path.substr(0, colon + 1);
        const std::string name = cut || colon == std::string::npos ? a.name : path.substr(colon + 1);
        char got[SQ_NAME_SIZE];
        sq_get_filepath(got, c.path);
        EXPECT_EQ(std::string(got), folder) << path;
        sq_get_filename(got, c.path);
        EXPECT_EQ(std::string(got), name) << path;

        filename_split_struct parts;
        fnsplit(c.path, &parts);
        // fnsplit is held to the table's name, without the colon step above: on POSIX "c:file"
        // stays whole. With no dot, rfind gives npos and substr keeps the full name; "0101.raw"
        // becomes "0101".
        std::string stem = a.name;
        stem = stem.substr(0, stem.rfind('.'));
        EXPECT_EQ(std::string(parts.name), stem) << path;
    }
}

TEST(PathRules, NamesBuiltFromAPathWithABackslash)
{
    char got[SQ_NAME_SIZE];
    char name[] = "/home/u/odd\\name.raw";
    sq_find_filename(got, const_cast<char *>("/data"), const_cast<char *>("/raw"), name, -1, const_cast<char *>("ave"),
                     -1);
    // The folder comes from the name's own path, so neither "/data" nor "/raw" shows up, and "raw"
    // gives way to "ave". On Windows the backslash was the cut and comes back as "/"; elsewhere it
    // is an ordinary character of the name.
    EXPECT_STREQ(got, on_windows ? "/home/u/odd/name.ave" : "/home/u/odd\\name.ave");
    sq_get_filename_noext(got, "/raw/sbjt01/sbjt\\0101.raw");
    EXPECT_STREQ(got, on_windows ? "0101" : "sbjt\\0101");
    EXPECT_EQ(sq_get_filenumber("a/b\\c.raw"), on_windows ? -1 : 0);
}

// An edit-mode save lands in the home folder under the file's own name,
// as the system cuts it: never beside the home folder.
TEST(PathRules, IniSaveLandsInTheHomeFolder)
{
    fixtures::TempDir dir;
    support_tests::HomeGuard guard;
    // u8path reads the string as UTF-8 on every system, while a path built straight from a
    // std::string would take the native code page on Windows.
    std::filesystem::create_directories(std::filesystem::u8path(dir.file("home")));
    std::filesystem::create_directories(std::filesystem::u8path(dir.file("sub")));
    guard.set(dir.file("home"));
    // No such file exists, and on Windows not even its folder "sub/odd"; the open must still give
    // a record to edit.
    const std::string edited = dir.file("sub/odd\\name.ini");
    iniFileStruct *ini = rk_iniOpen(edited.c_str(), iniEdit);
    ASSERT_NE(ini, nullptr);
    const int32_t value = 7;
    ASSERT_EQ(rk_iniWriteValue(ini, "s", "key", iniInt, &value), 1);
    // The close does the saving and returns 1 on success, so the checks for the file have to come
    // after it.
    ASSERT_EQ(rk_iniClose(ini), 1);
    const std::string saved = dir.file(on_windows ? "home/name.ini" : "home/odd\\name.ini");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(saved))) << saved;
    // Elsewhere than Windows this would be a file beside the home folder with a backslash in its
    // name. On Windows the same string names the file just saved, so its existence is allowed
    // there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(dir.file("home\\name.ini"))) && !on_windows);
}

}  // namespace
