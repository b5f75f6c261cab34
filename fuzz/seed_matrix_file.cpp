// Seeds of fuzz_matrix_file: matrix file pairs saved by rk_IO itself, each
// behind the bytes that choose a loader able to read it back.
#include <cstdint>
#include <string>
#include <vector>

#include "buffers/rk_IO.h"
#include "fuzz/fuzz_input.h"
#include "tests/fixtures/temp_dir.h"

namespace {

// Control byte, room, length of the dimensions file, its bytes, the values.
std::string input(unsigned char control, unsigned char room, const std::string &dims, const std::string &values)
{
    return std::string(1, static_cast<char>(control)) + static_cast<char>(room) + static_cast<char>(dims.size()) +
           dims + values;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string out = fuzz::seed_folder(argc, argv);
    fixtures::TempDir dir;
    const double m[6] = {1, 2, 3, 4, 5, 6};
    const float f[6] = {1, 2, 3, 4, 5, 6};
    const double cube[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<char> name;
    auto named = [&](const std::string &base) -> char * {
        const std::string path = dir.file(base);
        name.assign(path.begin(), path.end());
        name.push_back('\0');
        return name.data();
    };
    auto pair = [&](const std::string &base) {
        return std::make_pair(fixtures::read_file(dir.file(base + "_dim.bin")),
                              fixtures::read_file(dir.file(base + ".bin")));
    };

    rk_IO::saveBinary(m, 2, 3, named("col"), 0);
    rk_IO::saveBinary(m, 2, 3, named("raw"), 1);
    rk_IO::saveBinary(f, 2, 3, named("float"), 0);
    NRVec<double> v(4);
    rk_IO::saveBinary(v, named("vec"));
    rk_IO::saveBinary(cube, 2, 2, 2, named("cube"), 0);
    rk_IO::saveBinary(m, 0, 3, named("empty"), 0);

    // Bits 0 and 1 the loader (rows, contiguous, float, matrix), bit 2 raw
    // order, bit 4 the ".dim" name; the room byte is 3 columns of 2 rows.
    int n = 0;
    for (const char *base : {"col", "raw", "vec", "cube", "empty"}) {
        const auto [dims, values] = pair(base);
        for (unsigned char c : {0x00, 0x01, 0x03, 0x04, 0x05, 0x11, 0x15})
            fuzz::write_seed(out, std::string(base) + std::to_string(n++), input(c, 0x32, dims, values));
    }
    // Dimensions negative, zero, huge, of the wrong length, or needing more
    // values than the file holds.
    const std::string six = pair("col").second;
    auto ints = [](std::vector<int> v) {
        return std::string(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(int));
    };
    const std::string lies[] = {ints({-1, 3}),
                                ints({2, -3}),
                                ints({0, 0}),
                                ints({INT32_MAX, INT32_MAX}),
                                ints({1 << 30, 0}),
                                ints({0, INT32_MAX}),
                                ints({3, 3}),
                                ints({2}),
                                "",
                                ints({2, 3, 4}),
                                ints({INT32_MIN, INT32_MIN})};
    for (const std::string &d : lies)
        for (unsigned char c : {0x00, 0x01, 0x03, 0x07, 0x12})
            fuzz::write_seed(out, "lie" + std::to_string(n++), input(c, 0x32, d, six));
    const auto [dims, values] = pair("float");
    fuzz::write_seed(out, "float", input(0x02, 0x32, dims, values));
    fuzz::write_seed(out, "float_raw", input(0x06, 0x32, dims, values));
    return 0;
}
