// The C interface over the library's recording: every argument checked at
// the border, every answer converted to the C records, and no exception
// past it.
#include "megreader/megreader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "data/sq_recording.h"
#include "header/header640.h"
#include "header/sq_channels.h"
#include "support/sq_message.h"

#ifndef MEGREADER_VERSION_TEXT
#error "MEGREADER_VERSION_TEXT names the library's version"
#endif

// The C records are the library's, field for field.
#define MEGREADER_SAME(c_record, record, field)                                                                        \
    static_assert(offsetof(c_record, field) == offsetof(record, field) &&                                              \
                      sizeof(c_record::field) == sizeof(record::field),                                                \
                  #field " of " #c_record " differs from " #record)

// megreader_open copies a whole header640 into the C record with one memcpy, so these checks stop
// the build when the two layouts drift apart. The small records come first because the header
// contains them.
static_assert(sizeof(megreader_vector) == sizeof(sq_vector));
static_assert(sizeof(megreader_position) == sizeof(position));
MEGREADER_SAME(megreader_position, position, u_s);
static_assert(sizeof(megreader_sgmt) == sizeof(sgmt_rec));
MEGREADER_SAME(megreader_sgmt, sgmt_rec, st_sample);
static_assert(sizeof(megreader_smpl) == sizeof(smpl_rec));
MEGREADER_SAME(megreader_smpl, smpl_rec, quality);
static_assert(sizeof(megreader_filt) == sizeof(filt_rec));
MEGREADER_SAME(megreader_filt, filt_rec, param);

// Channel records sit in an array inside the header, so their size must match as well as their
// fields; otherwise every element after the first would be read at the wrong place.
static_assert(sizeof(megreader_ch_info) == sizeof(ch_info));
MEGREADER_SAME(megreader_ch_info, ch_info, type);
MEGREADER_SAME(megreader_ch_info, ch_info, number);
MEGREADER_SAME(megreader_ch_info, ch_info, label);
MEGREADER_SAME(megreader_ch_info, ch_info, flag);
MEGREADER_SAME(megreader_ch_info, ch_info, amvbit);
MEGREADER_SAME(megreader_ch_info, ch_info, calib);
MEGREADER_SAME(megreader_ch_info, ch_info, unit);
MEGREADER_SAME(megreader_ch_info, ch_info, ncoils);
MEGREADER_SAME(megreader_ch_info, ch_info, wgt);
MEGREADER_SAME(megreader_ch_info, ch_info, pos);

static_assert(sizeof(megreader_sub_info) == sizeof(sub_info_rec));
MEGREADER_SAME(megreader_sub_info, sub_info_rec, sex);
MEGREADER_SAME(megreader_sub_info, sub_info_rec, notes);
MEGREADER_SAME(megreader_sub_info, sub_info_rec, height);
MEGREADER_SAME(megreader_sub_info, sub_info_rec, weight);
MEGREADER_SAME(megreader_sub_info, sub_info_rec, birthday);
MEGREADER_SAME(megreader_sub_info, sub_info_rec, birthmonth);
MEGREADER_SAME(megreader_sub_info, sub_info_rec, birthyear);

// A field added to the header needs its own line below. The size check alone would miss two fields
// that change places. Offset and width are compared but not type, so an int that becomes a float
// of the same width still passes.
#define MEGREADER_SAME_HEADER(field) MEGREADER_SAME(megreader_header640, header640, field)
static_assert(sizeof(megreader_header640) == sizeof(header640));
MEGREADER_SAME_HEADER(stname);
MEGREADER_SAME_HEADER(stver);
MEGREADER_SAME_HEADER(stendian);
MEGREADER_SAME_HEADER(first_name);
MEGREADER_SAME_HEADER(last_name);
MEGREADER_SAME_HEADER(id);
MEGREADER_SAME_HEADER(notes);
MEGREADER_SAME_HEADER(sub_info);
MEGREADER_SAME_HEADER(time);
MEGREADER_SAME_HEADER(date);
MEGREADER_SAME_HEADER(nchan);
MEGREADER_SAME_HEADER(nelech);
MEGREADER_SAME_HEADER(nelerefch);
MEGREADER_SAME_HEADER(nmagch);
MEGREADER_SAME_HEADER(nmagrefch);
MEGREADER_SAME_HEADER(nauxch);
MEGREADER_SAME_HEADER(nparamch);
MEGREADER_SAME_HEADER(ndigitch);
MEGREADER_SAME_HEADER(nflagch);
MEGREADER_SAME_HEADER(data_type);
MEGREADER_SAME_HEADER(smpfq);
MEGREADER_SAME_HEADER(hw_low_fr);
MEGREADER_SAME_HEADER(hw_hig_fr);
MEGREADER_SAME_HEADER(hw_comb);
MEGREADER_SAME_HEADER(sw_hig_tc);
MEGREADER_SAME_HEADER(compensation);
MEGREADER_SAME_HEADER(ntpdata);
MEGREADER_SAME_HEADER(no_segments);
MEGREADER_SAME_HEADER(sgmt);
MEGREADER_SAME_HEADER(nsmpl);
MEGREADER_SAME_HEADER(smpl);
MEGREADER_SAME_HEADER(nrefchan);
MEGREADER_SAME_HEADER(ref_ch);
MEGREADER_SAME_HEADER(ntpref);
MEGREADER_SAME_HEADER(raw_header_type);
MEGREADER_SAME_HEADER(header_type);
MEGREADER_SAME_HEADER(conf_file);
MEGREADER_SAME_HEADER(header_size);
MEGREADER_SAME_HEADER(start_reference);
MEGREADER_SAME_HEADER(start_data);
MEGREADER_SAME_HEADER(rawfile);
MEGREADER_SAME_HEADER(multiplexed_data);
MEGREADER_SAME_HEADER(isns);
MEGREADER_SAME_HEADER(ch);
MEGREADER_SAME_HEADER(r_center);
MEGREADER_SAME_HEADER(u_center);
MEGREADER_SAME_HEADER(th_center);
MEGREADER_SAME_HEADER(fi_center);
MEGREADER_SAME_HEADER(rotation_angle);
MEGREADER_SAME_HEADER(cosdir);
MEGREADER_SAME_HEADER(irefsys);
MEGREADER_SAME_HEADER(num_markers);
MEGREADER_SAME_HEADER(i_coil);
MEGREADER_SAME_HEADER(marker);
MEGREADER_SAME_HEADER(best_chi);
MEGREADER_SAME_HEADER(cup_vertex_center);
MEGREADER_SAME_HEADER(cup_fi_center);
MEGREADER_SAME_HEADER(cup_rotation_angle);
MEGREADER_SAME_HEADER(dist_a1_a2);
MEGREADER_SAME_HEADER(dist_inion_nasion);
MEGREADER_SAME_HEADER(max_circ);
MEGREADER_SAME_HEADER(nasion_vertex_inion);
MEGREADER_SAME_HEADER(security);
MEGREADER_SAME_HEADER(ave_alignement);
MEGREADER_SAME_HEADER(itri);
MEGREADER_SAME_HEADER(ntpch);
MEGREADER_SAME_HEADER(ntppre);
MEGREADER_SAME_HEADER(navrg);
MEGREADER_SAME_HEADER(nover);
MEGREADER_SAME_HEADER(nave_filt);
MEGREADER_SAME_HEADER(ave_filt);
MEGREADER_SAME_HEADER(stdev);
MEGREADER_SAME_HEADER(bas_start);
MEGREADER_SAME_HEADER(bas_end);
MEGREADER_SAME_HEADER(source_files);
MEGREADER_SAME_HEADER(ichtpl);
MEGREADER_SAME_HEADER(ntptpl);
MEGREADER_SAME_HEADER(ifitpl);
MEGREADER_SAME_HEADER(corlim);
MEGREADER_SAME_HEADER(tpl_filt);
MEGREADER_SAME_HEADER(dummy);

// The message width matters because set_result cuts text to the C record's field, while the text
// may come from the library's.
static_assert(sizeof(megreader_result) == sizeof(sq_result));
static_assert(sizeof(megreader_result::message) == sizeof(sq_result::message));
// from_library hands the library's status number on unchanged, so the values shared by both enums
// must be equal. MEGREADER_BAD_ARGUMENT and MEGREADER_INTERNAL_ERROR are set only in this layer
// and have no partner here.
static_assert(MEGREADER_OK == int(SQ_OK) && MEGREADER_CANNOT_OPEN == int(SQ_CANNOT_OPEN) &&
              MEGREADER_NOT_RECORDING == int(SQ_NOT_RECORDING) && MEGREADER_BAD_REQUEST == int(SQ_BAD_REQUEST) &&
              MEGREADER_UNREADABLE == int(SQ_UNREADABLE) && MEGREADER_READ_FAILED == int(SQ_READ_FAILED) &&
              MEGREADER_NO_MEMORY == int(SQ_NO_MEMORY) && MEGREADER_CLOSED == int(SQ_CLOSED) &&
              MEGREADER_CHANGED == int(SQ_CHANGED));
// megreader_channel gives out the library's kind as it is and megreader_kind_name casts it back,
// so both directions depend on these values.
static_assert(MEGREADER_KIND_MEG == int(SQ_KIND_MEG) && MEGREADER_KIND_REFERENCE == int(SQ_KIND_REFERENCE) &&
              MEGREADER_KIND_EEG == int(SQ_KIND_EEG) && MEGREADER_KIND_TRIGGER == int(SQ_KIND_TRIGGER) &&
              MEGREADER_KIND_AUXILIARY == int(SQ_KIND_AUXILIARY) && MEGREADER_KIND_FLAG == int(SQ_KIND_FLAG) &&
              MEGREADER_KIND_OTHER == int(SQ_KIND_OTHER));
static_assert(sizeof(megreader_span) == sizeof(sq_span));
// Callers can size their arrays by the C limits, while the functions below size theirs by the
// library's.
static_assert(MEGREADER_MAX_CHANNELS == SQ_MAX_CHANNELS && MEGREADER_MAX_TRIALS == SQ_MAX_TRIALS &&
              MEGREADER_MAX_SEGMENTS == SQ_MAX_SEGMENTS);

// The library's recording and a copy of its header in the C record, which
// callers read through their own type.
struct megreader_recording {
    // Released by megreader_free. Closing leaves this pointer in place, so a closed recording
    // still has to be freed.
    sq_recording *recording;
    // Filled once in megreader_open and not refreshed; megreader_header hands out its address.
    megreader_header640 header;
};

namespace {

// Every outcome is written to the caller's record here. The record is optional: with a null result
// the status is still returned, and only the error number and the text are lost.
megreader_status set_result(megreader_result *result, int status, int error_number, const char *message)
{
    if (result != nullptr) {
        result->status = status;
        result->error_number = error_number;
        // The text goes through "%s" so that a percent sign in it is not taken as a format, and it
        // is cut to the field with its terminator kept.
        std::snprintf(result->message, sizeof result->message, "%s", message);
    }
    return static_cast<megreader_status>(status);
}

// Also clears the error number and the text, so a record used again does not keep an earlier
// failure.
megreader_status ok(megreader_result *result) { return set_result(result, MEGREADER_OK, 0, ""); }

// A call that cannot mean anything: `function` names the call, `what` the
// argument at fault.
megreader_status bad_argument(megreader_result *result, const char *function, const char *what)
{
    // sizeof does not evaluate its operand, so this holds even when result is null.
    char message[sizeof result->message];
    std::snprintf(message, sizeof message, "%s: %s", function, what);
    return set_result(result, MEGREADER_BAD_ARGUMENT, 0, message);
}

// What the library's call ended with, in the caller's record.
megreader_status from_library(megreader_result *result, sq_status status, const sq_result &library)
{
    // On success the library's record is not looked at. On failure the returned status is used,
    // with the number and text from the library's record.
    if (status == SQ_OK)
        return ok(result);
    return set_result(result, status, library.error_number, library.message);
}

// An exception that reached the border: the library promises none, so it is
// a fault of the library, or memory ran out.
megreader_status caught(megreader_result *result, const char *function)
{
    // Call this only from inside a catch block: the bare throw below raises the current exception
    // again to sort it by type, and with none active it would end the process.
    char message[sizeof result->message];
    try {
        throw;
    } catch (const std::bad_alloc &) {
        // std::bad_alloc derives from std::exception, so its handler has to come first or running
        // out of memory would be reported as an internal error.
        std::snprintf(message, sizeof message, "%s: not enough memory", function);
        return set_result(result, MEGREADER_NO_MEMORY, ENOMEM, message);
    } catch (const std::exception &error) {
        std::snprintf(message, sizeof message, "%s: internal error of the library: %s", function, error.what());
        return set_result(result, MEGREADER_INTERNAL_ERROR, 0, message);
    } catch (...) {
        std::snprintf(message, sizeof message, "%s: internal error of the library", function);
        return set_result(result, MEGREADER_INTERNAL_ERROR, 0, message);
    }
}

// The checks every read shares; MEGREADER_OK when the arguments can mean a
// read.
megreader_status check_read(const char *function, const megreader_recording *recording, const int *channels, size_t n,
                            int npoints, const void *out, megreader_result *result, int threads)
{
    // The first fault found is the one reported. Channel numbers, offset and npoints are not
    // judged here but go on to the library.
    if (recording == nullptr)
        return bad_argument(result, function, "null recording");
    // A null list is accepted with n = 0, as there is nothing to read from it.
    if (channels == nullptr && n > 0)
        return bad_argument(result, function, "null channel list");
    // The buffer may be null when nothing would be written, that is with no channels or with
    // npoints at 0 or below.
    if (out == nullptr && n > 0 && npoints > 0)
        return bad_argument(result, function, "null output buffer");
    // 0 passes and reaches the library as it is.
    if (threads < 0) {
        char what[64];
        std::snprintf(what, sizeof what, "threads %d below 0", threads);
        return bad_argument(result, function, what);
    }
    return MEGREADER_OK;
}

}  // namespace

extern "C" {

// Takes an int rather than the enum so that any number can be asked about; one outside the list
// gets "unknown status". The texts are string literals, so the caller must not free them.
const char *megreader_status_text(int status)
{
    switch (status) {
    case MEGREADER_OK: return "no error";
    case MEGREADER_CANNOT_OPEN: return "cannot open the file";
    case MEGREADER_NOT_RECORDING: return "not a recognised recording";
    case MEGREADER_BAD_REQUEST: return "channels or time points outside the recording";
    case MEGREADER_UNREADABLE: return "samples the reader cannot deliver";
    case MEGREADER_READ_FAILED: return "a read of the file failed";
    case MEGREADER_NO_MEMORY: return "not enough memory";
    case MEGREADER_CLOSED: return "the recording is closed";
    case MEGREADER_CHANGED: return "the file changed since it was opened";
    case MEGREADER_BAD_ARGUMENT: return "an argument that means nothing";
    case MEGREADER_INTERNAL_ERROR: return "internal error of the library";
    }
    return "unknown status";
}

const char *megreader_version(void) { return MEGREADER_VERSION_TEXT; }

// Any nonzero value counts as quiet, and the answer is turned into exactly 0 or 1 for C callers.
int megreader_set_quiet(int quiet) { return sq_set_quiet(quiet != 0) ? 1 : 0; }

int megreader_quiet(void) { return sq_quiet() ? 1 : 0; }

// Returns a recording the caller must give to megreader_free, or null with the reason in result.
// The arguments are checked first, then the wrapper is allocated, the file opened and the header
// copied.
megreader_recording *megreader_open(const char *path, int mode, megreader_result *result)
{
    if (path == nullptr) {
        bad_argument(result, "megreader_open", "null path");
        return nullptr;
    }
    // The mode arrives as a plain int, so any number is possible; an unknown one is refused rather
    // than treated as one of the two.
    if (mode != MEGREADER_OPEN_RECORDING && mode != MEGREADER_OPEN_ANY) {
        char what[64];
        std::snprintf(what, sizeof what, "open mode %d is neither 0 (recording) nor 1 (any)", mode);
        bad_argument(result, "megreader_open", what);
        return nullptr;
    }
    try {
        // Allocated before the file is opened, so that running out of memory here leaves no open
        // recording behind. The members hold no values until the open and the memcpy below set
        // them.
        megreader_recording *opened = new (std::nothrow) megreader_recording;
        if (opened == nullptr) {
            set_result(result, MEGREADER_NO_MEMORY, ENOMEM, "megreader_open: not enough memory");
            return nullptr;
        }
        sq_result library;
        // The mode is translated by name because no check above ties the open modes of the two
        // interfaces together.
        opened->recording =
            sq_recording_open(path, mode == MEGREADER_OPEN_ANY ? SQ_OPEN_ANY : SQ_OPEN_RECORDING, &library);
        // The open returns a pointer and not a status, so the reason is taken from the library's
        // record. Only the wrapper has to be released.
        if (opened->recording == nullptr) {
            delete opened;
            set_result(result, library.status, library.error_number, library.message);
            return nullptr;
        }
        // A plain byte copy, which is valid only because of the layout checks at the top.
        std::memcpy(&opened->header, sq_recording_header(opened->recording), sizeof opened->header);
        ok(result);
        return opened;
    } catch (...) {
        caught(result, "megreader_open");
        return nullptr;
    }
}

// Closing takes the recording's lock, whose failure (std::system_error)
// has no result to go to: the file then stays open until the process ends.
void megreader_close(megreader_recording *recording)
{
    if (recording == nullptr)
        return;
    try {
        // Only the library's recording is closed. The wrapper and its header copy stay, so
        // megreader_header still works afterwards and megreader_free is still owed.
        sq_recording_close(recording->recording);
    } catch (...) {
    }
}

// Ends the life of the wrapper, so a pointer from megreader_header must not be used afterwards. A
// null recording is accepted and does nothing.
void megreader_free(megreader_recording *recording)
{
    if (recording == nullptr)
        return;
    try {
        sq_recording_free(recording->recording);
    } catch (...) {
    }
    // Stands outside the try block so that the wrapper is released even when the library's call
    // throws.
    delete recording;
}

// A lock that cannot be taken counts as closed: no read can use it.
int megreader_closed(const megreader_recording *recording)
{
    // A null recording counts as closed, in line with the rule for a failed lock.
    if (recording == nullptr)
        return 1;
    try {
        return sq_recording_closed(recording->recording);
    } catch (...) {
        return 1;
    }
}

// The pointer leads into the recording itself: it stays valid until megreader_free and is not the
// caller's to free.
const megreader_header640 *megreader_header(const megreader_recording *recording)
{
    return recording == nullptr ? nullptr : &recording->header;
}

const char *megreader_path(const megreader_recording *recording)
{
    return recording == nullptr ? nullptr : sq_recording_path(recording->recording);
}

// The library's call returns no status, so once the arguments pass only an exception can make this
// fail; out is then left untouched.
megreader_status megreader_layout(const megreader_recording *recording, megreader_sample_layout *out,
                                  megreader_result *result)
{
    if (recording == nullptr)
        return bad_argument(result, "megreader_layout", "null recording");
    if (out == nullptr)
        return bad_argument(result, "megreader_layout", "null layout");
    sq_layout layout;
    try {
        layout = sq_recording_layout(recording->recording);
    } catch (...) {
        return caught(result, "megreader_layout");
    }
    // Copied member by member because, unlike the header, this record has no layout check above.
    out->value_width = layout.value_width;
    out->multiplexed = layout.multiplexed;
    out->stride = layout.stride;
    out->points_stored = layout.points_stored;
    out->points_held = layout.points_held;
    return ok(result);
}

// The range is tested before the cast, which relies on MEG being the lowest kind and OTHER the
// highest. A number outside it gives an empty string and not null, so the result can be printed
// directly.
const char *megreader_kind_name(int kind)
{
    if (kind < MEGREADER_KIND_MEG || kind > MEGREADER_KIND_OTHER)
        return "";
    return sq_channel_kind_name(static_cast<sq_channel_kind>(kind));
}

// Fills out only when the library reports success; after a failure the caller's record keeps its
// old content.
megreader_status megreader_channel(const megreader_recording *recording, int channel, megreader_channel_info *out,
                                   megreader_result *result)
{
    if (recording == nullptr)
        return bad_argument(result, "megreader_channel", "null recording");
    if (out == nullptr)
        return bad_argument(result, "megreader_channel", "null channel record");
    sq_result library;
    sq_channel described;
    sq_status status;
    try {
        status = sq_recording_channel(recording->recording, channel, &described, &library);
    } catch (...) {
        return caught(result, "megreader_channel");
    }
    if (status == SQ_OK) {
        out->kind = described.kind;
        out->coils = described.coils;
        // The copy below has the size of the library's unit text, so the field is cleared first to
        // leave no old bytes after it in a wider C field.
        std::memset(out->unit, 0, sizeof out->unit);
        std::memcpy(out->unit, described.unit.si, sizeof described.unit.si);
        out->factor = described.unit.factor;
    }
    return from_library(result, status, library);
}

// There is no result record here, so a null recording and an exception both give 0; a caller who
// must tell them apart has to check the pointer beforehand.
int megreader_trigger(const megreader_recording *recording)
{
    if (recording == nullptr)
        return 0;
    try {
        return sq_recording_trigger(recording->recording);
    } catch (...) {
        return 0;
    }
}

// Returns the full count and not the number written: with 5 segments and a capacity of 3 it writes
// 3 and returns 5. A null out writes nothing, so one call can ask for the count and a second fetch
// the spans. A null recording or an exception gives -1.
int megreader_segments(const megreader_recording *recording, megreader_span *out, int capacity)
{
    if (recording == nullptr)
        return -1;
    try {
        sq_span spans[SQ_MAX_SEGMENTS];
        const int count = sq_recording_segments(recording->recording, spans, SQ_MAX_SEGMENTS);
        // The null test is part of the loop condition, and a capacity of 0 or below also ends the
        // loop before the first write.
        for (int i = 0; out != nullptr && i < count && i < capacity; ++i)
            out[i] = megreader_span{spans[i].start, spans[i].length, spans[i].pre, spans[i].type, spans[i].quality};
        return count;
    } catch (...) {
        return -1;
    }
}

// Follows the same contract as megreader_segments: the full count is returned, at most capacity
// spans are written, and -1 marks failure.
int megreader_trials(const megreader_recording *recording, megreader_span *out, int capacity)
{
    if (recording == nullptr)
        return -1;
    try {
        // Held on the heap, unlike the array in megreader_segments; if the allocation throws, the
        // handler below turns it into -1.
        std::vector<sq_span> spans(SQ_MAX_TRIALS);
        const int count = sq_recording_trials(recording->recording, spans.data(), SQ_MAX_TRIALS);
        for (int i = 0; out != nullptr && i < count && i < capacity; ++i)
            out[i] = megreader_span{spans[i].start, spans[i].length, spans[i].pre, spans[i].type, spans[i].quality};
        return count;
    } catch (...) {
        return -1;
    }
}

// Asks the library about a request without reading samples. It has no buffer or thread count, so
// it makes its own two checks instead of calling check_read.
megreader_status megreader_check(const megreader_recording *recording, const int *channels, size_t n, int offset,
                                 int npoints, megreader_result *result)
{
    if (recording == nullptr)
        return bad_argument(result, "megreader_check", "null recording");
    if (channels == nullptr && n > 0)
        return bad_argument(result, "megreader_check", "null channel list");
    try {
        sq_result library;
        // The library's record is passed by reference, so from_library reads it after
        // sq_recording_check has filled it. Passed by value, it could be copied before the call.
        return from_library(result, sq_recording_check(recording->recording, channels, n, offset, npoints, &library),
                            library);
    } catch (...) {
        return caught(result, "megreader_check");
    }
}

// Takes no channels or range: the question is about the recording as a whole, and the library's
// answer and text are passed on.
megreader_status megreader_check_readable(const megreader_recording *recording, megreader_result *result)
{
    if (recording == nullptr)
        return bad_argument(result, "megreader_check_readable", "null recording");
    try {
        sq_result library;
        return from_library(result, sq_recording_check_readable(recording->recording, &library), library);
    } catch (...) {
        return caught(result, "megreader_check_readable");
    }
}

// The shared checks come first, then the library does the read, and its status and text go to the
// caller's record.
megreader_status megreader_read_floats(const megreader_recording *recording, const int *channels, size_t n, int offset,
                                       int npoints, float *out, megreader_result *result, int threads)
{
    const megreader_status checked =
        check_read("megreader_read_floats", recording, channels, n, npoints, out, result, threads);
    // check_read has already filled the caller's record, so the status is returned without writing
    // it again.
    if (checked != MEGREADER_OK)
        return checked;
    try {
        sq_result library;
        const sq_status status =
            sq_recording_read_floats(recording->recording, channels, n, offset, npoints, out, &library, threads);
        return from_library(result, status, library);
    } catch (...) {
        return caught(result, "megreader_read_floats");
    }
}

// Works as megreader_read_floats does, with an order for the output and factors added. The factors
// go to the library unchecked, null included.
megreader_status megreader_read_doubles(const megreader_recording *recording, const int *channels, size_t n, int offset,
                                        int npoints, double *out, int order, const double *factors,
                                        megreader_result *result, int threads)
{
    const megreader_status checked =
        check_read("megreader_read_doubles", recording, channels, n, npoints, out, result, threads);
    if (checked != MEGREADER_OK)
        return checked;
    // Tested after the shared checks, so a call with a null recording and a bad order reports the
    // recording.
    if (order != MEGREADER_CHANNEL_MAJOR && order != MEGREADER_COLUMN_MAJOR) {
        // The longest int takes 11 characters and makes this text 67 characters long, more than
        // the 64 bytes used for the other messages.
        char what[96];
        std::snprintf(what, sizeof what, "order %d is neither 0 (channel-major) nor 1 (column-major)", order);
        return bad_argument(result, "megreader_read_doubles", what);
    }
    try {
        sq_result library;
        // The order is translated by name, since no check above ties these constants to the
        // library's.
        const sq_status status = sq_recording_read_doubles(
            recording->recording, channels, n, offset, npoints, out,
            order == MEGREADER_COLUMN_MAJOR ? SQ_COLUMN_MAJOR : SQ_CHANNEL_MAJOR, factors, &library, threads);
        return from_library(result, status, library);
    } catch (...) {
        return caught(result, "megreader_read_doubles");
    }
}

}  // extern "C"
