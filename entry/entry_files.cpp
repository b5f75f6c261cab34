// What both plug-ins need of the files they are given.
#include "entry/entry.h"

#include <sys/stat.h>

int sq_is_directory(FILE *file)
{
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}
