// Seeds of fuzz_ge_header: BIOMAG_RUNFILE recordings with every kind of
// channel, a slot map of their own, a packet total behind the segment map,
// reference data and several segments.
#include <string>

#include "fuzz/fuzz_input.h"
#include "tests/fixtures/runfile_writer.h"

using namespace fixtures;

namespace {

void write(const std::string &dir, const std::string &name, const RunfileRecording &r)
{
    fuzz::write_seed(dir, name, runfile_text(r) + runfile_samples(r));
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    const std::string hostile = fuzz::hostile_folder(argc, argv);
    RunfileRecording r = example_runfile();
    write(dir, "example.run", r);

    RunfileRecording kinds;
    for (const char *name : {"MAG_REF_1", "MAG_2", "ELC_REF_1", "ELC_3", "AUX_0", "TRIGGER"}) {
        RunfileChannel c;
        c.name = name;
        c.gain = 2.0f;
        c.conversion_factor = 0.5f;
        kinds.channels.push_back(c);
    }
    kinds.slot_map = {"TRIGGER", "AUX_0", "MAG_2", "ELC_3", "MAG_REF_1", "ELC_REF_1"};
    kinds.samples.assign(6 * 4, 7);
    write(dir, "kinds.run", kinds);

    RunfileRecording late = example_runfile();
    late.total_in_header = false;
    late.segments = 2;
    late.before_data = "START_SEGMENT_MAP\nTOTAL_OUTPUT_PACKETS: 0\n  TOTAL_OUTPUT_PACKETS: 20\n"
                       "START_REFERENCE_DATA\nTOTAL_REFERENCE_PACKETS: 0\n";
    write(dir, "segment_map.run", late);

    RunfileRecording bare = example_runfile();
    for (RunfileChannel &c : bare.channels) {
        c.units.clear();
        c.gain.reset();
        c.conversion_factor.reset();
    }
    write(dir, "bare.run", bare);

    // Close to 1 MiB each: 256 slots whose channel blocks are missing behind
    // a long filler, many blocks of a name no slot has, one line of a
    // million characters.
    RunfileRecording slots;
    for (int i = 1; i <= 256; ++i)
        slots.slot_map.push_back("MAG_" + std::to_string(i));
    RunfileChannel one;
    one.name = "MAG_1";
    slots.channels = {one};
    std::string filler;
    while (filler.size() < 1000000)
        filler += std::string(60, 'x') + "\n";
    slots.before_data = filler;
    fuzz::write_hostile(hostile, "missing_blocks.run", runfile_text(slots));
    std::string names;
    while (names.size() < 1000000)
        names += "NAME: MAG_999\n";
    slots.before_data = names;
    fuzz::write_hostile(hostile, "foreign_blocks.run", runfile_text(slots));
    fuzz::write_hostile(hostile, "long_line.run", "BIOMAG_RUNFILE " + std::string(1000000, 'y') + "\nSTART_DATA\n");
    return 0;
}
