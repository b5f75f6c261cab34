// Seeds of fuzz_dispatcher: one recording of every format the dispatcher
// recognises, in both byte orders where the format has two.
#include <string>

#include "fuzz/fuzz_input.h"
#include "tests/fixtures/ifn_writer.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/fixtures/sample_writer.h"

using namespace fixtures;

// Builds each recording in memory with the test fixtures' writers and stores it under a file name
// of its own; the large inputs at the end go to the separate hostile folder.
int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    const std::string hostile = fuzz::hostile_folder(argc, argv);

    // No samples are appended to the native seeds here, unlike the text formats further down.
    SampleLayout layout;
    layout.nchan = 3;
    layout.ntp = 8;
    auto native = make_sample_header(layout);
    fuzz::write_seed(dir, "native.raw", header640_bytes(*native));
    fuzz::write_seed(dir, "native_swapped.raw", header640_bytes(*native, ByteOrder::swapped));
    // Set only after the first two seeds are written, so that they keep the fixture's own value
    // and just this third one is sure to carry 1.
    native->rawfile = 1;
    fuzz::write_seed(dir, "native_rawfile.raw", header640_bytes(*native));

    auto legacy = make_legacy_header(4);
    legacy->nsmpl = 2;
    fuzz::write_seed(dir, "legacy.raw", legacy_header_bytes(*legacy));
    fuzz::write_seed(dir, "legacy_swapped.raw", legacy_header_bytes(*legacy, ByteOrder::swapped));

    RunfileRecording runfile = example_runfile();
    fuzz::write_seed(dir, "runfile.run", runfile_text(runfile) + runfile_samples(runfile));
    // Each seed is the text part followed directly by the samples, both from the same record so
    // that they agree.
    for (BiomagDataFormat f : {BiomagDataFormat::atb, BiomagDataFormat::bmdsys}) {
        BiomagDataRecording r = example_biomagdata(f);
        fuzz::write_seed(dir, f == BiomagDataFormat::atb ? "atb.dat" : "bmdsys.dat",
                         biomagdata_text(r) + biomagdata_samples(r));
    }
    IfnRecording dm10 = example_ifn();
    dm10.ntp = 4;
    fuzz::write_seed(dir, "dm10.ifn", ifn_recording_bytes(dm10));

    // 1 MiB of zero bytes, of line ends, and a first word followed by blanks.
    fuzz::write_hostile(hostile, "zeros.raw", std::string(1 << 20, '\0'));
    fuzz::write_hostile(hostile, "line_ends.raw", std::string(1 << 20, '\n'));
    // The word takes 14 bytes, so 1048576 - 14 = 1048562 blanks bring the file to exactly 1 MiB.
    fuzz::write_hostile(hostile, "blanks.run", "BIOMAG_RUNFILE" + std::string((1 << 20) - 14, ' '));
    return 0;
}
