// The megsamples plug-in: samples of chosen channels of a recording, scaled
// to physical units, as a (channels) x (points) double matrix.
#include "mex.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "data/sq_lib_file.h"
#include "entry/entry.h"
#include "header/sq_lib_header.h"
#include "support/rk_ini.h"
#include "support/rk_stream.h"

namespace {

constexpr mwSize name_size = 256;
constexpr const char *fallback_ini = "c:/corvina/config/browser.ini";

void print_usage()
{
    mexPrintf("\nmegsamples v2.1.W64RN\n");
    mexPrintf("Reader of biomagnetic data.\n");
    mexPrintf("Usage: ");
    mexPrintf("megsamples( channel list , offset , number of points , [path +]file name  )\n");
    mexPrintf("Example:\n");
    mexPrintf("a = megsamples([1 2 3],0,1000,'e:/raw/sbjt01/sbjt0101.raw')\n");
    mexPrintf("Result is a matrix with dimension of (number of channel)x(number of points).\n\n");
}

// A double cut towards zero; values no int can hold (and NaN) give `outside`.
int cut_to_int(double v, int outside)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return outside;
    return static_cast<int>(v);
}

// The home folder: HOME, else HOMEDRIVE followed by HOMEPATH, else empty;
// without one trailing "/".
std::string home_folder()
{
    std::string home;
    if (const char *h = std::getenv("HOME"))
        home = h;
    else if (const char *drive = std::getenv("HOMEDRIVE"))
        if (const char *path = std::getenv("HOMEPATH"))
            home = std::string(drive) + path;
    if (!home.empty() && home.back() == '/')
        home.pop_back();
    return home;
}

bool configuration_present(const std::string &home)
{
    iniFileStruct *ini = rk_iniOpen((home + "/browser.ini").c_str(), iniRead);
    if (ini == nullptr)
        ini = rk_iniOpen(fallback_ini, iniRead);
    if (ini == nullptr)
        return false;
    rk_iniClose(ini);
    return true;
}

// The samples of one call: one zero-filled block of n x npoints floats and a
// pointer to each channel's row.
struct SampleBuffers {
    std::unique_ptr<float[]> values;
    std::unique_ptr<float *[]> rows;

    bool allocate(int n, int npoints)
    {
        std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(npoints);
        values.reset(new (std::nothrow) float[count == 0 ? 1 : count]());
        rows.reset(new (std::nothrow) float *[n == 0 ? 1 : n]);
        if (!values || !rows)
            return false;
        for (int j = 0; j < n; ++j)
            rows[j] = values.get() + static_cast<std::size_t>(j) * npoints;
        return true;
    }
};

// What a call ends with: a matrix, an error to raise, or neither (no
// configuration file: the call returns nothing).
struct Outcome {
    mxArray *matrix = nullptr;
    const char *error = nullptr;
};

Outcome read_samples(const mxArray *const prhs[])
{
    Outcome outcome;
    char name[name_size];
    bool name_fits = mxGetString(prhs[3], name, name_size) == 0;

    const mxArray *chlist = prhs[0];
    std::size_t m = mxGetM(chlist), ncol = mxGetN(chlist);
    std::size_t length = m > ncol ? m : ncol;
    const double *given = mxGetPr(chlist);
    if (given == nullptr)
        length = 0;
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        outcome.error = "ERROR: Not enough memory for the samples asked for.";
        return outcome;
    }
    int n = static_cast<int>(length);
    int offset = cut_to_int(mxGetScalar(prhs[1]), 0);
    int npoints = cut_to_int(mxGetScalar(prhs[2]), 0);
    // No points asked for: an n x 0 result, without letting the reader take
    // the recording's own length into buffers sized by the request.
    if (npoints < 0)
        npoints = 0;

    std::unique_ptr<int[]> list(new (std::nothrow) int[n == 0 ? 1 : n]);
    SampleBuffers buffers;
    if (!list || !buffers.allocate(n, npoints)) {
        outcome.error = "ERROR: Not enough memory for the samples asked for.";
        return outcome;
    }
    for (int j = 0; j < n; ++j)
        list[j] = cut_to_int(given[j], 0);

    std::string home = home_folder();
    mexPrintf("INIDIR-INIT\n\n");
    mexPrintf("%s", home.c_str());
    mexPrintf("\nINIDIR-END\n");
    if (!configuration_present(home)) {
        mexPrintf("ERROR: configuration file not found.");
        return outcome;
    }

    if (!name_fits) {
        outcome.error = "Error in reading data.";
        return outcome;
    }
    // An empty list or no points: nothing to read, but the file must exist.
    if (n == 0 || npoints == 0) {
        FILE *file = sq_open_recording(name);
        if (file == nullptr) {
            outcome.error = "Error in reading data.";
            return outcome;
        }
        std::fclose(file);
    } else if (biomagreaderdata(buffers.rows.get(), n, list.get(), offset, npoints, name) != 0) {
        outcome.error = "Error in reading data.";
        return outcome;
    }

    mxArray *matrix = mxCreateDoubleMatrix(static_cast<mwSize>(n), static_cast<mwSize>(npoints), mxREAL);
    double *out = mxGetPr(matrix);
    for (int i = 0; i < npoints; ++i)
        for (int j = 0; j < n; ++j)
            *out++ = buffers.rows[j][i];
    outcome.matrix = matrix;
    return outcome;
}

} // namespace

int biomagreaderdata(float **buffers, int n, int *list, int offset, int npoints, char *path)
{
    FILE *file = sq_open_recording(path);
    if (file == nullptr)
        return -1;
    rk_read_error_scope reads;
    std::unique_ptr<header640> h(new (std::nothrow) header640(sq_read_header(file, path)));
    if (h && reads.error() == 0)
        sq_read_data_ref(buffers, *h, n, list, offset, npoints, file);
    else if (!h)
        std::fputs("\n ERROR! Not enough memory for data transfer\n", stderr);
    std::fclose(file);
    return reads.error() == 0 ? 0 : -1;
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs < 4 || nlhs > 1) {
        print_usage();
        mexErrMsgTxt(nlhs > 1 ? "ERROR: Too many output arguments" : "ERROR: Four input required.");
    }
    Outcome outcome = read_samples(prhs);
    if (outcome.error != nullptr)
        mexErrMsgTxt(outcome.error);
    if (outcome.matrix != nullptr)
        plhs[0] = outcome.matrix;
}
