// Reader of the oldest native raw-file header: the 15340-byte record turned
// into a legacy 256-channel record, with channel geometry rebuilt from the
// sensor code and placed by the record's centre, then converted.
#include "header/old_header.h"
#include "support/rk_stream.h"
#include "support/sq_message.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "geometry/sq_lib_general.h"
#include "geometry/sq_lib_trasf.h"
#include "header/sq_lib_header.h"

namespace {

constexpr const char *msg_no_memory = "\n ERROR! Not enough memory for the legacy header\n";
// The arguments follow the order in within_room: field, count, room, items and room again. For a
// count of 300 and a room of 256 the text ends "reading 256".
constexpr const char *msg_over_room = "\n WARNING ! %s %d exceeds the %d %s the header can hold; reading %d\n";
constexpr const char *msg_negative = "\n WARNING ! %s %d is negative; reading no %s\n";

// A channel count above this, read as unsigned, means the other byte order.
constexpr unsigned foreign_order_nchan = 1024;

// An electric channel with this calibration factor is an auxiliary input.
constexpr float aux_calib = 0.001f;

// The type masks of the six counts, each asking for flagged channels too.
constexpr int mask_electric = 257;
// Each mask is 256 plus one bit for the type: 258 = 256 + 2, 260 = 256 + 4, and so on to 288 = 256
// + 32.
constexpr int mask_magnetic = 258;
constexpr int mask_electric_ref = 260;
constexpr int mask_magnetic_ref = 264;
constexpr int mask_auxiliary = 272;
constexpr int mask_parameter = 288;

// The storage codes that mark raw acquisition data.
bool raw_data(int datacode) { return datacode == 0 || datacode == 6 || datacode == 7; }

sq_vector vector_of(const float (&v)[3]) { return sq_vector{{v[0], v[1], v[2]}}; }

// The coils of a channel moved into the frame of the centre: positions
// turned and shifted, orientations only turned.
void place_coils(ch_info &c, const header &h)
{
    // The stored count is held to 0..SQ_MAX_COILS because it bounds the index into pos.
    int n = c.ncoils < 0 ? 0 : (c.ncoils > SQ_MAX_COILS ? SQ_MAX_COILS : c.ncoils);
    for (int k = 0; k < n; ++k) {
        c.pos[k].r_s = sq_Sp2S(c.pos[k].r_s, h.r_center[0], h.r_center[1], h.r_center[2], h.th_center, h.fi_center,
                               h.rotation_angle);
        // An orientation is a direction, so the offset is zero here; adding the centre would bend
        // it.
        c.pos[k].u_s = sq_Sp2S(c.pos[k].u_s, 0.0f, 0.0f, 0.0f, h.th_center, h.fi_center, h.rotation_angle);
    }
}

// Has to run before describe_channels, which hands h.date to the sensor lookup.
void copy_identity(const old_header &o, header &h)
{
    sq_old_layout::copy_text(h.first_name, sizeof h.first_name, o.first_name, sizeof o.first_name);
    sq_old_layout::copy_text(h.last_name, sizeof h.last_name, o.last_name, sizeof o.last_name);
    sq_old_layout::copy_text(h.time, sizeof h.time, o.time, sizeof o.time);
    sq_old_layout::copy_text(h.date, sizeof h.date, o.date, sizeof o.date);
}

// Sets nchan and isns, which describe_channels and count_by_type rely on. Counts, sizes and sample
// settings are carried over as stored, apart from nchan, which is limited.
void copy_acquisition(const old_header &o, header &h)
{
    h.nchan = sq_old_layout::within_room("nchan", o.nchan, SQ_OLD_CHANNELS, "channels");
    // Not the same test as rawfile below: datacode 6 gives 0 here but rawfile 1, while 0 and 7
    // give 1 in both.
    h.reserved_420 = (o.datacode < 1 || o.datacode > 6) ? 1 : 0;
    h.reserved_424 = o.reserved_76;
    h.smpfq = static_cast<float>(o.smpfq);
    h.hw_low_fr = o.hw_low_fr;
    h.hw_hig_fr = o.hw_hig_fr;
    h.reserved_440 = o.ntp_factor_a;
    h.reserved_444 = o.ntp_factor_b;
    h.ntpdata = sq_old_layout::product32(o.ntp_factor_a, o.ntp_factor_b);
    h.header_size = o.header_size;
    // The samples start where the header ends, as the file itself states it, not at
    // sizeof(old_header).
    h.start_data = o.header_size;
    h.reserved_1500 = o.reserved_128;
    h.reserved_1504 = o.datacode;
    h.rawfile = raw_data(o.datacode) ? 1 : 0;
    h.isns = o.isns;
    h.itri = o.itri;
    h.ntpch = o.ntpch;
    h.ntppre = o.ntppre;
    h.navrg = o.navrg;
    h.nover = o.nover;
    h.stdev = o.stdev;
    h.bas_start = o.bas_start;
    h.bas_end = o.bas_end;
    std::memcpy(h.source_files, o.source_files, sizeof h.source_files);
    h.ichtpl = o.ichtpl;
    h.ntptpl = o.ntptpl;
    h.ifitpl = o.ifitpl;
    h.corlim = o.corlim;
    std::memcpy(h.dummy, o.dummy, sizeof h.dummy);
}

// Has to run before describe_channels, since place_coils reads r_center and the three angles from
// the legacy record.
void copy_geometry(const old_header &o, header &h)
{
    std::memcpy(h.r_center, o.r_center, sizeof h.r_center);
    std::memcpy(h.u_center, o.u_center, sizeof h.u_center);
    // Only the direction of u_center matters, so comp[0] is dropped and the two angles are kept.
    sq_vector sph = sq_car2sph(vector_of(o.u_center));
    h.th_center = sph.comp[1];
    h.fi_center = sph.comp[2];
    h.rotation_angle = o.rotation_angle;
    std::memcpy(h.cosdir, o.cosdir, sizeof h.cosdir);

    // Limited before the loop, which uses it to index both marker arrays.
    h.num_markers = sq_old_layout::within_room("num_markers", o.num_markers, SQ_OLD_MARKERS, "markers");
    for (int m = 0; m < h.num_markers; ++m) {
        h.i_coil[m] = o.i_coil[m];
        h.marker[m].r_s = vector_of(o.marker[m].r_s);
        h.marker[m].u_s = vector_of(o.marker[m].u_s);
    }
    h.best_chi = o.best_chi;
    std::memcpy(h.reserved_87360, o.reserved_13380, sizeof h.reserved_87360);
    h.cup_vertex_center = o.cup_vertex_center;
    h.cup_fi_center = o.cup_fi_center;
    h.cup_rotation_angle = o.cup_rotation_angle;
    h.dist_a1_a2 = o.dist_a1_a2;
    h.dist_inion_nasion = o.dist_inion_nasion;
    h.max_circ = o.max_circ;
    h.nasion_vertex_inion = o.nasion_vertex_inion;
}

// Channel i from its code, calibration and flag; needs the date and the
// centre already in `h`.
void describe_channels(const old_header &o, header &h)
{
    // One object serves the whole loop and is passed by reference, so what one lookup leaves in it
    // is there for the next.
    sq_site_folders site;
    for (int i = 0; i < h.nchan; ++i) {
        // A code of no known kind leaves h.ch[i] as it was, still holding its place, so later
        // channels keep their index.
        sq_old_layout::channel_code code = sq_old_layout::decode_channel(o.chcode[i]);
        if (code.kind == sq_old_layout::channel_kind::none)
            continue;
        h.ch[i] = sq_old_layout::describe_channel(o.chcode[i], h.isns, h.date, o.amvbit, o.calib[i], aux_calib, site);
        // The line above replaces the whole record, so the flag has to be set after it.
        h.ch[i].flag = o.flag[i];
        if (code.kind == sq_old_layout::channel_kind::magnetic)
            place_coils(h.ch[i], h);
    }
}

}  // namespace

namespace sq_old_layout {

// The hundreds choose the kind and the remainder is the sensor. Code 105 is electric 5, 205 is
// magnetic 5 and 305 is magnetic 105, because 305 % 200 = 105; magnetic sensors thus run from 0 to
// 199. Other codes, negative ones included, give none.
channel_code decode_channel(int code)
{
    switch (code / 100) {
    case 1: return {channel_kind::electric, code % 100};
    case 2:
    case 3: return {channel_kind::magnetic, code % 200};
    default: return {channel_kind::none, 0};
    }
}

// Shared with the RTE-A reader. The caller passes aux because the two formats hold 0.001 as
// slightly different floats and the test below is for exact equality.
ch_info describe_channel(int code, int isns, char *date, float amvbit, float calib, float aux, sq_site_folders &site)
{
    channel_code c = decode_channel(code);
    if (c.kind == channel_kind::none)
        return ch_info{};
    bool electric = c.kind == channel_kind::electric;
    ch_info d = sq_get_ch_info(c.sensor, electric ? SQ_CH_ELECTRIC : SQ_CH_MAGNETIC, isns, date, site);
    d.amvbit = amvbit;
    d.calib = calib;
    // Code 105 with a calibration equal to aux becomes an auxiliary channel labelled "AUX_5"; a
    // magnetic channel with the same factor keeps its type.
    if (electric && calib == aux) {
        d.type = SQ_CH_AUXILIARY;
        std::snprintf(d.label, sizeof d.label, "AUX_%d", c.sensor);
    }
    return d;
}

// Needs nchan and the final channel types, so it runs after the channels are described; an
// electric input may have turned auxiliary there.
void count_by_type(header &h)
{
    // Only the returned counts are used; each call writes its list over the previous one.
    int list[SQ_LEGACY_CHANNELS];
    h.nelech = sq_get_channel_number(h, list, mask_electric);
    h.nmagch = sq_get_channel_number(h, list, mask_magnetic);
    h.nelerefch = sq_get_channel_number(h, list, mask_electric_ref);
    h.nmagrefch = sq_get_channel_number(h, list, mask_magnetic_ref);
    h.nauxch = sq_get_channel_number(h, list, mask_auxiliary);
    h.nparamch = sq_get_channel_number(h, list, mask_parameter);
}

// Gives a count that can bound a loop over room entries: with room 256, -3 becomes 0 and 300
// becomes 256, each with a warning, and 40 stays 40 silently.
int within_room(const char *field, int count, int room, const char *items)
{
    if (count < 0) {
        sq_warn(msg_negative, field, count, items);
        return 0;
    }
    if (count > room) {
        sq_warn(msg_over_room, field, count, room, items, room);
        return room;
    }
    return count;
}

// The result is always terminated and zero to its end unless dst_width is 0: a 10-character text
// in an 8-byte field keeps 7 characters.
void copy_text(char *dst, std::size_t dst_width, const char *src, std::size_t src_width)
{
    // Without this, dst_width - 1 would wrap to the largest size_t.
    if (dst_width == 0)
        return;
    std::size_t n = sq_text::length(src, src_width);
    if (n > dst_width - 1)
        n = dst_width - 1;
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, dst_width - n);
}

// Multiplies as unsigned because signed overflow is undefined; the product wraps instead, so 65536
// * 65537 gives 65536.
int product32(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b)); }

}  // namespace sq_old_layout

// A null file or a failed allocation gives an all-zero record. Otherwise the record goes through
// the legacy form, and the order of the steps below matters.
header640 sq_read_old_header640(FILE *file)
{
    header640 result{};
    if (file == nullptr)
        return result;
    std::unique_ptr<old_header> old(new (std::nothrow) old_header());
    std::unique_ptr<header> legacy(new (std::nothrow) header());
    if (!old || !legacy) {
        sq_warn("%s", msg_no_memory);
        return result;
    }

    rk_read_at(file, old.get(), sizeof(old_header), 0);
    // The cast sends negative counts this way too, since -1 becomes 4294967295. The swap comes
    // before any field is used.
    if (static_cast<unsigned>(old->nchan) > foreign_order_nchan)
        *old = sq_swap_old_header(*old);

    copy_identity(*old, *legacy);
    copy_acquisition(*old, *legacy);
    copy_geometry(*old, *legacy);
    // Comes after the three copies, as it uses the count, the date, isns and the centre they set.
    describe_channels(*old, *legacy);
    sq_old_layout::count_by_type(*legacy);

    sq_header_to_header640_into(*legacy, result);
    return result;
}
