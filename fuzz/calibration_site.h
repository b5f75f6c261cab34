// A calibration site for the targets whose readers look up sensor
// positions: HOME holds a browser.ini whose "cal_data" names a folder with
// a dated position file for each measured layout (and the fallback files),
// so the built-in and the measured layouts are both reached.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tests/fixtures/position_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace fuzz {

inline void calibration_site()
{
    static const bool made = [] {
        const std::string home = scratch_dir() + "/site";
        const std::string cal = home + "/cal";
        std::filesystem::create_directories(cal);
        std::vector<fixtures::PositionLine> lines;
        for (int n = 0; n < 70; ++n) {
            fixtures::PositionLine l;
            l.number = n;
            l.r[0] = static_cast<float>(n);
            l.r[2] = 10.0f;
            lines.push_back(l);
        }
        for (const char *prefix : {"pos045", "pos55", "pos153", "pos154"}) {
            fixtures::write_position_file(cal, prefix, "19900101", lines);
            fixtures::write_position_file(cal, prefix, "20080315", lines);
        }
        const std::string text = fixtures::position_file_text(lines);
        fixtures::write_file(cal + "/chpos_55.dat", text);
        fixtures::write_file(cal + "/chpos_153.dat", text);
        fixtures::write_browser_ini(home, cal + "/");
        setenv("HOME", home.c_str(), 1);
        return true;
    }();
    (void)made;
}

}  // namespace fuzz
