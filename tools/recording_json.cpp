// The library's answers for a recording written through the JSON writer.
#include "tools/recording_json.h"

#include <algorithm>
#include <vector>

#include "header/sq_header_fields.h"
#include "tools/json_writer.h"

namespace megtools {

namespace {

// The casts pick the writer's long long form of number.
void layout(JsonWriter &json, const sq_layout &l)
{
    json.begin_object();
    json.key("value_width");
    json.number(static_cast<long long>(l.value_width));
    json.key("multiplexed");
    json.number(static_cast<long long>(l.multiplexed));
    json.key("stride");
    json.number(l.stride);
    json.key("points_stored");
    json.number(static_cast<long long>(l.points_stored));
    json.key("points_held");
    json.number(static_cast<long long>(l.points_held));
    json.end_object();
}

void channels(JsonWriter &json, const sq_recording *recording)
{
    const header640 &h = *sq_recording_header(recording);
    // The count comes from the header, and nothing here has checked it, so it is held within the
    // channel table: -3 gives an empty array, and a count above SQ_MAX_CHANNELS stops at that
    // limit.
    const int nchan = std::min(std::max(h.nchan, 0), SQ_MAX_CHANNELS);
    json.begin_array();
    for (int c = 1; c <= nchan; ++c) {
        sq_channel channel;
        sq_recording_channel(recording, c, &channel, nullptr);
        // Channel numbers start at 1 and the table at 0, so channel 1 takes its label from ch[0].
        const auto &label = h.ch[c - 1].label;
        json.begin_object();
        json.key("label");
        // JSON text is UTF-8, so the Latin-1 label is converted, over its used length only.
        json.string(sq_fields::latin1_to_utf8(label, sq_text::length(label)));
        json.key("kind");
        json.string(sq_channel_kind_name(channel.kind));
        json.key("coils");
        json.number(static_cast<long long>(channel.coils));
        json.key("unit");
        json.string(channel.unit.si);
        json.key("factor");
        json.number(channel.unit.factor);
        json.end_object();
    }
    json.end_array();
}

// Trials and segments share this loop; pre and quality are written for trials alone.
void spans(JsonWriter &json, const sq_recording *recording, bool trials)
{
    // Room for the largest number of spans is taken on the heap and handed to the library call to
    // fill.
    std::vector<sq_span> found(SQ_MAX_TRIALS);
    const int n = trials ? sq_recording_trials(recording, found.data(), SQ_MAX_TRIALS)
                         : sq_recording_segments(recording, found.data(), SQ_MAX_TRIALS);
    json.begin_array();
    // The bound keeps the loop inside the vector even if the count returned is larger than the
    // room given; a count of zero or less gives an empty array.
    for (int i = 0; i < std::min(n, SQ_MAX_TRIALS); ++i) {
        const sq_span &s = found[i];
        json.begin_object();
        json.key("start");
        json.number(static_cast<long long>(s.start));
        json.key("length");
        json.number(static_cast<long long>(s.length));
        if (trials) {
            json.key("pre");
            json.number(static_cast<long long>(s.pre));
        }
        json.key("type");
        json.number(static_cast<long long>(s.type));
        if (trials) {
            json.key("quality");
            json.number(static_cast<long long>(s.quality));
        }
        json.end_object();
    }
    json.end_array();
}

}  // namespace

std::string recording_json(const sq_recording *recording)
{
    std::string out;
    // The writer appends to out, so out is complete only after the last end_object. Keys appear in
    // the order of the calls below, each followed by exactly one value, object or array.
    JsonWriter json(out);
    json.begin_object();
    json.key("layout");
    layout(json, sq_recording_layout(recording));
    json.key("channels");
    channels(json, recording);
    json.key("trigger");
    json.number(static_cast<long long>(sq_recording_trigger(recording)));
    json.key("segments");
    spans(json, recording, false);
    json.key("trials");
    spans(json, recording, true);
    json.end_object();
    return out;
}

}  // namespace megtools
