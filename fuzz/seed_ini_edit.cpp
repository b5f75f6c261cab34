// Seeds of fuzz_ini_edit: the INI files of fuzz/ini_seeds.h behind control
// bytes that reach both edit modes, every value type and every save target;
// the hostile ones among the hostile inputs.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/ini_seeds.h"

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    // Bit 0 the mode, bits 1 to 3 the type, bits 4 to 7 the save target and
    // how the file lies, bit 7 a missing file.
    const unsigned char controls[] = {0x00, 0x03, 0x05, 0x06, 0x09, 0x11, 0x28, 0x80, 0x30, 0x31, 0x60, 0x70};
    const std::string hostile = fuzz::hostile_folder(argc, argv);
    for (const bool hostile_shapes : {false, true}) {
        for (const auto &[name, text] : hostile_shapes ? fuzz::ini_hostile_files() : fuzz::ini_seed_files()) {
            for (unsigned char c : controls) {
                char prefix[8];
                std::snprintf(prefix, sizeof prefix, "%02x-", c);
                const std::string bytes = std::string(1, static_cast<char>(c)) + text;
                if (hostile_shapes)
                    fuzz::write_hostile(hostile, prefix + name, bytes);
                else
                    fuzz::write_seed(dir, prefix + name, bytes);
            }
        }
    }
    return 0;
}
