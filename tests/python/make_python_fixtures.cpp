// Writes the recordings the Python tests read, one of every recognised
// format, each with NAME.expect beside it: the values read_samples must give
// for all its channels over all its time points, as float64, channel after
// channel. Usage: make_python_fixtures DATA HOME.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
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
        add("FACING", SQ_CH_MAGNETIC, {{1.0f, along(d, r0), d}, {1.0f, along(d, r0 + 40.0), along(d, -1.0)}});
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

// Values that look like measured data to MNE's own reader test: every
// channel independent of the others, within -1000 to 1000.
double noise(int channel, long long t)
{
    std::uint64_t x = static_cast<std::uint64_t>(channel) * 0x9E3779B97F4A7C15ULL ^
                      static_cast<std::uint64_t>(t) * 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 29;
    return static_cast<double>(static_cast<int>(x % 2001) - 1000);
}

// noise() of `slots` slots over `ntp` points, time point after time point,
// the last slot a trigger that is 1 every 250 points.
std::vector<int> noise_samples(int slots, int ntp)
{
    std::vector<int> v;
    for (int t = 0; t < ntp; ++t)
        for (int s = 0; s < slots; ++s)
            v.push_back(s + 1 < slots ? static_cast<int>(noise(s + 1, t)) : (t % 250 == 0));
    return v;
}

// The recordings MNE's own reader test reads, one of each recognised format,
// of magnetic channels in fT, EEG channels in uV (with positions in
// mne_native.raw, mne_runfile.run, mne_atb.dat and mne_bmdsys.dat) and a
// trigger last, 2000 time points of noise() each. mne_native.raw also holds
// every header field that has a place in MNE: date and time, subject,
// hardware filters, trials, segments and marker coils.
void write_mne_recordings(const std::string &data)
{
    const auto trigger = [](int channel, long long t) {
        return channel == 9 ? double(t % 250 == 0) : noise(channel, t);
    };
    fixtures::SampleLayout layout;
    layout.nchan = 9;
    layout.ntp = 2000;
    layout.data_type = 3;
    layout.rawfile = 1;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = 500.0f;
    fixtures::describe_channels(*h, {{"MAG_1", SQ_CH_MAGNETIC, "fT", {1.0f}},
                                     {"MAG_2", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}},
                                     {"MAG_3", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}, 2.0f},
                                     {"MAG_4", SQ_CH_MAGNETIC, "fT", {1.0f}},
                                     {"REF_1", SQ_CH_MAGNETIC_REF, "fT", {1.0f}},
                                     {"EEG_1", SQ_CH_ELECTRIC, "uV", {1.0f}},
                                     {"EEG_2", SQ_CH_ELECTRIC, "uV", {1.0f}},
                                     {"EEG_3", SQ_CH_ELECTRIC, "uV", {1.0f}, 0.5f},
                                     {"TRIG", SQ_CH_DIGITAL, "", {}}});
    sq_text::copy(h->date, "17-JUN-2004");
    sq_text::copy(h->time, "09:41:07");
    sq_text::copy(h->first_name, "Ada");
    sq_text::copy(h->last_name, "Lovelace");
    sq_text::copy(h->id, "S042");
    sq_text::copy(h->notes, "resting, eyes closed");
    h->sub_info.sex = 'F';
    h->sub_info.height = 165.0f;
    h->sub_info.weight = 58.5f;
    h->sub_info.birthday = 10;
    h->sub_info.birthmonth = 12;
    h->sub_info.birthyear = 1985;
    h->hw_low_fr = 0.1f;
    h->hw_hig_fr = 100.0f;
    // Four trials of 300 points with 50 before the trigger, of types 1 and
    // 2, the last of quality 1; two segments of 1000 points, which start at
    // the bytes of their first time point.
    h->nsmpl = 4;
    for (int k = 0; k < h->nsmpl; ++k)
        h->smpl[k] = {100 + 400 * k, 300, 50, 1 + k % 2, k == 3 ? 1 : 0};
    h->no_segments = 2;
    h->sgmt[0] = {h->start_data, 1000, 1, 2, 0};
    h->sgmt[1] = {h->start_data + 1000 * h->nchan * 2, 1000, 2, 2, 2};
    // Three marker coils, numbered 2, 3 and 5.
    h->num_markers = 3;
    for (int m = 0; m < h->num_markers; ++m) {
        h->i_coil[m] = m == 2 ? 5 : m + 2;
        h->marker[m].r_s = {{10.0f * m, -20.0f, 30.0f + m}};
        h->marker[m].u_s = {{0.0f, 0.0f, 1.0f}};
    }
    fixtures::write_recording(data + "/mne_native.raw", *h, trigger);

    // Fields that do not fit: a year without its century, a birth date that
    // is no date, a low-pass past the Nyquist frequency, a trial past the
    // end and a segment that starts within a time point.
    sq_text::copy(h->date, "12 MAR 01");
    sq_text::copy(h->time, "10:20:30");
    h->sub_info.birthmonth = 13;
    h->sub_info.birthday = 40;
    h->hw_low_fr = 0.5f;
    h->hw_hig_fr = 900.0f;
    h->nsmpl = 2;
    h->smpl[0] = {100, 300, 50, 7, 0};
    h->smpl[1] = {1900, 300, 50, 7, 0};
    h->no_segments = 1;
    h->sgmt[0] = {h->start_data + 3, 1000, 1, 2, 0};
    h->num_markers = 0;
    sq_text::copy(h->notes, "");
    fixtures::write_recording(data + "/mne_bad_fields.raw", *h, trigger);

    // Channel by channel, 32-bit values in the other byte order, EEG
    // channels without positions.
    fixtures::SampleLayout blocks;
    blocks.nchan = 6;
    blocks.ntp = 2000;
    blocks.data_type = 1;
    blocks.multiplexed = false;
    blocks.aligned = true;
    blocks.rawfile = 1;
    auto b = fixtures::make_sample_header(blocks);
    b->smpfq = 1000.0f;
    fixtures::describe_channels(*b, {{"MAG_1", SQ_CH_MAGNETIC, "fT", {1.0f}},
                                     {"MAG_2", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}},
                                     {"MAG_3", SQ_CH_MAGNETIC, "fT", {1.0f}},
                                     {"EEG_1", SQ_CH_ELECTRIC, "uV", {}},
                                     {"EEG_2", SQ_CH_ELECTRIC, "uV", {}},
                                     {"TRIG", SQ_CH_DIGITAL, "", {}}});
    fixtures::write_recording(data + "/mne_blocks.raw", *b,
                              [](int c, long long t) { return c == 6 ? double(t % 250 == 0) : noise(c, t); });

    // A legacy 256-channel raw file, EEG channels without positions.
    fixtures::SampleLayout legacy;
    legacy.nchan = 5;
    legacy.ntp = 2000;
    legacy.data_type = 0;
    legacy.start_data = static_cast<int>(sizeof(header));
    legacy.rawfile = 1;
    auto lh = fixtures::make_sample_header(legacy);
    fixtures::describe_channels(*lh, {{"MAG_001", SQ_CH_MAGNETIC, "fT", {1.0f}},
                                      {"MAG_002", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}},
                                      {"ELE_1", SQ_CH_ELECTRIC, "uV", {}},
                                      {"ELE_2", SQ_CH_ELECTRIC, "uV", {}},
                                      {"TRIG", SQ_CH_DIGITAL, "", {}}});
    const std::string legacy_path = data + "/mne_legacy.raw";
    fixtures::write_recording(legacy_path, *lh,
                              [](int c, long long t) { return c == 5 ? double(t % 250 == 0) : noise(c, t); });
    auto l = fixtures::make_legacy_header(legacy.nchan, "Cyd");
    l->header_size = static_cast<int>(sizeof(header));
    l->header_type = 4;
    l->rawfile = 1;
    l->isns = 45;
    l->ntpdata = legacy.ntp;
    l->smpfq = 2000.0f;
    l->nmagch = 2;
    l->nelech = 2;
    sq_text::copy(l->date, "03-NOV-1999");
    sq_text::copy(l->time, "16:05:00");
    for (int c = 0; c < legacy.nchan; ++c)
        l->ch[c] = lh->ch[c];
    fixtures::overwrite_head(legacy_path, fixtures::legacy_header_bytes(*l));

    // BIOMAG_RUNFILE, its EEG channels with positions.
    fixtures::RunfileRecording r;
    const char *runfile_names[] = {"MAG_1", "MAG_2", "MAG_REF_1", "ELC_1", "ELC_2", "TRIGGER"};
    for (int k = 0; k < 6; ++k) {
        fixtures::RunfileChannel c;
        c.name = runfile_names[k];
        c.units = k < 3 ? "fT/V" : k < 5 ? "uV" : "";
        c.position[0] = 1.0f + k;
        c.position[2] = 8.0f;
        c.gain = 1.0f;
        c.conversion_factor = 1.0f;
        r.channels.push_back(c);
    }
    r.samples = noise_samples(6, 2000);
    fixtures::write_runfile(data + "/mne_runfile.run", r);

    // ATB-BIOMAGDATA and BMDSYS-Apollo55, EEG channels with positions.
    for (auto format : {fixtures::BiomagDataFormat::atb, fixtures::BiomagDataFormat::bmdsys}) {
        fixtures::BiomagDataRecording m;
        m.format = format;
        m.units[0] = m.units[1] = "fT";
        m.units[2] = "uV";
        const fixtures::SensorSection sections[] = {
            fixtures::SensorSection::magnetic, fixtures::SensorSection::magnetic, fixtures::SensorSection::reference,
            fixtures::SensorSection::electric, fixtures::SensorSection::electric};
        int numbers[6] = {};
        for (int k = 0; k < 5; ++k) {
            fixtures::SensorChannel c;
            c.section = sections[k];
            c.number = ++numbers[static_cast<int>(c.section)];
            c.position[0] = 1.0f + k;
            c.position[2] = 8.0f;
            c.calibration = 1.0f;
            m.channels.push_back(c);
        }
        fixtures::SensorChannel flag;
        flag.section = fixtures::SensorSection::flag;
        flag.name = "FLG_002";
        m.channels.push_back(flag);
        m.samples = noise_samples(6, 2000);
        const bool atb = format == fixtures::BiomagDataFormat::atb;
        fixtures::write_biomagdata(data + (atb ? "/mne_atb.dat" : "/mne_bmdsys.dat"), m);
    }

    // DM1.0: coils from the built-in layout, EEG channels without positions.
    fixtures::IfnRecording d = fixtures::example_ifn();
    d.channels[4].type = "ELE";
    d.channels[4].label = "EEG_5";
    d.channels[4].unit = "uV";
    d.channels[4].mv_to_unit = 0.25f;
    d.channels[5].unit = "";
    d.ntp = 2000;
    fixtures::write_ifn_recording(data + "/mne_dm10.dat", d,
                                  [](int c, long long t) { return c == 6 ? double(t % 250 == 0) : noise(c, t); });
}

// Recordings whose whole reads take more than one piece of the module's
// reads (1 MiB of file data): big_multiplexed.raw, 64 channels of 20000
// 16-bit points (2.5 MiB), and big_blocks.raw, 4 channels of 300000 32-bit
// points stored channel by channel (1.2 MiB a channel).
void write_big_recordings(const std::string &data)
{
    fixtures::SampleLayout multiplexed;
    multiplexed.nchan = 64;
    multiplexed.ntp = 20000;
    multiplexed.data_type = 3;
    multiplexed.rawfile = 1;
    write_native(data + "/big_multiplexed.raw", *fixtures::make_sample_header(multiplexed), multiplexed.ntp);
    fixtures::SampleLayout blocks;
    blocks.nchan = 4;
    blocks.ntp = 300000;
    blocks.data_type = 4;
    blocks.multiplexed = false;
    write_native(data + "/big_blocks.raw", *fixtures::make_sample_header(blocks), blocks.ntp);
}

// overclaimed.raw, whose header claims 2^31 - 1 time points of 16 channels
// (256 GiB of doubles) while the file holds 100.
void write_overclaimed_recording(const std::string &data)
{
    fixtures::SampleLayout layout;
    layout.nchan = 16;
    layout.ntp = 100;
    auto h = fixtures::make_sample_header(layout);
    write_native(data + "/overclaimed.raw", *h, layout.ntp);
    h->ntpdata = 2147483647;
    fixtures::overwrite_head(data + "/overclaimed.raw", fixtures::header640_bytes(*h));
}

// mne_session.raw, a session as MNE users meet one: 4 MEG channels, 12 EEG
// channels on a sphere of 90 mm about (0, 0, 40) mm, EEG_5 flagged 1 (left
// out of the channel lists: bad), five marker coils numbered 1 to 5 and a
// parameter channel labelled TRIGGER holding code k + 1 for 10 points from
// point 100 + 150k, k from 0 to 11; 2000 points at 500 Hz.
void write_session_recording(const std::string &data)
{
    std::vector<fixtures::ChannelSpec> channels;
    static const char *const meg[] = {"MEG_1", "MEG_2", "MEG_3", "MEG_4"};
    for (const char *label : meg)
        channels.push_back({label, SQ_CH_MAGNETIC, "fT", {1.0f}});
    static const char *const eeg[] = {"EEG_1", "EEG_2", "EEG_3", "EEG_4",  "EEG_5",  "EEG_6",
                                      "EEG_7", "EEG_8", "EEG_9", "EEG_10", "EEG_11", "EEG_12"};
    for (const char *label : eeg)
        channels.push_back({label, SQ_CH_ELECTRIC, "uV", {1.0f}});
    channels.push_back({"TRIGGER", SQ_CH_PARAMETER, "", {}});
    fixtures::SampleLayout layout;
    layout.nchan = static_cast<int>(channels.size());
    layout.ntp = 2000;
    layout.data_type = 3;
    layout.rawfile = 1;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = 500.0f;
    fixtures::describe_channels(*h, channels);
    const double pi = std::acos(-1.0);
    for (int k = 0; k < 12; ++k) {
        // Two rings of six, 30 and 60 degrees from the top.
        const double polar = (k < 6 ? 30.0 : 60.0) * pi / 180.0;
        const double azimuth = (k % 6) * pi / 3.0 + (k < 6 ? 0.0 : pi / 6.0);
        ch_info &ch = h->ch[4 + k];
        ch.pos[0].r_s = {{static_cast<float>(90.0 * std::sin(polar) * std::cos(azimuth)),
                          static_cast<float>(90.0 * std::sin(polar) * std::sin(azimuth)),
                          static_cast<float>(40.0 + 90.0 * std::cos(polar))}};
    }
    h->ch[8].flag = 1;
    h->num_markers = 5;
    for (int m = 0; m < h->num_markers; ++m) {
        h->i_coil[m] = m + 1;
        h->marker[m].r_s = {{-30.0f + 15.0f * m, 40.0f, 60.0f + m}};
        h->marker[m].u_s = {{0.0f, 0.0f, 1.0f}};
    }
    const int trigger = layout.nchan;
    fixtures::write_recording(data + "/mne_session.raw", *h, [trigger](int c, long long t) {
        if (c != trigger)
            return noise(c, t);
        const long long k = (t - 100) / 150;
        return t >= 100 && k < 12 && (t - 100) % 150 < 10 ? double(k + 1) : 0.0;
    });
}

}  // namespace

// For the table of cases: the trigger on a parameter channel that itri
// names, units with the prefixes k and m on volts and amperes, the micro
// sign in either encoding, three segments (the second one at no time point)
// and two trials.
void write_case_recordings(const std::string &data)
{
    const auto codes = [](int channel, long long t) {
        return channel == 2 ? double(t >= 100 && t < 110 ? 3 : t >= 700 && t < 750 ? 5 : 0) : noise(channel, t);
    };
    fixtures::SampleLayout layout;
    layout.nchan = 6;
    layout.ntp = 1000;
    layout.data_type = 3;
    layout.rawfile = 1;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = 1000.0f;
    fixtures::describe_channels(*h, {{"MAG_1", SQ_CH_MAGNETIC, "nT", {1.0f}},
                                     {"STIM", SQ_CH_PARAMETER, "V", {}},
                                     {"HV", SQ_CH_AUXILIARY, "kV", {}},
                                     {"CURRENT", SQ_CH_AUXILIARY, " mA ", {}},
                                     {"EEG_1", SQ_CH_ELECTRIC, "\xb5V", {}},
                                     {"EEG_2", SQ_CH_ELECTRIC, "\xc2\xb5V", {}}});
    h->itri = 2;
    h->nsmpl = 2;
    h->smpl[0] = {90, 100, 10, 3, 0};
    h->smpl[1] = {690, 200, 10, 5, 1};
    h->no_segments = 3;
    h->sgmt[0] = {h->start_data, 400, 1, 1, 0};
    h->sgmt[1] = {h->start_data + 1, 100, 2, 0, 1};
    h->sgmt[2] = {h->start_data + 500 * h->nchan * 2, 500, 3, 1, 1};
    fixtures::write_recording(data + "/cases_itri.raw", *h, codes);
}

// For the table of cases: a run file whose trigger is the auxiliary block
// AUX_0, written first in the text but filling the last slot, with codes 4
// and 9 on it.
void write_aux0_runfile(const std::string &data)
{
    fixtures::RunfileRecording r;
    const char *names[] = {"AUX_0", "MAG_1", "ELC_1"};
    const char *units[] = {"V", "fT/V", "uV"};
    for (int k = 0; k < 3; ++k) {
        fixtures::RunfileChannel c;
        c.name = names[k];
        c.units = units[k];
        c.gain = 1.0f;
        c.conversion_factor = 1.0f;
        r.channels.push_back(c);
    }
    r.slot_map = {"MAG_1", "ELC_1", "AUX_0"};
    for (int t = 0; t < 300; ++t) {
        r.samples.push_back(t % 7 - 3);
        r.samples.push_back(-(t % 5));
        r.samples.push_back(t >= 50 && t < 60 ? 4 : t >= 200 && t < 210 ? 9 : 0);
    }
    fixtures::write_runfile(data + "/cases_aux0.run", r);
}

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
        write_mne_recordings(data);
        write_session_recording(data);
        write_big_recordings(data);
        write_overclaimed_recording(data);
        write_case_recordings(data);
        write_aux0_runfile(data);
        // A slot map that lacks the trigger: the counts do not add up.
        fixtures::RunfileRecording warned = fixtures::example_runfile();
        warned.slot_map = {"MAG_1", "ELC_1"};
        fixtures::write_runfile(data + "/warned.run", warned);
        fixtures::write_file(data + "/notes.txt", "FORMAT: SOMETHING-ELSE\n");
        // The site: data folders for the master-header lookup, and an empty
        // calibration folder, so that coils come from the built-in layouts.
        std::filesystem::create_directory(std::filesystem::u8path(home + "/cal"));
        fixtures::write_browser_ini(home, home + "/cal/", "data_root=" + data + "/\nraw_data=" + data + "/");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_python_fixtures: %s\n", e.what());
        return 1;
    }
    return 0;
}
