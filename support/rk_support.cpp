// Small text, path and number helpers of the support library.
#include "support/rk_support.h"

bool checkDir(char c)
{
    return c == '/' || c == '\\';
}

char *strhigher(char *text)
{
    if (text == nullptr)
        return nullptr;
    for (char *p = text; *p != '\0'; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 32);
    return text;
}

char *strlower(char *text)
{
    if (text == nullptr)
        return nullptr;
    for (char *p = text; *p != '\0'; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p + 32);
    return text;
}
