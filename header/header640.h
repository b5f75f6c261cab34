// The unified 640-channel header record: the in-memory description of every
// recording, and byte for byte the on-disk header of version 2.0 raw files.
#pragma once

#include <cstddef>
#include <type_traits>

// Three single-precision components: a cartesian point or direction, or a
// spherical triple (r, theta, phi).
struct sq_vector {
    // The components are an array, not named members, so that code can loop over the axes by
    // index. Which of the two readings holds is not recorded in the type, so the caller has to
    // keep track of it.
    float comp[3];
};

// A coil or marker: position (x, y, z) then orientation as a unit vector.
struct position {
    // Position and orientation need different treatment when a frame moves: a shift applies to r_s
    // alone, while a rotation has to reach u_s too if the direction is to follow its point.
    sq_vector r_s;
    sq_vector u_s;
};

// One channel description.
struct ch_info {
    unsigned char type;  // channel type code (SQ_CH_*)
    // The gaps the compiler would insert for alignment are spelled out as named bytes, so they are
    // copied and written like any field. The number in the name is the byte offset of the gap:
    // pad_1 covers bytes 1 to 3 and number starts at 4.
    unsigned char pad_1[3];
    int number;
    char label[16];
    unsigned char flag;
    unsigned char pad_25[3];
    float amvbit;  // amplitude per bit of the stored value
    float calib;   // calibration divisor
    char unit[6];
    unsigned char pad_42[2];
    // Keep any loop over the coils within 10: wgt runs straight into pos, and pos into the next
    // channel of header640::ch.
    int ncoils;  // at most 10
    float wgt[10];
    position pos[10];
};

// One byte of sex and 256 of notes end at offset 257, so three pad bytes bring height to the
// 4-byte boundary at 260.
struct sub_info_rec {
    char sex;
    char notes[256];
    unsigned char pad_257[3];
    float height;
    float weight;
    int birthday;
    int birthmonth;
    int birthyear;
};

// Five 4-byte integers without padding, 20 bytes; the five slots in header640 take 100 bytes, from
// 756 to 856.
struct sgmt_rec {
    int start;
    int ntptot;
    int type;
    int no_samples;
    int st_sample;
};

// Also 20 bytes, but with different fields from the third one on, so the two records are not
// interchangeable although their sizes match.
struct smpl_rec {
    int start;
    int ntptot;
    int ntppre;
    int type;
    int quality;
};

struct filt_rec {
    int type;
    float param[5];
};

// The codes from 1 to 128 are single bits and can be joined into a mask: magnetic or magnetic
// reference is 2 | 8 = 10. SQ_CH_UNKNOWN has all eight bits set, so a test with & matches it
// against every nonzero mask; compare for equality first where unknown channels must stay out. The
// unsigned char base lets each code fit ch_info::type.
enum : unsigned char {
    SQ_CH_NONE = 0,
    SQ_CH_ELECTRIC = 1,
    SQ_CH_MAGNETIC = 2,
    SQ_CH_ELECTRIC_REF = 4,
    SQ_CH_MAGNETIC_REF = 8,
    SQ_CH_AUXILIARY = 16,
    SQ_CH_PARAMETER = 32,
    SQ_CH_DIGITAL = 64,
    SQ_CH_FLAG = 128,
    SQ_CH_UNKNOWN = 255,
};

// Except for SQ_MAX_COILS, these limits size arrays inside header640. Raising one moves every
// field behind its array, which changes the file format and trips the offset checks below.
constexpr int SQ_MAX_CHANNELS = 640;
constexpr int SQ_MAX_TRIALS = 4096;
constexpr int SQ_MAX_SEGMENTS = 5;
constexpr int SQ_MAX_MARKERS = 64;
constexpr int SQ_MAX_FILTERS = 15;
// ch_info sizes wgt and pos with a literal 10, so changing this constant alone does not change the
// room for coils.
constexpr int SQ_MAX_COILS = 10;

// Field order, widths and padding are the file format, so a new field can't be inserted between
// existing ones. The record takes about 298 KB, which makes passing it by value or holding several
// on the stack costly.
struct header640 {
    char stname[10];
    char stver[8];
    char stendian[4];
    char first_name[32];
    char last_name[32];
    char id[32];
    char notes[256];
    // The texts end at byte 374, and sub_info needs 4-byte alignment, so it starts at 376.
    unsigned char pad_374[2];
    sub_info_rec sub_info;
    char time[12];
    char date[16];
    int nchan;
    int nelech;
    int nelerefch;
    int nmagch;
    int nmagrefch;
    int nauxch;
    int nparamch;
    int ndigitch;
    int nflagch;
    int data_type;
    float smpfq;
    float hw_low_fr;
    float hw_hig_fr;
    int hw_comb;
    float sw_hig_tc;
    int compensation;
    int ntpdata;
    int no_segments;
    sgmt_rec sgmt[SQ_MAX_SEGMENTS];
    int nsmpl;
    // All 4096 slots are present whatever nsmpl says, which keeps the later fields at fixed
    // offsets: 860 + 4096 * 20 = 82780, where nrefchan begins.
    smpl_rec smpl[SQ_MAX_TRIALS];
    int nrefchan;
    int ref_ch[SQ_MAX_CHANNELS];
    int ntpref;
    int raw_header_type;
    int header_type;
    char conf_file[64];
    int header_size;
    int start_reference;
    int start_data;
    int rawfile;
    int multiplexed_data;
    int isns;
    // The largest part of the record: 640 * 328 = 209920 bytes, from 85444 to 295364.
    ch_info ch[SQ_MAX_CHANNELS];
    float r_center[3];
    float u_center[3];
    float th_center;
    float fi_center;
    float rotation_angle;
    float cosdir[3][3];
    int irefsys;
    int num_markers;
    int i_coil[SQ_MAX_MARKERS];
    position marker[SQ_MAX_MARKERS];
    float best_chi;
    float cup_vertex_center;
    float cup_fi_center;
    float cup_rotation_angle;
    float dist_a1_a2;
    float dist_inion_nasion;
    float max_circ;
    float nasion_vertex_inion;
    int security;
    int ave_alignement;
    int itri;
    int ntpch;
    int ntppre;
    int navrg;
    int nover;
    int nave_filt;
    filt_rec ave_filt[SQ_MAX_FILTERS];
    int stdev;
    int bas_start;
    int bas_end;
    int source_files[32];
    int ichtpl;
    int ntptpl;
    int ifitpl;
    float corlim;
    filt_rec tpl_filt[SQ_MAX_FILTERS];
    // These 256 bytes close the record: 298176 + 256 = 298432, the size asserted below.
    int dummy[64];
};

// These checks stop the build if a compiler or an edit lays the records out differently, before a
// file could be read or written with shifted fields.
static_assert(sizeof(sq_vector) == 12);
static_assert(sizeof(position) == 24);
static_assert(offsetof(position, u_s) == 12);
static_assert(sizeof(sgmt_rec) == 20);
static_assert(sizeof(smpl_rec) == 20);
static_assert(sizeof(filt_rec) == 24);
static_assert(offsetof(filt_rec, param) == 4);

static_assert(sizeof(ch_info) == 328);
static_assert(offsetof(ch_info, type) == 0);
static_assert(offsetof(ch_info, number) == 4);
static_assert(offsetof(ch_info, label) == 8);
static_assert(offsetof(ch_info, flag) == 24);
static_assert(offsetof(ch_info, amvbit) == 28);
static_assert(offsetof(ch_info, calib) == 32);
static_assert(offsetof(ch_info, unit) == 36);
static_assert(offsetof(ch_info, ncoils) == 44);
static_assert(offsetof(ch_info, wgt) == 48);
static_assert(offsetof(ch_info, pos) == 88);

static_assert(sizeof(sub_info_rec) == 280);
static_assert(offsetof(sub_info_rec, sex) == 0);
static_assert(offsetof(sub_info_rec, notes) == 1);
static_assert(offsetof(sub_info_rec, height) == 260);
static_assert(offsetof(sub_info_rec, weight) == 264);
static_assert(offsetof(sub_info_rec, birthday) == 268);
static_assert(offsetof(sub_info_rec, birthmonth) == 272);
static_assert(offsetof(sub_info_rec, birthyear) == 276);

static_assert(sizeof(header640) == 298432);
static_assert(offsetof(header640, stname) == 0);
static_assert(offsetof(header640, stver) == 10);
static_assert(offsetof(header640, stendian) == 18);
static_assert(offsetof(header640, first_name) == 22);
static_assert(offsetof(header640, last_name) == 54);
static_assert(offsetof(header640, id) == 86);
static_assert(offsetof(header640, notes) == 118);
static_assert(offsetof(header640, sub_info) == 376);
static_assert(offsetof(header640, time) == 656);
static_assert(offsetof(header640, date) == 668);
static_assert(offsetof(header640, nchan) == 684);
static_assert(offsetof(header640, nelech) == 688);
static_assert(offsetof(header640, nelerefch) == 692);
static_assert(offsetof(header640, nmagch) == 696);
static_assert(offsetof(header640, nmagrefch) == 700);
static_assert(offsetof(header640, nauxch) == 704);
static_assert(offsetof(header640, nparamch) == 708);
static_assert(offsetof(header640, ndigitch) == 712);
static_assert(offsetof(header640, nflagch) == 716);
static_assert(offsetof(header640, data_type) == 720);
static_assert(offsetof(header640, smpfq) == 724);
static_assert(offsetof(header640, hw_low_fr) == 728);
static_assert(offsetof(header640, hw_hig_fr) == 732);
static_assert(offsetof(header640, hw_comb) == 736);
static_assert(offsetof(header640, sw_hig_tc) == 740);
static_assert(offsetof(header640, compensation) == 744);
static_assert(offsetof(header640, ntpdata) == 748);
static_assert(offsetof(header640, no_segments) == 752);
static_assert(offsetof(header640, sgmt) == 756);
static_assert(offsetof(header640, nsmpl) == 856);
static_assert(offsetof(header640, smpl) == 860);
static_assert(offsetof(header640, nrefchan) == 82780);
static_assert(offsetof(header640, ref_ch) == 82784);
static_assert(offsetof(header640, ntpref) == 85344);
static_assert(offsetof(header640, raw_header_type) == 85348);
static_assert(offsetof(header640, header_type) == 85352);
static_assert(offsetof(header640, conf_file) == 85356);
static_assert(offsetof(header640, header_size) == 85420);
static_assert(offsetof(header640, start_reference) == 85424);
static_assert(offsetof(header640, start_data) == 85428);
static_assert(offsetof(header640, rawfile) == 85432);
static_assert(offsetof(header640, multiplexed_data) == 85436);
static_assert(offsetof(header640, isns) == 85440);
static_assert(offsetof(header640, ch) == 85444);
static_assert(offsetof(header640, r_center) == 295364);
static_assert(offsetof(header640, u_center) == 295376);
static_assert(offsetof(header640, th_center) == 295388);
static_assert(offsetof(header640, fi_center) == 295392);
static_assert(offsetof(header640, rotation_angle) == 295396);
static_assert(offsetof(header640, cosdir) == 295400);
static_assert(offsetof(header640, irefsys) == 295436);
static_assert(offsetof(header640, num_markers) == 295440);
static_assert(offsetof(header640, i_coil) == 295444);
static_assert(offsetof(header640, marker) == 295700);
static_assert(offsetof(header640, best_chi) == 297236);
static_assert(offsetof(header640, cup_vertex_center) == 297240);
static_assert(offsetof(header640, cup_fi_center) == 297244);
static_assert(offsetof(header640, cup_rotation_angle) == 297248);
static_assert(offsetof(header640, dist_a1_a2) == 297252);
static_assert(offsetof(header640, dist_inion_nasion) == 297256);
static_assert(offsetof(header640, max_circ) == 297260);
static_assert(offsetof(header640, nasion_vertex_inion) == 297264);
static_assert(offsetof(header640, security) == 297268);
static_assert(offsetof(header640, ave_alignement) == 297272);
static_assert(offsetof(header640, itri) == 297276);
static_assert(offsetof(header640, ntpch) == 297280);
static_assert(offsetof(header640, ntppre) == 297284);
static_assert(offsetof(header640, navrg) == 297288);
static_assert(offsetof(header640, nover) == 297292);
static_assert(offsetof(header640, nave_filt) == 297296);
static_assert(offsetof(header640, ave_filt) == 297300);
static_assert(offsetof(header640, stdev) == 297660);
static_assert(offsetof(header640, bas_start) == 297664);
static_assert(offsetof(header640, bas_end) == 297668);
static_assert(offsetof(header640, source_files) == 297672);
static_assert(offsetof(header640, ichtpl) == 297800);
static_assert(offsetof(header640, ntptpl) == 297804);
static_assert(offsetof(header640, ifitpl) == 297808);
static_assert(offsetof(header640, corlim) == 297812);
static_assert(offsetof(header640, tpl_filt) == 297816);
static_assert(offsetof(header640, dummy) == 298176);
// Trivial copyability is what permits moving the record as raw bytes, with fread, fwrite or
// memcpy. A member such as std::string would break it.
static_assert(std::is_trivially_copyable_v<header640>);
static_assert(std::is_trivially_copyable_v<ch_info>);

// Bounded text helpers for the fixed-width fields of the records: a field is
// never read or written past its width, with or without a terminating zero.
namespace sq_text {

// Length of the text in a field of `width` bytes: up to the first zero byte,
// or the whole width when it holds none.
inline std::size_t length(const char *field, std::size_t width)
{
    std::size_t n = 0;
    // The width is tested before the byte is read, so a full field such as "ABCD" in 4 bytes
    // yields 4 without touching a fifth.
    while (n < width && field[n] != '\0')
        ++n;
    return n;
}

// Copies `src` into a field of `width` bytes, cut to width - 1 characters and
// always zero-terminated; the rest of the field is zeroed.
inline void copy(char *field, std::size_t width, const char *src)
{
    // With no bytes at all there is no room even for the terminator.
    if (width == 0)
        return;
    std::size_t n = 0;
    // A null source copies nothing and leaves n at 0, so the whole field is zeroed. Writing the
    // bound as n + 1 < width reserves the last byte: "ABCDE" into 4 bytes keeps "ABC".
    if (src != nullptr)
        while (n + 1 < width && src[n] != '\0') {
            field[n] = src[n];
            ++n;
        }
    // n is at most width - 1 here, so at least one zero is written. Clearing the whole rest keeps
    // remains of a longer earlier text out of the record.
    for (std::size_t i = n; i < width; ++i)
        field[i] = '\0';
}

// Whole-field equality with a keyword: the field's text (bounded by its
// width) must equal `word` exactly.
inline bool equals(const char *field, std::size_t width, const char *word)
{
    std::size_t n = length(field, width);
    std::size_t i = 0;
    // A word shorter than the field's text stops at its own zero, so it is not read past its end.
    // word must not be null.
    for (; i < n; ++i)
        if (word[i] == '\0' || word[i] != field[i])
            return false;
    // The field's text has matched so far; a word that goes on is still unequal, as with "ME" in
    // the field against "MEG".
    return word[i] == '\0';
}

// The array forms take the width from the field's type, so it cannot disagree with the
// declaration. They do not accept a plain pointer, whose width is unknown; use the forms with an
// explicit width there.
template <std::size_t N>
inline void copy(char (&field)[N], const char *src)
{
    copy(field, N, src);
}
template <std::size_t N>
inline std::size_t length(const char (&field)[N])
{
    return length(field, N);
}
// Only the field's width is deduced; word may have any length but must end in a zero.
template <std::size_t N>
inline bool equals(const char (&field)[N], const char *word)
{
    return equals(field, N, word);
}

}  // namespace sq_text
