// What both plug-ins need of the files they are given.
#include "entry/entry.h"

#include <sys/stat.h>

FILE *sq_open_recording(const char *path)
{
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}
