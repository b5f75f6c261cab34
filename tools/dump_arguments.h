// The command line of megdump.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "header/sq_header_fields.h"

namespace megtools {

struct DumpRequest {
    enum class Mode { header, samples, help, version, recording };
    Mode mode = Mode::header;
    sq_fields::Entries entries = sq_fields::Entries::in_use;  // header: --all gives Entries::all
    std::vector<int> channels;                                // samples: numbers from 1, in the order given
    int offset = 0;                                           // samples: first time point, from 0
    int npoints = 0;
    std::string file;
    bool verbose = false;  // --verbose: the library's own notes are shown
    bool time = false;     // samples, --time: a time column, units in the labels
    // samples: CHANNELS "all" (every channel of the recording, channels
    // then empty) and NPOINTS "all" (to the last time point the file holds).
    bool all_channels = false;
    bool all_points = false;
    // samples: --format; csv to standard output unless --output names a file.
    enum class Format { csv, npy, f32, f64 };
    Format format = Format::csv;
    std::string output;  // --output FILE (-o FILE); empty: standard output
};

// Reads megdump's arguments (the program name left out):
//   [--all] FILE | --recording FILE | --samples [--time] [--format FORMAT]
//   [--output OUTPUT] CHANNELS OFFSET NPOINTS FILE | --help (or -h) |
//   --version,
// each with --verbose (or -v) anywhere among the options. CHANNELS and
// NPOINTS may be "all". FORMAT is csv, npy, f32 or f64 (also
// --format=FORMAT); the binary ones need --output (or -o, --output=OUTPUT)
// and do not go with --time.
// Options may stand anywhere before "--", after which every argument is
// taken as it is. --help wins over everything else, then --version. FILE
// "-" (standard input) is refused: a recording is read at positions, so it
// must be a regular file. False, with `problem` one line saying what is
// wrong, when the arguments are none of these.
bool parse_dump_arguments(const std::vector<std::string> &args, DumpRequest &request, std::string &problem);

// CHANNELS: comma-separated items, each a channel number N or a range A-B
// (A to B, A not above B), every number within 1 and 640, the most channels
// a header holds. Repeats are kept. False, with `problem`, otherwise.
bool parse_channel_list(std::string_view text, std::vector<int> &channels, std::string &problem);

// A whole number of decimal digits only, from 0 to 2147483647.
bool parse_whole_number(std::string_view text, int &value);

}  // namespace megtools
