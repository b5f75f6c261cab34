// What both plug-ins need of the files they are given.
#include "entry/entry.h"

#include <cstring>

#include "support/rk_platform.h"

bool sq_take_name(const mxArray *array, char *name, mwSize size)
{
    name[0] = '\0';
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

FILE *sq_open_recording(const char *path) { return rk_fopen_regular(path); }
