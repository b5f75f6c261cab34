// Fuzz target: the matrix file loaders of rk_IO. Byte 0 chooses the loader,
// the order, the name of the dimensions file and which destinations are
// passed; byte 1 the room of the destination; byte 2 the length of the
// dimensions file, whose bytes follow; the rest is the values file.
// Destinations are blocks of exactly their room.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "buffers/rk_IO.h"
#include "fuzz/fuzz_input.h"

namespace {

const std::string &base()
{
    static const std::string b = fuzz::scratch_dir() + "/m";
    return b;
}

std::vector<char> name_text(int variant)
{
    static const char *const endings[] = {"", ".bin", ".BiN", ".bin.bin"};
    const std::string n = base() + endings[variant];
    return std::vector<char>(n.c_str(), n.c_str() + n.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const int loader = data[0] & 3;
    const int raw = (data[0] >> 2) & 1;
    const bool want_dims = !(data[0] & 8);
    const bool old_name = data[0] & 16;
    const bool no_destination = data[0] & 32;
    const int variant = data[0] >> 6;
    const int rows_room = data[1] & 15;
    const int cols_room = data[1] >> 4;
    const std::size_t room = data[1];
    const std::size_t dims_size = std::min<std::size_t>(data[2], size - 3);

    unlink((base() + "_dim.bin").c_str());
    unlink((base() + ".dim").c_str());
    if (!fuzz::write_bytes(base() + (old_name ? ".dim" : "_dim.bin"), data + 3, dims_size) ||
        !fuzz::write_bytes(base() + ".bin", data + 3 + dims_size, size - 3 - dims_size))
        std::abort();
    const std::size_t values_size = size - 3 - dims_size;

    std::vector<char> name = name_text(variant);
    std::vector<int> dims(2, -9);
    int *dims_out = want_dims ? dims.data() : nullptr;
    int result = 0;
    std::size_t values_needed = 0;
    switch (loader) {
    case 0: {
        std::vector<std::vector<double>> storage(static_cast<std::size_t>(rows_room),
                                                 std::vector<double>(static_cast<std::size_t>(cols_room)));
        // Never an empty block: a null destination means dimensions only.
        std::vector<double *> rows(std::max<std::size_t>(storage.size(), 1), nullptr);
        for (std::size_t i = 0; i < storage.size(); ++i)
            rows[i] = storage[i].data();
        result = rk_IO::loadBinary(no_destination ? static_cast<double *const *>(nullptr) : rows.data(), name.data(),
                                   raw, dims_out, rows_room, cols_room);
        if (result == 0 && want_dims && !no_destination && (dims[0] > rows_room || dims[1] > cols_room))
            std::abort();
        values_needed = sizeof(double);
        break;
    }
    case 1: {
        std::vector<double> flat(std::max<std::size_t>(room, 1));
        result = rk_IO::loadBinary(no_destination ? static_cast<double *>(nullptr) : flat.data(), name.data(), raw,
                                   dims_out, room);
        values_needed = sizeof(double);
        break;
    }
    case 2: {
        std::vector<float> flat(std::max<std::size_t>(room, 1));
        result = rk_IO::loadBinary(flat.data(), name.data(), raw, dims_out, room);
        if (result == 0 && old_name)
            std::abort();  // the float loader has no ".dim" name
        values_needed = sizeof(float);
        break;
    }
    case 3: {
        NRMat<double> m;
        result = rk_IO::loadBinary(m, name.data(), raw);
        if (result == 0) {
            dims[0] = m.nrows();
            dims[1] = m.ncols();
        } else if (m.nrows() != 0 || m.ncols() != 0) {
            std::abort();
        }
        values_needed = sizeof(double);
        break;
    }
    }
    if (result != 0 && result != -1)
        std::abort();
    if (result == 0 && dims[0] != -9) {
        // Dimensions handed out are never negative and never need more
        // values than the file holds, when values were read.
        if (dims[0] < 0 || dims[1] < 0)
            std::abort();
        const bool read_values = loader == 2 || loader == 3 || !no_destination;
        if (read_values &&
            static_cast<std::uint64_t>(dims[0]) * static_cast<std::uint64_t>(dims[1]) > values_size / values_needed)
            std::abort();
        if ((loader == 1 || loader == 2) && !no_destination &&
            static_cast<std::uint64_t>(dims[0]) * static_cast<std::uint64_t>(dims[1]) > room)
            std::abort();
    }
    return 0;
}
