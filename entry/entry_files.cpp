// What both plug-ins need of the files they are given.
#include "entry/entry.h"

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
    if (!mxIsChar(array) || mxGetNumberOfDimensions(array) != 2 || mxGetM(array) > 1)
        return false;
    if (mxGetString(array, name, size) != 0) {
        name[0] = '\0';
        return false;
    }
    // A zero byte would cut the name short and open another file.
    if (std::strlen(name) < mxGetNumberOfElements(array)) {
        name[0] = '\0';
        return false;
    }
    return true;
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
    return mxIsChar(array) && mxGetNumberOfDimensions(array) == 2 && mxGetM(array) <= 1 && size > 0 &&
           mxGetNumberOfElements(array) >= static_cast<std::size_t>(size);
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
