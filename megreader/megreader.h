/* megreader.h: the C interface of the MEG recording reader, for C99, C++ and
 * every language that calls C (ctypes, P/Invoke, ccall, Rust's FFI).
 *
 * A recording is opened once and asked what it holds: its header, the
 * layout of its samples, what each channel is, its trigger channel,
 * segments and trials, and samples by span, as floats or as doubles in the
 * caller's order. Channels count from 1, time points from 0. Nothing but a
 * status crosses this interface: no call throws, ends the process or
 * prints on its own account; a failure is the call's result, and the
 * caller's megreader_result (when given) holds its status, errno and a
 * message that names the file and the cause.
 *
 * Every function may be called from any thread; reads of one recording
 * from several threads run at the same time. A recording is freed by
 * megreader_free, and a pointer it gave (its header, its path) is valid
 * until then. */
#ifndef MEGREADER_H
#define MEGREADER_H

#include <stddef.h>

#if defined(_WIN32) || defined(__CYGWIN__)
#define MEGREADER_API
#elif defined(__GNUC__)
#define MEGREADER_API __attribute__((visibility("default")))
#else
#define MEGREADER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What a call ended with. */
typedef enum megreader_status {
    MEGREADER_OK = 0,
    MEGREADER_CANNOT_OPEN = 1,    /* no file of that name can be opened for reading */
    MEGREADER_NOT_RECORDING = 2,  /* a file, but of no recognised format */
    MEGREADER_BAD_REQUEST = 3,    /* channels or time points outside the recording */
    MEGREADER_UNREADABLE = 4,     /* samples the reader cannot deliver (storage code, layout, file cut short) */
    MEGREADER_READ_FAILED = 5,    /* a read of the file failed (an I/O error) */
    MEGREADER_NO_MEMORY = 6,      /* not enough memory for the call */
    MEGREADER_CLOSED = 7,         /* the recording was closed */
    MEGREADER_CHANGED = 8,        /* the file is no longer the one the recording was opened on */
    MEGREADER_BAD_ARGUMENT = 9,   /* a null pointer, an order or a count that means nothing */
    MEGREADER_INTERNAL_ERROR = 10 /* a fault of the library itself */
} megreader_status;

/* The outcome of a call: its status, for MEGREADER_CANNOT_OPEN and
 * MEGREADER_READ_FAILED the errno of the failure, and the message ("" for
 * MEGREADER_OK), always ended by a zero byte. */
typedef struct megreader_result {
    int status;
    int error_number;
    char message[512];
} megreader_result;

/* A short text for each status ("no error", "cannot open the file", ...);
 * "unknown status" for any other number. */
MEGREADER_API const char *megreader_status_text(int status);

/* The library's version, "2.0.0". */
MEGREADER_API const char *megreader_version(void);

/* Silences every message of the library in the whole process while set
 * (nonzero); gives the previous setting (1 or 0). Off by default. */
MEGREADER_API int megreader_set_quiet(int quiet);
MEGREADER_API int megreader_quiet(void);

/* Limits of the header record. */
enum {
    MEGREADER_MAX_CHANNELS = 640,
    MEGREADER_MAX_TRIALS = 4096,
    MEGREADER_MAX_SEGMENTS = 5,
    MEGREADER_MAX_MARKERS = 64,
    MEGREADER_MAX_FILTERS = 15,
    MEGREADER_MAX_COILS = 10
};

/* Channel type codes of the header's type byte: one bit per kind. */
enum {
    MEGREADER_CH_NONE = 0,
    MEGREADER_CH_ELECTRIC = 1,
    MEGREADER_CH_MAGNETIC = 2,
    MEGREADER_CH_ELECTRIC_REF = 4,
    MEGREADER_CH_MAGNETIC_REF = 8,
    MEGREADER_CH_AUXILIARY = 16,
    MEGREADER_CH_PARAMETER = 32,
    MEGREADER_CH_DIGITAL = 64,
    MEGREADER_CH_FLAG = 128,
    MEGREADER_CH_UNKNOWN = 255
};

/* The unified 640-channel header record, byte for byte the header of a
 * version 2.0 raw file (298432 bytes, little-endian in memory). Texts are
 * zero-terminated within their fields; counts say how many entries are in
 * use and the entries behind them are zero. */
typedef struct megreader_vector {
    float comp[3];
} megreader_vector;

/* A coil or marker: position (x, y, z), then orientation as a unit vector. */
typedef struct megreader_position {
    megreader_vector r_s;
    megreader_vector u_s;
} megreader_position;

/* One channel description. */
typedef struct megreader_ch_info {
    unsigned char type; /* channel type code (MEGREADER_CH_*) */
    unsigned char pad_1[3];
    int number;
    char label[16];
    unsigned char flag;
    unsigned char pad_25[3];
    float amvbit; /* amplitude per bit of the stored value */
    float calib;  /* calibration divisor */
    char unit[6];
    unsigned char pad_42[2];
    int ncoils; /* at most 10 */
    float wgt[MEGREADER_MAX_COILS];
    megreader_position pos[MEGREADER_MAX_COILS];
} megreader_ch_info;

typedef struct megreader_sub_info {
    char sex;
    char notes[256];
    unsigned char pad_257[3];
    float height;
    float weight;
    int birthday;
    int birthmonth;
    int birthyear;
} megreader_sub_info;

typedef struct megreader_sgmt {
    int start;
    int ntptot;
    int type;
    int no_samples;
    int st_sample;
} megreader_sgmt;

typedef struct megreader_smpl {
    int start;
    int ntptot;
    int ntppre;
    int type;
    int quality;
} megreader_smpl;

typedef struct megreader_filt {
    int type;
    float param[5];
} megreader_filt;

typedef struct megreader_header640 {
    char stname[10];
    char stver[8];
    char stendian[4];
    char first_name[32];
    char last_name[32];
    char id[32];
    char notes[256];
    unsigned char pad_374[2];
    megreader_sub_info sub_info;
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
    megreader_sgmt sgmt[MEGREADER_MAX_SEGMENTS];
    int nsmpl;
    megreader_smpl smpl[MEGREADER_MAX_TRIALS];
    int nrefchan;
    int ref_ch[MEGREADER_MAX_CHANNELS];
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
    megreader_ch_info ch[MEGREADER_MAX_CHANNELS];
    float r_center[3];
    float u_center[3];
    float th_center;
    float fi_center;
    float rotation_angle;
    float cosdir[3][3];
    int irefsys;
    int num_markers;
    int i_coil[MEGREADER_MAX_MARKERS];
    megreader_position marker[MEGREADER_MAX_MARKERS];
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
    megreader_filt ave_filt[MEGREADER_MAX_FILTERS];
    int stdev;
    int bas_start;
    int bas_end;
    int source_files[32];
    int ichtpl;
    int ntptpl;
    int ifitpl;
    float corlim;
    megreader_filt tpl_filt[MEGREADER_MAX_FILTERS];
    int dummy[64];
} megreader_header640;

/* The record's fixed layout, checked where the language can (C11 and C++;
 * strict C99 has no static assertion). */
#if defined(__cplusplus)
#define MEGREADER_LAYOUT(condition) static_assert(condition, #condition)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define MEGREADER_LAYOUT(condition) _Static_assert(condition, #condition)
#endif
#ifdef MEGREADER_LAYOUT
MEGREADER_LAYOUT(sizeof(megreader_position) == 24);
MEGREADER_LAYOUT(sizeof(megreader_sgmt) == 20);
MEGREADER_LAYOUT(sizeof(megreader_smpl) == 20);
MEGREADER_LAYOUT(sizeof(megreader_filt) == 24);
MEGREADER_LAYOUT(sizeof(megreader_ch_info) == 328);
MEGREADER_LAYOUT(offsetof(megreader_ch_info, number) == 4);
MEGREADER_LAYOUT(offsetof(megreader_ch_info, flag) == 24);
MEGREADER_LAYOUT(offsetof(megreader_ch_info, amvbit) == 28);
MEGREADER_LAYOUT(offsetof(megreader_ch_info, unit) == 36);
MEGREADER_LAYOUT(offsetof(megreader_ch_info, ncoils) == 44);
MEGREADER_LAYOUT(offsetof(megreader_ch_info, pos) == 88);
MEGREADER_LAYOUT(sizeof(megreader_sub_info) == 280);
MEGREADER_LAYOUT(offsetof(megreader_sub_info, height) == 260);
MEGREADER_LAYOUT(sizeof(megreader_header640) == 298432);
MEGREADER_LAYOUT(offsetof(megreader_header640, sub_info) == 376);
MEGREADER_LAYOUT(offsetof(megreader_header640, nchan) == 684);
MEGREADER_LAYOUT(offsetof(megreader_header640, sgmt) == 756);
MEGREADER_LAYOUT(offsetof(megreader_header640, smpl) == 860);
MEGREADER_LAYOUT(offsetof(megreader_header640, ref_ch) == 82784);
MEGREADER_LAYOUT(offsetof(megreader_header640, start_data) == 85428);
MEGREADER_LAYOUT(offsetof(megreader_header640, ch) == 85444);
MEGREADER_LAYOUT(offsetof(megreader_header640, r_center) == 295364);
MEGREADER_LAYOUT(offsetof(megreader_header640, marker) == 295700);
MEGREADER_LAYOUT(offsetof(megreader_header640, itri) == 297276);
MEGREADER_LAYOUT(offsetof(megreader_header640, ave_filt) == 297300);
MEGREADER_LAYOUT(offsetof(megreader_header640, tpl_filt) == 297816);
MEGREADER_LAYOUT(offsetof(megreader_header640, dummy) == 298176);
#undef MEGREADER_LAYOUT
#endif

/* An open recording. */
typedef struct megreader_recording megreader_recording;

/* How a recording is opened: MEGREADER_OPEN_RECORDING refuses a file of no
 * recognised format (MEGREADER_NOT_RECORDING); MEGREADER_OPEN_ANY keeps it
 * with the all-zero header it reads as. */
enum { MEGREADER_OPEN_RECORDING = 0, MEGREADER_OPEN_ANY = 1 };

/* Opens the file `path` (UTF-8) without waiting on it and reads its header.
 * Gives the recording, or NULL with `result` saying why: a missing file is
 * MEGREADER_CANNOT_OPEN with errno ENOENT, a folder EISDIR, anything else
 * that is not a regular file EINVAL ("not a regular file"). `result` may
 * be NULL, as in every function that takes one. */
MEGREADER_API megreader_recording *megreader_open(const char *path, int mode, megreader_result *result);

/* Closes the file, after any read under way on another thread has ended;
 * reads afterwards give MEGREADER_CLOSED. The header stays. Closing again,
 * or NULL, does nothing. */
MEGREADER_API void megreader_close(megreader_recording *recording);
/* Closes and frees the recording; NULL does nothing. */
MEGREADER_API void megreader_free(megreader_recording *recording);
/* 1 once the recording is closed (or for NULL), else 0. */
MEGREADER_API int megreader_closed(const megreader_recording *recording);

/* The recording's header and the path it was opened with; NULL for NULL. */
MEGREADER_API const megreader_header640 *megreader_header(const megreader_recording *recording);
MEGREADER_API const char *megreader_path(const megreader_recording *recording);

/* The layout of the samples in the file. */
typedef struct megreader_sample_layout {
    int value_width;   /* bytes of one stored value; 0 when no reader knows the storage code */
    int multiplexed;   /* 1: the values of one time point lie together; 0: channel by channel */
    long long stride;  /* values from one channel's block to the next (channel by channel), or
                          from one time point to the next (nchan, time-multiplexed) */
    int points_stored; /* time points per channel the header describes (ntpdata or ntpch) */
    int points_held;   /* of those, the ones the file holds for every channel */
} megreader_sample_layout;

MEGREADER_API megreader_status megreader_layout(const megreader_recording *recording, megreader_sample_layout *out,
                                                megreader_result *result);

/* The kinds of channel, from the type byte, the trigger channel and the
 * labels, as every adapter of the library names them. */
typedef enum megreader_kind {
    MEGREADER_KIND_MEG = 0,
    MEGREADER_KIND_REFERENCE = 1,
    MEGREADER_KIND_EEG = 2,
    MEGREADER_KIND_TRIGGER = 3,
    MEGREADER_KIND_AUXILIARY = 4,
    MEGREADER_KIND_FLAG = 5,
    MEGREADER_KIND_OTHER = 6
} megreader_kind;

/* The kind's name: "meg", "reference", "eeg", "trigger", "auxiliary",
 * "flag", "other"; "" for any other number. */
MEGREADER_API const char *megreader_kind_name(int kind);

/* One channel as every adapter describes it. */
typedef struct megreader_channel_info {
    int kind;      /* megreader_kind */
    int coils;     /* ncoils, within 0 and 10 */
    char unit[8];  /* the SI unit of its values: "T", "V", "A", or "" when it names none */
    double factor; /* what turns a value as read into that unit (1 when there is none) */
} megreader_channel_info;

/* Channel `channel` (from 1): MEGREADER_BAD_REQUEST outside 1 to nchan. */
MEGREADER_API megreader_status megreader_channel(const megreader_recording *recording, int channel,
                                                 megreader_channel_info *out, megreader_result *result);

/* The channel that carries the trigger codes (from 1), or 0 when there is
 * none (or for NULL). */
MEGREADER_API int megreader_trigger(const megreader_recording *recording);

/* A stretch of the recording in time points. */
typedef struct megreader_span {
    int start;   /* first time point, from 0; -1 for a segment with no place in the samples */
    int length;  /* time points */
    int pre;     /* of a trial: its pre-trigger time points; 0 for a segment */
    int type;    /* of a trial: its trigger code */
    int quality; /* of a trial; 0 for a segment */
} megreader_span;

/* The segments (those in use that have a length) and the trials (those in
 * use) of the recording: writes at most `capacity` spans into `out` and
 * gives how many there are, so a call with capacity 0 (and `out` NULL)
 * counts them. -1 for a NULL recording, or when they cannot be listed (no
 * memory). */
MEGREADER_API int megreader_segments(const megreader_recording *recording, megreader_span *out, int capacity);
MEGREADER_API int megreader_trials(const megreader_recording *recording, megreader_span *out, int capacity);

/* Checks, without reading, a request for time points offset to
 * offset + npoints - 1 of the `n` channels of `channels` (from 1; repeats
 * allowed): MEGREADER_UNREADABLE when the samples have no reader or the
 * file ends before the span does, MEGREADER_BAD_REQUEST for a channel
 * outside 1 to nchan or a span outside the recording. */
MEGREADER_API megreader_status megreader_check(const megreader_recording *recording, const int *channels, size_t n,
                                               int offset, int npoints, megreader_result *result);
/* Only whether the samples have a reader, whatever is asked for. */
MEGREADER_API megreader_status megreader_check_readable(const megreader_recording *recording, megreader_result *result);

/* Reads a request (checked as megreader_check does) in physical units:
 * channel k's npoints values at out + k * npoints. On a failure `out` is
 * left unspecified. `threads` is how many threads the read may use; 0 is
 * the library's choice (the environment's MEGREAD_THREADS, else a few for
 * large reads), below 0 is MEGREADER_BAD_ARGUMENT. */
MEGREADER_API megreader_status megreader_read_floats(const megreader_recording *recording, const int *channels,
                                                     size_t n, int offset, int npoints, float *out,
                                                     megreader_result *result, int threads);

/* Where value t of channel k goes among doubles: channel-major (channel k's
 * values together: out[k * npoints + t], NumPy's C order) or column-major
 * (time point t's n values together: out[t * n + k], MATLAB's order). */
enum { MEGREADER_CHANNEL_MAJOR = 0, MEGREADER_COLUMN_MAJOR = 1 };

/* The same read as doubles, in `order`, each channel k times factors[k]
 * when `factors` is not NULL (megreader_channel's factors give SI units).
 * Each value is the float megreader_read_floats gives, as a double, times
 * its factor. */
MEGREADER_API megreader_status megreader_read_doubles(const megreader_recording *recording, const int *channels,
                                                      size_t n, int offset, int npoints, double *out, int order,
                                                      const double *factors, megreader_result *result, int threads);

#ifdef __cplusplus
}
#endif

#endif
