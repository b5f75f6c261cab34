// Seeds of fuzz_ifn_header: DM1.0 recordings with every kind of channel,
// with Windows line ends, with keys left out and without the closing line.
#include <string>

#include "fuzz/fuzz_input.h"
#include "tests/fixtures/ifn_writer.h"

using namespace fixtures;

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    const std::string hostile = fuzz::hostile_folder(argc, argv);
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

    // 640 channels counted and none described, behind 1 MB of other lines.
    IfnRecording counted;
    counted.counts.aux = 640;
    std::string text = ifn_header_text(counted);
    std::string filler;
    while (filler.size() < 1000000)
        filler += std::string(60, 'x') + "\n";
    const std::string section = "[AcquiredChannels]\n";
    text.insert(text.find(section) + section.size(), filler);
    fuzz::write_hostile(hostile, "undescribed_channels.ifn", text);
    return 0;
}
