// The MEX layer against MathWorks' documented interface: the types and
// prototypes of mex.h at compile time, and what the built plug-ins import
// and export, read from their files.
#include "mex.h"

#include "matlab_api_table.h"
#include "mex_imports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>

// Every documented function is declared with its documented type.
MEG_MATLAB_API(MEG_CHECK_PROTOTYPE)
static_assert(
    std::is_same<decltype(&mexFunction), void (*)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])>::value,
    "mexFunction is not declared as MathWorks documents it");

// The 64-bit API's types, one UTF-16 code unit per character, one byte per
// logical.
static_assert(std::is_same<mwSize, size_t>::value && std::is_same<mwIndex, size_t>::value, "mwSize, mwIndex");
static_assert(std::is_same<mwSignedIndex, std::ptrdiff_t>::value, "mwSignedIndex");
static_assert(sizeof(mxChar) == 2 && std::is_unsigned<mxChar>::value, "mxChar");
static_assert(std::is_same<mxLogical, bool>::value && sizeof(mxLogical) == 1, "mxLogical");
static_assert(mxREAL == 0 && mxCOMPLEX == 1, "mxComplexity");
static_assert(mxUNKNOWN_CLASS == 0 && mxCELL_CLASS == 1 && mxSTRUCT_CLASS == 2 && mxLOGICAL_CLASS == 3 &&
                  mxCHAR_CLASS == 4 && mxVOID_CLASS == 5 && mxDOUBLE_CLASS == 6 && mxSINGLE_CLASS == 7 &&
                  mxINT8_CLASS == 8 && mxUINT8_CLASS == 9 && mxINT16_CLASS == 10 && mxUINT16_CLASS == 11 &&
                  mxINT32_CLASS == 12 && mxUINT32_CLASS == 13 && mxINT64_CLASS == 14 && mxUINT64_CLASS == 15 &&
                  mxFUNCTION_CLASS == 16 && mxOPAQUE_CLASS == 17 && mxOBJECT_CLASS == 18,
              "mxClassID");

// The plain names of the size-taking functions are the _730 ones.
#define MEG_EXPANDED(name) MEG_TEXT(name)
#define MEG_TEXT(name) #name
constexpr bool same_text(const char *a, const char *b) { return *a == *b && (*a == '\0' || same_text(a + 1, b + 1)); }
static_assert(same_text(MEG_EXPANDED(mxGetString), "mxGetString_730") &&
                  same_text(MEG_EXPANDED(mxCreateStructArray), "mxCreateStructArray_730") &&
                  same_text(MEG_EXPANDED(mxSetField), "mxSetField_730") &&
                  same_text(MEG_EXPANDED(mxCreateDoubleMatrix), "mxCreateDoubleMatrix_730") &&
                  same_text(MEG_EXPANDED(mxGetNumberOfDimensions), "mxGetNumberOfDimensions_730") &&
                  same_text(MEG_EXPANDED(mxGetM), "mxGetM"),
              "the 64-bit names");

namespace {

#define MEG_LIBRARY_OF(library, name, result, parameters) {#name, #library},
// Exported name -> "libmx" or "libmex", as MathWorks' pages say.
const std::map<std::string, std::string> documented = {MEG_MATLAB_API(MEG_LIBRARY_OF)};
#undef MEG_LIBRARY_OF

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<std::string> split(const std::string &list)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t bar = list.find('|');; bar = list.find('|', start)) {
        parts.push_back(list.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return parts;
}

bool mathworks_name(const std::string &name) { return name.rfind("mx", 0) == 0 || name.rfind("mex", 0) == 0; }

// The file names of MATLAB's libraries on this platform.
std::string library_file(const std::string &library, const std::string &format)
{
    return format == "PE" ? library + ".dll" : library + ".so";
}

// The system's own libraries a plug-in may need besides libmx and libmex:
// the C library and the operating system, never a compiler runtime.
bool system_library(const std::string &name, const std::string &format)
{
    const std::string l = lower(name);
    if (format == "PE")
        return l == "kernel32.dll" || l == "msvcrt.dll" || l == "ucrtbase.dll" || l.rfind("api-ms-win-", 0) == 0;
    for (const char *prefix : {"libc.so.", "libm.so.", "libpthread.so.", "libdl.so.", "librt.so.", "ld-linux"})
        if (l.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// The newest GLIBC_ version a file's imports name: the oldest C library
// that loads it.
std::string newest_glibc(const meg_test::BinaryInterface &file)
{
    std::pair<int, int> newest{0, 0};
    for (const meg_test::Import &import : file.imports) {
        int major = 0, minor = 0;
        if (std::sscanf(import.version.c_str(), "GLIBC_%d.%d", &major, &minor) == 2)
            newest = std::max(newest, std::make_pair(major, minor));
    }
    return std::to_string(newest.first) + "." + std::to_string(newest.second);
}

TEST(MatlabApi, TheTableIsMathWorksList)
{
    // Spot checks that the table came through whole: the first and last
    // rows of each library, and that nothing carries a _700 or _800 name.
    EXPECT_EQ(documented.size(), 121u);
    EXPECT_EQ(documented.at("mxMalloc"), "libmx");
    EXPECT_EQ(documented.at("mxSetJc_730"), "libmx");
    EXPECT_EQ(documented.at("mexPrintf"), "libmex");
    EXPECT_EQ(documented.at("mexPutVariable"), "libmex");
    for (const auto &entry : documented)
        EXPECT_TRUE(entry.first.find("_700") == std::string::npos && entry.first.find("_800") == std::string::npos)
            << entry.first;
}

#ifdef MEG_SANITIZED
#define MEG_SKIP_WHEN_SANITIZED() GTEST_SKIP() << "the sanitizer build links the runtime dynamically"
#else
#define MEG_SKIP_WHEN_SANITIZED() (void)0
#endif

TEST(MatlabApi, PluginsImportEachNameFromMatlabsLibrary)
{
    MEG_SKIP_WHEN_SANITIZED();
    const std::vector<std::string> files = split(MEG_PLUGIN_FILES);
    ASSERT_GE(files.size(), 2u);
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        const meg_test::BinaryInterface plugin = meg_test::read_binary_interface(path);
        ASSERT_FALSE(plugin.format.empty()) << plugin.error;
        std::set<std::string> needed;
        for (const std::string &library : plugin.needed) {
            needed.insert(lower(library));
            const bool matlab = lower(library) == library_file("libmx", plugin.format) ||
                                lower(library) == library_file("libmex", plugin.format);
            EXPECT_TRUE(matlab || system_library(library, plugin.format))
                << path << " needs " << library << ", which MATLAB does not provide";
        }
        std::size_t from_matlab = 0;
        for (const meg_test::Import &import : plugin.imports) {
            const auto it = documented.find(import.name);
            if (plugin.format == "PE") {
                const std::string library = lower(import.library);
                if (library == "libmx.dll" || library == "libmex.dll") {
                    ++from_matlab;
                    ASSERT_NE(it, documented.end()) << import.name << " is no name MATLAB exports";
                    EXPECT_EQ(library, library_file(it->second, "PE"))
                        << import.name << " is imported from " << import.library;
                } else {
                    EXPECT_FALSE(mathworks_name(import.name)) << import.name << " imported from " << import.library;
                }
                continue;
            }
            // ELF: a name without a version is found in the libraries the
            // file needs; each of MATLAB's comes from the library that
            // exports it, which the file must list.
            if (!import.version.empty()) {
                EXPECT_TRUE(system_library(import.library, "ELF"))
                    << import.name << "@" << import.version << " from " << import.library;
                continue;
            }
            if (import.weak && !mathworks_name(import.name))
                continue;
            ++from_matlab;
            ASSERT_NE(it, documented.end()) << import.name << " is no name MATLAB exports";
            EXPECT_EQ(needed.count(library_file(it->second, "ELF")), 1u)
                << import.name << " comes from " << it->second << ", which the file does not list";
        }
        if (plugin.format == "ELF")
            std::cout << path << " needs glibc " << newest_glibc(plugin) << " or later\n";
        EXPECT_GT(from_matlab, 5u);
        EXPECT_EQ(needed.count(library_file("libmx", plugin.format)), 1u);
        EXPECT_EQ(needed.count(library_file("libmex", plugin.format)), 1u);
    }
}

TEST(MatlabApi, PluginsExportMexFunctionAlone)
{
    MEG_SKIP_WHEN_SANITIZED();
    for (const std::string &path : split(MEG_PLUGIN_FILES)) {
        const meg_test::BinaryInterface plugin = meg_test::read_binary_interface(path);
        ASSERT_FALSE(plugin.format.empty()) << plugin.error;
        EXPECT_EQ(plugin.exports, std::vector<std::string>{"mexFunction"}) << path;
    }
}

// The stand-in host exports nothing that MATLAB's libraries do not, each
// name from the same library.
TEST(MatlabApi, StandInLibrariesExportOnlyMatlabsNames)
{
    for (const auto &host : {std::make_pair(std::string("libmx"), std::string(MEG_LIBMX)),
                             std::make_pair(std::string("libmex"), std::string(MEG_LIBMEX))}) {
        SCOPED_TRACE(host.second);
        const meg_test::BinaryInterface library = meg_test::read_binary_interface(host.second);
        ASSERT_FALSE(library.format.empty()) << library.error;
        EXPECT_FALSE(library.exports.empty());
        for (const std::string &name : library.exports) {
            const auto it = documented.find(name);
            ASSERT_NE(it, documented.end()) << host.first << " exports " << name << ", which MATLAB's does not";
            EXPECT_EQ(it->second, host.first) << name;
        }
    }
}

}  // namespace
