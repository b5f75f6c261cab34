// The example DM1.0 recording in a site of its own for the plug-in tests,
// and what each of its channels becomes.
#pragma once

#include <string>
#include <vector>

#include "tests/fixtures/ifn_writer.h"
#include "tests/fixtures/position_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace dm10_tests {

// What a channel of the example becomes in the header.
struct Expected {
    const char *label;
    unsigned char type;
    const char *unit;
    float calib;  // first gain x mV_to_Unit x second gain, 0 taken as 1
    int ncoils;   // magnetic channels: of the layout; the others: one unit coil
    float scale;  // of megsamples: amvbit / calib, 1 for digital channels
};

constexpr float lsb_to_mv = 0.125f;
constexpr int time_points = 50;

inline const std::vector<Expected> &expected()
{
    static const std::vector<Expected> e = {
        {"MAG_1", 2, "fT", 100.0f, 1, lsb_to_mv / 100.0f},  // channel 1 of code 36: a magnetometer
        {"MAG_2", 2, "fT", 0.5f, 2, lsb_to_mv / 0.5f},      // an inner gradiometer
        {"REF_3", 8, "fT", 1.0f, 2, lsb_to_mv / 1.0f},     {"EEG_4", 1, "uV", 1.0f, 1, lsb_to_mv / 1.0f},
        {"AUX_5", 16, "mV", 1.0f, 1, lsb_to_mv / 1.0f},    {"TRIG_6", 64, "bit", 1.0f, 1, 1.0},
    };
    return e;
}

// A site of its own: HOME holds a browser.ini naming the calibration folder
// and the data folders, and the recording lies in the data folder.
struct Site {
    fixtures::CalibrationSite calibration;
    fixtures::TempDir data;
    std::string file = data.file("rec.dat");

    Site()
    {
        fixtures::write_browser_ini(calibration.home(), calibration.cal(),
                                    "data_root=" + data.path() + "\nraw_data=" + data.path());
        fixtures::write_ifn_recording(file, fixtures::example_ifn());
    }
};

}  // namespace dm10_tests
