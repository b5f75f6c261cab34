// INI configuration files: lookups in an open file, edits of a file held in
// memory, and the place where the site configuration browser.ini is kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <type_traits>

// Longest line, name, key or text value: RK_INI_TEXT_MAX characters plus the
// terminating zero. A longer line of a file is read as several lines of at
// most RK_INI_TEXT_MAX characters each.
constexpr int RK_INI_TEXT_MAX = 255;
constexpr int RK_INI_LINE_SIZE = RK_INI_TEXT_MAX + 1;
// Most lines an edit-mode record holds.
constexpr int RK_INI_MAX_LINES = 10000;

enum iniOpenType : int32_t {
    iniRead = 0,         // the file stays open; each lookup reads it from the top
    iniEdit = 1,         // lines in memory; saved into the home folder on closing
    iniEditInPlace = 2,  // lines in memory; saved under fileName on closing
};

// How a value is converted on reading and formatted on writing; the value
// pointer points at storage of the named type.
enum iniTypeKey : int32_t {
    iniInt = 0,     // int32_t, read as by strtol base 10, written "%i"
    iniDouble = 1,  // double, read as by strtod, written "%.3f"
    iniFloat = 2,   // float, read as by strtod, written "%.3f"
    iniBool = 3,    // one byte, 1 when the integer read is not 0, written "%i"
    iniString = 4,  // text buffer of at least RK_INI_LINE_SIZE chars
};

// One open INI file. rk_iniOpen creates it on the heap and rk_iniClose
// destroys it; iniFilePtr below closes it on every way out of a scope. A
// read-mode record is small; an edit-mode record holds its line table in a
// block of its own.
struct iniFileStruct {
    char fileName[RK_INI_LINE_SIZE];  // edit modes: the path opened, or "/browser.ini"
    char saveDir[RK_INI_LINE_SIZE];   // empty; set before closing to save into this folder
    char saveAsNamed;                 // 0; set before closing to save under fileName exactly
    FILE *file;                       // read mode: the open file
    // Edit modes: RK_INI_MAX_LINES slots, all zero at opening, of which
    // the first nLines hold the file's lines in order, each with its line
    // feed (a CR LF line end is held as a line feed, and saved as CR LF
    // again). Null in read mode.
    char (*lines)[RK_INI_LINE_SIZE];
    int32_t nLines;  // edit modes: slots of lines in use
    iniOpenType openType;
    // Edit modes: the size and a digest of the bytes read at opening (size
    // -1 when there was no file), so that a save can tell whether the file
    // changed since.
    int64_t fileSize;
    uint64_t fileDigest;
};
static_assert(std::is_trivial_v<iniFileStruct>, "iniFileStruct is created zero-filled on the heap");

// Read mode (iniRead): opens `path` for reading, or gives null when the path
// is null or empty, the file cannot be opened or memory is short.
// Edit modes: loads the lines of `path` ("/browser.ini" when null or empty);
// a missing file gives an empty table. In every mode the file is opened
// without waiting on it and read only when it is a regular file: a folder,
// a FIFO or a device counts as a missing file (and is never saved over).
// Edit modes give null, with errno set, when a file is there but cannot be
// read (EACCES for one the caller may not read: saving the table would
// replace content it never saw), when memory is short, when the path is
// longer than RK_INI_TEXT_MAX characters (ENAMETOOLONG), or when the file
// has more than RK_INI_MAX_LINES lines (EFBIG) or a read of it fails
// (saving the table would cut the file).
iniFileStruct *rk_iniOpen(const char *path, iniOpenType type);

// Read mode: looks up `key` in every section named `section` and converts
// its value into `value`. Gives `value` when found, null otherwise; the value
// storage is scratch during the search, so after null it holds nothing
// defined and callers put their default there.
void *rk_iniReadValue(iniFileStruct *ini, const char *section, const char *key, iniTypeKey type, void *value);

// Edit modes: sets `key` of the first section named `section` to the value
// formatted by `type`, adding the key as the section's first line, or the
// section at the end of the file, when absent. Gives 1 when the table now
// holds the value; 0 when the table is full, the section header sits in
// the last slot, the line would not fit RK_INI_TEXT_MAX characters, a text
// value holds a line feed, or the section or key cannot be written so as to
// be found again (empty, or holding "#", "=" or surrounding blanks), or the
// line would be too short to be a key line (a one-letter key with an empty
// value).
int32_t rk_iniWriteValue(iniFileStruct *ini, const char *section, const char *key, iniTypeKey type, const void *value);

// Read mode: closes the file. Edit modes: writes the table back (into
// saveDir, under fileName, or into the home folder, as the mode and fields
// say; under fileName when that target cannot be written at all), as
// rk_replacement writes a file: beside it and renamed over it once complete
// on disk, so a failed save (a full disk, say) leaves the old file byte for
// byte, or in place where a rename would lose the file's owner, group,
// hard links or folder rights. What is there and is not a regular file, or
// a file the caller could not open for writing, is never written over.
// When the target is the file that was read, and that file changed since
// rk_iniOpen (another editor saved it), nothing is written and errno is
// ESTALE: an edit never overwrites a change it did not see.
// Gives 1 when the record was closed and, in edit mode, the table saved; 0
// when the save failed (or for null), with errno set. Destroys the record
// in every case; prints nothing.
int32_t rk_iniClose(iniFileStruct *ini);

// Destroys the record without saving: an edit that could not be made whole
// leaves the file as it was. Does nothing for null.
void rk_iniDiscard(iniFileStruct *ini);

struct iniFileCloser {
    void operator()(iniFileStruct *ini) const { rk_iniClose(ini); }
};
using iniFilePtr = std::unique_ptr<iniFileStruct, iniFileCloser>;

// Cuts the line's trailing blanks in place; when what is left is "[name]"
// (at least 3 characters, from the first column), ends it at the "]" and
// gives the name inside it. Null otherwise.
char *rk_iniGetSection(char *line);

// When the line (trailing blanks cut, at least 3 characters) holds "=" before
// any "#": ends the key at the "=", cuts its trailing blanks, converts the
// trimmed value into `value` (nothing when `value` is null or the type
// unknown) and gives the key, leading blanks kept. Null otherwise. The line
// is changed in place.
char *rk_iniGetKey(char *line, void *value, iniTypeKey type);

// Cuts trailing blanks in place and gives the first non-blank character (the
// terminating zero for an empty or all-blank text). Blanks are the space and
// every byte below 20 as a signed 8-bit number: 0 to 19 and 128 to 255.
// Null gives null.
char *rk_strTrim(char *text);

// Cuts one trailing "/" or backslash from a non-empty folder text, never more.
void rk_dropTrailingSeparator(char *folder);

// The site configuration: section "paths" with its folder keys and their
// defaults for a missing key.
constexpr const char RK_INI_PATHS[] = "paths";
constexpr const char RK_INI_DATA_ROOT[] = "data_root";
constexpr const char RK_INI_RAW_DATA[] = "raw_data";
constexpr const char RK_INI_CAL_DATA[] = "cal_data";
constexpr const char RK_INI_DATA_ROOT_DEFAULT[] = "c:/data/";
constexpr const char RK_INI_RAW_DATA_DEFAULT[] = "c:/data/rawdata/";
constexpr const char RK_INI_CAL_DATA_DEFAULT[] = "c:/corvina/config/";
// What the users of the configuration print on the standard error stream
// when rk_openBrowserIni gives null.
constexpr const char RK_MSG_CONFIG_NOT_FOUND[] = "\n ERROR !  Configuration file not found.";

// Which home folder browser.ini is looked for in.
enum iniHomeRule : int32_t {
    // "HOME" (empty when unset) without one trailing "/" or backslash: every
    // user of the configuration but the data reader's check.
    iniHomeOnly = 0,
    // "HOME"; when it is unset, "HOMEDRIVE" followed directly by "HOMEPATH"
    // when both are set; else empty. Without one trailing "/" (a backslash
    // stays): the data reader's check.
    iniHomeOrDrive = 1,
};

// The home folder of `rule`, as snprintf writes a text: at most size - 1
// characters and a terminating zero into `dest` (nothing when `size` is 0),
// and gives the folder's whole length, so that a result of `size` or more
// means it was cut.
size_t rk_browserIniHome(iniHomeRule rule, char *dest, size_t size);

// Opens browser.ini in read mode from the first place that has it: the home
// folder of `rule` followed by "/browser.ini", then
// "c:/corvina/config/browser.ini". Null when neither opens; prints nothing.
iniFileStruct *rk_openBrowserIni(iniHomeRule rule = iniHomeOnly);

// The first place rk_openBrowserIni tries: the home folder of `rule` with
// "/browser.ini" appended. Gives 0, or -1 when it does not fit `size` bytes.
int rk_browserIniHomePath(char *dest, size_t size, iniHomeRule rule = iniHomeOnly);
