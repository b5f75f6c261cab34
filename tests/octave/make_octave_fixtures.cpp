// Writes the recordings the Octave scripts read: make_octave_fixtures DATA HOME.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/ifn_writer.h"
#include "tests/fixtures/mixed_recordings.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/octave/event_fixtures.h"
#include "tests/octave/text_fixtures.h"

namespace {

void write_native(const std::string &data)
{
    auto h = fixtures::make_header640(3);
    sq_text::copy(h->first_name, "Ada");
    h->sub_info.sex = 'F';
    h->smpfq = 1000.0f;
    h->ntpdata = 4000;
    h->data_type = 2;
    h->nsmpl = 2;
    h->smpl[1].ntptot = 2000;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            h->cosdir[row][col] = static_cast<float>(10 * (row + 1) + col + 1);
    h->ch[0].pos[0].r_s.comp[0] = 1.5f;
    h->ch[0].pos[0].r_s.comp[1] = -2.5f;
    h->ch[0].pos[0].r_s.comp[2] = 3.25f;
    h->ch[1].ncoils = 2;
    h->ch[1].wgt[1] = -1.0f;
    sq_text::copy(h->ch[0].unit, "T");
    fixtures::write_file(data + "/native.raw", fixtures::header640_bytes(*h));
    fixtures::write_file(data + "/swapped.raw", fixtures::header640_bytes(*h, fixtures::ByteOrder::swapped));
}

void write_legacy(const std::string &data)
{
    auto l = fixtures::make_legacy_header(2, "Bob");
    l->header_size = 170200;
    l->nmagch = 2;
    l->ntpdata = 100;
    l->header_type = 4;
    fixtures::write_file(data + "/legacy.raw", fixtures::legacy_header_bytes(*l));
}

// 4 channels of 1200 points of 16-bit values, and the site configuration.
void write_samples(const std::string &data, const std::string &home)
{
    fixtures::SampleLayout layout;
    layout.nchan = 4;
    layout.ntp = 1200;
    layout.data_type = 3;
    auto h = fixtures::make_sample_header(layout);
    fixtures::write_recording(data + "/samples.raw", *h);
    std::filesystem::create_directories(home + "/cal");
    fixtures::write_file(home + "/browser.ini",
                         "[paths]\ndata_root = " + data + "/\nraw_data = " + data + "\ncal_data = " + home + "/cal\n");
}

// Recordings for the FieldTrip reader functions (test_megft_*.m).

void write_toolbox(const std::string &data)
{
    // Raw data of every kind of channel, time point by time point, scaled by
    // amvbit / calib: 13 channels, 300 time points at 500 Hz.
    const std::vector<fixtures::ChannelSpec> mixed = {
        {"MAG_1", SQ_CH_MAGNETIC, "fT", {1.0f}, 2.0f, 4.0f},
        {"GRAD_2", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}, 3.0f},
        {"GRAD_3", SQ_CH_MAGNETIC, "pT", {1.0f, -0.5f, -0.5f}},
        {"REF_1", SQ_CH_MAGNETIC_REF, "fT", {1.0f}},
        {"REF_2", SQ_CH_MAGNETIC_REF, "T", {1.0f, -1.0f}},
        {"EEG_1", SQ_CH_ELECTRIC, "uV", {}, 0.5f},
        {"EREF_1", SQ_CH_ELECTRIC_REF, "mV", {}},
        {"TRIG", SQ_CH_DIGITAL, "", {}, 7.0f},
        {"FLAG", SQ_CH_FLAG, "V", {}, 7.0f},
        {"AUX_1", SQ_CH_AUXILIARY, "mV", {}},
        {"", SQ_CH_PARAMETER, "deg", {}},
        {"MAG_X", SQ_CH_MAGNETIC, "", {1.0f}},
        {"EMU", SQ_CH_UNKNOWN, "\xb5V", {}},
    };
    fixtures::SampleLayout layout;
    layout.nchan = static_cast<int>(mixed.size());
    layout.ntp = 300;
    layout.data_type = 3;
    layout.rawfile = 1;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = 500.0f;
    fixtures::describe_channels(*h, mixed);
    fixtures::write_recording(data + "/ft_mixed.raw", *h);

    // An average stored channel by channel in padded blocks, with its
    // pre-trigger points, header and samples in the other byte order.
    fixtures::SampleLayout blocks;
    blocks.nchan = 3;
    blocks.ntp = 100;
    blocks.data_type = 0;
    blocks.multiplexed = false;
    blocks.aligned = true;
    auto b = fixtures::make_sample_header(blocks);
    b->smpfq = 250.0f;
    b->ntppre = 20;
    b->navrg = 64;
    // The trials the average was made of: the first within its 100 points,
    // the others past them.
    b->nsmpl = 3;
    b->smpl[0] = {0, 100, 20, 1, 0};
    b->smpl[1] = {100, 100, 20, 1, 0};
    b->smpl[2] = {600, 100, 20, 1, 0};
    fixtures::describe_channels(*b, {{"MAG_1", SQ_CH_MAGNETIC, "fT", {1.0f}},
                                     {"MAG_2", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}},
                                     {"MAG_3", SQ_CH_MAGNETIC, "fT", {1.0f}}});
    fixtures::write_recording(data + "/ft_blocks.raw", *b);
    // The same cut inside the last block: 60 of its 100 points remain.
    std::string cut_blocks = fixtures::read_file(data + "/ft_blocks.raw");
    cut_blocks.resize(static_cast<std::size_t>(fixtures::sample_offset(*b, 3, 60)));
    fixtures::write_file(data + "/ft_blocks_cut.raw", cut_blocks);

    // Electric and trigger channels only (no gradiometer description), in
    // floats of the other byte order.
    fixtures::SampleLayout eeg;
    eeg.nchan = 4;
    eeg.ntp = 200;
    eeg.data_type = 2;
    eeg.rawfile = 1;
    auto e = fixtures::make_sample_header(eeg);
    e->smpfq = 1000.0f;
    fixtures::describe_channels(*e, {{"EEG_1", SQ_CH_ELECTRIC, "uV", {}, 0.5f},
                                     {"EEG_2", SQ_CH_ELECTRIC, "uV", {}, 0.25f},
                                     {"TRIG", SQ_CH_DIGITAL, "", {}, 0.5f},
                                     {"STIM", SQ_CH_FLAG, "", {}}});
    fixtures::write_recording(data + "/ft_swapped.raw", *e);

    // A legacy 256-channel raw file, and a file whose header promises more
    // time points than it holds.
    fixtures::write_legacy_raw(data + "/ft_legacy.raw", 150);
    fixtures::write_truncated_raw(data + "/ft_truncated.raw");
}

// The text-header formats, with magnetic, reference, electric and trigger
// channels and units with prefixes.
void write_toolbox_text(const std::string &data)
{
    fixtures::write_runfile(data + "/ft_runfile.run", fixtures::mixed_runfile(40));

    const std::pair<fixtures::BiomagDataFormat, const char *> sectioned[] = {
        {fixtures::BiomagDataFormat::atb, "/ft_atb.dat"},
        {fixtures::BiomagDataFormat::bmdsys, "/ft_bmdsys.dat"},
    };
    for (const auto &[format, name] : sectioned)
        fixtures::write_biomagdata(data + name, fixtures::mixed_biomagdata(format, 30));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_octave_fixtures DATA HOME\n");
        return 2;
    }
    try {
        std::string data = argv[1];
        write_native(data);
        write_legacy(data);
        write_samples(data, argv[2]);
        write_text_formats(data);
        fixtures::write_ifn_recording(data + "/dm10.dat", fixtures::example_ifn());
        write_toolbox(data);
        write_toolbox_text(data);
        write_event_recordings(data);
        fixtures::write_file(data + "/notes.txt", "FORMAT: SOMETHING-ELSE\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_octave_fixtures: %s\n", e.what());
        return 1;
    }
    return 0;
}
