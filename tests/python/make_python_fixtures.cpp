// Writes the recordings the Python tests read, one of every recognised
// format, each with NAME.expect beside it: the values read_samples must give
// for all its channels over all its time points, as float64, channel after
// channel. Usage: make_python_fixtures DATA HOME.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/fixtures/ifn_writer.h"
#include "tests/fixtures/mixed_recordings.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/position_writer.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

// Values of `nchan` channels over `ntp` time points, channel after channel.
struct Expected {
    int nchan;
    int ntp;
    std::vector<double> values;
    Expected(int n, int t) : nchan(n), ntp(t), values(static_cast<std::size_t>(n) * t) {}
    double &at(int channel, int t) { return values[static_cast<std::size_t>(channel) * ntp + t]; }
};

void write_expected(const std::string &path, const Expected &e)
{
    std::string bytes(reinterpret_cast<const char *>(e.values.data()), e.values.size() * sizeof(double));
    fixtures::write_file(path + ".expect", bytes);
}

// The factor the sample reader scales a channel of raw data by.
float scale(const header640 &h, int c)
{
    const ch_info &ch = h.ch[c];
    if (h.rawfile != 1)
        return 1.0f;
    if (ch.type == SQ_CH_PARAMETER || ch.type == SQ_CH_DIGITAL || ch.type == SQ_CH_FLAG)
        return 1.0f;
    return ch.amvbit / ch.calib;
}

// What the sample reader gives for `ntp` points of the recording `h`
// describes, written with sample_pattern values.
Expected native_expected(const header640 &h, int ntp)
{
    Expected e(h.nchan, ntp);
    for (int c = 0; c < h.nchan; ++c)
        for (int t = 0; t < ntp; ++t)
            e.at(c, t) = fixtures::stored_as_float(h.data_type, fixtures::sample_pattern(c + 1, t)) * scale(h, c);
    return e;
}

// Writes the native recording `h` describes with sample_pattern values, and
// its expectation.
void write_native(const std::string &path, const header640 &h, int ntp,
                  std::optional<fixtures::ByteOrder> header_order = std::nullopt)
{
    fixtures::write_recording(path, h, fixtures::sample_pattern, header_order);
    write_expected(path, native_expected(h, ntp));
}

void write_native_recordings(const std::string &data)
{
    // Every kind of channel, time point after time point, in this machine's
    // byte order: 16 channels of 2000 points at 500 Hz.
    const std::vector<fixtures::ChannelSpec> mixed = {
        {"MAG_1", SQ_CH_MAGNETIC, "fT", {1.0f}, 2.0f, 4.0f},
        {"GRAD_2", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}, 3.0f},
        {"GRAD_3", SQ_CH_MAGNETIC, "pT", {1.0f, -1.0f, -1.0f}},
        {"REF_1", SQ_CH_MAGNETIC_REF, "fT", {1.0f}},
        {"REF_2", SQ_CH_MAGNETIC_REF, "T", {1.0f, -1.0f}},
        {"EEG_1", SQ_CH_ELECTRIC, "uV", {}, 0.5f},
        {"EREF_1", SQ_CH_ELECTRIC_REF, "mV", {}},
        {"TRIG", SQ_CH_DIGITAL, "", {}, 7.0f},
        {"FLAG", SQ_CH_FLAG, "V", {}, 7.0f},
        {"AUX_1", SQ_CH_AUXILIARY, "mV", {1.0f}},
        {"", SQ_CH_PARAMETER, "deg", {}},
        {"MAG_X", SQ_CH_MAGNETIC, "", {1.0f}},
        {"EMU", SQ_CH_UNKNOWN, "\xb5V", {}},
        {"EEG_1", SQ_CH_ELECTRIC, "\xc2\xb5V", {}},
        {"NONE", SQ_CH_NONE, "A", {}},
        {"MAG_Z", SQ_CH_MAGNETIC, "fT", {1.0f}},
    };
    fixtures::SampleLayout layout;
    layout.nchan = static_cast<int>(mixed.size());
    layout.ntp = 2000;
    layout.data_type = 3;
    layout.rawfile = 1;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = 500.0f;
    fixtures::describe_channels(*h, mixed);
    // The last channel points nowhere: a coil without orientation.
    h->ch[15].pos[0].u_s = {};
    write_native(data + "/native.raw", *h, layout.ntp);

    // Floats in the other byte order, header too: 4 channels of 3000 points.
    fixtures::SampleLayout floats;
    floats.nchan = 4;
    floats.ntp = 3000;
    floats.data_type = 2;
    floats.rawfile = 1;
    auto f = fixtures::make_sample_header(floats);
    f->smpfq = 1000.0f;
    fixtures::describe_channels(*f, {{"MAG_1", SQ_CH_MAGNETIC, "fT", {1.0f}, 1.0f, 0.5f},
                                     {"MAG_2", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}},
                                     {"EEG_1", SQ_CH_ELECTRIC, "uV", {}, 0.25f},
                                     {"TRIG", SQ_CH_DIGITAL, "", {}}});
    write_native(data + "/swapped.raw", *f, floats.ntp);

    // An average of 32-bit values in the other byte order, stored channel
    // by channel in blocks padded to 64 points: not scaled.
    fixtures::SampleLayout blocks;
    blocks.nchan = 3;
    blocks.ntp = 1000;
    blocks.data_type = 1;
    blocks.multiplexed = false;
    blocks.aligned = true;
    auto b = fixtures::make_sample_header(blocks);
    b->smpfq = 250.0f;
    fixtures::describe_channels(*b, {{"MAG_1", SQ_CH_MAGNETIC, "fT", {1.0f}, 2.0f},
                                     {"MAG_2", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}},
                                     {"MAG_3", SQ_CH_MAGNETIC, "fT", {1.0f}}});
    write_native(data + "/blocks.raw", *b, blocks.ntp);

    // A legacy 256-channel raw file of 1500 points.
    auto lh = fixtures::write_legacy_raw(data + "/legacy.raw", 1500);
    write_expected(data + "/legacy.raw", native_expected(*lh, 1500));

    // The header promises 300 time points, the file holds 250.
    auto t = fixtures::write_truncated_raw(data + "/truncated.raw");
    write_expected(data + "/truncated.raw", native_expected(*t, 250));

    // RTE-A floats, which have no sample reader.
    fixtures::SampleLayout rte;
    rte.nchan = 2;
    rte.ntp = 250;
    rte.data_type = 4;
    auto r = fixtures::make_sample_header(rte);
    r->data_type = 7;
    r->smpfq = 100.0f;
    fixtures::write_file(data + "/rtea.raw", fixtures::header640_bytes(*r) + std::string(1000, '\0'));

    // A layout code that names no sample layout.
    fixtures::SampleLayout odd;
    odd.nchan = 2;
    odd.ntp = 250;
    auto o = fixtures::make_sample_header(odd);
    o->multiplexed_data = 2;
    fixtures::write_recording(data + "/layout2.raw", *o);
}

Expected text_expected(const std::vector<int> &samples, const std::vector<float> &scales)
{
    const int slots = static_cast<int>(scales.size());
    const int ntp = static_cast<int>(samples.size()) / slots;
    Expected e(slots, ntp);
    for (int t = 0; t < ntp; ++t)
        for (int s = 0; s < slots; ++s)
            e.at(s, t) = static_cast<float>(samples[static_cast<std::size_t>(t) * slots + s]) * scales[s];
    return e;
}

// The text formats, with magnetic, reference, electric, auxiliary and
// trigger channels and units with prefixes: 2000 time points at 1000 Hz.
void write_text_recordings(const std::string &data)
{
    fixtures::RunfileRecording r = fixtures::mixed_runfile(2000);
    r.channels[3].units = "mV";  // AUX_1
    fixtures::write_runfile(data + "/runfile.run", r);
    // MAG_1 and its copy by gain 2 and conversion factor 0.25, ELC_1 and its
    // copy by 4, the parameter channel TRIGGER not at all.
    write_expected(data + "/runfile.run", text_expected(r.samples, {0.5f, 0.5f, 4.0f, 4.0f, 1.0f}));

    const std::pair<fixtures::BiomagDataFormat, const char *> sectioned[] = {
        {fixtures::BiomagDataFormat::atb, "/atb.dat"},
        {fixtures::BiomagDataFormat::bmdsys, "/bmdsys.dat"},
    };
    for (const auto &[format, name] : sectioned) {
        const fixtures::BiomagDataRecording b = fixtures::mixed_biomagdata(format, 2000);
        fixtures::write_biomagdata(data + name, b);
        // Scaled by their calibrations; the digital and flag channels not.
        write_expected(data + name, text_expected(b.samples, {0.5f, 2.0f, 0.5f, 4.0f, 1.0f, 1.0f}));
    }

    // DM1.0: the example of the 28-channel system, its coils from the
    // built-in layout, scaled by LSB_to_mV over each channel's calibration.
    fixtures::IfnRecording d = fixtures::example_ifn();
    d.ntp = 2000;
    fixtures::write_ifn_recording(data + "/dm10.dat", d);
    const float lsb = 0.125f;
    const std::vector<float> scales = {lsb / 100.0f, lsb / 0.5f, lsb, lsb, lsb, 1.0f};
    Expected e(static_cast<int>(scales.size()), d.ntp);
    for (int c = 0; c < e.nchan; ++c)
        for (int t = 0; t < d.ntp; ++t)
            e.at(c, t) = fixtures::stored_as_float(3, fixtures::sample_pattern(c + 1, t)) * scales[c];
    write_expected(data + "/dm10.dat", e);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_python_fixtures DATA HOME\n");
        return 2;
    }
    try {
        const std::string data = argv[1];
        const std::string home = argv[2];
        write_native_recordings(data);
        write_text_recordings(data);
        fixtures::write_file(data + "/notes.txt", "FORMAT: SOMETHING-ELSE\n");
        // The site: data folders for the master-header lookup, and an empty
        // calibration folder, so that coils come from the built-in layouts.
        ::mkdir((home + "/cal").c_str(), 0755);
        fixtures::write_browser_ini(home, home + "/cal/",
                                    "data_root=" + data + "/\nraw_data=" + data + "/");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_python_fixtures: %s\n", e.what());
        return 1;
    }
    return 0;
}
