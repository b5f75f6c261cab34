// Seeds of fuzz_position_file: position files as the tests write them, for
// every measured layout, read through the dated file or the fallback file.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tests/fixtures/position_writer.h"

using fixtures::PositionLine;

namespace {

std::string input(unsigned char control, int32_t ich, const std::string &date, const std::string &text)
{
    std::string bytes(6, '\0');
    bytes[0] = static_cast<char>(control);
    std::memcpy(&bytes[1], &ich, sizeof ich);
    bytes[5] = static_cast<char>(date.size());
    return bytes + date + text;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    std::vector<PositionLine> lines;
    for (int n = 0; n < 20; ++n) {
        PositionLine p;
        p.number = n;
        p.r[0] = 1.5f * n;
        p.r[1] = -2.25f;
        p.r[2] = 100.0f + n;
        p.u[0] = 0.6f;
        p.u[2] = 0.8f;
        lines.push_back(p);
    }
    const std::string text = fixtures::position_file_text(lines);
    // Layout index in bits 0 to 2 (45, 55, 153, 154, then built-in codes);
    // bit 4 a dated file that cannot be opened, bit 5 a fallback file, bit 6
    // the channel info.
    const unsigned char controls[] = {0x00, 0x01, 0x02, 0x03, 0x31, 0x32, 0x42, 0x44, 0x45, 0x47};
    int n = 0;
    for (unsigned char c : controls)
        for (int32_t ich : {3, 17, 99})
            fuzz::write_seed(dir, "pos" + std::to_string(n++), input(c, ich, "", text));
    fuzz::write_seed(dir, "dated", input(0x02, 5, "15/03/2008", text));
    // Hostile files: the channel beyond the lines searched, a line of 100,000
    // characters, a NUL inside a line, numbers too large for their type.
    std::vector<PositionLine> many(300);
    for (int i = 0; i < 300; ++i)
        many[static_cast<std::size_t>(i)].number = i;
    fuzz::write_seed(dir, "past_256_lines", input(0x02, 290, "", fixtures::position_file_text(many)));
    fuzz::write_seed(dir, "long_line", input(0x02, 1, "", "0 " + std::string(100000, '1') + " 2 3 4 5 6\n" + text));
    fuzz::write_seed(dir, "nul", input(0x00, 1, "", std::string("1 2 3\0 4 5 6\n", 14) + text));
    fuzz::write_seed(dir, "huge_numbers",
                     input(0x00, 1, "", "99999999999999999999 1e99 -1e99 nan inf 1e-320 0x1p3\n1 1 1 1 0 0 0\n"));
    fuzz::write_seed(dir, "too_early", input(0x22, 5, "01JAN2001", text));
    return 0;
}
