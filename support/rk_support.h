// Small text, path and number helpers of the support library, and the
// configured data folders.
#pragma once

#include <cstdint>

// Size of each text field of filename_split_struct and of the lines given to
// rk_logFileAppend: 255 characters and the terminating zero.
constexpr int RK_TEXT_SIZE = 256;

// A path cut into folder, name and extension by fnsplit.
struct filename_split_struct {
    char name[RK_TEXT_SIZE];  // without folder and extension
    char dir[RK_TEXT_SIZE];   // without its final separator; empty when none
    char ext[RK_TEXT_SIZE];   // with its leading dot; empty when none
};

// Selectors of rk_getDataPath.
enum : int32_t {
    RK_PATH_DATA_ROOT = 0,  // "data_root", default c:/data
    RK_PATH_RAW_DATA = 1,   // "raw_data", default c:/data/rawdata
    RK_PATH_CAL_DATA = 2,   // "cal_data", default c:/corvina/config
};

// Copies the folder of section "paths" of browser.ini that the selector
// names, without one trailing separator, into `dest` (at least RK_TEXT_SIZE
// chars); a missing key gives its default, an unknown selector copies
// nothing. Gives 1 when the configuration file was found; 0 after printing
// "\n ERROR !  Configuration file not found." on the standard error stream,
// with `dest` untouched.
int32_t rk_getDataPath(char *dest, int32_t selector);

// True for "/" and for a backslash.
bool checkDir(char c);

// Replaces every `from` of the text by `to` in place; gives the text. Does
// nothing when the text is null, `from` is the terminating zero or `from`
// equals `to`.
char *subChar(char *text, char from, char to);

// Appends to the text file `path` a line feed, a line with the local date and
// time, a line feed, then each of the `count` lines followed by a line feed
// (each line read up to its zero byte or its 256th character). Gives 1 when
// the whole entry was written (and, for a regular file, is on disk); 0 when
// the file cannot be opened for appending without waiting (a FIFO nobody
// reads) or the write failed: then a regular file is cut back to the bytes
// it had, so a full disk leaves no half entry.
int32_t rk_logFileAppend(const char *path, const char (*lines)[RK_TEXT_SIZE], int32_t count);

// Cuts `path` at its last dot (the extension; the dot search does not stop
// at separators) and then at its last separator, "/" or backslash, into
// folder and name. A null path, or one longer than 255 characters, gives three empty
// texts.
void fnsplit(const char *path, filename_split_struct *parts);

// Cosine and negated sine of an angle in degrees, exact at multiples of 30
// degrees: rk_sin(a) is rk_cos(a + 90), so rk_sin(30) is -0.5.
double rk_cos(double degrees);
double rk_sin(double degrees);

// Change the letters a to z into A to Z (strhigher) or A to Z into a to z
// (strlower) in place, leaving every other byte; give the text, null for null.
char *strhigher(char *text);
char *strlower(char *text);

// The library runs inside a host program and never ends the process nor
// waits for input: quit prints nothing and gives `status` back for the
// caller to return with.
[[nodiscard]] int32_t quit(int32_t status);
