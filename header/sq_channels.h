// What each channel of a header is: its kind, the SI unit and factor of its
// unit text, and which channel carries the trigger codes. Every adapter
// (MATLAB, FieldTrip, MNE, megdump) takes these answers from here.
#pragma once

#include <cstddef>

#include "header640.h"

// The kinds of channel a recording holds. The type byte's bits map to them:
// magnetic 2 is MEG, magnetic reference 8 is a reference, electric 1 and
// electric reference 4 are EEG, digital 64 is a trigger, auxiliary 16 is
// auxiliary, flag 128 is a flag; a parameter channel 32 labelled "TRIGGER"
// is a trigger, any other is other, as are 0, 255 and any other byte. The
// trigger channel (sq_trigger_channel) is a trigger whatever its byte.
enum sq_channel_kind {
    SQ_KIND_MEG = 0,
    SQ_KIND_REFERENCE = 1,
    SQ_KIND_EEG = 2,
    SQ_KIND_TRIGGER = 3,
    SQ_KIND_AUXILIARY = 4,
    SQ_KIND_FLAG = 5,
    SQ_KIND_OTHER = 6,
};

// The kind's name as the tables of cases and the adapters write it: "meg",
// "reference", "eeg", "trigger", "auxiliary", "flag", "other".
const char *sq_channel_kind_name(sq_channel_kind kind);

// The SI unit of a unit text and the factor that turns a value in the text's
// unit into it. `si` is "T", "V" or "A", or empty when the text names none of
// them (then the factor is 1 and the values stay as read).
struct sq_unit {
    char si[2];
    double factor;
};

// The unit table: blanks around the text are left out; then the text is one
// of the bases T, V, A, alone or behind one prefix: f (1e-15), p (1e-12),
// n (1e-9), the micro sign (u, the Latin-1 byte 0xB5, the UTF-8 bytes of the
// micro sign or of the Greek mu) (1e-6), m (1e-3) or k (1e3). Any other text
// (empty, "Hz", "mm", "uT2") is no unit. At most `width` bytes are read, and
// none after a zero byte.
sq_unit sq_unit_of(const char *text, std::size_t width);

// The channel that carries the recording's trigger codes, counted from 1,
// or 0 when there is none. A run file's header (raw_header_type and
// header_type 3), whose itri counts channel blocks from 0, names its
// trigger by label: the channel labelled "AUX_0" or "TRIGGER" (of several,
// the one at place itri + 1, else the last). Otherwise, and for a run file
// with no such label: the channel itri names, when it lies within 1 to
// nchan and is a parameter, digital or flag channel; else the first
// parameter channel labelled "TRIGGER" (blanks around labels left out).
int sq_trigger_channel(const header640 &h);

// The kind the type byte alone gives (a parameter channel is other): what
// a header's table says of a channel before its trigger and labels are
// looked at.
sq_channel_kind sq_kind_of_type(unsigned char type);

// One channel as every adapter describes it.
struct sq_channel {
    sq_channel_kind kind;
    int coils;     // ncoils, within 0 and 10
    sq_unit unit;  // empty, factor 1, for trigger and flag channels (codes),
                   // and for MEG and reference channels whose unit is not T
};

// Channel `channel` (from 1, within 1 to nchan and 640) of `h`.
sq_channel sq_channel_of(const header640 &h, int channel);
