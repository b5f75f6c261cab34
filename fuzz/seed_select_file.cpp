// Seeds of fuzz_select_file: measurement dates in every written form the
// date reader knows, prefixes, and dated position-file names as the tests
// write them.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tests/fixtures/position_writer.h"

using fixtures::dated_position_name;

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    std::string names;
    for (const char *date : {"20070110", "20080315", "20090101", "20080315"})
        names += dated_position_name("pos153", date) + "\n";
    names += dated_position_name("pos55", "20080101") + "\n" + dated_position_name("pos153", "2008MAR1") + "\n";
    names += "pos153\nother_20080315.dat\n";

    const std::vector<std::string> dates = {"15MAR2008",   "14MAR2008",     "09JAN2007", "15/03/2008",
                                            "15-MAR-2008", "15 march 2008", "15032008",  "15GENNAIO2008",
                                            "08/13/2008",  "09/3/2008",     ""};
    int n = 0;
    for (const std::string &date : dates) {
        // Byte 0: listing on for every other seed, name rooms of 256 and 64.
        const char control = static_cast<char>((n % 2) | ((n % 3 == 0 ? 5 : 0) << 2));
        fuzz::write_seed(dir, "date" + std::to_string(n++), std::string(1, control) + date + "\npos153\n" + names);
    }
    // Malformed dates and months, and a long list in reverse date order.
    const char *const malformed[] = {"15XX2008",   "1",         "15MAR",    "\xff\xff\xff\xff\xff\xff\xff",
                                     "1A2008",     "15 0 2008", "15//2008", "15MARZOO2008",
                                     "99999999999"};
    for (const char *date : malformed)
        fuzz::write_seed(dir, "malformed" + std::to_string(n++), std::string(1, '\0') + date + "\npos153\n" + names);
    // Lists in reverse date order: a few years in the corpus, two centuries
    // (24,000 names, half a megabyte) among the hostile inputs, where their
    // size does not slow every mutation.
    auto reversed = [](int years) {
        std::string list;
        for (int year = 1900 + years - 1; year >= 1900; --year)
            for (int month = 12; month >= 1; --month)
                for (int day = 28; day >= 1; day -= 3) {
                    char date[9];
                    std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
                    list += dated_position_name("pos153", date) + "\n";
                }
        return std::string(1, '\0') + "15MAR1905\npos153\n" + list;
    };
    fuzz::write_seed(dir, "reversed", reversed(10));
    fuzz::write_hostile(fuzz::hostile_folder(argc, argv), "reversed", reversed(200));
    fuzz::write_seed(dir, "short_prefix", std::string(1, '\1') + "15MAR2008\npos\n" + names);
    fuzz::write_seed(dir, "by_name", std::string(1, '\2') + "01JAN2010\npos55\n" + names);
    return 0;
}
