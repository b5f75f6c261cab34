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

// One channel of a native recording: coil j of channel c (from 1) at
// (c, j, 100 + 10c + 40j) mm, pointing along (0.6, 0, 0.8).
struct Channel {
    const char *label;
    unsigned char type;
    const char *unit;
    int ncoils;
    float amvbit = 1.0f;
    float calib = 1.0f;
};

void describe(header640 &h, const std::vector<Channel> &channels)
{
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const Channel &spec = channels[i];
        ch_info &ch = h.ch[i];
        const int c = static_cast<int>(i) + 1;
        ch.type = spec.type;
        sq_text::copy(ch.label, spec.label);
        sq_text::copy(ch.unit, spec.unit);
        ch.amvbit = spec.amvbit;
        ch.calib = spec.calib;
        ch.ncoils = spec.ncoils;
        for (int j = 0; j < ch.ncoils; ++j) {
            ch.wgt[j] = j == 0 ? 1.0f : -1.0f;
            ch.pos[j].r_s.comp[0] = static_cast<float>(c);
            ch.pos[j].r_s.comp[1] = static_cast<float>(j);
            ch.pos[j].r_s.comp[2] = static_cast<float>(100 + 10 * c + 40 * j);
            ch.pos[j].u_s.comp[0] = 0.6f;
            ch.pos[j].u_s.comp[2] = 0.8f;
        }
    }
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

// Writes the native recording `h` describes with sample_pattern values, and
// its expectation.
void write_native(const std::string &path, const header640 &h, int ntp,
                  std::optional<fixtures::ByteOrder> header_order = std::nullopt)
{
    fixtures::write_recording(path, h, fixtures::sample_pattern, header_order);
    Expected e(h.nchan, ntp);
    for (int c = 0; c < h.nchan; ++c)
        for (int t = 0; t < ntp; ++t)
            e.at(c, t) = fixtures::stored_as_float(h.data_type, fixtures::sample_pattern(c + 1, t)) * scale(h, c);
    write_expected(path, e);
}

void write_native_recordings(const std::string &data)
{
    // Every kind of channel, time point after time point, in this machine's
    // byte order: 16 channels of 2000 points at 500 Hz.
    const std::vector<Channel> mixed = {
        {"MAG_1", SQ_CH_MAGNETIC, "fT", 1, 2.0f, 4.0f},
        {"GRAD_2", SQ_CH_MAGNETIC, "fT", 2, 3.0f},
        {"GRAD_3", SQ_CH_MAGNETIC, "pT", 3},
        {"REF_1", SQ_CH_MAGNETIC_REF, "fT", 1},
        {"REF_2", SQ_CH_MAGNETIC_REF, "T", 2},
        {"EEG_1", SQ_CH_ELECTRIC, "uV", 0, 0.5f},
        {"EREF_1", SQ_CH_ELECTRIC_REF, "mV", 0},
        {"TRIG", SQ_CH_DIGITAL, "", 0, 7.0f},
        {"FLAG", SQ_CH_FLAG, "V", 0, 7.0f},
        {"AUX_1", SQ_CH_AUXILIARY, "mV", 1},
        {"", SQ_CH_PARAMETER, "deg", 0},
        {"MAG_X", SQ_CH_MAGNETIC, "", 1},
        {"EMU", SQ_CH_UNKNOWN, "\xb5V", 0},
        {"EEG_1", SQ_CH_ELECTRIC, "\xc2\xb5V", 0},
        {"NONE", SQ_CH_NONE, "A", 0},
        {"MAG_Z", SQ_CH_MAGNETIC, "fT", 1},
    };
    fixtures::SampleLayout layout;
    layout.nchan = static_cast<int>(mixed.size());
    layout.ntp = 2000;
    layout.data_type = 3;
    layout.rawfile = 1;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = 500.0f;
    describe(*h, mixed);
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
    describe(*f, {{"MAG_1", SQ_CH_MAGNETIC, "fT", 1, 1.0f, 0.5f},
                  {"MAG_2", SQ_CH_MAGNETIC, "fT", 2},
                  {"EEG_1", SQ_CH_ELECTRIC, "uV", 0, 0.25f},
                  {"TRIG", SQ_CH_DIGITAL, "", 0}});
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
    describe(*b, {{"MAG_1", SQ_CH_MAGNETIC, "fT", 1, 2.0f},
                  {"MAG_2", SQ_CH_MAGNETIC, "fT", 2},
                  {"MAG_3", SQ_CH_MAGNETIC, "fT", 1}});
    write_native(data + "/blocks.raw", *b, blocks.ntp);

    // A legacy 256-channel raw file: converted to time-multiplexed 16-bit
    // data in the other byte order from header_size on.
    fixtures::SampleLayout legacy;
    legacy.nchan = 3;
    legacy.ntp = 1500;
    legacy.data_type = 0;
    legacy.start_data = static_cast<int>(sizeof(header));
    legacy.rawfile = 1;
    auto lh = fixtures::make_sample_header(legacy);
    describe(*lh, {{"MAG_001", SQ_CH_MAGNETIC, "fT", 1, 1.0f, 2.0f},
                   {"MAG_002", SQ_CH_MAGNETIC, "fT", 2},
                   {"ELE_1", SQ_CH_ELECTRIC, "uV", 0}});
    write_native(data + "/legacy.raw", *lh, legacy.ntp);
    auto l = fixtures::make_legacy_header(legacy.nchan, "Cyd");
    l->header_size = static_cast<int>(sizeof(header));
    l->header_type = 4;
    l->rawfile = 1;
    l->isns = 45;
    l->ntpdata = legacy.ntp;
    l->smpfq = 2000.0f;
    l->nmagch = 2;
    l->nelech = 1;
    for (int c = 0; c < legacy.nchan; ++c)
        l->ch[c] = lh->ch[c];
    std::string bytes = fixtures::read_file(data + "/legacy.raw");
    const std::string head = fixtures::legacy_header_bytes(*l);
    bytes.replace(0, head.size(), head);
    fixtures::write_file(data + "/legacy.raw", bytes);

    // The header promises 300 time points, the file holds 250.
    fixtures::SampleLayout cut;
    cut.nchan = 2;
    cut.ntp = 250;
    cut.data_type = 4;
    auto t = fixtures::make_sample_header(cut);
    t->smpfq = 100.0f;
    write_native(data + "/truncated.raw", *t, cut.ntp);
    t->ntpdata = 300;
    bytes = fixtures::read_file(data + "/truncated.raw");
    bytes.replace(0, sizeof(header640), fixtures::header640_bytes(*t));
    fixtures::write_file(data + "/truncated.raw", bytes);

    // RTE-A floats, which have no sample reader.
    auto r = fixtures::make_sample_header(cut);
    r->data_type = 7;
    r->smpfq = 100.0f;
    fixtures::write_file(data + "/rtea.raw", fixtures::header640_bytes(*r) + std::string(1000, '\0'));
}

// Samples of `slots` slots over `ntp` time points, time point after time
// point: 100 (s + 1) + t mod 1000 for slot s, every other slot negated.
std::vector<int> text_samples(int slots, int ntp)
{
    std::vector<int> v;
    for (int t = 0; t < ntp; ++t)
        for (int s = 0; s < slots; ++s)
            v.push_back((s % 2 == 0 ? 1 : -1) * (100 * (s + 1) + t % 1000));
    return v;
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
    fixtures::RunfileRecording r = fixtures::example_runfile();
    r.channels[0].units = "fT/V";
    fixtures::RunfileChannel ref = r.channels[0];
    ref.name = "MAG_REF_1";
    ref.position[2] = 9.0f;
    fixtures::RunfileChannel aux = r.channels[1];
    aux.name = "AUX_1";
    aux.units = "mV";
    r.channels[1].units = "uV";
    r.channels.insert(r.channels.begin() + 1, ref);
    r.channels.insert(r.channels.end() - 1, aux);
    r.samples = text_samples(static_cast<int>(r.channels.size()), 2000);
    fixtures::write_runfile(data + "/runfile.run", r);
    // MAG_1 and its copy by gain 2 and conversion factor 0.25, ELC_1 and its
    // copy by 4, the parameter channel TRIGGER not at all.
    write_expected(data + "/runfile.run", text_expected(r.samples, {0.5f, 0.5f, 4.0f, 4.0f, 1.0f}));

    const std::pair<fixtures::BiomagDataFormat, const char *> sectioned[] = {
        {fixtures::BiomagDataFormat::atb, "/atb.dat"},
        {fixtures::BiomagDataFormat::bmdsys, "/bmdsys.dat"},
    };
    for (const auto &[format, name] : sectioned) {
        fixtures::BiomagDataRecording b = fixtures::example_biomagdata(format);
        b.units[0] = "fT";
        b.units[1] = "pT";
        b.units[2] = "uV";
        fixtures::SensorChannel ref = b.channels[0];
        ref.section = fixtures::SensorSection::reference;
        ref.number = 1;
        b.channels.insert(b.channels.begin() + 2, ref);
        b.samples = text_samples(static_cast<int>(b.channels.size()), 2000);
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
