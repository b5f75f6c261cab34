// Taking file names apart and building names of the data tree.
#include <gtest/gtest.h>

#include <string>

#include "data/sq_lib_file.h"
#include "tests/fixtures/temp_dir.h"

namespace {

// A destination of SQ_NAME_SIZE bytes with a guard behind it.
struct Dest {
    char text[SQ_NAME_SIZE + 64];
    // The fill holds no terminator, so text left unwritten by the function under test can't pass
    // for an empty result.
    Dest() { std::fill(std::begin(text), std::end(text), '#'); }
    // Valid only once a function under test has written a terminated name into text.
    std::string str() const { return text; }
    bool guard_intact() const
    {
        for (int i = SQ_NAME_SIZE; i < SQ_NAME_SIZE + 64; ++i)
            if (text[i] != '#')
                return false;
        return true;
    }
};

using PartFn = void (*)(char *, const char *);

// One input path with the four texts expected from it; the table of functions in the test picks
// one of these columns by member pointer.
struct PartCase {
    const char *path;
    const char *folder;
    const char *name;
    const char *extension;
    const char *noext;
};

TEST(FileNames, PartsOfAPath)
{
    // The extension starts after the last dot of the whole path, while the name without extension
    // ends at the first dot of the name: "/x/a.b.c" gives "c" and "a". A path with no dot comes
    // back whole as its extension, and a dot in a folder counts too, so "dir.d/file" gives
    // "d/file". The folder loses its closing separator, except that a lone root separator and a
    // drive colon stay.
    const PartCase cases[] = {
        {"a/b/c", "a/b", "c", "a/b/c", "c"},
        {"/file", "/", "file", "/file", "file"},
        {"\\file", "\\", "file", "\\file", "file"},
        {"c:file", "c:", "file", "c:file", "file"},
        {"file", "", "file", "file", "file"},
        {"", "", "", "", ""},
        {"/x/a.b.c", "/x", "a.b.c", "c", "a"},
        {"e:\\raw\\sbjt0101.raw", "e:\\raw", "sbjt0101.raw", "raw", "sbjt0101"},
        {"e:/raw\\sub/s.raw", "e:/raw\\sub", "s.raw", "raw", "s"},
        // Split at the last separator of either kind: a typed root joined
        // by fullfile mixes them.
        {"a\\b/c", "a\\b", "c", "a\\b/c", "c"},
    // A mixed path: Windows cuts at its last separator; POSIX at its
    // last "/", a backslash being a character of a name there.
#ifdef _WIN32
        {"Z:/data\\sbjt01\\sbjt0101.raw", "Z:/data\\sbjt01", "sbjt0101.raw", "raw", "sbjt0101"},
#else
        {"Z:/data\\sbjt01\\sbjt0101.raw", "Z:", "data\\sbjt01\\sbjt0101.raw", "raw", "data\\sbjt01\\sbjt0101"},
#endif
        {"dir.d/file", "dir.d", "file", "d/file", "file"},
        {"c:x.raw", "c:", "x.raw", "raw", "x"},
        {"a/", "a", "", "a/", ""},
    };
    // Pairs each function with the column holding its expected text, so one loop checks the
    // functions against all paths.
    const struct {
        const char *what;
        PartFn fn;
        const char *PartCase::*expected;
    } parts[] = {
        {"folder", sq_get_filepath, &PartCase::folder},
        {"name", sq_get_filename, &PartCase::name},
        {"extension", sq_get_extension, &PartCase::extension},
        {"no extension", sq_get_filename_noext, &PartCase::noext},
    };
    for (const PartCase &c : cases)
        for (const auto &p : parts) {
            // A fresh destination for each call keeps the text of one function from being taken
            // for the result of the next.
            Dest d;
            p.fn(d.text, c.path);
            EXPECT_EQ(d.str(), c.*p.expected) << p.what << " of " << c.path;
        }
}

TEST(FileNames, NullPathGivesEmptyText)
{
    for (PartFn fn : {sq_get_filepath, sq_get_filename, sq_get_extension, sq_get_filename_noext}) {
        Dest d;
        fn(d.text, nullptr);
        EXPECT_EQ(d.str(), "");
    }
    EXPECT_EQ(sq_file_exist(nullptr), 0);
    EXPECT_EQ(sq_get_filenumber(nullptr), -1);
}

TEST(FileNames, OverlongPartsAreCutAt255)
{
    // Each part is longer than the limit by itself: folder 300, name 601 with its dot and
    // extension, extension 300, name without extension 300. So all four functions have to cut.
    const std::string folder(300, 'f');
    const std::string path = folder + "/" + std::string(300, 'n') + "." + std::string(300, 'e');
    for (PartFn fn : {sq_get_filepath, sq_get_filename, sq_get_extension, sq_get_filename_noext}) {
        Dest d;
        fn(d.text, path.c_str());
        EXPECT_EQ(d.str().size(), 255u);
        EXPECT_TRUE(d.guard_intact());
    }
}

TEST(FileNames, PartsMayBeTakenInPlace)
{
    // Source and destination are the same buffer, and the second call works on what the first left
    // there.
    char buf[SQ_NAME_SIZE] = "/x/sbjt0101.raw";
    sq_get_filename(buf, buf);
    EXPECT_STREQ(buf, "sbjt0101.raw");
    sq_get_filename_noext(buf, buf);
    EXPECT_STREQ(buf, "sbjt0101");
}

TEST(FileNames, NumberFromTheLastTwoCharacters)
{
    // The two characters are taken after folder and extension are gone, the extension from the
    // first dot: "a/ab12.x.y" gives "ab12", then 12. They are read as a number up to the first
    // character that doesn't fit, so "7x" is 7, "x7" is 0 and "-3" is negative. Fewer than two
    // characters give -1.
    const struct {
        const char *path;
        int number;
    } cases[] = {
        {"/x/sbjt0107.raw", 7}, {"sbjt0142", 42}, {"a/ab12.x.y", 12}, {"ab09", 9},     {"sbjt01x7.raw", 0},
        {"sbjt017x", 7},        {"x-3.raw", -3},  {"x", -1},          {"/x/.raw", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sq_get_filenumber(c.path), c.number) << c.path;
}

TEST(FileNames, FileExistsWhenItCanBeOpened)
{
    fixtures::TempDir dir;
    fixtures::write_file(dir.file("there.raw"), "x");
    EXPECT_EQ(sq_file_exist(dir.file("there.raw").c_str()), 1);
    EXPECT_EQ(sq_file_exist(dir.file("absent.raw").c_str()), 0);
}

struct BuildCase {
    const char *name;
    // Root used when the built name has an extension other than raw.
    const char *first;
    // Root used when the built name ends in raw or has no extension.
    const char *second;
    // Replaces the last two digits, as 3 turns sbjt0101 into sbjt0103, or is appended to sbjt01;
    // -1 keeps the name's own number.
    int number;
    // Takes the place of the name's extension, except mhd, which is added behind raw; null or
    // empty keeps the one in the name.
    const char *ext;
    // Two digits put behind the extension, 4 giving "ave04"; -1 and 100 add nothing.
    int extnumber;
    const char *expected;
};

TEST(FileNames, NamesBuiltByTheNamingScheme)
{
    // Below the root comes a subfolder made from the name: sbjt0101 and sbjt010203 both go to
    // sbjt01, while abc keeps its full name. A name that brings its own folder stays there, and
    // neither root nor subfolder is used. A separator already closing a root isn't doubled, and
    // null roots leave a path that starts at "/".
    const BuildCase cases[] = {
        {"sbjt0101", "/data", "/raw", -1, "ave", -1, "/data/sbjt01/sbjt0101.ave"},
        {"sbjt0101.raw", "/data", "/raw", 3, nullptr, -1, "/raw/sbjt01/sbjt0103.raw"},
        {"sbjt0101.raw", "/data", "/raw", -1, "mhd", -1, "/data/sbjt01/sbjt0101.raw.mhd"},
        {"sbjt0101", "/data", "/raw", -1, "mhd", -1, "/data/sbjt01/sbjt0101.mhd"},
        {"sbjt0101", "/data", "/raw", -1, "mhdx", -1, "/data/sbjt01/sbjt0101.mhd"},
        {"sbjt0101", "/data", "/raw", -1, nullptr, -1, "/raw/sbjt01/sbjt0101"},
        {"sbjt0101", "/data", "/raw", -1, "", -1, "/raw/sbjt01/sbjt0101"},
        {"sbjt0101.", "/data", "/raw", -1, nullptr, -1, "/raw/sbjt01/sbjt0101"},
        {"sbjt0101.ave", "/data", "/raw", -1, nullptr, 4, "/data/sbjt01/sbjt0101.ave04"},
        {"sbjt0101", "/data", "/raw", -1, "ave", 99, "/data/sbjt01/sbjt0101.ave99"},
        {"sbjt0101", "/data", "/raw", -1, "ave", 100, "/data/sbjt01/sbjt0101.ave"},
        {"sbjt0101", "/data", "/raw", 0, "ave", -1, "/data/sbjt01/sbjt0100.ave"},
        {"sbjt01", "/data", "/raw", 5, "ave", -1, "/data/sbjt01/sbjt0105.ave"},
        {"abc", "/data", "/raw", -1, "ave", -1, "/data/abc/abc.ave"},
        {"sbjt010203", "/data", "/raw", -1, "ave", -1, "/data/sbjt01/sbjt010203.ave"},
        {"sbjt01020304", "/data", "/raw", -1, "ave", -1, "/data/sbjt0102030/sbjt01020304.ave"},
        {"sbjt0101.raw", "/data/", "e:\\raw\\", -1, nullptr, -1, "e:\\raw\\sbjt01/sbjt0101.raw"},
        {"/elsewhere/sbjt0101.raw", "/data", "/raw", 2, "ave", -1, "/elsewhere/sbjt0102.ave"},
        {"/sbjt0101.raw", "/data", "/raw", -1, nullptr, -1, "/sbjt0101.raw"},
        {"c:sbjt0101.raw", "/data", "/raw", -1, nullptr, -1, "c:/sbjt0101.raw"},
        {"d\\sbjt0101.a.b", "/data", "/raw", -1, nullptr, -1, "d/sbjt0101.a.b"},
        {"sbjt0101.a.raw", "/data", "/raw", -1, nullptr, -1, "/raw/sbjt01/sbjt0101.a.raw"},
        {"sbjt0101", nullptr, nullptr, -1, "ave", -1, "/sbjt01/sbjt0101.ave"},
    };
    for (const BuildCase &c : cases) {
        Dest d;
        testing::internal::CaptureStderr();
        sq_find_filename(d.text, c.first, c.second, c.name, c.number, c.ext, c.extnumber);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(d.str(), c.expected) << c.name << " ext " << (c.ext ? c.ext : "(none)");
    }
}

TEST(FileNames, NamesThatDoNotFitAreRefused)
{
    // With "/sbjt01/sbjt0101.ave", 20 characters, this root makes 270, over the limit of 255.
    const std::string long_folder(250, 'd');
    const std::string long_word(300, 'w');
    const struct {
        const char *what;
        std::string name;
        std::string first;
        std::string ext;
        int number;
        // Only the start is compared, so text that follows it in the message is left open.
        std::string message_start;
    } cases[] = {
        {"long folder", "sbjt0101", long_folder, "ave", -1,
         "\n ERROR in sq_find_filename! Name longer than 255 characters: "},
        {"long name", std::string(300, 'n') + ".raw", "/data", "ave", -1,
         "\n ERROR in sq_find_filename! Name longer than 255 characters: "},
        {"long extension", "sbjt0101", "/data", long_word, -1,
         "\n ERROR in sq_find_filename! Name longer than 255 characters: "},
        {"number 100", "sbjt0101", "/data", "ave", 100,
         "\n ERROR in sq_find_filename! File number 100 outside 0 to 99"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Dest d;
        testing::internal::CaptureStderr();
        sq_find_filename(d.text, c.first.c_str(), "/raw", c.name.c_str(), c.number, c.ext.c_str(), -1);
        std::string err = testing::internal::GetCapturedStderr();
        // A name that doesn't fit comes back empty rather than cut, unlike the parts of a path,
        // since a shortened name could point to another file.
        EXPECT_EQ(d.str(), "");
        EXPECT_TRUE(d.guard_intact());
        EXPECT_EQ(err.substr(0, c.message_start.size()), c.message_start);
    }
}

TEST(FileNames, NameOfExactly255CharactersFits)
{
    // "/" + folder of 6 + "/" + base of 8 + ".ave" leaves 235 for the root.
    const std::string root(235, 'r');
    Dest d;
    // One more character in the root would bring the refusal tested above.
    sq_find_filename(d.text, root.c_str(), "/raw", "sbjt0101", -1, "ave", -1);
    EXPECT_EQ(d.str(), root + "/sbjt01/sbjt0101.ave");
    EXPECT_EQ(d.str().size(), 255u);
    EXPECT_TRUE(d.guard_intact());
}

}  // namespace
