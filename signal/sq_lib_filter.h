// In-place filters for one channel of 32-bit samples, and the complex FFT.
#pragma once

#include "../header/header640.h"

// Every element becomes the difference to its predecessor; the first element
// gets the same difference as the second (x[1] - x[0]). Channels of fewer
// than two samples are left unchanged.
void sq_derivate_flt(float *x, int n);

// Puts the count samples x[index - 1] .. x[index + count - 2] on the straight
// line from a = x[index - 2] to b = x[index + count - 2]. The caller keeps
// both ends inside the channel; an index below 2 or a count below 1 changes
// nothing.
void sq_artefact_filter(float *x, int index, int count);

// Envelope: each sample becomes the mean of the absolute values around it
// (half width h, a negative h meaning 5, at most n / 2); the divisor is one
// more than the number of values summed. A half width of 0 changes nothing.
void sq_rectifier_flt(float *x, int n, int h);

// Removes from the channel the part that follows the reference r over a
// sliding window of half width h (at least 1), after removing both means.
// The reference is not changed.
void sq_correlation_flt(float *x, const float *r, int n, int h);

// Zero-phase Butterworth-type high-pass (cut-off fc at sampling frequency fs):
// second order when `order` is 0 (n at least 2), fourth order otherwise (n at
// least 4). The first two samples of a fourth-order high-pass see only the
// forward pass. Shorter channels are left unchanged.
void sq_flthp(float *x, float fs, float fc, float order, int n);

// Zero-phase Butterworth-type low-pass, with the same conventions as sq_flthp.
void sq_fltlp(float *x, float fs, float fc, float order, int n);

// Fourth-order band-pass over a copy of the channel padded with 512 mirrored
// samples at each end: low-pass at lp when lp > 0 (skipped with a message when
// above fs / 2), high-pass at hp when hp > 0. The high-pass removes the
// channel's mean first, and the mean is not added back.
void sq_bandpass_filter(float *x, int n, float fs, float lp, float hp);

// Second-order notch at f0 with band width bw, one forward pass, no gain
// correction; the first sample keeps its value.
void notch_filter(float *x, int n, float f0, float bw, float fs);

// Subtracts heartbeat artefacts from the nch channels data[0..nch-1], each
// holding n samples from sample `offset` on. The template recording
// `template_file` holds one heartbeat template per channel and the beat times
// in its sample list; channels are matched to templates by channel number and
// type (chans[i]). Unmatched channels, and channels matched only with the
// template file's first channel, are left unchanged.
void heart_filter(float **data, const char *template_file, int n, int offset, const ch_info *chans, int nch);

// In-place radix-2 complex FFT of nn complex values (re, im pairs), nn a power
// of two. Direction +1 gives sum x[j] exp(+2 pi i j m / nn); -1 gives nn
// times the inverse transform. Any other nn, or direction 0, changes nothing.
void four1(float *data, int nn, int direction);
