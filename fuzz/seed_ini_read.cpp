// Seeds of fuzz_ini_read: the INI files of fuzz/ini_seeds.h.
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/ini_seeds.h"

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    for (const auto &[name, text] : fuzz::ini_seed_files())
        fuzz::write_seed(dir, name, text);
    return 0;
}
