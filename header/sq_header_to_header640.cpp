// Conversion of the legacy 256-channel record into the 640-channel record.
#include "header/sq_lib_header.h"
#include "support/sq_message.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Copies a text field up to its terminating zero, never past its width.
template <std::size_t N>
void copy_text(char (&dst)[N], const char (&src)[N])
{
    // Writes no terminating zero, so the destination must already be zeroed. A text that fills the
    // whole field stays without one.
    std::memcpy(dst, src, sq_text::length(src));
}

// The year of the recording from the last five characters of its date; 2003
// when they hold no number above 999. A date shorter than five characters
// is read from its start.
int recording_year(const char (&date)[16])
{
    std::size_t n = sq_text::length(date);
    std::size_t from = n >= 5 ? n - 5 : 0;
    // One byte wider than the date and zeroed, so strtol finds an end whatever was copied.
    char tail[sizeof date + 1] = {};
    std::memcpy(tail, date + from, n - from);
    long year = std::strtol(tail, nullptr, 10);
    // A tail of " 1998" gives 1998, as strtol skips the leading blank; a date of just "98" gives
    // 98, which is too small, and so 2003.
    return year > 999 ? static_cast<int>(year) : 2003;
}

int raw_format_code(const header &h, int year)
{
    switch (h.header_type) {
    case 0:
    case 1:
        // With so few magnetic channels the year decides: 2003 and later give 41, earlier years 2.
        // A date without a usable year counts as 2003 and therefore gives 41.
        if (h.nmagch <= 29)
            return year > 2002 ? 41 : 2;
        // Compares the first seven characters only, so a label with a suffix after "MAG_REF"
        // matches too, while "MAG_000" below must be the whole label.
        if (std::strncmp(h.ch[0].label, "MAG_REF", 7) == 0)
            return 3;
        if (sq_text::equals(h.ch[0].label, "MAG_000"))
            return 31;
        return 0;
    case 2: return 2;
    case 3: return 3;
    case 4: return 31;
    default: return 0;
    }
}

// Keeps header types 0 and 1 apart as 10 and 11, which raw_format_code treats alike. Unknown types
// give 0.
int layout_code(int header_type)
{
    switch (header_type) {
    case 0: return 10;
    case 1: return 11;
    case 2: return 2;
    case 3: return 3;
    case 4: return 31;
    default: return 0;
    }
}

// Depends on rawfile first; isns matters only when rawfile is 1, where 39 gives 6 and 40 gives 0.
int storage_code(const header &h)
{
    if (h.rawfile == 1)
        return h.isns < 40 ? 6 : 0;
    if (h.rawfile == 0)
        return 2;
    return 0;
}

}  // namespace

// Takes and returns whole records by value; sq_header_to_header640_into does the same work without
// those copies.
header640 sq_header_to_header640(header h)
{
    header640 r;
    sq_header_to_header640_into(h, r);
    return r;
}

void sq_header_to_header640_into(const header &h, header640 &r)
{
    // Must come first: copy_text relies on the zeros, and fields not set below, such as sub_info
    // and conf_file, keep them.
    std::memset(&r, 0, sizeof r);
    // Checked before any field is filled, so a refused header leaves r all zero, and the copy of
    // the trials below cannot run past the table.
    if (h.nsmpl > SQ_MAX_TRIALS) {
        sq_warn("\n ERROR! nsmpl %d exceeds the %d trials a header can hold\n", h.nsmpl, SQ_MAX_TRIALS);
        return;
    }

    copy_text(r.stname, h.stname);
    sq_text::copy(r.stver, "2.0");
    copy_text(r.first_name, h.first_name);
    copy_text(r.last_name, h.last_name);
    copy_text(r.id, h.id);
    copy_text(r.notes, h.notes);
    copy_text(r.time, h.time);
    copy_text(r.date, h.date);

    r.nchan = h.nchan;
    r.nelech = h.nelech;
    r.nelerefch = h.nelerefch;
    r.nmagch = h.nmagch;
    r.nmagrefch = h.nmagrefch;
    r.nauxch = h.nauxch;
    r.nparamch = h.nparamch;

    r.data_type = storage_code(h);
    r.smpfq = h.smpfq;
    r.hw_low_fr = h.hw_low_fr;
    r.hw_hig_fr = h.hw_hig_fr;
    r.ntpdata = h.ntpdata;

    // The whole recording is described as one segment: its start is header_size, its length
    // ntpdata and its number of trials nsmpl.
    r.no_segments = 1;
    r.sgmt[0].start = h.header_size;
    r.sgmt[0].ntptot = h.ntpdata;
    r.sgmt[0].no_samples = h.nsmpl;

    r.nsmpl = h.nsmpl;
    // A negative count would turn into a huge size in the cast, so nothing is copied then, though
    // r.nsmpl keeps the value.
    if (h.nsmpl > 0)
        std::memcpy(r.smpl, h.smpl, static_cast<std::size_t>(h.nsmpl) * sizeof h.smpl[0]);

    std::memcpy(r.ref_ch, h.ref_ch, sizeof h.ref_ch);
    r.ntpref = h.ntpref;

    r.raw_header_type = raw_format_code(h, recording_year(h.date));
    r.header_type = layout_code(h.header_type);

    r.header_size = h.header_size;
    r.start_reference = h.start_reference;
    r.start_data = h.start_data;
    r.isns = h.isns;
    r.rawfile = h.rawfile;
    r.multiplexed_data = h.rawfile;

    // The size is that of the smaller legacy table; the channel slots behind it stay zero from the
    // memset.
    std::memcpy(r.ch, h.ch, sizeof h.ch);

    std::memcpy(r.r_center, h.r_center, sizeof h.r_center);
    std::memcpy(r.u_center, h.u_center, sizeof h.u_center);
    r.th_center = h.th_center;
    r.fi_center = h.fi_center;
    r.rotation_angle = h.rotation_angle;
    std::memcpy(r.cosdir, h.cosdir, sizeof h.cosdir);
    r.irefsys = h.irefsys;
    r.num_markers = h.num_markers;
    std::memcpy(r.i_coil, h.i_coil, sizeof h.i_coil);
    std::memcpy(r.marker, h.marker, sizeof h.marker);

    r.best_chi = h.best_chi;
    r.cup_vertex_center = h.cup_vertex_center;
    r.cup_fi_center = h.cup_fi_center;
    r.cup_rotation_angle = h.cup_rotation_angle;
    r.dist_a1_a2 = h.dist_a1_a2;
    r.dist_inion_nasion = h.dist_inion_nasion;
    r.max_circ = h.max_circ;
    r.nasion_vertex_inion = h.nasion_vertex_inion;
    r.security = h.security;
    r.itri = h.itri;
    r.ntpch = h.ntpch;
    r.ntppre = h.ntppre;
    r.navrg = h.navrg;
    r.nover = h.nover;
    r.stdev = h.stdev;
    r.bas_start = h.bas_start;
    r.bas_end = h.bas_end;
    std::memcpy(r.source_files, h.source_files, sizeof h.source_files);
    r.ichtpl = h.ichtpl;
    r.ntptpl = h.ntptpl;
    r.ifitpl = h.ifitpl;
    r.corlim = h.corlim;
    r.ave_alignement = 1;
    r.nave_filt = 0;
}
