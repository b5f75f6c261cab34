// Writes the recordings the Python tests read, one of every recognised
// format, each with NAME.expect beside it: the values read_samples must give
// for all its channels over all its time points, as float64, channel after
// channel. Usage: make_python_fixtures DATA HOME.
#include <array>
#include <cmath>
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

using Vec = std::array<double, 3>;

// One coil of a sensor: weight, position (mm) and orientation.
struct Coil {
    float weight;
    Vec r;
    Vec u;
};

const double degree = std::acos(-1.0) / 180.0;

Vec along(const Vec &d, double length) { return {d[0] * length, d[1] * length, d[2] * length}; }
Vec plus(const Vec &a, const Vec &b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// The outward direction at polar angle `theta` and azimuth `phi` (degrees).
Vec outward(double theta, double phi)
{
    const double t = theta * degree, p = phi * degree;
    return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

// A unit vector across `d`, turned by `angle` degrees about it.
Vec across(const Vec &d, double angle)
{
    Vec e1 = {-d[1], d[0], 0.0};  // d is never along z here
    const double n = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1]);
    e1 = along(e1, 1.0 / n);
    const Vec e2 = {d[1] * e1[2] - d[2] * e1[1], d[2] * e1[0] - d[0] * e1[2], d[0] * e1[1] - d[1] * e1[0]};
    const double a = angle * degree;
    return plus(along(e1, std::cos(a)), along(e2, std::sin(a)));
}

// Gives `ch` the coils `coils`.
void set_coils(ch_info &ch, const std::vector<Coil> &coils)
{
    ch.ncoils = static_cast<int>(coils.size());
    for (int j = 0; j < ch.ncoils; ++j) {
        ch.wgt[j] = coils[j].weight;
        for (int k = 0; k < 3; ++k) {
            ch.pos[j].r_s.comp[k] = static_cast<float>(coils[j].r[k]);
            ch.pos[j].u_s.comp[k] = static_cast<float>(coils[j].u[k]);
        }
    }
}

// Sensors of one, two and three coils around a head at the origin, the
// first coil of each 110 mm out: axial gradiometers of 50 and 30 mm and
// one of the second order, pairs side by side, a pair whose second coil
// faces inwards, a pair whose axis leaves its orientation, magnetometers,
// references of two coils 250 mm out; an electric and a trigger channel.
void write_coil_recording(const std::string &data)
{
    std::vector<std::string> labels;
    std::vector<fixtures::ChannelSpec> specs;
    std::vector<std::vector<Coil>> coils;
    auto add = [&](const std::string &label, unsigned char type, std::vector<Coil> c) {
        labels.push_back(label);
        specs.push_back({nullptr, type, type == SQ_CH_ELECTRIC ? "uV" : "fT", {}});
        coils.push_back(std::move(c));
    };
    const double r0 = 110.0;
    const double axial50[][2] = {{0, 0}, {40, 0}, {40, 90}, {40, 180}, {70, 45}, {70, 250}};
    for (std::size_t i = 0; i < std::size(axial50); ++i) {
        const Vec d = outward(axial50[i][0], axial50[i][1]);
        add("AX50_" + std::to_string(i + 1), SQ_CH_MAGNETIC,
            {{1.0f, along(d, r0), d}, {-1.0f, along(d, r0 + 50.0), d}});
    }
    const double axial30[][2] = {{20, 30}, {55, 120}, {55, 300}, {85, 200}};
    for (std::size_t i = 0; i < std::size(axial30); ++i) {
        const Vec d = outward(axial30[i][0], axial30[i][1]);
        add("AX30_" + std::to_string(i + 1), SQ_CH_MAGNETIC,
            {{1.0f, along(d, r0), d}, {-1.0f, along(d, r0 + 30.0), d}});
    }
    {
        const Vec d = outward(30, 330);
        add("AX2ND", SQ_CH_MAGNETIC,
            {{1.0f, along(d, r0), d}, {-2.0f, along(d, r0 + 40.0), d}, {1.0f, along(d, r0 + 80.0), d}});
    }
    const double planar[][3] = {{30, 200, 0}, {60, 10, 90}, {60, 150, 35}};
    for (std::size_t i = 0; i < std::size(planar); ++i) {
        const Vec d = outward(planar[i][0], planar[i][1]);
        const Vec t = across(d, planar[i][2]);
        add("PL16_" + std::to_string(i + 1), SQ_CH_MAGNETIC,
            {{1.0f, along(d, r0), d}, {-1.0f, plus(along(d, r0), along(t, 16.0)), d}});
    }
    {
        const Vec d = outward(50, 60);
        add("FACING", SQ_CH_MAGNETIC,
            {{1.0f, along(d, r0), d}, {1.0f, along(d, r0 + 40.0), along(d, -1.0)}});
    }
    {
        // Coils on the radial line, both tilted 30 degrees away from it.
        const Vec d = outward(45, 280);
        const Vec u = plus(along(d, std::cos(30 * degree)), along(across(d, 0), std::sin(30 * degree)));
        add("TILT", SQ_CH_MAGNETIC, {{1.0f, along(d, r0), u}, {-1.0f, along(d, r0 + 40.0), u}});
    }
    add("MAG_1", SQ_CH_MAGNETIC, {{1.0f, along(outward(65, 330), r0), outward(65, 330)}});
    add("MAG_2", SQ_CH_MAGNETIC, {{1.0f, along(outward(25, 100), r0), outward(25, 100)}});
    for (int i = 0; i < 2; ++i) {
        const Vec d = outward(10 + 20 * i, 90 * i);
        add("REF_" + std::to_string(i + 1), SQ_CH_MAGNETIC_REF,
            {{1.0f, along(d, 250.0), d}, {-1.0f, along(d, 320.0), d}});
    }
    add("EEG_1", SQ_CH_ELECTRIC, {{1.0f, along(outward(60, 0), 95.0), outward(60, 0)}});
    add("TRIG", SQ_CH_DIGITAL, {});
    for (std::size_t i = 0; i < specs.size(); ++i)
        specs[i].label = labels[i].c_str();

    fixtures::SampleLayout layout;
    layout.nchan = static_cast<int>(specs.size());
    layout.ntp = 100;
    layout.data_type = 5;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = 1000.0f;
    fixtures::describe_channels(*h, specs);
    for (std::size_t i = 0; i < coils.size(); ++i)
        set_coils(h->ch[i], coils[i]);
    write_native(data + "/coils.raw", *h, layout.ntp);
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
        write_coil_recording(data);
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
