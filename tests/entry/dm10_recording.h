// A DM1.0 recording for the plug-in tests: one channel of each kind the
// format counts, with gains, in the 28-channel layout of sensor code 36.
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
        {"MAG_1", 2, "fT", 100.0f, 1, lsb_to_mv / 100.0f},   // channel 1 of code 36: a magnetometer
        {"MAG_2", 2, "fT", 0.5f, 2, lsb_to_mv / 0.5f},       // an inner gradiometer
        {"REF_3", 8, "fT", 1.0f, 2, lsb_to_mv / 1.0f},
        {"EEG_4", 1, "uV", 1.0f, 1, lsb_to_mv / 1.0f},
        {"AUX_5", 16, "mV", 1.0f, 1, lsb_to_mv / 1.0f},
        {"TRIG_6", 64, "bit", 1.0f, 1, 1.0},
    };
    return e;
}

inline fixtures::IfnRecording example()
{
    struct Written {
        const char *type;
        const char *label;
        const char *unit;
        float mv_to_unit;
        int amp_first, amp_second;
    };
    static const Written written[] = {
        {"MAG", "MAG_1", "fT", 2.0f, 10, 5}, {"MAG", "MAG_2", "fT", 0.5f, 1, 1},
        {"MAGREF", "REF_3", "fT", 1.0f, 1, 1}, {"ELE", "EEG_4", "uV", 0.25f, 2, 2},
        {"AUX", "AUX_5", "mV", 0.0f, 3, 3},    {"DIG", "TRIG_6", "bit", 1.0f, 1, 1},
    };
    fixtures::IfnRecording r;
    for (const Written &w : written) {
        fixtures::IfnChannel c;
        c.type = w.type;
        c.label = w.label;
        c.unit = w.unit;
        c.mv_to_unit = w.mv_to_unit;
        c.amp_first = w.amp_first;
        c.amp_second = w.amp_second;
        r.channels.push_back(c);
    }
    r.sensor_model = "28Canali";
    r.lsb_to_mv = lsb_to_mv;
    r.ntp = time_points;
    return r;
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
        fixtures::write_ifn_recording(file, example());
    }
};

} // namespace dm10_tests
