// Writes the sample recordings that scripts/setup.sh leaves in build/sample/
// and that the README's examples read: make_sample_recordings DATA HOME.
//   sample.raw   a native raw recording of 20 s at 1000 Hz: 6 magnetometers,
//                2 axial gradiometers, 2 magnetic references, 4 EEG
//                channels, a trigger channel and an auxiliary one; 10
//                trials of 1 s, 200 points before each trigger, in one
//                segment
// and HOME/browser.ini, the site configuration that names DATA.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/mixed_recordings.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

constexpr int rate = 1000;
constexpr int points = 20 * rate;
constexpr int ntrials = 10;
constexpr int pretrigger = 200;

// The trigger of trial k (from 0), and its code: 1 and 2 in turn.
long long trigger_at(int k) { return 1500 + 1800LL * k; }
int code_of(int k) { return 1 + k % 2; }

// Channel 15 carries the trigger codes for 50 points; the others a 10 Hz
// wave of their own phase and some of the fixture pattern.
double value(int channel, long long t)
{
    if (channel == 15) {
        for (int k = 0; k < ntrials; ++k)
            if (t >= trigger_at(k) && t < trigger_at(k) + 50)
                return code_of(k);
        return 0;
    }
    const double wave = 2000.0 * std::sin(2 * M_PI * 10.0 * t / rate + channel);
    return std::trunc(wave + fixtures::sample_pattern(channel, t) / 16);
}

void write_sample(const std::string &data)
{
    const std::vector<fixtures::ChannelSpec> channels = {
        {"MAG_001", SQ_CH_MAGNETIC, "fT", {1.0f}, 2.0f},
        {"MAG_002", SQ_CH_MAGNETIC, "fT", {1.0f}, 2.0f},
        {"MAG_003", SQ_CH_MAGNETIC, "fT", {1.0f}, 2.0f},
        {"MAG_004", SQ_CH_MAGNETIC, "fT", {1.0f}, 2.0f},
        {"MAG_005", SQ_CH_MAGNETIC, "fT", {1.0f}, 2.0f},
        {"MAG_006", SQ_CH_MAGNETIC, "fT", {1.0f}, 2.0f},
        {"GRAD_001", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}, 2.0f},
        {"GRAD_002", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}, 2.0f},
        {"REF_001", SQ_CH_MAGNETIC_REF, "fT", {1.0f}, 4.0f},
        {"REF_002", SQ_CH_MAGNETIC_REF, "fT", {1.0f}, 4.0f},
        {"EEG_001", SQ_CH_ELECTRIC, "uV", {1.0f}, 0.5f},
        {"EEG_002", SQ_CH_ELECTRIC, "uV", {1.0f}, 0.5f},
        {"EEG_003", SQ_CH_ELECTRIC, "uV", {1.0f}, 0.5f},
        {"EEG_004", SQ_CH_ELECTRIC, "uV", {1.0f}, 0.5f},
        {"TRIGGER", SQ_CH_DIGITAL, "", {}},
        {"AUX_001", SQ_CH_AUXILIARY, "mV", {}, 0.01f},
    };
    fixtures::SampleLayout layout;
    layout.nchan = static_cast<int>(channels.size());
    layout.ntp = points;
    layout.data_type = 3;
    layout.rawfile = 1;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = static_cast<float>(rate);
    fixtures::describe_channels(*h, channels);
    sq_text::copy(h->first_name, "Sample");
    sq_text::copy(h->last_name, "Subject");
    sq_text::copy(h->date, "15.03.2026");
    sq_text::copy(h->time, "10:20:30");
    h->itri = 15;
    h->no_segments = 1;
    h->sgmt[0] = {h->start_data, points, 1, ntrials, 0};
    h->nsmpl = ntrials;
    for (int k = 0; k < ntrials; ++k)
        h->smpl[k] = {static_cast<int>(trigger_at(k)) - pretrigger, 1000, pretrigger, code_of(k), 0};
    fixtures::write_recording(data + "/sample.raw", *h, value);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_sample_recordings DATA HOME\n");
        return 2;
    }
    try {
        const std::string data = argv[1], home = argv[2];
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(home);
        write_sample(data);
        fixtures::write_file(home + "/browser.ini", "[paths]\ndata_root = " + data + "/\nraw_data = " + data +
                                                        "/\ncal_data = " + data + "/\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_sample_recordings: %s\n", e.what());
        return 1;
    }
    return 0;
}
