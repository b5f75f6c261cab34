// The two oldest binary header layouts, the 15340-byte record of the oldest
// native raw files and the 1536-byte block of RTE-A recordings, with their
// byte reversal and their readers.
#pragma once

#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "header256.h"
#include "header640.h"

class sq_site_folders;

// Room of the oldest record: channel codes, calibration factors and flags
// for 256 channels; coil numbers for 20 markers (the marker slots begin
// behind the 20th).
constexpr int SQ_OLD_CHANNELS = 256;
constexpr int SQ_OLD_MARKERS = 20;

// A marker slot of the oldest record: position and orientation, then eight
// bytes that carry nothing.
struct old_marker_slot {
    float r_s[3];
    float u_s[3];
    unsigned char unused_24[8];
};

// The oldest native raw-file header, in the byte order of the machine that
// wrote it. The samples start at header_size.
struct old_header {
    char first_name[16];  // not necessarily terminated
    char last_name[16];
    unsigned char unused_32[4];
    char time[10];
    char date[14];
    int nchan;  // at most 256; also tells the byte order
    int unused_64[2];
    int itri;
    int reserved_76;
    int smpfq;         // Hz, a whole number
    int ntp_factor_a;  // ntpdata is the product of the two factors
    int ntp_factor_b;
    float amvbit;  // the same for every channel
    int unused_96;
    float hw_low_fr;
    float hw_hig_fr;
    int ntpch;
    int ntppre;
    int navrg;
    int nover;
    int header_size;
    int reserved_128;
    int datacode;  // storage code of the samples
    int isns;
    int chcode[SQ_OLD_CHANNELS];  // hundreds: kind of channel; rest: sensor
    int unused_1164[2048];
    float calib[SQ_OLD_CHANNELS];
    unsigned char flag[SQ_OLD_CHANNELS];
    float cup_vertex_center;
    float cup_fi_center;
    float cup_rotation_angle;
    float dist_a1_a2;
    float dist_inion_nasion;
    float max_circ;
    float nasion_vertex_inion;
    unsigned char unused_10664[128];
    float r_center[3];
    float u_center[3];
    float rotation_angle;
    float cosdir[3][3];
    int ichtpl;
    int ntptpl;
    int ifitpl;
    float corlim;
    int source_files[32];
    int unused_11000[68];
    int num_markers;
    int i_coil[SQ_OLD_MARKERS];
    old_marker_slot marker[62];
    unsigned char unused_13340[24];  // too short for a 63rd slot
    float best_chi;
    int stdev;
    int bas_start;
    int bas_end;
    unsigned char reserved_13380[4];
    int dummy[64];
    unsigned char unused_13640[1700];
};

static_assert(sizeof(old_marker_slot) == 32);
static_assert(offsetof(old_marker_slot, r_s) == 0);
static_assert(offsetof(old_marker_slot, u_s) == 12);
static_assert(offsetof(old_marker_slot, unused_24) == 24);

static_assert(sizeof(old_header) == 15340);
static_assert(offsetof(old_header, first_name) == 0);
static_assert(offsetof(old_header, last_name) == 16);
static_assert(offsetof(old_header, unused_32) == 32);
static_assert(offsetof(old_header, time) == 36);
static_assert(offsetof(old_header, date) == 46);
static_assert(offsetof(old_header, nchan) == 60);
static_assert(offsetof(old_header, unused_64) == 64);
static_assert(offsetof(old_header, itri) == 72);
static_assert(offsetof(old_header, reserved_76) == 76);
static_assert(offsetof(old_header, smpfq) == 80);
static_assert(offsetof(old_header, ntp_factor_a) == 84);
static_assert(offsetof(old_header, ntp_factor_b) == 88);
static_assert(offsetof(old_header, amvbit) == 92);
static_assert(offsetof(old_header, unused_96) == 96);
static_assert(offsetof(old_header, hw_low_fr) == 100);
static_assert(offsetof(old_header, hw_hig_fr) == 104);
static_assert(offsetof(old_header, ntpch) == 108);
static_assert(offsetof(old_header, ntppre) == 112);
static_assert(offsetof(old_header, navrg) == 116);
static_assert(offsetof(old_header, nover) == 120);
static_assert(offsetof(old_header, header_size) == 124);
static_assert(offsetof(old_header, reserved_128) == 128);
static_assert(offsetof(old_header, datacode) == 132);
static_assert(offsetof(old_header, isns) == 136);
static_assert(offsetof(old_header, chcode) == 140);
static_assert(offsetof(old_header, unused_1164) == 1164);
static_assert(offsetof(old_header, calib) == 9356);
static_assert(offsetof(old_header, flag) == 10380);
static_assert(offsetof(old_header, cup_vertex_center) == 10636);
static_assert(offsetof(old_header, cup_fi_center) == 10640);
static_assert(offsetof(old_header, cup_rotation_angle) == 10644);
static_assert(offsetof(old_header, dist_a1_a2) == 10648);
static_assert(offsetof(old_header, dist_inion_nasion) == 10652);
static_assert(offsetof(old_header, max_circ) == 10656);
static_assert(offsetof(old_header, nasion_vertex_inion) == 10660);
static_assert(offsetof(old_header, unused_10664) == 10664);
static_assert(offsetof(old_header, r_center) == 10792);
static_assert(offsetof(old_header, u_center) == 10804);
static_assert(offsetof(old_header, rotation_angle) == 10816);
static_assert(offsetof(old_header, cosdir) == 10820);
static_assert(offsetof(old_header, ichtpl) == 10856);
static_assert(offsetof(old_header, ntptpl) == 10860);
static_assert(offsetof(old_header, ifitpl) == 10864);
static_assert(offsetof(old_header, corlim) == 10868);
static_assert(offsetof(old_header, source_files) == 10872);
static_assert(offsetof(old_header, unused_11000) == 11000);
static_assert(offsetof(old_header, num_markers) == 11272);
static_assert(offsetof(old_header, i_coil) == 11276);
static_assert(offsetof(old_header, marker) == 11356);
static_assert(offsetof(old_header, unused_13340) == 13340);
static_assert(offsetof(old_header, best_chi) == 13364);
static_assert(offsetof(old_header, stdev) == 13368);
static_assert(offsetof(old_header, bas_start) == 13372);
static_assert(offsetof(old_header, bas_end) == 13376);
static_assert(offsetof(old_header, reserved_13380) == 13380);
static_assert(offsetof(old_header, dummy) == 13384);
static_assert(offsetof(old_header, unused_13640) == 13640);
static_assert(std::is_trivially_copyable_v<old_header>);

// Room of the RTE-A block: 64 channel codes, 256 calibration factors.
constexpr int SQ_RTEA_CHANNELS = 64;
constexpr int SQ_RTEA_HEADER_SIZE = 1536;

// The header block of an RTE-A recording: 16-bit integers and RTE-A floats
// (two 16-bit words, the high word first), big-endian when written on the
// RTE-A machine. The samples follow the block.
struct rtea_header {
    char first_name[15];
    unsigned char unused_15;
    char last_name[15];
    unsigned char unused_31[27];
    char time[10];
    char date[12];  // ends where nchan begins
    short nchan;    // at most 64; also tells the byte order
    unsigned char unused_82[4];
    short itri;
    short reserved_88;
    short smpfq;  // Hz, a whole number
    short ntp_factor_a;
    unsigned char unused_94[4];
    short ntp_factor_b;
    char amvbit[4];  // RTE-A float, the same for every channel
    unsigned char unused_104[22];
    short ntpch;
    short ntppre;
    unsigned char unused_130[8];
    short navrg;
    short nover;
    unsigned char unused_142[88];
    short reserved_230;
    unsigned char unused_232[2];
    short reserved_234;
    unsigned char unused_236[10];
    short isns;
    unsigned char unused_248[36];
    char hw_low_fr[4];  // RTE-A float
    char hw_hig_fr[4];  // RTE-A float
    unsigned char unused_292[92];
    short chcode[SQ_RTEA_CHANNELS];
    char calib[256][4];  // RTE-A floats
};

static_assert(sizeof(rtea_header) == SQ_RTEA_HEADER_SIZE);
static_assert(offsetof(rtea_header, first_name) == 0);
static_assert(offsetof(rtea_header, unused_15) == 15);
static_assert(offsetof(rtea_header, last_name) == 16);
static_assert(offsetof(rtea_header, unused_31) == 31);
static_assert(offsetof(rtea_header, time) == 58);
static_assert(offsetof(rtea_header, date) == 68);
static_assert(offsetof(rtea_header, nchan) == 80);
static_assert(offsetof(rtea_header, unused_82) == 82);
static_assert(offsetof(rtea_header, itri) == 86);
static_assert(offsetof(rtea_header, reserved_88) == 88);
static_assert(offsetof(rtea_header, smpfq) == 90);
static_assert(offsetof(rtea_header, ntp_factor_a) == 92);
static_assert(offsetof(rtea_header, unused_94) == 94);
static_assert(offsetof(rtea_header, ntp_factor_b) == 98);
static_assert(offsetof(rtea_header, amvbit) == 100);
static_assert(offsetof(rtea_header, unused_104) == 104);
static_assert(offsetof(rtea_header, ntpch) == 126);
static_assert(offsetof(rtea_header, ntppre) == 128);
static_assert(offsetof(rtea_header, unused_130) == 130);
static_assert(offsetof(rtea_header, navrg) == 138);
static_assert(offsetof(rtea_header, nover) == 140);
static_assert(offsetof(rtea_header, unused_142) == 142);
static_assert(offsetof(rtea_header, reserved_230) == 230);
static_assert(offsetof(rtea_header, unused_232) == 232);
static_assert(offsetof(rtea_header, reserved_234) == 234);
static_assert(offsetof(rtea_header, unused_236) == 236);
static_assert(offsetof(rtea_header, isns) == 246);
static_assert(offsetof(rtea_header, unused_248) == 248);
static_assert(offsetof(rtea_header, hw_low_fr) == 284);
static_assert(offsetof(rtea_header, hw_hig_fr) == 288);
static_assert(offsetof(rtea_header, unused_292) == 292);
static_assert(offsetof(rtea_header, chcode) == 384);
static_assert(offsetof(rtea_header, calib) == 512);
static_assert(std::is_trivially_copyable_v<rtea_header>);

// A copy of the record with its numeric words byte-reversed: the 4-byte
// words from 60 to 10380, from 10636 to 10664 and from 10792 to 13640. The
// texts, the flag bytes and the rest are left as they are.
old_header sq_swap_old_header(old_header h);

// The header of an oldest-layout raw file, as a header640 (through the
// legacy 256-channel record). The file may be at any position; it is
// rewound and 15340 bytes are read. Channel geometry comes from the sensor
// code and is placed by the record's centre; a short file gives what the
// zeroed record gives. A channel count or marker count beyond the record's
// room is cut to that room with a warning on the standard error stream.
header640 sq_read_old_header640(FILE *file);

// The header of an RTE-A recording, as a header640 (through the legacy
// 256-channel record), with header_size and start_data 1536. The file may
// be at any position; it is rewound and 1536 bytes are read. A channel
// count beyond 64, or below 0, is cut with a warning.
header640 sq_read_rtea_header640(FILE *file);

// What the readers of the two layouts share.
namespace sq_old_layout {

enum class channel_kind { none, electric, magnetic };

// A channel code's hundreds give its kind (1 electric, 2 and 3 magnetic)
// and the rest its sensor number: code mod 100 for an electric channel,
// code mod 200 for a magnetic one (so 300 to 399 are sensors 100 to 199).
struct channel_code {
    channel_kind kind;
    int sensor;
};
channel_code decode_channel(int code);

// The description of the channel of `code`: the one sq_get_ch_info builds
// for its kind and sensor, with `amvbit` and `calib` set; an electric channel
// whose calib equals `aux_calib` becomes auxiliary, "AUX_" and its sensor.
// All zero for a code of no known kind. `site` is shared by the channels of
// one header, so that browser.ini is read once for all of them.
ch_info describe_channel(int code, int isns, char *date, float amvbit, float calib, float aux_calib,
                         sq_site_folders &site);

// The six counts of the legacy record by type, flagged channels included.
void count_by_type(header &h);

// `count` cut to 0 to `room`, with a warning on the standard error stream
// naming `field`, the value found and the room of `items` when it had to be
// cut.
int within_room(const char *field, int count, int room, const char *items);

// Copies the text of a field of `src_width` bytes (terminated or not) into a
// zeroed field of `dst_width`, keeping the terminator.
void copy_text(char *dst, std::size_t dst_width, const char *src, std::size_t src_width);

// A 32-bit product that wraps as the stored count did.
int product32(int a, int b);

}  // namespace sq_old_layout
