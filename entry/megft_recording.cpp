// The toolbox's plug-in megft_recording: what the library says of a
// recording (channel kinds, coils, SI units and factors, the trigger
// channel, the time points stored and held, segments and trials), so that
// the toolbox only converts those answers into FieldTrip's words.
#include "mex.h"

#include <algorithm>
#include <new>
#include <vector>

#include "data/sq_recording.h"
#include "entry/entry.h"

namespace {

constexpr mwSize name_size = 256;

mxArray *column(const std::vector<double> &values)
{
    mxArray *a = mxCreateDoubleMatrix(values.size(), 1, mxREAL);
    double *out = mxGetPr(a);
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = values[i];
    return a;
}

template <std::size_t N>
mxArray *table(const char *(&names)[N])
{
    mwSize dims[2] = {1, 1};
    return mxCreateStructArray(2, dims, static_cast<int>(N), names);
}

// Segments or trials: a struct of columns, one row per span.
mxArray *spans(const sq_recording *r, bool trials)
{
    std::vector<sq_span> found(SQ_MAX_TRIALS);
    const int n = trials ? sq_recording_trials(r, found.data(), SQ_MAX_TRIALS)
                         : sq_recording_segments(r, found.data(), SQ_MAX_TRIALS);
    std::vector<double> start, length, pre, type, quality;
    for (int i = 0; i < n; ++i) {
        start.push_back(found[i].start);
        length.push_back(found[i].length);
        pre.push_back(found[i].pre);
        type.push_back(found[i].type);
        quality.push_back(found[i].quality);
    }
    static const char *names[] = {"start", "length", "pre", "type", "quality"};
    mxArray *s = table(names);
    mxSetField(s, 0, "start", column(start));
    mxSetField(s, 0, "length", column(length));
    mxSetField(s, 0, "pre", column(pre));
    mxSetField(s, 0, "type", column(type));
    mxSetField(s, 0, "quality", column(quality));
    return s;
}

mxArray *describe(const sq_recording *r)
{
    const int nchan = std::min(std::max(sq_recording_header(r)->nchan, 0), SQ_MAX_CHANNELS);
    std::vector<const char *> kinds, units;
    std::vector<double> coils, factors;
    std::vector<sq_channel> channels(nchan);
    for (int c = 1; c <= nchan; ++c) {
        sq_channel &channel = channels[c - 1];
        sq_recording_channel(r, c, &channel, nullptr);
        kinds.push_back(sq_channel_kind_name(channel.kind));
        units.push_back(channel.unit.si);
        coils.push_back(channel.coils);
        factors.push_back(channel.unit.factor);
    }
    const sq_layout layout = sq_recording_layout(r);
    static const char *names[] = {"kind",          "coils",       "unit",     "factor", "trigger",
                                  "points_stored", "points_held", "segments", "trials"};
    mxArray *s = table(names);
    mxSetField(s, 0, "kind", mxCreateCharMatrixFromStrings(kinds.size(), kinds.data()));
    mxSetField(s, 0, "coils", column(coils));
    mxSetField(s, 0, "unit", mxCreateCharMatrixFromStrings(units.size(), units.data()));
    mxSetField(s, 0, "factor", column(factors));
    mxSetField(s, 0, "trigger", mxCreateDoubleScalar(sq_recording_trigger(r)));
    mxSetField(s, 0, "points_stored", mxCreateDoubleScalar(layout.points_stored));
    mxSetField(s, 0, "points_held", mxCreateDoubleScalar(layout.points_held));
    mxSetField(s, 0, "segments", spans(r, false));
    mxSetField(s, 0, "trials", spans(r, true));
    return s;
}

// The description of the recording named by `input` into `out`; the error
// to raise, or null. Everything it holds is released before it returns.
const char *read_description(const mxArray *input, mxArray **out, sq_result *result)
{
    char name[name_size];
    if (!sq_take_name(input, name, name_size))
        return "megft_recording needs the name of a file";
    sq_recording *recording = sq_recording_open(name, SQ_OPEN_RECORDING, result);
    if (recording == nullptr)
        return result->message;
    const char *error = nullptr;
    try {
        *out = describe(recording);
    } catch (const std::bad_alloc &) {
        error = "megft_recording: not enough memory";
    }
    sq_recording_free(recording);
    return error;
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs != 1 || nlhs > 1)
        mexErrMsgTxt("Usage: description = megft_recording(file name)");
    sq_result result;
    mxArray *description = nullptr;
    const char *error = read_description(prhs[0], &description, &result);
    if (error != nullptr)
        mexErrMsgTxt(error);
    plhs[0] = description;
}
