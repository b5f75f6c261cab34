// Helpers shared by the fuzz targets and their seed writers: the fuzzer's
// bytes as a stream or a file, and seed files written into a corpus folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <unistd.h>

namespace fuzz {

// The bytes as a read-only stream (closed by the caller); null for no bytes,
// which fmemopen does not take.
inline FILE *open_bytes(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return nullptr;
    return fmemopen(const_cast<std::uint8_t *>(data), size, "rb");
}

// Storage for the 300 kB record a reader returns, kept from input to input:
// a fresh heap block each time would cost the fuzzer most of its speed.
inline void *record_storage(std::size_t size)
{
    static void *storage = std::malloc(size);
    return storage;
}

// A scratch folder of this process, made on first use and removed when the
// fuzzer ends normally (after a finding it stays, beside the input). In
// memory where the system has /dev/shm: rewriting a file on disk for every
// input costs the fuzzer most of its speed.
inline const std::string &scratch_dir()
{
    static const std::string dir = [] {
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/megfuzz-XXXXXX" : "/tmp/megfuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    static const bool cleaned = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_dir(), ignored);
        });
        return true;
    }();
    (void)cleaned;
    return dir;
}

// Writes `size` bytes to `path`, replacing what was there; false on failure.
inline bool write_bytes(const std::string &path, const void *data, std::size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// A seed writer's main: the corpus folder from argv[1], or a usage message.
// argv[2], when given, is the folder of the hostile inputs (below).
inline const char *seed_folder(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s corpus-folder [hostile-folder]\n", argc > 0 ? argv[0] : "seed");
        std::exit(2);
    }
    return argv[1];
}

// The folder for hostile inputs: large inputs made to be slow (up to 1 MiB)
// that scripts/fuzz.sh runs once each, under the one-second limit, before
// fuzzing. They stay out of the corpus, where their size would slow every
// mutation. Empty when the writer was not given one.
inline std::string hostile_folder(int argc, char **argv) { return argc == 3 ? argv[2] : ""; }

// Writes one seed file `name` into `folder`; ends the program on failure.
inline void write_seed(const std::string &folder, const std::string &name, const std::string &bytes)
{
    if (!write_bytes(folder + "/" + name, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "cannot write seed %s/%s\n", folder.c_str(), name.c_str());
        std::exit(1);
    }
}

// Writes one hostile input into `folder`, when there is one.
inline void write_hostile(const std::string &folder, const std::string &name, const std::string &bytes)
{
    if (!folder.empty())
        write_seed(folder, name, bytes);
}

}  // namespace fuzz
