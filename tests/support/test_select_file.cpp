// Calibration file choice by date: date and month reading, the dated list,
// and the choice among the files of a folder.
#include "support/rk_select_file.h"
#include "support/sq_message.h"

#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using fixtures::TempDir;

// A refused text can still change the caller's variables: "15 3 2008" gives false, yet day 15,
// month 0 and year 2008 are written. A caller therefore has to go by the return value and not by
// the numbers.
TEST(ReadDate, DayMonthYearInEveryWrittenForm)
{
    struct Case {
        const char *text;
        bool is_date;
        int32_t day, month, year;
    };
    // Month names come in English and Italian, whole or cut to three letters, in either case. The
    // one-digit month of "15 3 2008" is refused, while the one-digit day of " 5 dic 1999" is
    // accepted.
    const Case cases[] = {
        {"15/03/2008", true, 15, 3, 2008},    {"15-MAR-2008", true, 15, 3, 2008},
        {"15 march 2008", true, 15, 3, 2008}, {"15032008", true, 15, 3, 2008},
        {"15GENNAIO2008", true, 15, 1, 2008}, {"15\xb7giu\xb7 2008", true, 15, 6, 2008},  // bytes above 127 separate
        {"08set2009", true, 8, 9, 2009},      {"09.12.2010", true, 9, 12, 2010},
        {"01132008", true, 1, 13, 2008},  // no range check on numbers
        {"15 3 2008", false, 15, 0, 2008},    {"151A2008", false, 15, 0, 2008},
        {"15SMARCH2008", false, 15, 0, 2008}, {" 5 dic 1999", true, 5, 12, 1999},
    };
    for (const Case &c : cases) {
        // No row expects -1, so an output that was not written shows up. The refused rows expect
        // month 0, which means that the call did write it.
        int32_t day = -1, month = -1, year = -1;
        EXPECT_EQ(c.is_date, rk_readDate(c.text, day, month, year)) << c.text;
        EXPECT_EQ(c.day, day) << c.text;
        EXPECT_EQ(c.month, month) << c.text;
        EXPECT_EQ(c.year, year) << c.text;
    }

    int32_t day = -1, month = -1, year = -1;
    // Here day and year keep their -1. The month is not checked, so this test does not promise
    // that a refusal leaves it alone.
    EXPECT_FALSE(rk_readDate("1MAR08", day, month, year));
    EXPECT_EQ(-1, day);
    EXPECT_EQ(-1, year);
    EXPECT_FALSE(rk_readDate("xxMAR08", day, month, year));
    EXPECT_EQ(-1, day) << "no digit: the day is not set";
    EXPECT_FALSE(rk_readDate(nullptr, day, month, year));
    // The text has 5 + 300 + 4 = 309 characters and is refused for its length, though its day,
    // month and year are each well formed.
    EXPECT_FALSE(rk_readDate(("15MAR" + std::string(300, ' ') + "2008").c_str(), day, month, year));
}

TEST(ReadMonth, StripsAndUpperCasesInPlace)
{
    // The text is a writable array because the call shortens it in place; a string literal must
    // not be written to.
    char text[] = "  -mar- ";
    EXPECT_EQ(3, rk_readMonth(text));
    EXPECT_STREQ("MAR", text);
    char empty[] = " /-. ";
    EXPECT_EQ(0, rk_readMonth(empty));
    char nine[] = "09";
    EXPECT_EQ(9, rk_readMonth(nine));
    // Reading stops at the first character that is no digit, and the result is not limited to 12.
    char nineteen[] = "19x";
    EXPECT_EQ(19, rk_readMonth(nineteen));
}

TEST(ReverseDate, MovesYearAndMonthBehind)
{
    struct Case {
        const char *text;
        const char *reversed;
    };
    // The first four characters go to the end, the next two before them, and whatever follows
    // comes first: "20080315_x" splits into 2008, 03 and 15_x and gives 15_x032008. Six characters
    // are enough, with nothing left to put in front; five are left as they are.
    const Case cases[] = {
        {"20080315", "15032008"},
        {"20080315_x", "15_x032008"},
        {"200803", "032008"},
        {"12345", "12345"},
    };
    for (const Case &c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.text);
        EXPECT_STREQ(c.reversed, rk_reverseDate(buffer)) << c.text;
    }
}

// The name is a borrowed pointer, so the characters it points to must outlive the entry.
struct Dated {
    const char *name;
    int32_t day, month, year;
};

std::vector<std::string> names_of(const DFLM &list)
{
    std::vector<std::string> names;
    const datafilelist *previous = nullptr;
    for (const datafilelist *node = list.first; node != nullptr; node = node->next) {
        // Walking forward while comparing each back link tests both directions of the list at
        // once. The first node must have a null prev, because previous starts as null.
        EXPECT_EQ(previous, node->prev) << node->name;
        names.push_back(node->name);
        previous = node;
    }
    return names;
}

TEST(DatedList, SortIsStableAscendingByDate)
{
    // The names a, b and g share 15/3/2008 and stand apart in the input, so a sort that is not
    // stable can show. The sorted order is h, f, c, a, b, g, d, e.
    const Dated files[] = {
        {"e", 1, 1, 2010},   {"a", 15, 3, 2008}, {"d", 1, 1, 2009},  {"b", 15, 3, 2008},
        {"f", 31, 12, 2007}, {"c", 14, 3, 2008}, {"g", 15, 3, 2008}, {"h", 1, 1, 2000},
    };
    DFLM list;
    for (const Dated &f : files)
        ASSERT_TRUE(list.append(f.name, f.day, f.month, f.year));
    list.sort();

    std::vector<Dated> reference(std::begin(files), std::end(files));
    std::stable_sort(reference.begin(), reference.end(), [](const Dated &x, const Dated &y) {
        // Year comes before month and month before day, since the tuple compares its first
        // differing element.
        return std::make_tuple(x.year, x.month, x.day) < std::make_tuple(y.year, y.month, y.day);
    });
    std::vector<std::string> expected;
    for (const Dated &f : reference)
        expected.push_back(f.name);
    EXPECT_EQ(expected, names_of(list));

    struct Query {
        int32_t day, month, year;
        const char *name;  // null: none
        int32_t position;
    };
    // Both searches look for the last entry on or before the date. For 15/3/2008 that is g, the
    // last of three equal dates, at position 6 counted from 1. A date before the first entry gives
    // null and 0, and one after the last entry gives the last.
    const Query queries[] = {
        {15, 3, 2008, "g", 6}, {14, 3, 2008, "c", 3}, {31, 12, 1999, nullptr, 0},
        {1, 1, 2000, "h", 1},  {2, 2, 2222, "e", 8},
    };
    for (const Query &q : queries) {
        const datafilelist *found = list.search(q.day, q.month, q.year);
        if (q.name == nullptr)
            EXPECT_EQ(nullptr, found);
        else if (found == nullptr)
            ADD_FAILURE() << "nothing found for " << q.name;
        else
            EXPECT_STREQ(q.name, found->name);
        EXPECT_EQ(q.position, list.searchn(q.day, q.month, q.year));
    }
}

// A long list in reverse date order, each date twice: sorted at once into
// what adjacent exchanges give, ascending with equal dates in their order
// (the exchanges took the square of the length: minutes for a folder of
// forty thousand files).
TEST(DatedList, LongListInReverseDateOrderSortsStably)
{
    std::vector<Dated> files;
    std::vector<std::string> names;
    const int n = 4000;
    // All names are built before any c_str() is taken below. Growing the vector can move the
    // strings, which would leave the pointers in the entries dangling.
    for (int i = 0; i < n; ++i)
        names.push_back("n" + std::to_string(i));
    for (int i = 0; i < n; ++i) {
        // Each k serves two neighbours and falls by one from pair to pair. With 28 days to a month
        // and 336 = 28 * 12 to a year, a smaller k is an earlier date: k = 4000 gives 25/11/2011,
        // and the last pair, k = 2001, gives 14/12/2005.
        const int k = n - i / 2;
        files.push_back({names[static_cast<size_t>(i)].c_str(), 1 + k % 28, 1 + k / 28 % 12, 2000 + k / 336});
    }
    DFLM list;
    for (const Dated &f : files)
        ASSERT_TRUE(list.append(f.name, f.day, f.month, f.year));
    list.sort();

    std::stable_sort(files.begin(), files.end(), [](const Dated &x, const Dated &y) {
        return std::make_tuple(x.year, x.month, x.day) < std::make_tuple(y.year, y.month, y.day);
    });
    std::vector<std::string> expected;
    for (const Dated &f : files)
        expected.push_back(f.name);
    EXPECT_EQ(expected, names_of(list));
    EXPECT_EQ(n, list.length());
    // Entries 3998 and 3999 share the earliest date, and the one appended first stays in front.
    EXPECT_STREQ("n3998", list.first->name);
}

TEST(DatedList, SortSingleExchangesTheLastPairAndMovesBack)
{
    DFLM list;
    list.append("x", 1, 1, 2001);
    list.append("y", 1, 1, 2002);
    list.append("z", 1, 1, 2000);
    // This pointer is used again after the exchange. That y->next is then null shows that the
    // nodes themselves were relinked, not their contents swapped.
    datafilelist *y = list.first->next;
    EXPECT_FALSE(list.sortSingle(list.first, y));
    // z (2000) changes places with y (2002) and then also passes x (2001), so a single call takes
    // it to the front.
    EXPECT_TRUE(list.sortSingle(y, y->next));
    EXPECT_EQ((std::vector<std::string>{"z", "x", "y"}), names_of(list));
    EXPECT_EQ(nullptr, y->next);
    EXPECT_EQ(3, list.length());

    DFLM empty;
    empty.sort();
    EXPECT_EQ(nullptr, empty.search(1, 1, 2000));
    EXPECT_EQ(0, empty.searchn(1, 1, 2000));
    EXPECT_FALSE(empty.append(std::string(RK_DFL_NAME_MAX + 1, 'n').c_str(), 1, 1, 2000));
}

// A calibration folder with dated position files and files that do not count.
class SelectFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two of the names have no readable date, and the upper-case one does not match a
        // lower-case prefix although its date would fit several of the queries below.
        const char *names[] = {
            "pos153_20080315.txt", "pos153_20070110.txt", "pos153_20090101.txt", "pos045_20080101.txt",
            "pos153_2008XX15.txt", "POS153_20080314.txt", "pos153.txt",
        };
        for (const char *n : names)
            fixtures::write_file(dir.file(n), "positions\n");
    }

    // Runs the choice with `prefix` in a buffer of `size`; gives the buffer.
    std::string choose(const std::string &folder, const char *prefix, const char *date, bool *chosen, size_t size = 256)
    {
        std::vector<char> buffer(size, '\0');
        std::strcpy(buffer.data(), prefix);
        *chosen = rk_selectFile(folder.c_str(), buffer.data(), size, date, false);
        return buffer.data();
    }

    TempDir dir;
};

TEST_F(SelectFile, NewestFileOnOrBeforeTheDate)
{
    struct Case {
        const char *prefix;
        const char *date;
        bool chosen;
        const char *file;  // the chosen file, or the buffer after a refusal
    };
    // A prefix without a number gets 153 added, and this stays in the buffer when no file fits:
    // "pos" becomes "pos153" and "" becomes "153". An unreadable date is refused earlier, so there
    // "pos" is unchanged.
    const Case cases[] = {
        {"pos", "15MAR2008", true, "pos153_20080315.txt"},
        {"pos153", "14/03/2008", true, "pos153_20070110.txt"},
        {"pos", "09JAN2007", false, "pos153"},
        {"pos045", "15MAR2008", true, "pos045_20080101.txt"},
        {"pos054", "15MAR2008", false, "pos054"},
        {"", "01JAN2020", false, "153"},
        {"pos", "15XX2008", false, "pos"},
    };
    for (const Case &c : cases) {
        bool chosen = false;
        const std::string result = choose(dir.path(), c.prefix, c.date, &chosen);
        EXPECT_EQ(c.chosen, chosen) << c.prefix << " " << c.date;
        // Success replaces the prefix by the full path, while a refusal leaves a bare prefix
        // behind.
        EXPECT_EQ(c.chosen ? dir.file(c.file) : c.file, result) << c.prefix << " " << c.date;
    }
}

TEST_F(SelectFile, EqualDatesChooseTheLastNameAndRefusalsKeepTheBuffer)
{
    // The _b file is written before the _a file, so being created last cannot explain the choice.
    // By name the order is .txt, _a, _b, as '.' sorts before '_'.
    fixtures::write_file(dir.file("pos153_20080315_b.txt"), "");
    fixtures::write_file(dir.file("pos153_20080315_a.txt"), "");
    bool chosen = false;
    EXPECT_EQ(dir.file("pos153_20080315_b.txt"), choose(dir.path(), "pos153", "20MAR2008", &chosen));
    EXPECT_TRUE(chosen);

    testing::internal::CaptureStderr();
    EXPECT_EQ("pos", choose(dir.path(), "pos", "", &chosen));
    EXPECT_EQ("\n ERROR ! No date defined \n", testing::internal::GetCapturedStderr());
    EXPECT_FALSE(chosen);
    // The prefix was already completed to "pos153" when the missing folder ended the search,
    // unlike the call without a date above.
    EXPECT_EQ("pos153", choose(dir.file("missing"), "pos", "15MAR2008", &chosen));
    EXPECT_FALSE(chosen);
}

TEST_F(SelectFile, LongFolderIsRefusedNotOverflowed)
{
    // 100 + 1 + 19 characters fit 128 bytes when the folder is short, but
    // not with the temporary folder in front.
    const std::string deep = dir.file(std::string(100, 'd'));
    ASSERT_TRUE(std::filesystem::create_directory(deep));
    fixtures::write_file(deep + "/pos153_20080315.txt", "");
    bool chosen = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ("pos153", choose(deep, "pos", "15MAR2008", &chosen, 128));
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(chosen);
    EXPECT_NE(std::string::npos, message.find("\n ERROR ! Calibration file path " + deep + "/pos153_20080315.txt has "))
        << message;
    EXPECT_NE(std::string::npos, message.find("127 the name buffer holds")) << message;

    // This call passes no size, so the caller must provide the room: deep plus 20 characters and
    // the zero byte have to fit in these 256 bytes.
    std::string buffer(256, '\0');
    std::strcpy(&buffer[0], "pos");
    EXPECT_TRUE(rk_selectFile(deep.c_str(), &buffer[0], "15MAR2008", false));
    // The string still has 256 characters, so c_str() is needed to compare only up to the first
    // zero byte.
    EXPECT_EQ(deep + "/pos153_20080315.txt", buffer.c_str());
}

TEST_F(SelectFile, VerboseListingMarksTheChosenFile)
{
    char buffer[256] = "pos153";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(rk_selectFile(dir.path().c_str(), buffer, "14MAR2008", true));
    // Entries come in date order. The chosen one is shown in upper case, and files that do not
    // match or have no readable date are left out.
    EXPECT_EQ("\n\nFiles disponible and selected:\n\n"
              "\n>>>>> SELECTED >>>>> POS153_20070110.TXT  --> calibration date: 10/1/2007\n\n"
              "                     pos153_20080315.txt  --> calibration date: 15/3/2008\n"
              "                     pos153_20090101.txt  --> calibration date: 1/1/2009\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(dir.file("pos153_20070110.txt"), buffer) << "the chosen path keeps its case";

    // Quiet, the listing is left out and the choice is the same.
    char quiet_buffer[256] = "pos153";
    // The quiet switch outlives this test, so the former state is kept and put back. The checks in
    // between are EXPECT, which go on after a failure and so still reach that line.
    const bool was = sq_set_quiet(true);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(rk_selectFile(dir.path().c_str(), quiet_buffer, "14MAR2008", true));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    sq_set_quiet(was);
    EXPECT_STREQ(buffer, quiet_buffer);
}

}  // namespace
