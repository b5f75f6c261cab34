// Writes the sample recording that scripts/setup.sh leaves in build/sample/
// and that the README's examples read: make_sample_recordings DATA [HOME].
//   sample.raw   a native raw recording of 30 s at 1000 Hz, computed: 96
//                MEG sensors on a helmet around the head, pointing outwards
//                (64 magnetometers MAG_001.. and 32 axial gradiometers
//                GRAD_001.. of 50 mm baseline, interleaved), 3 reference
//                magnetometers above the helmet, 32 EEG electrodes on the
//                scalp, a trigger channel and an auxiliary one (a breathing
//                belt). 24 trials of 1 s, 200 points before each trigger,
//                alternately of type 1 (an evoked response of both
//                auditory cortices, peaking at 100 ms) and type 2 (of the
//                visual cortex, at 150 ms), in one segment.
// The signals are the field of current dipoles in a spherical head (the
// Sarvas formula) and their potential on the scalp, with ongoing 10 Hz
// activity, mains hum at 50 and 150 Hz, and white sensor noise of 5 fT per
// root hertz (MEG) and 0.1 uV per root hertz (EEG); stored as 16-bit
// integers scaled by amvbit (fT, uV, mV). The noise comes from a seeded
// generator of fixed definition, so every run writes the same bytes.
// The home folder, when given, is made (and left empty): the README's
// examples run on a fresh account.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/sample_writer.h"

namespace {

using Vec = std::array<double, 3>;

constexpr int rate = 1000;
constexpr int seconds = 30;
constexpr int points = seconds * rate;
constexpr int ntrials = 24;
constexpr int pretrigger = 200;
constexpr int trial_points = 1000;
constexpr int n_meg = 96;  // every third a gradiometer
constexpr int n_ref = 3;
constexpr int n_eeg = 32;

Vec operator+(Vec a, Vec b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec operator-(Vec a, Vec b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec operator*(double s, Vec a) { return {s * a[0], s * a[1], s * a[2]}; }
double dot(Vec a, Vec b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(Vec a, Vec b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double norm(Vec a) { return std::sqrt(dot(a, a)); }
Vec unit(Vec a) { return (1.0 / norm(a)) * a; }

// The magnetic field (T) at `r` of a current dipole `q` (A m) at `r0`
// inside a conducting sphere centred at the origin (Sarvas, 1987).
Vec sarvas(Vec r, Vec r0, Vec q)
{
    const Vec a_vec = r - r0;
    const double a = norm(a_vec), rn = norm(r);
    const double f = a * (rn * a + rn * rn - dot(r0, r));
    const Vec grad_f = (a * a / rn + dot(a_vec, r) / a + 2 * a + 2 * rn) * r - (a + 2 * rn + dot(a_vec, r) / a) * r0;
    const Vec qr0 = cross(q, r0);
    return (1e-7 / (f * f)) * (f * qr0 - dot(qr0, r) * grad_f);
}

// The potential (V) at `r` of a current dipole in an unbounded medium of
// conductivity 0.33 S/m, doubled for the scalp's boundary: microvolts for
// the sources below.
double potential(Vec r, Vec r0, Vec q)
{
    const Vec d = r - r0;
    const double n = norm(d);
    return 2.0 * dot(q, d) / (4 * M_PI * 0.33 * n * n * n);
}

// Points spread evenly over the sphere's directions within `max_polar`
// radians of the vertex (+z), the last kept only when `keep` says so.
template <typename Keep>
std::vector<Vec> cap_directions(int wanted, double max_polar, Keep keep)
{
    for (int n = wanted;; ++n) {
        std::vector<Vec> kept;
        const double z_end = std::cos(max_polar);
        for (int i = 0; i < n; ++i) {
            const double z = 1.0 - (1.0 - z_end) * (i + 0.5) / n;
            const double rho = std::sqrt(1.0 - z * z);
            const double phi = i * M_PI * (3.0 - std::sqrt(5.0));
            const Vec d = {rho * std::cos(phi), rho * std::sin(phi), z};
            if (keep(d))
                kept.push_back(d);
        }
        if (static_cast<int>(kept.size()) >= wanted) {
            kept.resize(static_cast<std::size_t>(wanted));
            return kept;
        }
    }
}

// A source: where, which way, and its strength (A m) at time t (s) of the
// recording.
struct Source {
    Vec at;
    Vec direction;
    double (*strength)(double t, int trial_type, double since_trigger);
};

Vec tangential(Vec at, Vec towards) { return unit(towards - (dot(towards, unit(at))) * unit(at)); }

double bump(double x, double centre, double width) { return std::exp(-std::pow((x - centre) / width, 2)); }

double auditory(double, int type, double s)
{
    return type == 1 ? 25e-9 * (-bump(s, 0.100, 0.020) + 0.6 * bump(s, 0.190, 0.035)) : 0.0;
}
double visual(double, int type, double s)
{
    return type == 2 ? 30e-9 * (bump(s, 0.150, 0.025) - 0.4 * bump(s, 0.260, 0.040)) : 0.0;
}
double alpha(double t, int, double)
{
    const double envelope = 0.55 + 0.45 * std::sin(2 * M_PI * 0.13 * t) * std::sin(2 * M_PI * 0.07 * t + 1.0);
    return 35e-9 * envelope * std::sin(2 * M_PI * 10.0 * t + 0.3 * std::sin(2 * M_PI * 0.05 * t));
}

// The trigger of trial k (from 0) and its code, 1 and 2 in turn.
int trigger_at(int k) { return 1500 + 1150 * k; }
int code_of(int k) { return 1 + k % 2; }

// Gaussian numbers from a generator whose sequence the standard fixes
// (std::normal_distribution's is the library's own): Box-Muller.
class Noise {
public:
    explicit Noise(unsigned seed) : engine_(seed) {}
    double operator()()
    {
        const double u1 = (static_cast<double>(engine_()) + 1.0) / 4294967296.0;
        const double u2 = static_cast<double>(engine_()) / 4294967296.0;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * M_PI * u2);
    }

private:
    std::mt19937 engine_;
};

struct Channel {
    std::string label;
    unsigned char type;
    const char *unit;
    float amvbit;
    std::vector<Vec> coils;  // positions (m)
    std::vector<float> weights;
    Vec direction;  // outwards
};

std::vector<Channel> channels()
{
    std::vector<Channel> out;
    // The helmet: an ellipsoid around the head, lower at the back and the
    // sides than over the face.
    const Vec axes = {0.105, 0.118, 0.110};
    const auto helmet = cap_directions(n_meg, 100.0 * M_PI / 180.0, [](Vec d) {
        const double polar = std::acos(d[2]);
        return polar <=
               (85.0 - 25.0 * std::max(0.0, d[1] / std::sqrt(d[0] * d[0] + d[1] * d[1] + 1e-12))) * M_PI / 180.0;
    });
    std::vector<Channel> mags, grads;
    for (int i = 0; i < n_meg; ++i) {
        const Vec d = helmet[static_cast<std::size_t>(i)];
        const Vec p = {axes[0] * d[0], axes[1] * d[1], axes[2] * d[2] + 0.01};
        const Vec normal = unit({d[0] / axes[0], d[1] / axes[1], d[2] / axes[2]});
        const bool gradiometer = i % 3 == 2;
        Channel c;
        c.type = SQ_CH_MAGNETIC;
        c.unit = "fT";
        c.amvbit = 0.25f;
        c.direction = normal;
        c.coils = {p};
        c.weights = {1.0f};
        if (gradiometer) {
            c.coils.push_back(p + 0.05 * normal);
            c.weights.push_back(-1.0f);
        }
        char label[16];
        std::snprintf(label, sizeof label, gradiometer ? "GRAD_%03d" : "MAG_%03d",
                      static_cast<int>((gradiometer ? grads.size() : mags.size()) + 1));
        c.label = label;
        (gradiometer ? grads : mags).push_back(c);
    }
    out.insert(out.end(), mags.begin(), mags.end());
    out.insert(out.end(), grads.begin(), grads.end());
    // References well above the helmet, one along each axis.
    const Vec refs[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < n_ref; ++k) {
        Channel c;
        c.type = SQ_CH_MAGNETIC_REF;
        c.unit = "fT";
        c.amvbit = 0.25f;
        c.direction = refs[k];
        c.coils = {Vec{0.03 * (k - 1), 0.0, 0.25}};
        c.weights = {1.0f};
        c.label = "REF_00" + std::to_string(k + 1);
        out.push_back(c);
    }
    // Electrodes on the scalp, a sphere of 90 mm.
    const auto scalp = cap_directions(n_eeg, 105.0 * M_PI / 180.0, [](Vec) { return true; });
    for (int k = 0; k < n_eeg; ++k) {
        Channel c;
        c.type = SQ_CH_ELECTRIC;
        c.unit = "uV";
        c.amvbit = 0.02f;
        c.direction = scalp[static_cast<std::size_t>(k)];
        c.coils = {0.09 * c.direction};
        c.weights = {1.0f};
        char label[16];
        std::snprintf(label, sizeof label, "EEG_%03d", k + 1);
        c.label = label;
        out.push_back(c);
    }
    out.push_back({"TRIGGER", SQ_CH_DIGITAL, "", 1.0f, {}, {}, {0, 0, 0}});
    out.push_back({"AUX_001", SQ_CH_AUXILIARY, "mV", 0.001f, {}, {}, {0, 0, 0}});
    return out;
}

// Every channel's values in its unit, channel after channel.
std::vector<double> signals(const std::vector<Channel> &chans)
{
    const Vec left = {-0.052, 0.008, 0.038}, right = {0.052, 0.008, 0.038}, occipital = {0.0, -0.062, 0.030},
              parietal = {0.0, -0.045, 0.055};
    const Source sources[] = {
        {left, tangential(left, {0, 0, 1}), auditory},
        {right, tangential(right, {0, 0, 1}), auditory},
        {occipital, tangential(occipital, {1, 0, 0}), visual},
        {parietal, tangential(parietal, {1, 0.3, 0}), alpha},
    };
    // Each source's field and potential for a unit strength at each channel.
    const std::size_t nsrc = sizeof sources / sizeof sources[0];
    std::vector<double> gain(chans.size() * nsrc, 0.0);
    for (std::size_t c = 0; c < chans.size(); ++c)
        for (std::size_t s = 0; s < nsrc; ++s) {
            const Channel &ch = chans[c];
            double g = 0.0;
            if (ch.type == SQ_CH_MAGNETIC || ch.type == SQ_CH_MAGNETIC_REF)
                for (std::size_t j = 0; j < ch.coils.size(); ++j)
                    g += ch.weights[j] * 1e15 *
                         dot(sarvas(ch.coils[j], sources[s].at, sources[s].direction), ch.direction);
            else if (ch.type == SQ_CH_ELECTRIC)
                g = 1e6 * potential(ch.coils[0], sources[s].at, sources[s].direction);
            gain[c * nsrc + s] = g;
        }
    // The trial each time point belongs to, and the time since its trigger.
    std::vector<int> type(points, 0);
    std::vector<double> since(points, -1.0);
    for (int k = 0; k < ntrials; ++k)
        for (int t = trigger_at(k) - pretrigger; t < trigger_at(k) - pretrigger + trial_points; ++t) {
            type[static_cast<std::size_t>(t)] = code_of(k);
            since[static_cast<std::size_t>(t)] = (t - trigger_at(k)) / static_cast<double>(rate);
        }
    const Vec hum_field = {150.0, -100.0, 320.0};  // fT, from far away: the same at every sensor
    const double meg_noise = 5.0 * std::sqrt(rate / 2.0), eeg_noise = 0.1 * std::sqrt(rate / 2.0);
    Noise noise(20260315);
    std::vector<double> values(chans.size() * points, 0.0);
    std::vector<double> strength(nsrc);
    for (int t = 0; t < points; ++t) {
        const double time = t / static_cast<double>(rate);
        for (std::size_t s = 0; s < nsrc; ++s)
            strength[s] =
                sources[s].strength(time, type[static_cast<std::size_t>(t)], since[static_cast<std::size_t>(t)]);
        const double hum = std::sin(2 * M_PI * 50.0 * time) + 0.3 * std::sin(2 * M_PI * 150.0 * time + 0.5);
        for (std::size_t c = 0; c < chans.size(); ++c) {
            const Channel &ch = chans[c];
            double v = 0.0;
            for (std::size_t s = 0; s < nsrc; ++s)
                v += gain[c * nsrc + s] * strength[s];
            if (ch.type == SQ_CH_MAGNETIC || ch.type == SQ_CH_MAGNETIC_REF) {
                double weight = 0.0;
                for (float w : ch.weights)
                    weight += w;
                v += weight * hum * dot(hum_field, ch.direction) + meg_noise * noise();
            } else if (ch.type == SQ_CH_ELECTRIC) {
                v += 4.0 * hum + eeg_noise * noise();
            } else if (ch.type == SQ_CH_DIGITAL) {
                v = 0;
                for (int k = 0; k < ntrials; ++k)
                    if (t >= trigger_at(k) && t < trigger_at(k) + 50)
                        v = code_of(k);
            } else {
                v = 0.8 * std::sin(2 * M_PI * 0.25 * time) + 0.01 * noise();
            }
            values[c * points + static_cast<std::size_t>(t)] = v;
        }
    }
    return values;
}

void write_sample(const std::string &data)
{
    const std::vector<Channel> chans = channels();
    const std::vector<double> values = signals(chans);
    fixtures::SampleLayout layout;
    layout.nchan = static_cast<int>(chans.size());
    layout.ntp = points;
    layout.data_type = 3;
    layout.rawfile = 1;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = static_cast<float>(rate);
    h->hw_hig_fr = 330.0f;
    for (std::size_t i = 0; i < chans.size(); ++i) {
        const Channel &c = chans[i];
        ch_info &ch = h->ch[i];
        ch.type = c.type;
        sq_text::copy(ch.label, c.label.c_str());
        sq_text::copy(ch.unit, c.unit);
        ch.amvbit = c.amvbit;
        ch.calib = 1.0f;
        ch.ncoils = static_cast<int>(c.coils.size());
        for (std::size_t j = 0; j < c.coils.size(); ++j) {
            ch.wgt[j] = c.weights[j];
            for (int k = 0; k < 3; ++k) {
                ch.pos[j].r_s.comp[k] = static_cast<float>(1000.0 * c.coils[j][static_cast<std::size_t>(k)]);
                ch.pos[j].u_s.comp[k] = static_cast<float>(c.direction[static_cast<std::size_t>(k)]);
            }
        }
        switch (c.type) {
        case SQ_CH_MAGNETIC: ++h->nmagch; break;
        case SQ_CH_MAGNETIC_REF: ++h->nmagrefch; break;
        case SQ_CH_ELECTRIC: ++h->nelech; break;
        case SQ_CH_DIGITAL: ++h->ndigitch; break;
        default: ++h->nauxch; break;
        }
    }
    sq_text::copy(h->first_name, "Sample");
    sq_text::copy(h->last_name, "Subject");
    sq_text::copy(h->date, "15.03.2026");
    sq_text::copy(h->time, "10:20:30");
    h->itri = n_meg + n_ref + n_eeg + 1;
    h->no_segments = 1;
    h->sgmt[0] = {h->start_data, points, 1, ntrials, 0};
    h->nsmpl = ntrials;
    for (int k = 0; k < ntrials; ++k)
        h->smpl[k] = {trigger_at(k) - pretrigger, trial_points, pretrigger, code_of(k), 0};
    // Stored counts of amvbit, which must fit 16 bits.
    std::vector<double> counts(values.size());
    for (std::size_t c = 0; c < chans.size(); ++c)
        for (std::size_t t = 0; t < static_cast<std::size_t>(points); ++t) {
            const double v = std::round(values[c * points + t] / chans[c].amvbit);
            if (std::fabs(v) > 32767)
                throw std::runtime_error(chans[c].label + " does not fit 16 bits");
            counts[c * points + t] = v;
        }
    fixtures::write_recording(data + "/sample.raw", *h, [&](int channel, long long t) {
        return counts[static_cast<std::size_t>(channel - 1) * points + static_cast<std::size_t>(t)];
    });
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_sample_recordings DATA [HOME]\n");
        return 2;
    }
    try {
        const std::string data = argv[1];
        std::filesystem::create_directories(data);
        if (argc > 2)
            std::filesystem::create_directories(argv[2]);
        write_sample(data);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_sample_recordings: %s\n", e.what());
        return 1;
    }
    return 0;
}
