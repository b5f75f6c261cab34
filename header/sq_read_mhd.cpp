// The master header of a raw file, looked for in the data tree and beside it.
#include "header/sq_lib_header.h"

header640 sq_read_mhd(const char *path)
{
    (void)path;
    return header640{};
}
