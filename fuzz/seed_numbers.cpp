// Seeds of fuzz_numbers: texts of every kind the parser takes, near the
// edges of both formats.
#include <string>

#include "fuzz/fuzz_input.h"

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    const char *texts[] = {"0.1",
                           "-1.5e-3",
                           "1.7976931348623157e308",
                           "2.4703282292062328e-324",
                           "0x1.8p3",
                           "0x1p-1075",
                           "inf",
                           "-nan(123)",
                           "3.4028235e38",
                           "1.4e-45",
                           " +12e",
                           "9007199254740993"};
    int k = 0;
    for (const char *t : texts)
        fuzz::write_seed(dir, "text_" + std::to_string(k++), t);
    return 0;
}
