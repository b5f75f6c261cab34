// What both plug-ins need of the files they are given.
#include "entry/entry.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "support/rk_platform.h"
#include "support/sq_message.h"

namespace {

// A string scalar's text as a char row, through the host's own conversion;
// null when it has none (a missing string).
mxArray *string_text(const mxArray *array)
{
    if (mxGetNumberOfElements(array) != 1)
        return nullptr;
    mxArray *in = const_cast<mxArray *>(array);
    mxArray *text = nullptr;
    if (mxArray *error = mexCallMATLABWithTrap(1, &text, 1, &in, "char")) {
        mxDestroyArray(error);
        return nullptr;
    }
    return text;
}

bool is_char_row(const mxArray *array)
{
    return mxIsChar(array) && mxGetNumberOfDimensions(array) == 2 && mxGetM(array) <= 1;
}

// A zero character would cut the name short and open another file.
bool has_zero_char(const mxArray *array)
{
    const mxChar *chars = mxGetChars(array);
    const std::size_t n = mxGetNumberOfElements(array);
    return chars != nullptr && std::find(chars, chars + n, 0) != chars + n;
}

// The characters of a char array as UTF-8, in memory from mxMalloc; null
// when the host cannot give them. Octave keeps its characters as UTF-8 and
// gives them through mxArrayToString.
char *utf8_text(const mxArray *array)
{
#ifdef HAVE_OCTAVE
    return mxArrayToString(array);
#else
    return mxArrayToUTF8String(array);
#endif
}

}  // namespace

bool sq_take_name(const mxArray *array, char *name, mwSize size)
{
    name[0] = '\0';
    if (mxIsClass(array, "string")) {
        mxArray *text = string_text(array);
        if (text == nullptr)
            return false;
        bool taken = mxIsChar(text) && sq_take_name(text, name, size);
        mxDestroyArray(text);
        return taken;
    }
    if (!is_char_row(array) || has_zero_char(array))
        return false;
    char *text = utf8_text(array);
    if (text == nullptr)
        return false;
    const std::size_t length = std::strlen(text);
    const bool fits = size > 0 && length < static_cast<std::size_t>(size);
    if (fits)
        std::memcpy(name, text, length + 1);
    mxFree(text);
    return fits;
}

bool sq_name_too_long(const mxArray *array, mwSize size)
{
    if (mxIsClass(array, "string")) {
        mxArray *text = string_text(array);
        if (text == nullptr)
            return false;
        const bool too_long = mxIsChar(text) && sq_name_too_long(text, size);
        mxDestroyArray(text);
        return too_long;
    }
    if (!is_char_row(array) || size == 0)
        return false;
    // Every character takes at least one byte of UTF-8.
    if (mxGetNumberOfElements(array) >= static_cast<std::size_t>(size))
        return true;
    char *text = utf8_text(array);
    if (text == nullptr)
        return false;
    const bool too_long = std::strlen(text) >= static_cast<std::size_t>(size);
    mxFree(text);
    return too_long;
}

void sq_raise(const char *id, const char *message) { mexErrMsgIdAndTxt(id, "%s", message); }

FILE *sq_open_recording(const char *path) { return rk_fopen_regular(path); }

bool sq_follow_quiet()
{
    std::string value;
    const bool quiet = rk_environment("MEGREADER_QUIET", value) && !value.empty() && value != "0";
    sq_set_quiet(quiet);
    return quiet;
}
