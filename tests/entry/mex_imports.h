// What a shared library says to the loader, read from its file: the
// libraries it needs, the names it imports (with the library each comes
// from where the file says it) and the names it exports. Reads ELF (64-bit,
// little-endian: .mexa64, .so) and PE32+ (.mexw64, .dll) files.
#pragma once

#include <string>
#include <vector>

namespace meg_test {

struct Import {
    std::string library;  // PE: the DLL; ELF: the library of its version, empty when unversioned
    std::string name;
    std::string version;  // ELF: e.g. "GLIBC_2.14"; empty when unversioned
    bool weak = false;    // ELF: a weak reference, which may stay unresolved
};

struct BinaryInterface {
    std::string format;               // "ELF" or "PE"; empty when unreadable
    std::string error;                // why it is unreadable
    std::vector<std::string> needed;  // ELF DT_NEEDED; PE the imported DLLs
    std::vector<Import> imports;
    std::vector<std::string> exports;  // defined dynamic symbols (ELF), the export directory's names (PE)
};

BinaryInterface read_binary_interface(const std::string &path);

}  // namespace meg_test
