// The host's side of a plug-in built as MATLAB links it: before the tests
// run, the plug-in file MEG_PLUGIN (a .mexa64 or .mexw64 that imports the
// mx and mex functions from the stand-in host's libmx and libmex) is opened
// as a host opens it, its exported mexFunction looked up, and
// mexlayer::call pointed at it.
// The one test file that opens a shared library, as only a host does.
#include "mexlayer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

mexlayer::Entry load(const char *path)
{
#ifdef _WIN32
    std::wstring name;
    for (const char *p = path; *p != '\0'; ++p)
        name += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    HMODULE plugin = LoadLibraryW(name.c_str());
    if (plugin == nullptr) {
        std::fprintf(stderr, "cannot load %s: error %lu\n", path, GetLastError());
        return nullptr;
    }
    // Through the generic function type, which converts to any other
    // without a warning of incompatible types.
    void (*entry)() = reinterpret_cast<void (*)()>(GetProcAddress(plugin, "mexFunction"));
#else
    // MATLAB's libraries first, as MATLAB has them loaded: the plug-in file
    // names libmx.so and libmex.so without a folder (and no search path).
    for (const char *library : {MEG_LIBMX, MEG_LIBMEX})
        if (dlopen(library, RTLD_NOW | RTLD_GLOBAL) == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", library, dlerror());
            return nullptr;
        }
    void *plugin = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return nullptr;
    }
    void *entry = dlsym(plugin, "mexFunction");
#endif
    if (entry == nullptr)
        std::fprintf(stderr, "%s exports no mexFunction\n", path);
    return reinterpret_cast<mexlayer::Entry>(entry);
}

const bool loaded = [] {
    const mexlayer::Entry entry = load(MEG_PLUGIN);
    mexlayer::set_entry(entry);
    return entry != nullptr;
}();

}  // namespace
