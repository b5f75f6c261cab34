// Choice of the calibration or sensor-position file valid on a measurement
// date, among dated files of one folder, with the date parsing it rests on.
#pragma once

#include <cstddef>
#include <cstdint>

// Longest candidate name a list node keeps (a longer one is left out).
constexpr int RK_DFL_NAME_MAX = 251;

// One dated file of a folder.
struct datafilelist {
    char name[RK_DFL_NAME_MAX + 1];
    int32_t year;
    int32_t month;
    int32_t day;
    datafilelist *prev;
    datafilelist *next;
};

// A doubly linked list of dated files that owns its nodes: they are all
// destroyed with the list.
class DFLM {
public:
    DFLM() = default;
    ~DFLM();
    DFLM(const DFLM &) = delete;
    DFLM &operator=(const DFLM &) = delete;

    // Adds a node at the end (append) or before the first node whose name
    // is greater (insertByName). False when the name is longer than
    // RK_DFL_NAME_MAX characters or memory is short.
    bool append(const char *name, int32_t day, int32_t month, int32_t year);
    bool insertByName(const char *name, int32_t day, int32_t month, int32_t year);
    // Destroys every node.
    void clear();
    int32_t length() const;

    // Sorts by date, ascending; nodes of equal dates keep their order.
    void sort();
    // When a (followed by b) is dated strictly later than b, exchanges them
    // and keeps moving b back while its predecessor is later; gives true
    // when the two were exchanged.
    bool sortSingle(datafilelist *a, datafilelist *b);
    // The node nearest the end dated on or before the date, or null.
    datafilelist *search(int32_t day, int32_t month, int32_t year) const;
    // The 1-based position of that node counted from first, 0 when none.
    int32_t searchn(int32_t day, int32_t month, int32_t year) const;

    datafilelist *first = nullptr;
};

// Chooses, in `folder`, the newest file whose name begins with the prefix
// held in `name` (with "153" appended when it has at most 3 characters) and
// whose date (name characters 7 to 14, year month day) is on or before
// `date`. On success `name` holds folder, "/" and the chosen file name, and
// the result is true. `nameSize` is the room of `name`, terminator included;
// a path that would not fit is refused with a message on the standard error
// stream. With `verbose`, every candidate is listed on the standard output
// stream and the chosen one marked.
bool rk_selectFile(const char *folder, char *name, size_t nameSize, const char *date, bool verbose);
// The same with a name buffer of 256 characters.
bool rk_selectFile(const char *folder, char *name, const char *date, bool verbose);

// Reads a date written day (first two characters), month (a two-digit
// number or a month name, English or Italian) and year (last four). Gives
// true when the month was recognised; day and year are stored in either
// case when they hold a digit. The text is not changed.
bool rk_readDate(const char *text, int32_t &day, int32_t &month, int32_t &year);

// The month number of a month text (changed in place: trimmed, upper-cased,
// stripped of separators), 0 when not recognised.
int32_t rk_readMonth(char *text);

// Reorders a text in place as its characters from position 6 on, then 4
// and 5, then 0 to 3: 20080315 becomes 15032008. A text shorter than 6
// characters is left as it is.
char *rk_reverseDate(char *text);
