// The command line of megdump, read into a request.
#include "tools/dump_arguments.h"

#include <climits>

#include "header/header640.h"

namespace megtools {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Channel numbers from a list pass through here, so the range check is made in one place.
// `channel` may already hold an out-of-range number when this returns false, 641 for instance, so
// callers use it only after true.
bool parse_channel(std::string_view text, int &channel, std::string &problem)
{
    // An empty item gets a message of its own. It comes from text such as "1,,2", a trailing
    // comma, or a range with one end left out ("3-").
    if (!parse_whole_number(text, channel)) {
        problem = text.empty() ? "a channel number is missing" : quoted(text) + " is no channel number";
        return false;
    }
    if (channel < 1 || channel > SQ_MAX_CHANNELS) {
        problem = "channel " + std::string(text) + " outside 1 to " + std::to_string(SQ_MAX_CHANNELS);
        return false;
    }
    return true;
}

}  // namespace

bool parse_whole_number(std::string_view text, int &value)
{
    // Without this the loop would not run and an empty argument would pass as 0.
    if (text.empty())
        return false;
    // The limit is tested after every digit, so `v` never grows past ten times INT_MAX plus 9,
    // which long long holds however long the text is. 2147483648 is refused at its last digit.
    // Leading zeros are accepted: "007" gives 7.
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = 10 * v + (c - '0');
        if (v > INT_MAX)
            return false;
    }
    value = static_cast<int>(v);
    return true;
}

bool parse_channel_list(std::string_view text, std::vector<int> &channels, std::string &problem)
{
    // Collected apart from `channels`, which stays as it was when a later item is refused.
    std::vector<int> list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        std::string why;
        // The split is at the first dash. "-5" therefore has an empty first number and is reported
        // as missing one, and "1-2-3" fails on "2-3", which is no channel number.
        const std::size_t dash = item.find('-');
        if (dash == std::string_view::npos) {
            int c;
            if (!parse_channel(item, c, why)) {
                problem = "CHANNELS " + quoted(text) + ": " + why;
                return false;
            }
            list.push_back(c);
        } else {
            int first, last;
            if (!parse_channel(item.substr(0, dash), first, why) || !parse_channel(item.substr(dash + 1), last, why)) {
                problem = "CHANNELS " + quoted(text) + ": " + why;
                return false;
            }
            if (first > last) {
                problem = "CHANNELS " + quoted(text) + ": range " + std::string(item) + " runs backwards";
                return false;
            }
            // Both ends have passed parse_channel, so the range adds at most SQ_MAX_CHANNELS
            // entries. Order and repeats are kept: "1-3,2" gives 1, 2, 3, 2.
            for (int c = first; c <= last; ++c)
                list.push_back(c);
        }
        if (comma == std::string_view::npos)
            break;
        // After a trailing comma `start` equals the length of the text. The next substr is then
        // still valid and yields an empty item, which is refused.
        start = comma + 1;
    }
    channels = std::move(list);
    return true;
}

// Works in stages: two scans for --help and --version, one loop that separates options from
// operands, then checks of which of them go together, and last the operands by position. `request`
// is assigned only on success; a failure leaves it untouched and sets `problem`.
bool parse_dump_arguments(const std::vector<std::string> &args, DumpRequest &request, std::string &problem)
{
    // Scanned ahead of the real parsing, so help is given even when other arguments are wrong.
    for (const std::string &a : args) {
        if (a == "--")
            break;
        if (a == "--help" || a == "-h") {
            request = DumpRequest();
            request.mode = DumpRequest::Mode::help;
            return true;
        }
    }
    // A second pass, not a second test in the loop above: with "--version --help" the help must
    // still win.
    for (const std::string &a : args) {
        if (a == "--")
            break;
        if (a == "--version") {
            request = DumpRequest();
            request.mode = DumpRequest::Mode::version;
            return true;
        }
    }
    DumpRequest r;
    bool samples = false, all = false, verbose = false, time = false, recording = false, options_done = false;
    bool format_given = false, output_given = false;
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // `a` stays bound to the option itself when `takes` moves `i` on to its value.
        const std::string &a = args[i];
        // "-" and negative numbers are operands, for the messages about them.
        if (options_done || a.size() < 2 || a[0] != '-' || (a[1] >= '0' && a[1] <= '9')) {
            operands.push_back(a);
            continue;
        }
        // An option with a value: --name VALUE or --name=VALUE.
        std::string value;
        // Returns 1 with `value` set, 0 when the argument is another option, -1 with `problem` set
        // when the value is missing. The separate form advances `i`, so the loop does not see the
        // value again, and takes the next argument even if it starts with a dash. The short name
        // has only the separate form; "-o=x" ends as an unknown option.
        const auto takes = [&](const char *name, const char *short_name) {
            const std::string n = name;
            if (a == n || (short_name != nullptr && a == short_name)) {
                if (i + 1 >= args.size()) {
                    problem = n + " needs a value";
                    return -1;
                }
                value = args[++i];
                return 1;
            }
            if (a.compare(0, n.size() + 1, n + "=") == 0) {
                value = a.substr(n.size() + 1);
                return 1;
            }
            return 0;
        };
        int found = takes("--format", nullptr);
        if (found < 0)
            return false;
        if (found > 0) {
            if (value == "csv")
                r.format = DumpRequest::Format::csv;
            else if (value == "npy")
                r.format = DumpRequest::Format::npy;
            else if (value == "f32")
                r.format = DumpRequest::Format::f32;
            else if (value == "f64")
                r.format = DumpRequest::Format::f64;
            else {
                problem = "--format " + quoted(value) + ": the formats are csv, npy, f32 and f64";
                return false;
            }
            // Needed because csv is also the default: `r.format` alone cannot tell that --format
            // was given, which is an error without --samples.
            format_given = true;
            continue;
        }
        found = takes("--output", "-o");
        if (found < 0)
            return false;
        if (found > 0) {
            // Refusing an empty name lets an empty `r.output` mean, further down, that no --output
            // was given.
            if (value.empty() || value == "-") {
                problem = "--output needs the name of a file (standard output is where the CSV goes without it)";
                return false;
            }
            r.output = value;
            output_given = true;
            continue;
        }
        if (a == "--")
            options_done = true;
        else if (a == "--all")
            all = true;
        else if (a == "--samples")
            samples = true;
        else if (a == "--recording")
            recording = true;
        else if (a == "--verbose" || a == "-v")
            verbose = true;
        else if (a == "--time")
            time = true;
        else {
            problem = "unknown option " + quoted(a);
            return false;
        }
    }
    // FILE is the last operand in every form, so this test comes before the operands are counted
    // and "-" gets its own message whatever their number.
    if (!operands.empty() && operands.back() == "-") {
        problem = "FILE '-': standard input cannot be read, a recording must be a regular file (./- names a "
                  "file called -)";
        return false;
    }
    if (recording && samples) {
        problem = "--recording describes the recording and does not go with --samples";
        return false;
    }
    if (recording && all) {
        problem = "--all lists header entries and does not go with --recording";
        return false;
    }
    if (!samples) {
        if (time) {
            problem = "--time adds a time column to --samples and does not go without it";
            return false;
        }
        if (format_given || output_given) {
            problem = std::string(format_given ? "--format" : "--output") +
                      " writes samples and does not go without --samples";
            return false;
        }
        if (operands.size() != 1) {
            problem = operands.empty() ? "no FILE given"
                                       : "one FILE expected, " + std::to_string(operands.size()) + " arguments given";
            return false;
        }
        r.mode = recording ? DumpRequest::Mode::recording : DumpRequest::Mode::header;
        r.entries = all ? sq_fields::Entries::all : sq_fields::Entries::in_use;
        r.file = operands[0];
        r.verbose = verbose;
        request = std::move(r);
        return true;
    }
    if (all) {
        problem = "--all lists header entries and does not go with --samples";
        return false;
    }
    if (operands.size() != 4) {
        problem =
            "--samples takes CHANNELS OFFSET NPOINTS FILE, " + std::to_string(operands.size()) + " arguments given";
        return false;
    }
    // An explicit "--format csv" passes with or without --output; only the binary formats must
    // name a file.
    if (r.format != DumpRequest::Format::csv) {
        if (r.output.empty()) {
            problem = "--format " +
                      std::string(r.format == DumpRequest::Format::npy   ? "npy"
                                  : r.format == DumpRequest::Format::f32 ? "f32"
                                                                         : "f64") +
                      " writes a file: name it with --output FILE";
            return false;
        }
        if (time) {
            problem = "--time adds a time column to CSV and does not go with a binary --format";
            return false;
        }
    }
    r.mode = DumpRequest::Mode::samples;
    r.verbose = verbose;
    r.time = time;
    // Only the whole word counts. "all,3" goes to parse_channel_list and is refused there.
    if (operands[0] == "all")
        r.all_channels = true;
    else if (!parse_channel_list(operands[0], r.channels, problem))
        return false;
    // A negative offset such as "-5" was kept as an operand, so it is reported here and not as an
    // unknown option.
    if (!parse_whole_number(operands[1], r.offset)) {
        problem = "OFFSET " + quoted(operands[1]) + " is no whole number from 0 to 2147483647";
        return false;
    }
    // `r.npoints` stays 0 for "all", and 0 is also a valid count, so `all_points` has to be looked
    // at first. Nothing is compared with the recording's length here, since no file is opened.
    if (operands[2] == "all") {
        r.all_points = true;
    } else if (!parse_whole_number(operands[2], r.npoints)) {
        problem = "NPOINTS " + quoted(operands[2]) + " is no whole number from 0 to 2147483647";
        return false;
    }
    r.file = operands[3];
    request = std::move(r);
    return true;
}

}  // namespace megtools
