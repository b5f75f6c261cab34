// Seeds of fuzz_ini_read: the INI files of fuzz/ini_seeds.h, the hostile
// ones among the hostile inputs.
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/ini_seeds.h"

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    for (const auto &[name, text] : fuzz::ini_seed_files())
        fuzz::write_seed(dir, name, text);
    const std::string hostile = fuzz::hostile_folder(argc, argv);
    for (const auto &[name, text] : fuzz::ini_hostile_files())
        fuzz::write_hostile(hostile, name, text);
    return 0;
}
