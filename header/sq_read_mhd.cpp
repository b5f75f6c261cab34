// The master header of a raw file, looked for in the data tree and beside it.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "data/sq_lib_file.h"
#include "header/sq_lib_conv.h"
#include "header/sq_lib_header.h"
#include "support/rk_ini.h"
#include "support/rk_platform.h"
#include "support/rk_stream.h"
#include "support/sq_message.h"

namespace {

constexpr unsigned foreign_order_nchan = 1024;

// The folder of `key` in section "paths", or its default, without one
// trailing separator.
void read_folder(iniFileStruct *ini, const char *key, const char *fallback, char (&folder)[SQ_NAME_SIZE])
{
    char value[RK_INI_LINE_SIZE];
    if (rk_iniReadValue(ini, RK_INI_PATHS, key, iniString, value) != nullptr)
        sq_text::copy(folder, value);
    else
        sq_text::copy(folder, fallback);
}

// data root / subject folder / base.raw.mhd; empty when the naming scheme
// cannot build it.
std::string first_candidate(const char *root, const char *base)
{
    char name[SQ_NAME_SIZE];
    sq_find_filename(name, root, "", base, -1, "ave", -1);
    std::string candidate(name);
    if (candidate.size() < 4)
        return "";
    candidate.resize(candidate.size() - 4);
    return candidate + ".raw.mhd";
}

// The raw file's own name with ".mhd", at any length; a name without folder
// is taken in the raw-data folder.
std::string second_candidate(const char *raw, const char *path)
{
    const std::string name(path);
    char folder[SQ_NAME_SIZE];
    sq_get_filepath(folder, path);
    const bool has_folder = folder[0] != '\0';
    return (has_folder ? name : std::string(raw) + "/" + name) + ".mhd";
}

// data root / subject folder / base.mhd
std::string third_candidate(const char *root, const char *base)
{
    char name[SQ_NAME_SIZE];
    sq_find_filename(name, root, "", base, -1, "mhd", -1);
    return name;
}

void read_master(FILE *file, header640 &result)
{
    const long long got = rk_read_at(file, &result, sizeof result, 0);
    if (got == static_cast<long long>(sizeof result) && sq_text::equals(result.stver, "2.0")) {
        if (static_cast<unsigned>(result.nchan) > foreign_order_nchan)
            sq_swap_header640_in_place(result);
        return;
    }
    std::memset(&result, 0, sizeof result);
    std::unique_ptr<header> legacy(new (std::nothrow) header());
    if (!legacy) {
        sq_warn("%s", "\n ERROR! Not enough memory for the legacy master header\n");
        return;
    }
    rk_read_at(file, legacy.get(), sizeof(header), 0);
    if (static_cast<unsigned>(legacy->nchan) > foreign_order_nchan)
        sq_swap_header256_in_place(*legacy);
    sq_header_to_header640_into(*legacy, result);
    std::memcpy(result.stendian, "LE", 3);
}

}  // namespace

header640 sq_read_mhd(const char *path)
{
    header640 result{};
    if (path == nullptr)
        return result;

    iniFileStruct *ini = rk_openBrowserIni();
    if (ini == nullptr) {
        sq_note("%s", RK_MSG_CONFIG_NOT_FOUND);
        return result;
    }
    char root[SQ_NAME_SIZE], raw[SQ_NAME_SIZE];
    read_folder(ini, RK_INI_DATA_ROOT, RK_INI_DATA_ROOT_DEFAULT, root);
    read_folder(ini, RK_INI_RAW_DATA, RK_INI_RAW_DATA_DEFAULT, raw);
    sq_note("\n env_path_root: %s\n", root);
    sq_note("\n env_path_raw: %s\n", raw);
    rk_iniClose(ini);
    rk_dropTrailingSeparator(root);
    rk_dropTrailingSeparator(raw);

    // The base is one name of a folder, which the file system keeps short;
    // the raw file's path itself may be of any length.
    char base[SQ_NAME_SIZE];
    sq_get_filename_noext(base, path);

    std::string candidate = first_candidate(root, base);
    if (!sq_file_exist(candidate.c_str())) {
        candidate = second_candidate(raw, path);
        if (!sq_file_exist(candidate.c_str()))
            candidate = third_candidate(root, base);
    }
    if (candidate.empty())
        return result;
    FILE *file = rk_fopen_regular(candidate.c_str());
    if (file == nullptr)
        return result;
    // A master header that cannot be read is none: its failed reads are
    // its own, not those of the recording it belongs to.
    rk_read_error_scope reads;
    read_master(file, result);
    std::fclose(file);
    if (reads.error() != 0)
        std::memset(&result, 0, sizeof result);
    return result;
}
