// Seeds of fuzz_ifn_header: DM1.0 recordings with every kind of channel,
// with Windows line ends, with keys left out and without the closing line.
#include <string>

#include "fuzz/fuzz_input.h"
#include "tests/fixtures/ifn_writer.h"

using namespace fixtures;

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    IfnRecording r = example_ifn();
    r.ntp = 4;
    fuzz::write_seed(dir, "example.ifn", ifn_recording_bytes(r));

    IfnRecording crlf = r;
    crlf.line_end = "\r\n";
    crlf.unit_first = false;
    fuzz::write_seed(dir, "crlf.ifn", ifn_recording_bytes(crlf));

    IfnRecording kinds = r;
    for (const char *type : {"ELEC", "ELEREF", "PAR", "FLAG", "NONE", "OTHER"}) {
        IfnChannel c;
        c.type = type;
        kinds.channels.push_back(c);
    }
    kinds.omit = {"Name=", "AmpFirst0=", "[Amplifiers]"};
    kinds.end_data = false;
    fuzz::write_seed(dir, "kinds.ifn", ifn_recording_bytes(kinds));
    return 0;
}
