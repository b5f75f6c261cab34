// Choice of the dated calibration file valid on a measurement date.
#include "support/rk_select_file.h"
#include "support/sq_message.h"

#include "support/rk_ini.h"
#include "support/rk_platform.h"
#include "support/rk_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr size_t kTextRoom = 256;
constexpr size_t kDefaultNameSize = 256;

struct MonthName {
    const char *text;
    int32_t month;
};

constexpr MonthName kMonthNames[] = {
    {"JAN", 1},       {"GEN", 1},       {"JANUARY", 1},   {"GENNAIO", 1}, {"FEB", 2},      {"FEBRUARY", 2},
    {"FEBBRAIO", 2},  {"MAR", 3},       {"MARCH", 3},     {"MARZO", 3},   {"APR", 4},      {"APRIL", 4},
    {"APRILE", 4},    {"MAY", 5},       {"MAG", 5},       {"MAGGIO", 5},  {"JUN", 6},      {"GIU", 6},
    {"JUNE", 6},      {"GIUGNO", 6},    {"JUL", 7},       {"LUG", 7},     {"JULY", 7},     {"LUGLIO", 7},
    {"AUG", 8},       {"AGO", 8},       {"AUGUST", 8},    {"AGOSTO", 8},  {"SEP", 9},      {"SET", 9},
    {"SEPTEMBER", 9}, {"SETTEMBRE", 9}, {"OCT", 10},      {"OTT", 10},    {"OCTOBER", 10}, {"OTTOBRE", 10},
    {"NOV", 11},      {"NOVEMBER", 11}, {"NOVEMBRE", 11}, {"DEC", 12},    {"DIC", 12},     {"DECEMBER", 12},
    {"DICEMBRE", 12},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_month_char(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z'); }

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal number from the `n` characters at `text`: white space skipped,
// digits read up to the first non-digit. False when no digit comes.
bool read_number(const char *text, size_t n, int32_t &out)
{
    size_t i = 0;
    while (i < n && is_space(text[i]))
        ++i;
    if (i >= n || !is_digit(text[i]))
        return false;
    int32_t value = 0;
    for (; i < n && is_digit(text[i]); ++i)
        value = value * 10 + (text[i] - '0');
    out = value;
    return true;
}

// Later by year, then month, then day.
bool later(const datafilelist *node, int32_t day, int32_t month, int32_t year)
{
    if (node->year != year)
        return node->year > year;
    if (node->month != month)
        return node->month > month;
    return node->day > day;
}

// Exchanges a node with its successor in the chain.
void exchange(datafilelist *&first, datafilelist *a, datafilelist *b)
{
    datafilelist *before = a->prev;
    datafilelist *after = b->next;
    if (before != nullptr)
        before->next = b;
    else
        first = b;
    b->prev = before;
    b->next = a;
    a->prev = b;
    a->next = after;
    if (after != nullptr)
        after->prev = a;
}

datafilelist *new_node(const char *name, int32_t day, int32_t month, int32_t year)
{
    if (name == nullptr || std::strlen(name) > static_cast<size_t>(RK_DFL_NAME_MAX))
        return nullptr;
    auto *node = new (std::nothrow) datafilelist{};
    if (node == nullptr)
        return nullptr;
    std::memcpy(node->name, name, std::strlen(name) + 1);
    node->day = day;
    node->month = month;
    node->year = year;
    return node;
}

// The date written at characters 7 to 14 of a candidate name, year month
// day; false when it does not read as a date.
bool name_date(const char *name, int32_t &day, int32_t &month, int32_t &year)
{
    // Eight characters and the zero; the room beyond is for GCC 12, which
    // cannot tell once rk_reverseDate is inlined that it stays within them.
    char text[16] = {};
    const size_t length = std::strlen(name);
    if (length > 7)
        std::memcpy(text, name + 7, std::min<size_t>(length - 7, 8));
    day = month = year = 0;
    return rk_readDate(rk_reverseDate(text), day, month, year);
}

// Merges two chains ended by a null next into one, ascending by date; of
// equal dates those of `a` come first.
datafilelist *merge(datafilelist *a, datafilelist *b)
{
    datafilelist *head = nullptr;
    datafilelist **tail = &head;
    while (a != nullptr && b != nullptr) {
        datafilelist *&taken = later(a, b->day, b->month, b->year) ? b : a;
        *tail = taken;
        tail = &taken->next;
        taken = taken->next;
    }
    *tail = a != nullptr ? a : b;
    return head;
}

// Sorts the `n` nodes from `from` on into a chain ended by a null next and
// leaves `from` at the node after them. Depth log2(n).
datafilelist *sort_chain(datafilelist *&from, std::size_t n)
{
    if (n == 1) {
        datafilelist *node = from;
        from = from->next;
        node->next = nullptr;
        return node;
    }
    datafilelist *left = sort_chain(from, n / 2);
    datafilelist *right = sort_chain(from, n - n / 2);
    return merge(left, right);
}

// A candidate of the folder before it becomes a node.
struct Candidate {
    const char *name;
    int32_t day, month, year;
};

void print_listing(DFLM &list, int32_t chosen)
{
    sq_print("\n\nFiles disponible and selected:\n\n");
    int32_t position = 1;
    for (datafilelist *node = list.first; node != nullptr; node = node->next, ++position) {
        int32_t day = 0, month = 0, year = 0;
        name_date(node->name, day, month, year);
        if (position == chosen) {
            // The chosen name is shown, and kept, in capitals.
            strhigher(node->name);
            sq_print("\n>>>>> SELECTED >>>>> ");
            sq_print("%s  --> calibration date: %i/%i/%i\n\n", node->name, day, month, year);
        } else {
            sq_print("                     ");
            sq_print("%s  --> calibration date: %i/%i/%i\n", node->name, day, month, year);
        }
    }
}

// Adds the entries of `dir` whose names begin with the prefix and carry a
// date to the empty `list`, ascending by name. False when memory is short.
bool add_candidates(DFLM &list, const std::vector<std::string> &entries, const char *prefix, size_t prefix_size)
{
    std::vector<Candidate> candidates;
    std::vector<std::string> names;
    try {
        for (const std::string &entry : entries) {
            if (std::strncmp(entry.c_str(), prefix, prefix_size) != 0)
                continue;
            if (entry.size() > static_cast<size_t>(RK_DFL_NAME_MAX))
                continue;
            int32_t d = 0, m = 0, y = 0;
            if (!name_date(entry.c_str(), d, m, y))
                continue;
            names.push_back(entry);
            candidates.push_back({nullptr, d, m, y});
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (size_t i = 0; i < candidates.size(); ++i)
        candidates[i].name = names[i].c_str();
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate &a, const Candidate &b) { return std::strcmp(a.name, b.name) < 0; });
    datafilelist *last = nullptr;
    for (const Candidate &c : candidates) {
        datafilelist *node = new_node(c.name, c.day, c.month, c.year);
        if (node == nullptr)
            return false;
        node->prev = last;
        if (last != nullptr)
            last->next = node;
        else
            list.first = node;
        last = node;
    }
    return true;
}

}  // namespace

DFLM::~DFLM() { clear(); }

void DFLM::clear()
{
    while (first != nullptr) {
        datafilelist *next = first->next;
        delete first;
        first = next;
    }
}

bool DFLM::append(const char *name, int32_t day, int32_t month, int32_t year)
{
    datafilelist *node = new_node(name, day, month, year);
    if (node == nullptr)
        return false;
    if (first == nullptr) {
        first = node;
        return true;
    }
    datafilelist *last = first;
    while (last->next != nullptr)
        last = last->next;
    last->next = node;
    node->prev = last;
    return true;
}

bool DFLM::insertByName(const char *name, int32_t day, int32_t month, int32_t year)
{
    datafilelist *node = new_node(name, day, month, year);
    if (node == nullptr)
        return false;
    datafilelist *before = nullptr;
    datafilelist *at = first;
    while (at != nullptr && std::strcmp(at->name, name) <= 0) {
        before = at;
        at = at->next;
    }
    node->prev = before;
    node->next = at;
    if (before != nullptr)
        before->next = node;
    else
        first = node;
    if (at != nullptr)
        at->prev = node;
    return true;
}

int32_t DFLM::length() const
{
    int32_t n = 0;
    for (const datafilelist *node = first; node != nullptr; node = node->next)
        ++n;
    return n;
}

bool DFLM::sortSingle(datafilelist *a, datafilelist *b)
{
    if (a == nullptr || b == nullptr || a->next != b || !later(a, b->day, b->month, b->year))
        return false;
    exchange(first, a, b);
    while (b->prev != nullptr && later(b->prev, b->day, b->month, b->year))
        exchange(first, b->prev, b);
    return true;
}

// The order of the insertion sort by adjacent exchanges that sortSingle
// makes, reached by merging: a stable sort, without the square of the length
// in time that the exchanges take on a long list in reverse order.
void DFLM::sort()
{
    std::size_t n = 0;
    for (const datafilelist *node = first; node != nullptr; node = node->next)
        ++n;
    if (n < 2)
        return;
    datafilelist *from = first;
    first = sort_chain(from, n);
    datafilelist *prev = nullptr;
    for (datafilelist *node = first; node != nullptr; node = node->next) {
        node->prev = prev;
        prev = node;
    }
}

datafilelist *DFLM::search(int32_t day, int32_t month, int32_t year) const
{
    datafilelist *node = first;
    if (node == nullptr)
        return nullptr;
    while (node->next != nullptr)
        node = node->next;
    while (node != nullptr && later(node, day, month, year))
        node = node->prev;
    return node;
}

int32_t DFLM::searchn(int32_t day, int32_t month, int32_t year) const
{
    const datafilelist *found = search(day, month, year);
    if (found == nullptr)
        return 0;
    int32_t position = 1;
    for (const datafilelist *node = first; node != found; node = node->next)
        ++position;
    return position;
}

char *rk_reverseDate(char *text)
{
    if (text == nullptr)
        return nullptr;
    const size_t n = std::strlen(text);
    if (n < 6)
        return text;
    // year4 month2 rest -> rest year4 month2 -> rest month2 year4
    std::rotate(text, text + 6, text + n);
    std::rotate(text + n - 6, text + n - 2, text + n);
    return text;
}

int32_t rk_readMonth(char *text)
{
    if (text == nullptr)
        return 0;
    char *p = strhigher(rk_strTrim(text));
    while (*p != '\0' && !is_month_char(*p))
        ++p;
    char *end = p;
    while (is_month_char(*end))
        ++end;
    *end = '\0';
    std::memmove(text, p, static_cast<size_t>(end - p) + 1);
    if (text[0] == '\0')
        return 0;
    if (text[0] == '0' && is_digit(text[1]))
        return text[1] - '0';
    if (text[0] == '1' && is_digit(text[1]))
        return 10 + (text[1] - '0');
    for (const MonthName &m : kMonthNames)
        if (std::strcmp(text, m.text) == 0)
            return m.month;
    return 0;
}

bool rk_readDate(const char *text, int32_t &day, int32_t &month, int32_t &year)
{
    if (text == nullptr)
        return false;
    const size_t n = std::strlen(text);
    if (n < 7 || n >= kTextRoom)
        return false;
    char copy[kTextRoom];
    std::memcpy(copy, text, n + 1);
    read_number(copy + n - 4, 4, year);
    read_number(copy, 2, day);
    copy[n - 4] = '\0';
    month = rk_readMonth(copy + 2);
    return month != 0;
}

bool rk_selectFile(const char *folder, char *name, size_t nameSize, const char *date, bool verbose)
{
    if (date == nullptr || date[0] == '\0') {
        sq_warn("\n ERROR ! No date defined %s\n", "");
        return false;
    }
    int32_t day = 0, month = 0, year = 0;
    if (!rk_readDate(date, day, month, year))
        return false;
    if (folder == nullptr || name == nullptr || nameSize == 0)
        return false;
    const size_t prefix_length = strnlen(name, nameSize);
    if (prefix_length == nameSize)
        return false;
    if (prefix_length <= 3) {
        if (prefix_length + 3 >= nameSize)
            return false;
        std::memcpy(name + prefix_length, "153", 4);
    }

    DFLM list;
    std::vector<std::string> entries;
    bool short_of_memory = false;
    try {
        if (!rk_list_folder(folder, entries))
            return false;
    } catch (const std::bad_alloc &) {
        short_of_memory = true;
    }
    const size_t prefix_size = std::strlen(name);
    // The candidates in the order of their names, whatever the order of the
    // listing; sorted as a whole, not inserted one by one, so that a folder
    // of many files costs no more than sorting their names.
    short_of_memory = short_of_memory || !add_candidates(list, entries, name, prefix_size);
    if (short_of_memory) {
        sq_warn("\n ERROR! Not enough memory for the list of calibration files\n");
        return false;
    }

    list.sort();
    datafilelist *chosen = list.search(day, month, year);
    if (chosen == nullptr)
        return false;
    const size_t path_length = std::strlen(folder) + 1 + std::strlen(chosen->name);
    if (path_length >= nameSize) {
        sq_warn("\n ERROR ! Calibration file path %s/%s has %zu characters, more than the %zu the name "
                "buffer holds\n",
                folder, chosen->name, path_length, nameSize - 1);
        return false;
    }
    char chosen_name[RK_DFL_NAME_MAX + 1];
    std::memcpy(chosen_name, chosen->name, std::strlen(chosen->name) + 1);
    if (verbose)
        print_listing(list, list.searchn(day, month, year));
    std::snprintf(name, nameSize, "%s/%s", folder, chosen_name);
    return true;
}

bool rk_selectFile(const char *folder, char *name, const char *date, bool verbose)
{
    return rk_selectFile(folder, name, kDefaultNameSize, date, verbose);
}
