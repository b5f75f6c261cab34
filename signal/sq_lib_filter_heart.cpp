// Subtraction of heartbeat artefacts by templates read from a template
// recording.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "data/sq_lib_file.h"
#include "header/sq_lib_header.h"
#include "signal/heart_beats.h"
#include "signal/sq_lib_filter.h"
#include "signal/work_buffer.h"
#include "support/rk_platform.h"
#include "support/rk_stream.h"
#include "support/sq_message.h"

namespace {

const char *const msg_cant_open = "\n ERROR ! Can't open data file %s\n";
const char *const msg_no_buffer = "\n ERROR!  can't allocate buffer memory";

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// False, with the channels untouched, when the buffers cannot be had.
bool filter(float **data, const char *template_file, int n, int offset, const ch_info *chans, int nch)
{
    File f(rk_fopen_regular(template_file));
    if (!f) {
        sq_warn(msg_cant_open, template_file);
        return true;
    }
    const auto h = std::make_unique<header640>(sq_read_header(f.get(), template_file));

    // A template cannot hold more samples than the file has room for, at two
    // bytes for the narrowest stored value.
    std::int64_t length = h->ntpch;
    const std::int64_t bytes = rk_stream_size(f.get());
    if (bytes >= 0)
        length = std::min(length, bytes / 2);
    if (length <= 0)
        return true;
    const int L = static_cast<int>(length);

    // Template of each data channel: the last template-file channel with the
    // same number and type; the file's first channel counts as none.
    const int nchan = std::clamp(h->nchan, 0, SQ_MAX_CHANNELS);
    std::vector<int> matched;     // data channels that have a template
    std::vector<int> file_chans;  // their channel numbers in the template file
    for (int i = 0; i < nch; ++i) {
        int t = 1;
        for (int k = 1; k <= nchan; ++k)
            if (h->ch[k - 1].number == chans[i].number && h->ch[k - 1].type == chans[i].type)
                t = k;
        if (t > 1 && data[i] != nullptr) {
            matched.push_back(i);
            file_chans.push_back(t);
        }
    }
    if (matched.empty())
        return true;

    sq_signal::FloatBuffer work = sq_signal::make_buffer(n);
    if (!work)
        return false;
    std::vector<sq_signal::FloatBuffer> buffers;
    for (std::size_t m = 0; m < matched.size(); ++m) {
        buffers.push_back(sq_signal::make_buffer(L));
        if (!buffers.back())
            return false;
    }

    // Samples 0 .. L-1 of the matched channels, at most as many channels per
    // read as the reader takes.
    for (std::size_t first = 0; first < matched.size(); first += SQ_MAX_READ_CHANNELS) {
        const std::size_t count = std::min<std::size_t>(SQ_MAX_READ_CHANNELS, matched.size() - first);
        std::vector<float *> out(count);
        for (std::size_t m = 0; m < count; ++m)
            out[m] = buffers[first + m].get();
        sq_read_data_ref(out.data(), *h, static_cast<int>(count), &file_chans[first], 0, L, f.get());
    }
    f.reset();

    std::vector<const float *> templates(static_cast<std::size_t>(nch), nullptr);
    for (std::size_t m = 0; m < matched.size(); ++m)
        templates[static_cast<std::size_t>(matched[m])] = buffers[m].get();

    const int nsmpl = std::clamp(h->nsmpl, 0, SQ_MAX_TRIALS);
    std::vector<std::int64_t> onsets(static_cast<std::size_t>(nsmpl));
    for (int k = 0; k < nsmpl; ++k)
        onsets[static_cast<std::size_t>(k)] = std::int64_t(h->smpl[k].start) - h->smpl[k].ntppre;

    sq_signal::subtract_heartbeats(data, templates.data(), nch, n, offset, L, onsets, h->smpfq, work.get());
    return true;
}

}  // namespace

void heart_filter(float **data, const char *template_file, int n, int offset, const ch_info *chans, int nch)
{
    if (data == nullptr || template_file == nullptr || chans == nullptr || n <= 0 || nch <= 0)
        return;
    bool done;
    try {
        done = filter(data, template_file, n, offset, chans, nch);
    } catch (const std::bad_alloc &) {
        // Only bookkeeping before the subtraction allocates.
        done = false;
    }
    if (!done)
        sq_warn("%s", msg_no_buffer);
}
