// Recordings with trigger codes, trial and segment tables and electrode
// positions, for the FieldTrip event reader's script.
#include "tests/octave/event_fixtures.h"

#include <vector>

#include "tests/fixtures/ifn_writer.h"
#include "tests/fixtures/mixed_recordings.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

constexpr int ntp = 200;

// A pulse of `code` over the time points from `first` to `last`.
int pulse(long long t, long long first, long long last, int code) { return t >= first && t <= last ? code : 0; }

// The trials of the native and legacy recordings: each starts `ntppre`
// points before a change of the trigger code to its type.
const smpl_rec trials[] = {
    {10, 40, 10, 5, 1},
    {40, 50, 20, 3, 0},
    {90, 60, 10, 12, 2},
};

// Channels 6 (digital), 7 (flag) and 8 (parameter) carry codes; the others
// the fixture pattern.
double native_value(int channel, long long t)
{
    switch (channel) {
    case 6: return trigger_code(t);
    case 7: return pulse(t, 50, 54, 2);
    case 8: return pulse(t, 70, 79, 4);
    default: return fixtures::sample_pattern(channel, t);
    }
}

// A version 2.0 recording of every kind of channel, with two segments and
// three trials; the parameter channel is the header's trigger (itri).
void write_native(const std::string &path)
{
    const std::vector<fixtures::ChannelSpec> channels = {
        {"MAG_1", SQ_CH_MAGNETIC, "fT", {1.0f}},
        {"REF_G", SQ_CH_MAGNETIC_REF, "fT", {1.0f, -1.0f}},
        {"EEG_1", SQ_CH_ELECTRIC, "uV", {1.0f}},
        {"EEG_2", SQ_CH_ELECTRIC, "uV", {}},
        {"EREF", SQ_CH_ELECTRIC_REF, "mV", {1.0f}},
        {"TRIG", SQ_CH_DIGITAL, "", {}},
        {"FLAG", SQ_CH_FLAG, "", {}},
        {"PARAM", SQ_CH_PARAMETER, "", {}},
    };
    fixtures::SampleLayout layout;
    layout.nchan = static_cast<int>(channels.size());
    layout.ntp = ntp;
    layout.data_type = 3;
    layout.rawfile = 1;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = 1000.0f;
    fixtures::describe_channels(*h, channels);
    h->itri = 8;
    h->no_segments = 2;
    const int bytes_per_point = layout.nchan * 2;
    h->sgmt[0] = {h->start_data, 120, 1, 2, 0};
    h->sgmt[1] = {h->start_data + 120 * bytes_per_point, 80, 2, 1, 2};
    h->nsmpl = 3;
    for (int k = 0; k < h->nsmpl; ++k)
        h->smpl[k] = trials[k];
    fixtures::write_recording(path, *h, native_value);
}

// A legacy 256-channel raw file of a magnetic, an electric and a digital
// channel, with the three trials; its conversion gives one segment.
void write_legacy(const std::string &path)
{
    fixtures::SampleLayout legacy;
    legacy.nchan = 3;
    legacy.ntp = ntp;
    legacy.data_type = 0;
    legacy.start_data = static_cast<int>(sizeof(header));
    legacy.rawfile = 1;
    auto lh = fixtures::make_sample_header(legacy);
    fixtures::describe_channels(*lh, {{"MAG_001", SQ_CH_MAGNETIC, "fT", {1.0f}},
                                      {"ELE_1", SQ_CH_ELECTRIC, "uV", {1.0f}},
                                      {"DIG_1", SQ_CH_DIGITAL, "", {}}});
    fixtures::write_recording(path, *lh, [](int channel, long long t) {
        return channel == 3 ? trigger_code(t) : fixtures::sample_pattern(channel, t);
    });
    auto l = fixtures::make_legacy_header(legacy.nchan, "Dot");
    l->header_size = static_cast<int>(sizeof(header));
    l->header_type = 4;
    l->rawfile = 1;
    l->isns = 45;
    l->ntpdata = ntp;
    l->smpfq = 1000.0f;
    l->nmagch = 1;
    l->nelech = 1;
    l->nsmpl = 3;
    for (int k = 0; k < l->nsmpl; ++k)
        l->smpl[k] = trials[k];
    for (int c = 0; c < legacy.nchan; ++c)
        l->ch[c] = lh->ch[c];
    fixtures::overwrite_head(path, fixtures::legacy_header_bytes(*l));
}

// Sets slot `slot` of samples stored time point after time point.
void set_slot(std::vector<int> &samples, int slots, int slot, int (*code)(long long))
{
    for (int t = 0; t < ntp; ++t)
        samples[static_cast<std::size_t>(t * slots + slot)] = code(t);
}

int flag_code(long long t) { return pulse(t, 50, 54, 2); }

void write_text(const std::string &data)
{
    // MAG_1, MAG_REF_1, ELC_1, AUX_1 and TRIGGER; ELC_1 at (15, 20, 30) mm.
    fixtures::RunfileRecording r = fixtures::mixed_runfile(ntp);
    r.channels[2].position[0] = 1.5f;
    r.channels[2].position[1] = 2.0f;
    r.channels[2].position[2] = 3.0f;
    set_slot(r.samples, 5, 4, trigger_code);
    fixtures::write_runfile(data + "/ev_runfile.run", r);

    // MAG_001, MAG_002, REF_001, ELEC_001, the digital and the flag channel.
    const std::pair<fixtures::BiomagDataFormat, const char *> sectioned[] = {
        {fixtures::BiomagDataFormat::atb, "/ev_atb.dat"},
        {fixtures::BiomagDataFormat::bmdsys, "/ev_bmdsys.dat"},
    };
    for (const auto &[format, name] : sectioned) {
        fixtures::BiomagDataRecording b = fixtures::mixed_biomagdata(format, ntp);
        set_slot(b.samples, 6, 4, trigger_code);
        set_slot(b.samples, 6, 5, flag_code);
        fixtures::write_biomagdata(data + name, b);
    }

    // MAG_1, MAG_2, REF_3, EEG_4, AUX_5 and the digital TRIG_6.
    fixtures::IfnRecording dm = fixtures::example_ifn();
    dm.ntp = ntp;
    fixtures::write_ifn_recording(data + "/ev_dm10.dat", dm, [](int channel, long long t) {
        return channel == 6 ? trigger_code(t) : fixtures::sample_pattern(channel, t);
    });
}

// A magnetic and a digital channel over 2^20 + 100 time points, more than
// the event reader reads at once: code 3 over time points 2^20 - 2 to
// 2^20 + 1, across the end of the first block, then 4 to 2^20 + 4.
void write_long(const std::string &path)
{
    constexpr long long block = 1 << 20;
    fixtures::SampleLayout layout;
    layout.nchan = 2;
    layout.ntp = static_cast<int>(block) + 100;
    layout.data_type = 3;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = 1000.0f;
    fixtures::describe_channels(*h, {{"MAG_1", SQ_CH_MAGNETIC, "fT", {1.0f}}, {"TRIG", SQ_CH_DIGITAL, "", {}}});
    fixtures::write_recording(path, *h, [](int channel, long long t) {
        if (channel == 1)
            return fixtures::sample_pattern(channel, t);
        return static_cast<double>(pulse(t, block - 2, block + 1, 3) + pulse(t, block + 2, block + 4, 4));
    });
}

}  // namespace

int trigger_code(long long t)
{
    return pulse(t, 0, 4, 1) + pulse(t, 20, 29, 5) + pulse(t, 60, 60, 3) + pulse(t, 100, 139, 12) +
           pulse(t, 140, 149, 7) + pulse(t, 199, 199, 9);
}

void write_event_recordings(const std::string &data)
{
    write_native(data + "/ev_native.raw");
    write_legacy(data + "/ev_legacy.raw");
    write_text(data);
    write_long(data + "/ev_long.raw");
}
