// INI files: trimming, line recognition, lookups in read mode, edits and saving.
#include "support/rk_ini.h"

#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace {

using fixtures::TempDir;

// The count must not be negative: the cast would turn it into a huge size.
std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// A read-mode record on a file written from `text`.
iniFilePtr open_text(const TempDir &dir, const std::string &text)
{
    // The name is fixed, so a test can open the same file a second time through dir.file("t.ini"),
    // as OpenFailuresAndWrongModes does for its edit record.
    const std::string path = dir.file("t.ini");
    fixtures::write_file(path, text);
    return iniFilePtr(rk_iniOpen(path.c_str(), iniRead));
}

// Whether the key was found is told by `found` alone. The text returned for a missing key is
// whatever the buffer holds then, so callers compare it only after a hit.
std::string read_string(iniFileStruct *ini, const char *section, const char *key, bool *found)
{
    char value[RK_INI_LINE_SIZE];
    std::strcpy(value, "(default)");
    *found = rk_iniReadValue(ini, section, key, iniString, value) != nullptr;
    return value;
}

TEST(IniTrim, SkipsLeadingAndCutsTrailingBlanks)
{
    struct Case {
        const char *text;
        const char *trimmed;
    };
    const Case cases[] = {
        {" \t abc \r\n", "abc"},    {"abc", "abc"}, {"", ""}, {"  \t\r\n", ""},
        {"\x14x\x1f", "\x14x\x1f"},  // codes 20 to 31 are not blank
        {"\xa0x y\xff\x13", "x y"},  // 128 to 255 and 0 to 19 are
    };
    for (const Case &c : cases) {
        char buffer[64];
        // The trimmer writes into its argument, so each literal is copied into a writable buffer
        // first.
        std::strcpy(buffer, c.text);
        const char *p = rk_strTrim(buffer);
        EXPECT_STREQ(c.trimmed, p) << "text \"" << c.text << "\"";
        EXPECT_GE(p, buffer);
    }
    // The result points into the caller's buffer. For "  key  " it is the address of the "k", two
    // characters in, and the terminator is put over the first trailing blank, so the buffer itself
    // then reads "  key". A caller that needs the original text must copy it beforehand.
    char kept[] = "  key  ";
    EXPECT_STREQ("key", rk_strTrim(kept));
    EXPECT_STREQ("  key", kept) << "leading blanks stay in the buffer";
    EXPECT_EQ(nullptr, rk_strTrim(nullptr));
}

// A header has "[" as its very first character and "]" as its last one before trailing blanks.
// Blanks inside the brackets belong to the name, and an empty name makes no header. A comment
// after the bracket also spoils the header, unlike on a key line, where it is cut off.
TEST(IniLines, SectionHeaders)
{
    struct Case {
        const char *line;
        const char *name;  // null: not a header
    };
    const Case cases[] = {
        {"[paths]\n", "paths"}, {"[ a b ]  \r\n", " a b "}, {"[x]", "x"},    {"[]", nullptr},
        {" [x]", nullptr},      {"[x] # note", nullptr},    {"[x", nullptr}, {"x=[y]", nullptr},
    };
    for (const Case &c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.line);
        const char *name = rk_iniGetSection(buffer);
        if (c.name == nullptr)
            EXPECT_EQ(nullptr, name) << c.line;
        else
            EXPECT_STREQ(c.name, name) << c.line;
    }
}

TEST(IniLines, KeyLinesAndConversions)
{
    char line[64] = "data_root   =   /srv/meg/   # processed data\n";
    char value[RK_INI_LINE_SIZE] = "";
    EXPECT_STREQ("data_root", rk_iniGetKey(line, value, iniString));
    EXPECT_STREQ("/srv/meg/", value);

    // A null destination asks for the key alone, without any conversion. Blanks before the key are
    // part of it, so this line is found only as "  k".
    char indented[] = "  k = 1";
    EXPECT_STREQ("  k", rk_iniGetKey(indented, nullptr, iniInt)) << "leading blanks are kept";
    // Without its line end this line is "a=", two characters, and too short for a key line. "ab=",
    // with three, is accepted further down and gives an empty value.
    char short_line[] = "a=\n";
    EXPECT_EQ(nullptr, rk_iniGetKey(short_line, value, iniString));
    char no_equals[] = "text without value";
    EXPECT_EQ(nullptr, rk_iniGetKey(no_equals, value, iniString));
    // The comment is cut before "=" is looked for, so an equals sign behind "#" makes no key line.
    char equals_in_comment[] = "abc # x=1";
    EXPECT_EQ(nullptr, rk_iniGetKey(equals_in_comment, value, iniString));

    struct IntCase {
        const char *line;
        iniTypeKey type;
        int32_t expected;
    };
    // Numbers are read as decimal up to the first character that does not fit: "42abc" gives 42,
    // and "0x1F" stops at the x and gives 0. 4294967297 is 2^32 + 1 and keeps its low 32 bits,
    // which are 1. A bool is read as a number too, so 2 becomes 1 and "yes" becomes 0.
    const IntCase ints[] = {
        {"ab=", iniInt, 0},          {"n=42abc", iniInt, 42}, {"n=0x1F", iniInt, 0}, {"n= -17 ", iniInt, -17},
        {"n=4294967297", iniInt, 1}, {"b=2", iniBool, 1},     {"b=yes", iniBool, 0}, {"b=0", iniBool, 0},
    };
    for (const IntCase &c : ints) {
        char buffer[64];
        std::strcpy(buffer, c.line);
        // Neither start value is an expected result, so a conversion that returned the key but
        // left the destination alone would fail, also where 0 is expected.
        int32_t i = -99;
        unsigned char b = 99;
        void *dest = c.type == iniBool ? static_cast<void *>(&b) : static_cast<void *>(&i);
        ASSERT_NE(nullptr, rk_iniGetKey(buffer, dest, c.type)) << c.line;
        EXPECT_EQ(c.expected, c.type == iniBool ? b : i) << c.line;
    }

    char d_line[] = "d=1.5e3";
    double d = 0;
    rk_iniGetKey(d_line, &d, iniDouble);
    EXPECT_EQ(1500.0, d);
    char f_line[] = "f=0.1";
    float f = 0;
    rk_iniGetKey(f_line, &f, iniFloat);
    EXPECT_EQ(0.1f, f);
    char empty_line[] = "ab=";
    // The old text has to be overwritten: an empty value is a value, and the caller must not be
    // left with what the buffer held before.
    std::strcpy(value, "old");
    rk_iniGetKey(empty_line, value, iniString);
    EXPECT_STREQ("", value);
}

// One file holding the cases that decide real configuration files.
const char *const kConfig = "orphan=1\n"
                            "[paths]\n"
                            "data_root   =   /srv/meg/data/   # processed data\n"
                            " indented=5\n"
                            "ab=\n"
                            "a=\n"
                            "crlf=windows\r\n"
                            "[other] # not a header: its keys stay in paths\n"
                            "after_comment_header=yes\n"
                            "[ spaced ]\n"
                            "x=7\n"
                            "[other]\n"
                            "only_other=3\n"
                            "[dup]\n"
                            "[dup]\n"
                            "second=9\n"
                            "[paths]\n"
                            "late=11\n"
                            "last=no line feed";

TEST(IniRead, FindsKeysByTheFileRules)
{
    TempDir dir;
    iniFilePtr ini = open_text(dir, kConfig);
    ASSERT_NE(nullptr, ini);

    struct Case {
        const char *section;
        const char *key;
        bool found;
        const char *value;
    };
    // Reading joins all sections of one name: "late" stands under the second [paths] and is found,
    // as is "second" under the repeated [dup]. Section and key names match exactly, in case and in
    // blanks, so " spaced " and "spaced" differ. Keys before the first header belong to no
    // section, not even to one with an empty name.
    const Case cases[] = {
        {"paths", "data_root", true, "/srv/meg/data/"},
        {"paths", "indented", false, nullptr},
        {"paths", " indented", true, "5"},
        {"paths", "ab", true, ""},
        {"paths", "a", false, nullptr},
        {"paths", "crlf", true, "windows"},
        {"paths", "after_comment_header", true, "yes"},
        {"other", "after_comment_header", false, nullptr},
        {"paths", "orphan", false, nullptr},
        {"", "orphan", false, nullptr},
        {" spaced ", "x", true, "7"},
        {"spaced", "x", false, nullptr},
        {"paths", "only_other", false, nullptr},
        {"other", "only_other", true, "3"},
        {"dup", "second", true, "9"},
        {"paths", "late", true, "11"},
        {"paths", "last", true, "no line feed"},
        {"Paths", "late", false, nullptr},
        {"paths", "LATE", false, nullptr},
        {"absent", "late", false, nullptr},
    };
    for (const Case &c : cases) {
        bool found = false;
        const std::string value = read_string(ini.get(), c.section, c.key, &found);
        EXPECT_EQ(c.found, found) << "[" << c.section << "] " << c.key;
        if (c.found && found) {
            EXPECT_EQ(c.value, value) << "[" << c.section << "] " << c.key;
        }
    }

    int32_t late = 0;
    // On success the caller's own destination pointer comes back, so the result serves both as a
    // found flag and as the value's address.
    EXPECT_EQ(&late, rk_iniReadValue(ini.get(), "paths", "late", iniInt, &late));
    EXPECT_EQ(11, late);
}

TEST(IniRead, LongLinesAreReadAsPiecesOf255)
{
    // The first piece is "k1=" and 252 x; "k2=8" is the rest of the same
    // file line and reads as a line of its own. The line without "=" is far
    // longer than any buffer.
    TempDir dir;
    // The comment line breaks into three pieces of 255 and a rest of 235 with the line feed. None
    // of these may be taken for a header or a key, or the section would be lost before k1 is
    // reached.
    const std::string text =
        "[s]\n" + repeat('#', 1000) + "\n" + "k1=" + repeat('x', 252) + "k2=8\n" + repeat('y', 600) + "\n";
    iniFilePtr ini = open_text(dir, text);
    ASSERT_NE(nullptr, ini);
    bool found = false;
    EXPECT_EQ(repeat('x', 252), read_string(ini.get(), "s", "k1", &found));
    EXPECT_TRUE(found);
    EXPECT_EQ("8", read_string(ini.get(), "s", "k2", &found));
    EXPECT_TRUE(found);
}

TEST(IniRead, OpenFailuresAndWrongModes)
{
    TempDir dir;
    EXPECT_EQ(nullptr, rk_iniOpen(nullptr, iniRead));
    EXPECT_EQ(nullptr, rk_iniOpen("", iniRead));
    EXPECT_EQ(nullptr, rk_iniOpen(dir.file("missing.ini").c_str(), iniRead));

    iniFilePtr ini = open_text(dir, "[s]\nk=1\n");
    int32_t one = 1;
    // The open mode decides which calls work: a record opened for reading refuses writes with 0,
    // and one opened for editing refuses reads with null, even for a key that is there.
    EXPECT_EQ(0, rk_iniWriteValue(ini.get(), "s", "k", iniInt, &one));
    iniFilePtr edit(rk_iniOpen(dir.file("t.ini").c_str(), iniEdit));
    ASSERT_NE(nullptr, edit);
    int32_t value = 0;
    EXPECT_EQ(nullptr, rk_iniReadValue(edit.get(), "s", "k", iniInt, &value));
    // An iniEdit record is saved into the home folder by default. This sends the save back to the
    // file it was opened from, so that the test leaves nothing in the home folder of whoever runs
    // it. The record is declared after `dir` and is therefore destroyed before it.
    edit->saveAsNamed = 1;
}

// A FIFO, a folder or a device is a file that cannot be opened, in every
// mode and without waiting on it; edit mode starts empty and never writes
// over it.
TEST(IniRead, WhatIsNotARegularFileIsNotOpened)
{
    TempDir dir;
#ifdef _WIN32
    const std::string others[] = {dir.path(), "NUL"};
#else
    // Nobody writes to this FIFO, so an open that waited for a writer would stop the test here.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const std::string others[] = {dir.file("fifo"), dir.path(), "/dev/zero"};
#endif
    for (const std::string &path : others) {
        EXPECT_EQ(nullptr, rk_iniOpen(path.c_str(), iniRead)) << path;
        // Edit mode gives an empty record where read mode gives null. The write changes only the
        // lines held in memory and so succeeds. That the target cannot take them shows up at the
        // close, which returns 0, so a caller has to check the close as well as the writes.
        iniFileStruct *edit = rk_iniOpen(path.c_str(), iniEditInPlace);
        ASSERT_NE(nullptr, edit) << path;
        EXPECT_EQ(0, edit->nLines) << path;
        int32_t one = 1;
        EXPECT_EQ(1, rk_iniWriteValue(edit, "s", "k", iniInt, &one));
        EXPECT_EQ(0, rk_iniClose(edit)) << path;
    }
#ifndef _WIN32
    // The FIFO must still be one: a save that put a new regular file in its place would have
    // destroyed it.
    struct stat info;
    ASSERT_EQ(stat(dir.file("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
#endif
}

// Edits of a file in the test's folder, saved back under its own name.
class IniEdit : public ::testing::Test {
protected:
    // Writes `before`, applies `change` to the opened record, closes it and returns the bytes then
    // on disk, so the tests compare whole files. The file is opened in place, since plain edit
    // mode would save it elsewhere. `change` is a plain function pointer: the lambdas passed in
    // cannot capture and must build their values themselves.
    std::string edit(const std::string &before, void (*change)(iniFileStruct *))
    {
        const std::string path = dir.file("e.ini");
        fixtures::write_file(path, before);
        iniFileStruct *ini = rk_iniOpen(path.c_str(), iniEditInPlace);
        // Not an ASSERT: those return without a value, which a function returning a string cannot
        // do. Hence the check by hand that follows.
        EXPECT_NE(nullptr, ini);
        if (ini == nullptr)
            return "";
        change(ini);
        rk_iniClose(ini);
        return fixtures::read_file(path);
    }

    TempDir dir;
};

TEST_F(IniEdit, ReplacesInsertsAndAppends)
{
    // Replacing rewrites the whole line, so the blanks around "=" and the trailing comment go, and
    // 1.23456 is written with three decimals as 1.235. A new key goes directly below its section's
    // header, and a new section goes to the end of the file with its key.
    const std::string before = "# site\n[paths]\nv  =  7   # old\nw=1\n[next]\nz=0\n";
    EXPECT_EQ("# site\n[paths]\nv=1.235\nw=1\n[next]\nz=0\n", edit(before, [](iniFileStruct *ini) {
                  double v = 1.23456;
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "paths", "v", iniDouble, &v));
              }));
    EXPECT_EQ("# site\n[paths]\nnew=-3\nv  =  7   # old\nw=1\n[next]\nz=0\n", edit(before, [](iniFileStruct *ini) {
                  int32_t v = -3;
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "paths", "new", iniInt, &v));
              }));
    EXPECT_EQ(before + "[added]\ns=text value\n", edit(before, [](iniFileStruct *ini) {
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "added", "s", iniString, "text value"));
              }));
    // Only the first section of a name is edited, and a key of another
    // section of that name is not replaced.
    EXPECT_EQ("[a]\nk=0.500\nx=1\n[a]\nk=2\n", edit("[a]\nx=1\n[a]\nk=2\n", [](iniFileStruct *ini) {
                  float v = 0.5f;
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "a", "k", iniFloat, &v));
              }));
    // A bool is written as the number it holds, here 5, although reading that line back as a bool
    // gives 1.
    EXPECT_EQ("[a]\nb=5\n", edit("[a]\nb=1\n", [](iniFileStruct *ini) {
                  unsigned char v = 5;
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "a", "b", iniBool, &v));
              }));
}

TEST_F(IniEdit, LastLineWithoutLineFeedGetsOne)
{
    // Without the added line feed the new header would run on from the last line as "k=1[b]",
    // which would be read as part of k's value. In the second case the unfinished line is the
    // header itself, and the key would join it as "[a]n=2".
    EXPECT_EQ("[a]\nk=1\n[b]\nn=2\n", edit("[a]\nk=1", [](iniFileStruct *ini) {
                  int32_t v = 2;
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "b", "n", iniInt, &v));
              }));
    EXPECT_EQ("[a]\nn=2\n", edit("[a]", [](iniFileStruct *ini) {
                  int32_t v = 2;
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "a", "n", iniInt, &v));
              }));
}

// A file written on Windows keeps its CR LF line ends: the lines put in
// end as the file's own do (reading them is in FindsKeysByTheFileRules).
TEST_F(IniEdit, CrLfLineEndsAreKept)
{
    // raw_data has a blank before its line end. Its line is rewritten and loses the blank, while
    // data_root is not touched and keeps the blanks around its "=".
    const std::string before = "[paths]\r\ndata_root = c:/data\r\nraw_data=c:/raw \r\n";
    EXPECT_EQ("[paths]\r\nk=3\r\ndata_root = c:/data\r\nraw_data=e:/raw\r\n[new]\r\nn=4\r\n",
              edit(before, [](iniFileStruct *ini) {
                  int32_t k = 3, n = 4;
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "paths", "raw_data", iniString, "e:/raw"));
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "paths", "k", iniInt, &k));
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "new", "n", iniInt, &n));
              }));
    // The last line has no end of its own to copy, so the CR LF comes from the header line, both
    // for completing k=1 and for the two lines added.
    EXPECT_EQ("[a]\r\nk=1\r\n[b]\r\nn=2\r\n", edit("[a]\r\nk=1", [](iniFileStruct *ini) {
                  int32_t v = 2;
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "b", "n", iniInt, &v));
              }));
}

// A CR LF line is bound as an LF line is: its line end counts as one of
// the 255 characters of a slot, on reading, writing and saving alike.
TEST_F(IniEdit, CrLfLinesHaveTheBoundsOfLfLines)
{
    for (const std::string end : {"\n", "\r\n"}) {
        // With its brackets and the line end the header comes to 252 + 2 + 1 = 255 characters,
        // exactly a full slot. The long key's line does too: 251, then "=ab", then the line end.
        // CR LF must count as one here, or both lines would be refused in the second round.
        const std::string section(252, 's');
        const std::string value(250, 'v');  // "k=" + 250 + "\n": 253 characters
        const std::string long_key(251, 'k');
        // Lines of 254 and 255 characters and a key, each kept as it was.
        const std::string before =
            "[a]" + end + std::string(254, 'x') + end + std::string(255, 'y') + end + "z=1" + end;
        const std::string path = dir.file("bounds.ini");
        fixtures::write_file(path, before);
        iniFileStruct *ini = rk_iniOpen(path.c_str(), iniEditInPlace);
        ASSERT_NE(nullptr, ini);
        // The slots are the header, the 254 characters with their line end, the 255 characters
        // alone, the line end left over from them, and z=1. Counting CR LF as two would push the
        // end of the 254 characters into a slot of its own and give more than 5.
        EXPECT_EQ(ini->nLines, 5) << "the 255 characters and their line end take two slots";
        EXPECT_EQ(1, rk_iniWriteValue(ini, section.c_str(), "k", iniString, value.c_str()));
        EXPECT_EQ(1, rk_iniWriteValue(ini, "a", long_key.c_str(), iniString, "ab"));
        EXPECT_EQ(1, rk_iniClose(ini));
        EXPECT_EQ("[a]" + end + long_key + "=ab" + end + std::string(254, 'x') + end + std::string(255, 'y') + end +
                      "z=1" + end + "[" + section + "]" + end + "k=" + value + end,
                  fixtures::read_file(path))
            << (end.size() == 1 ? "LF" : "CR LF");
    }
}

TEST_F(IniEdit, RefusesWhatTheFileCannotHold)
{
    const std::string before = "[a]\nk=1\n";
    EXPECT_EQ(before, edit(before, [](iniFileStruct *ini) {
                  // "k=" with 253 characters and the line feed makes 256, one more than a slot
                  // holds.
                  const std::string long_value = repeat('v', 253);
                  EXPECT_EQ(0, rk_iniWriteValue(ini, "a", "k", iniString, long_value.c_str()));
                  // With three decimals this number has 301 digits before the point, so its text
                  // alone is longer than a line may be.
                  double huge = 1e300;
                  EXPECT_EQ(0, rk_iniWriteValue(ini, "a", "k", iniDouble, &huge));
                  EXPECT_EQ(0, rk_iniWriteValue(ini, "a", "k", iniString, "two\nlines"));
                  int32_t v = 1;
                  // Each of these would be written as a line that does not read back as the key
                  // given: "a=b" has its "=" too early, "#" starts a comment, the blank after "a "
                  // is trimmed on reading, and a line feed splits the line in two.
                  const char *keys[] = {"", "a=b", "a#b", "a ", "x\ny"};
                  for (const char *key : keys)
                      EXPECT_EQ(0, rk_iniWriteValue(ini, "a", key, iniInt, &v)) << key;
                  const char *sections[] = {"", "a\nb"};
                  for (const char *section : sections)
                      EXPECT_EQ(0, rk_iniWriteValue(ini, section, "k", iniInt, &v)) << section;
                  // A type outside the enumeration and a null value are refused with 0, like bad
                  // text. The comparison around the lambda shows that no refused write left a
                  // trace in the file.
                  EXPECT_EQ(0, rk_iniWriteValue(ini, "a", "k", static_cast<iniTypeKey>(7), &v));
                  EXPECT_EQ(0, rk_iniWriteValue(ini, "a", "k", iniInt, nullptr));
              }));
    // A line that fits exactly: key, "=", 252 characters and the line feed.
    const std::string fits = repeat('v', 252);
    EXPECT_EQ("[a]\nk=" + fits + "\n", edit(before, [](iniFileStruct *ini) {
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "a", "k", iniString, repeat('v', 252).c_str()));
              }));
}

// "k=" is too short to be a key line: setting a one-letter key to an empty
// value would report success for a value that is never found again.
TEST_F(IniEdit, OneLetterKeyWithEmptyValueIsRefused)
{
    const std::string before = "[a]\nk=1\n";
    EXPECT_EQ(before, edit(before, [](iniFileStruct *ini) {
                  // A blank or a tab is trimmed away on reading, so these values count as empty
                  // too. The rule holds for replacing the existing k as well as for inserting the
                  // new key n.
                  for (const char *value : {"", " ", "\t"})
                      EXPECT_EQ(0, rk_iniWriteValue(ini, "a", "k", iniString, value)) << value;
                  EXPECT_EQ(0, rk_iniWriteValue(ini, "a", "n", iniString, ""));
              }));
    // "kk=" has the three characters a key line needs, so the empty value is accepted. It stands
    // above k because new keys go directly below the header.
    EXPECT_EQ("[a]\nkk=\nk=x\n", edit(before, [](iniFileStruct *ini) {
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "a", "k", iniString, "x"));
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "a", "kk", iniString, ""));
              }));
}

// Readers see a line end at a NUL byte; saving an edit must not join that
// line with the next one, which here is the header of the edited section.
TEST_F(IniEdit, NulByteInALineDoesNotJoinItWithTheNext)
{
    // The length is given because the literal holds a NUL, at which a string built from the
    // pointer alone would end. The 12 bytes are 4 for the first line, 4 for the header and 4 for
    // the key. What follows the NUL in its line, here "x", is not saved.
    const std::string nul_line("a\0x\n[s]\nk=1\n", 12);
    EXPECT_EQ("a\n[s]\nk=2\n", edit(nul_line, [](iniFileStruct *ini) {
                  int32_t v = 2;
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "s", "k", iniInt, &v));
              }));
    // A 255-byte piece of a longer line, a NUL inside it.
    const std::string nul_piece = std::string("b\0", 2) + repeat('y', 253) + "[t]\n";
    EXPECT_EQ("b\n[t]\nn=1\n", edit(nul_piece, [](iniFileStruct *ini) {
                  int32_t v = 1;
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "t", "n", iniInt, &v));
              }));
}

TEST_F(IniEdit, FullTableRefusesNewLinesAndStaysAsItWas)
{
    std::string full = "[a]\nk=1\n";
    // Two lines are there already, so counting from 2 fills the table to its last slot.
    for (int i = 2; i < RK_INI_MAX_LINES; ++i)
        full += "; filler\n";
    EXPECT_EQ(full, edit(full, [](iniFileStruct *ini) {
                  EXPECT_EQ(RK_INI_MAX_LINES, ini->nLines);
                  int32_t v = 2;
                  // Both an added key and an added section need a free slot. The line count is
                  // checked again afterwards, because a refused write must not have moved or
                  // dropped a line.
                  EXPECT_EQ(0, rk_iniWriteValue(ini, "a", "new", iniInt, &v));
                  EXPECT_EQ(0, rk_iniWriteValue(ini, "b", "k", iniInt, &v));
                  EXPECT_EQ(RK_INI_MAX_LINES, ini->nLines);
              }));
    std::string replaced = full;
    // The header and its line feed take 4 characters, so the 3 from offset 4 on are "k=1".
    // Replacing a line needs no free slot and works in a full table.
    replaced.replace(4, 3, "k=2");
    EXPECT_EQ(replaced, edit(full, [](iniFileStruct *ini) {
                  int32_t v = 2;
                  EXPECT_EQ(1, rk_iniWriteValue(ini, "a", "k", iniInt, &v));
              }));

    // A header appended into the last slot stays there, without its key.
    std::string one_left;
    // One slot is left, but a new section needs two, for its header and its key. The write returns
    // 0 and yet the record has changed: the header alone is saved.
    for (int i = 0; i < RK_INI_MAX_LINES - 1; ++i)
        one_left += "; filler\n";
    EXPECT_EQ(one_left + "[b]\n", edit(one_left, [](iniFileStruct *ini) {
                  int32_t v = 2;
                  EXPECT_EQ(0, rk_iniWriteValue(ini, "b", "k", iniInt, &v));
              }));

    // A file longer than the table is not opened for editing, since saving
    // it would drop its end.
    const std::string path = dir.file("long.ini");
    fixtures::write_file(path, full + "; one more\n");
    EXPECT_EQ(nullptr, rk_iniOpen(path.c_str(), iniEdit));
    // A path of 256 characters is refused even in edit mode, where a missing file would otherwise
    // give an empty record.
    EXPECT_EQ(nullptr, rk_iniOpen(repeat('p', 256).c_str(), iniEdit));
}

TEST_F(IniEdit, LongLinesSurviveOpenAndSave)
{
    // The 700 characters take three pieces (255, 255 and 190 with the line feed), and the 255
    // leave their line feed as a piece of its own. The pieces must go back without line ends
    // between them, or a long line would come out as several.
    const std::string text = "[a]\n" + repeat('c', 700) + "\nk=1\n" + repeat('d', 255) + "\n";
    EXPECT_EQ(text, edit(text, [](iniFileStruct *) {}));
}

TEST(IniSave, TargetsByModeAndFields)
{
    TempDir home;
    TempDir other;
    support_tests::HomeGuard guard;
    guard.set(home.path() + "/");
    const std::string source = other.file("site.ini");
    const int32_t v = 4;

    struct Case {
        const char *what;
        iniOpenType mode;
        bool save_as_named;
        bool save_dir;
        bool in_home;
        bool in_source;
        bool in_save_dir;
    };
    const Case cases[] = {
        {"edit", iniEdit, false, false, true, false, false},
        {"edit in place", iniEditInPlace, false, false, false, true, false},
        {"edit, saved as named", iniEdit, true, false, false, true, false},
        {"edit, saved into a folder", iniEdit, false, true, false, false, true},
    };
    for (const Case &c : cases) {
        TempDir save;
        // Both files are removed before each case, so no result of an earlier case can pass for
        // this one's. With its source missing the record starts empty, which is why the saved file
        // holds just the new section and key.
        std::remove(home.file("site.ini").c_str());
        std::remove(source.c_str());
        // The folder case opens a bare name, which refers to the working directory. Its file is
        // expected in saveDir under that same name.
        iniFileStruct *ini = rk_iniOpen(c.save_dir ? "site.ini" : source.c_str(), c.mode);
        ASSERT_NE(nullptr, ini) << c.what;
        EXPECT_EQ(1, rk_iniWriteValue(ini, "s", "k", iniInt, &v)) << c.what;
        ini->saveAsNamed = c.save_as_named ? 1 : 0;
        // The folder ends in a backslash on every platform, and the file must still be found
        // inside it.
        if (c.save_dir)
            std::snprintf(ini->saveDir, sizeof ini->saveDir, "%s\\", save.path().c_str());
        rk_iniClose(ini);
        // A file that was not written reads as "", so each case checks both that its target was
        // saved and that the other two places were left alone.
        EXPECT_EQ(c.in_home ? "[s]\nk=4\n" : "", fixtures::read_file(home.file("site.ini"))) << c.what;
        EXPECT_EQ(c.in_source ? "[s]\nk=4\n" : "", fixtures::read_file(source)) << c.what;
        EXPECT_EQ(c.in_save_dir ? "[s]\nk=4\n" : "", fixtures::read_file(save.file("site.ini"))) << c.what;
    }

    // A target that cannot be written falls back to the file's own name.
    guard.set(home.file("no/such/folder"));
    std::remove(source.c_str());
    iniFileStruct *ini = rk_iniOpen(source.c_str(), iniEdit);
    ASSERT_NE(nullptr, ini);
    EXPECT_EQ(1, rk_iniWriteValue(ini, "s", "k", iniInt, &v));
    rk_iniClose(ini);
    EXPECT_EQ("[s]\nk=4\n", fixtures::read_file(source));
}

TEST(BrowserIni, FoundInTheHomeFolder)
{
    TempDir home;
    support_tests::HomeGuard guard;
    char path[RK_INI_LINE_SIZE];

    guard.set(home.path() + "/");
    ASSERT_EQ(0, rk_browserIniHomePath(path, sizeof path));
    EXPECT_EQ(home.file("browser.ini"), path);
    // One trailing separator is dropped from HOME, which leaves an empty folder here, and
    // "/browser.ini" is appended to that. An unset HOME gives the same path.
    guard.set("\\");
    ASSERT_EQ(0, rk_browserIniHomePath(path, sizeof path));
    EXPECT_STREQ("/browser.ini", path);
    guard.unset();
    ASSERT_EQ(0, rk_browserIniHomePath(path, sizeof path));
    EXPECT_STREQ("/browser.ini", path);
    // A path that does not fit the buffer is reported with -1 and not returned cut, since a cut
    // path could name another file.
    guard.set("/" + repeat('h', 300));
    EXPECT_EQ(-1, rk_browserIniHomePath(path, sizeof path));

    // This time HOME has no trailing separator. The first open fails because the folder holds no
    // browser.ini yet, and the second finds it after it is written.
    guard.set(home.path());
    EXPECT_EQ(nullptr, rk_openBrowserIni());
    fixtures::write_file(home.file("browser.ini"), "[paths]\ncal_data=/cal/\n");
    iniFilePtr ini(rk_openBrowserIni());
    ASSERT_NE(nullptr, ini);
    char cal[RK_INI_LINE_SIZE];
    ASSERT_NE(nullptr, rk_iniReadValue(ini.get(), RK_INI_PATHS, RK_INI_CAL_DATA, iniString, cal));
    rk_dropTrailingSeparator(cal);
    EXPECT_STREQ("/cal", cal);
}

// The home folder of each rule, for HOME, HOMEDRIVE and HOMEPATH set or
// not: the data reader's check alone falls back on HOMEDRIVE and HOMEPATH
// together, and drops only a trailing "/".
TEST(BrowserIni, HomeFolderOfEachRule)
{
    using Env = std::optional<std::string>;
    struct Case {
        Env home, drive, path;
        const char *home_only;
        const char *home_or_drive;
    };
    // Empty and unset differ: an empty HOME still counts as set and gives an empty folder under
    // both rules, and just an unset one leads to HOMEDRIVE and HOMEPATH. Those must both be set,
    // though either may be empty: "c:/" with "" joins to "c:/" and loses its slash.
    const Case cases[] = {
        {"/home/u/", "c:", "/users/u", "/home/u", "/home/u"},
        {"/home/u", {}, {}, "/home/u", "/home/u"},
        {"", "c:", "/users/u", "", ""},
        {"/", {}, {}, "", ""},
        {"c:\\users\\u\\", {}, {}, "c:\\users\\u", "c:\\users\\u\\"},
        {{}, "c:", "/users/u", "", "c:/users/u"},
        {{}, "c:", "/users/u/", "", "c:/users/u"},
        {{}, "c:/", "", "", "c:"},
        {{}, "d:", "\\users\\u\\", "", "d:\\users\\u\\"},
        {{}, "c:", {}, "", ""},
        {{}, {}, "/users/u", "", ""},
        {{}, {}, {}, "", ""},
    };
    support_tests::HomeGuard guard;
    for (const Case &c : cases) {
#ifdef _WIN32
        // Windows has no empty variable: setting one to "" removes it.
        if (c.home == "" || c.drive == "" || c.path == "") {
            std::printf("skipped on Windows, where an empty variable is an unset one\n");
            continue;
        }
#endif
        if (c.home)
            guard.set(*c.home);
        else
            guard.unset();
        guard.set_drive(c.drive, c.path);
        const std::string what =
            c.home.value_or("(unset)") + " " + c.drive.value_or("(unset)") + " " + c.path.value_or("(unset)");
        for (const auto &[rule, folder] :
             {std::pair<iniHomeRule, std::string>{iniHomeOnly, c.home_only}, {iniHomeOrDrive, c.home_or_drive}}) {
            char found[RK_INI_LINE_SIZE];
            EXPECT_EQ(folder.size(), rk_browserIniHome(rule, found, sizeof found)) << what << " rule " << rule;
            EXPECT_EQ(folder, found) << what << " rule " << rule;
            ASSERT_EQ(0, rk_browserIniHomePath(found, sizeof found, rule)) << what;
            EXPECT_EQ(folder + "/browser.ini", found) << what << " rule " << rule;
        }
    }

    // A folder that does not fit is cut, and its whole length given.
    guard.unset();
    guard.set_drive("c:", "/users/u/");
    char small[5] = "xxxx";
    // "c:" and "/users/u/" join to "c:/users/u" once the last slash is dropped, which is 10
    // characters. A null buffer of size 0 asks for that length alone. The 5 bytes of `small` take
    // 4 characters and the terminator, so a result not below the buffer's size means the folder
    // was cut.
    EXPECT_EQ(10u, rk_browserIniHome(iniHomeOrDrive, nullptr, 0));
    EXPECT_EQ(10u, rk_browserIniHome(iniHomeOrDrive, small, sizeof small));
    EXPECT_STREQ("c:/u", small);
    EXPECT_EQ(-1, rk_browserIniHomePath(small, sizeof small, iniHomeOrDrive));
}

// The data reader's check finds browser.ini in HOMEDRIVE followed by
// HOMEPATH, where the library's own rule does not look.
TEST(BrowserIni, OpenedWhereTheRuleLooks)
{
    TempDir drive;
    support_tests::HomeGuard guard;
    guard.unset();
    // The temporary folder plays the drive, so drive and path join to its subfolder "u", where the
    // file is put.
    guard.set_drive(drive.path(), "/u/");
    ASSERT_TRUE(std::filesystem::create_directory(drive.file("u")));
    fixtures::write_file(drive.file("u/browser.ini"), "[paths]\n");
    // The temporary owner holds any record that is opened by mistake, so a failing check does not
    // leave one behind.
    EXPECT_EQ(nullptr, iniFilePtr(rk_openBrowserIni()));
    EXPECT_NE(nullptr, iniFilePtr(rk_openBrowserIni(iniHomeOrDrive)));
    // A HOME that is set wins even if its folder does not exist: the drive still holds a
    // browser.ini, but it is no longer looked at.
    guard.set(drive.file("elsewhere"));
    EXPECT_EQ(nullptr, iniFilePtr(rk_openBrowserIni(iniHomeOrDrive)));
}

TEST(BrowserIni, DropsOneTrailingSeparator)
{
    struct Case {
        const char *folder;
        const char *dropped;
    };
    // Just one separator goes, so "/a//" keeps its first. "/" becomes empty, and an empty text has
    // no last character to look at and must stay as it is.
    const Case cases[] = {
        {"c:/data/", "c:/data"}, {"c:\\data\\", "c:\\data"}, {"/a//", "/a/"}, {"/", ""}, {"", ""}, {"plain", "plain"},
    };
    for (const Case &c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.folder);
        rk_dropTrailingSeparator(buffer);
        EXPECT_STREQ(c.dropped, buffer) << c.folder;
    }
}

}  // namespace
