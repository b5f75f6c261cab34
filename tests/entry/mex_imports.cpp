// A small reader of the dynamic-linking tables of ELF and PE files, bounded
// at every step by the file's size.
#include "mex_imports.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace meg_test {

namespace {

using Bytes = std::vector<unsigned char>;

template <typename T>
bool read_at(const Bytes &file, std::uint64_t offset, T &value)
{
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return true;
}

std::string text_at(const Bytes &file, std::uint64_t offset)
{
    std::string text;
    while (offset < file.size() && file[offset] != 0)
        text += static_cast<char>(file[offset++]);
    return text;
}

// ELF64 records, as <elf.h> lays them out.
struct ElfHeader {
    unsigned char ident[16];
    std::uint16_t type, machine;
    std::uint32_t version;
    std::uint64_t entry, phoff, shoff;
    std::uint32_t flags;
    std::uint16_t ehsize, phentsize, phnum, shentsize, shnum, shstrndx;
};
struct ElfSection {
    std::uint32_t name, type;
    std::uint64_t flags, addr, offset, size;
    std::uint32_t link, info;
    std::uint64_t addralign, entsize;
};
struct ElfSymbol {
    std::uint32_t name;
    unsigned char info, other;
    std::uint16_t shndx;
    std::uint64_t value, size;
};
struct ElfDynamic {
    std::int64_t tag;
    std::uint64_t value;
};
struct ElfVerneed {
    std::uint16_t version, cnt;
    std::uint32_t file, aux, next;
};
struct ElfVernaux {
    std::uint32_t hash;
    std::uint16_t flags, other;
    std::uint32_t name, next;
};
static_assert(sizeof(ElfHeader) == 64 && sizeof(ElfSection) == 64 && sizeof(ElfSymbol) == 24, "ELF64 layout");

constexpr std::uint32_t sht_dynsym = 11, sht_dynamic = 6, sht_versym = 0x6fffffff, sht_verneed = 0x6ffffffe;

BinaryInterface read_elf(const Bytes &file)
{
    BinaryInterface out;
    ElfHeader h;
    if (!read_at(file, 0, h) || h.ident[4] != 2 || h.ident[5] != 1) {
        out.error = "not a 64-bit little-endian ELF file";
        return out;
    }
    std::vector<ElfSection> sections(h.shnum);
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!read_at(file, h.shoff + i * sizeof(ElfSection), sections[i])) {
            out.error = "section table outside the file";
            return out;
        }
    auto strings = [&](std::uint32_t index, std::uint32_t offset) {
        return index < sections.size() ? text_at(file, sections[index].offset + offset) : std::string();
    };
    const ElfSection *dynsym = nullptr, *dynamic = nullptr, *versym = nullptr, *verneed = nullptr;
    for (const ElfSection &s : sections) {
        if (s.type == sht_dynsym)
            dynsym = &s;
        else if (s.type == sht_dynamic)
            dynamic = &s;
        else if (s.type == sht_versym)
            versym = &s;
        else if (s.type == sht_verneed)
            verneed = &s;
    }
    if (dynsym == nullptr || dynamic == nullptr) {
        out.error = "no dynamic symbols";
        return out;
    }
    out.format = "ELF";
    for (std::uint64_t k = 0; k + sizeof(ElfDynamic) <= dynamic->size; k += sizeof(ElfDynamic)) {
        ElfDynamic d;
        if (!read_at(file, dynamic->offset + k, d) || d.tag == 0)
            break;
        if (d.tag == 1)  // DT_NEEDED
            out.needed.push_back(strings(dynamic->link, static_cast<std::uint32_t>(d.value)));
    }
    // Version index -> (library, version) of the needed versions.
    std::vector<std::pair<std::uint16_t, std::pair<std::string, std::string>>> versions;
    if (verneed != nullptr) {
        std::uint64_t at = verneed->offset;
        for (std::uint32_t n = 0; n < verneed->info; ++n) {
            ElfVerneed v;
            if (!read_at(file, at, v))
                break;
            const std::string library = strings(verneed->link, v.file);
            std::uint64_t aux_at = at + v.aux;
            for (std::uint16_t a = 0; a < v.cnt; ++a) {
                ElfVernaux x;
                if (!read_at(file, aux_at, x))
                    break;
                versions.push_back(
                    {static_cast<std::uint16_t>(x.other & 0x7fff), {library, strings(verneed->link, x.name)}});
                aux_at += x.next;
            }
            if (v.next == 0)
                break;
            at += v.next;
        }
    }
    const std::uint64_t n = dynsym->size / sizeof(ElfSymbol);
    for (std::uint64_t i = 1; i < n; ++i) {
        ElfSymbol s;
        if (!read_at(file, dynsym->offset + i * sizeof(ElfSymbol), s))
            break;
        const std::string name = strings(dynsym->link, s.name);
        const unsigned binding = s.info >> 4;
        if (name.empty() || (binding != 1 && binding != 2 && binding != 10))  // GLOBAL, WEAK, GNU_UNIQUE
            continue;
        if (s.shndx != 0) {
            out.exports.push_back(name);
            continue;
        }
        Import import;
        import.name = name;
        import.weak = binding == 2;
        std::uint16_t index = 0;
        if (versym != nullptr && read_at(file, versym->offset + i * 2, index))
            for (const auto &v : versions)
                if (v.first == (index & 0x7fff)) {
                    import.library = v.second.first;
                    import.version = v.second.second;
                }
        out.imports.push_back(import);
    }
    return out;
}

// PE32+ records.
struct PeSection {
    char name[8];
    std::uint32_t virtual_size, virtual_address, raw_size, raw_pointer, relocations, line_numbers;
    std::uint16_t relocation_count, line_number_count;
    std::uint32_t characteristics;
};
struct PeImportDescriptor {
    std::uint32_t original_first_thunk, time_date_stamp, forwarder_chain, name, first_thunk;
};
struct PeExportDirectory {
    std::uint32_t characteristics, time_date_stamp;
    std::uint16_t major, minor;
    std::uint32_t name, base, function_count, name_count, functions, names, ordinals;
};
static_assert(sizeof(PeSection) == 40 && sizeof(PeImportDescriptor) == 20 && sizeof(PeExportDirectory) == 40,
              "PE layout");

BinaryInterface read_pe(const Bytes &file)
{
    BinaryInterface out;
    std::uint32_t pe = 0, signature = 0;
    std::uint16_t section_count = 0, optional_size = 0, magic = 0;
    if (!read_at(file, 0x3c, pe) || !read_at(file, pe, signature) || signature != 0x4550 ||
        !read_at(file, pe + 6, section_count) || !read_at(file, pe + 20, optional_size) ||
        !read_at(file, pe + 24, magic) || magic != 0x20b) {
        out.error = "not a PE32+ file";
        return out;
    }
    const std::uint64_t optional = pe + 24;
    std::uint32_t export_rva = 0, import_rva = 0;
    read_at(file, optional + 112, export_rva);
    read_at(file, optional + 120, import_rva);
    std::vector<PeSection> sections(section_count);
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!read_at(file, optional + optional_size + i * sizeof(PeSection), sections[i])) {
            out.error = "section table outside the file";
            return out;
        }
    // An address of the loaded image as an offset in the file; 0 when none.
    auto offset = [&](std::uint64_t rva) -> std::uint64_t {
        for (const PeSection &s : sections)
            if (rva >= s.virtual_address && rva < s.virtual_address + std::max(s.virtual_size, s.raw_size))
                return rva - s.virtual_address + s.raw_pointer;
        return 0;
    };
    out.format = "PE";
    for (std::uint64_t at = offset(import_rva); import_rva != 0 && at != 0; at += sizeof(PeImportDescriptor)) {
        PeImportDescriptor d;
        if (!read_at(file, at, d) || d.name == 0)
            break;
        const std::string library = text_at(file, offset(d.name));
        out.needed.push_back(library);
        std::uint64_t thunk = offset(d.original_first_thunk != 0 ? d.original_first_thunk : d.first_thunk);
        for (std::uint64_t entry = 0; thunk != 0 && read_at(file, thunk, entry) && entry != 0; thunk += 8) {
            Import import;
            import.library = library;
            import.name = (entry >> 63) != 0 ? "#" + std::to_string(entry & 0xffff) : text_at(file, offset(entry) + 2);
            out.imports.push_back(import);
        }
    }
    PeExportDirectory e;
    if (export_rva != 0 && read_at(file, offset(export_rva), e))
        for (std::uint32_t i = 0; i < e.name_count; ++i) {
            std::uint32_t name = 0;
            if (!read_at(file, offset(e.names) + 4ull * i, name))
                break;
            out.exports.push_back(text_at(file, offset(name)));
        }
    return out;
}

}  // namespace

BinaryInterface read_binary_interface(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() >= 4 && std::memcmp(file.data(),
                                        "\x7f"
                                        "ELF",
                                        4) == 0)
        return read_elf(file);
    if (file.size() >= 2 && file[0] == 'M' && file[1] == 'Z')
        return read_pe(file);
    BinaryInterface out;
    out.error = file.empty() ? "cannot read " + path : path + " is neither ELF nor PE";
    return out;
}

}  // namespace meg_test
