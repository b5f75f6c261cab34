// Channel kinds, the unit table and the trigger channel of a header.
#include "header/sq_channels.h"

#include <cstring>

namespace {

struct Prefix {
    const char *text;
    double factor;
};

// Each prefix is matched as the whole text before the base.
constexpr Prefix prefixes[] = {
    {"", 1.0},      {"f", 1e-15},       {"p", 1e-12},       {"n", 1e-9}, {"u", 1e-6},
    {"\xB5", 1e-6}, {"\xC2\xB5", 1e-6}, {"\xCE\xBC", 1e-6}, {"m", 1e-3}, {"k", 1e3},
};

constexpr char bases[] = {'T', 'V', 'A'};

// A blank as the header's texts have them: a space or a control byte.
bool blank(char c) { return c == ' ' || (static_cast<unsigned char>(c) < 0x20 && c != '\0'); }

// The text of a field without the blanks around it: [*first, *first + *n).
void trimmed(const char *text, std::size_t width, const char **first, std::size_t *n)
{
    std::size_t end = sq_text::length(text, width), begin = 0;
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    *first = text + begin;
    *n = end - begin;
}

bool labelled(const ch_info &c, const char *text)
{
    const char *label;
    std::size_t n;
    trimmed(c.label, sizeof c.label, &label, &n);
    return n == std::strlen(text) && std::memcmp(label, text, n) == 0;
}

bool labelled_trigger(const ch_info &c) { return labelled(c, "TRIGGER"); }

// The trigger of a run file's header (format codes 3 and 3): its reader
// sets itri to the place, counted from 0 among the channel blocks of the
// text, of the last block named "AUX_0" or "TRIGGER", whatever the slot it
// fills. The trigger is the channel so labelled; of several, the one at
// that place when there is one (the blocks follow the slots), else the
// last. 0 when no channel is so labelled.
int runfile_trigger(const header640 &h, int nchan)
{
    if (h.raw_header_type != 3 || h.header_type != 3)
        return 0;
    int last = 0;
    for (int c = 1; c <= nchan; ++c) {
        if (!labelled(h.ch[c - 1], "AUX_0") && !labelled(h.ch[c - 1], "TRIGGER"))
            continue;
        if (c == h.itri + 1)
            return c;
        last = c;
    }
    return last;
}

}  // namespace

const char *sq_channel_kind_name(sq_channel_kind kind)
{
    switch (kind) {
    case SQ_KIND_MEG: return "meg";
    case SQ_KIND_REFERENCE: return "reference";
    case SQ_KIND_EEG: return "eeg";
    case SQ_KIND_TRIGGER: return "trigger";
    case SQ_KIND_AUXILIARY: return "auxiliary";
    case SQ_KIND_FLAG: return "flag";
    case SQ_KIND_OTHER: break;
    }
    return "other";
}

sq_unit sq_unit_of(const char *text, std::size_t width)
{
    sq_unit none = {{'\0', '\0'}, 1.0};
    const char *t;
    std::size_t n;
    trimmed(text, width, &t, &n);
    if (n == 0)
        return none;
    const char base = t[n - 1];
    bool known_base = false;
    for (char b : bases)
        known_base = known_base || b == base;
    if (!known_base)
        return none;
    for (const Prefix &p : prefixes) {
        const std::size_t length = std::strlen(p.text);
        if (length == n - 1 && std::memcmp(t, p.text, length) == 0)
            return sq_unit{{base, '\0'}, p.factor};
    }
    return none;
}

int sq_trigger_channel(const header640 &h)
{
    const int nchan = h.nchan < SQ_MAX_CHANNELS ? h.nchan : SQ_MAX_CHANNELS;
    if (const int runfile = runfile_trigger(h, nchan))
        return runfile;
    if (h.itri >= 1 && h.itri <= nchan) {
        const unsigned char type = h.ch[h.itri - 1].type;
        if (type == SQ_CH_PARAMETER || type == SQ_CH_DIGITAL || type == SQ_CH_FLAG)
            return h.itri;
    }
    for (int c = 1; c <= nchan; ++c)
        if (h.ch[c - 1].type == SQ_CH_PARAMETER && labelled_trigger(h.ch[c - 1]))
            return c;
    return 0;
}

sq_channel_kind sq_kind_of_type(unsigned char type)
{
    switch (type) {
    case SQ_CH_MAGNETIC: return SQ_KIND_MEG;
    case SQ_CH_MAGNETIC_REF: return SQ_KIND_REFERENCE;
    case SQ_CH_ELECTRIC:
    case SQ_CH_ELECTRIC_REF: return SQ_KIND_EEG;
    case SQ_CH_DIGITAL: return SQ_KIND_TRIGGER;
    case SQ_CH_AUXILIARY: return SQ_KIND_AUXILIARY;
    case SQ_CH_FLAG: return SQ_KIND_FLAG;
    default: return SQ_KIND_OTHER;
    }
}

sq_channel sq_channel_of(const header640 &h, int channel)
{
    const ch_info &c = h.ch[channel - 1];
    sq_channel out;
    out.coils = c.ncoils < 0 ? 0 : c.ncoils > SQ_MAX_COILS ? SQ_MAX_COILS : c.ncoils;
    out.kind = sq_kind_of_type(c.type);
    if ((c.type == SQ_CH_PARAMETER && labelled_trigger(c)) || channel == sq_trigger_channel(h))
        out.kind = SQ_KIND_TRIGGER;
    out.unit = sq_unit_of(c.unit, sizeof c.unit);
    const bool codes = out.kind == SQ_KIND_TRIGGER || out.kind == SQ_KIND_FLAG;
    const bool magnetic = out.kind == SQ_KIND_MEG || out.kind == SQ_KIND_REFERENCE;
    if (codes || (magnetic && out.unit.si[0] != 'T'))
        out.unit = sq_unit{{'\0', '\0'}, 1.0};
    return out;
}
