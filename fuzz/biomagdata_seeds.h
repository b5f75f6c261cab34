// Seeds of the two BIOMAGDATA-style text readers: recordings with every
// section filled, in each stored data type, with a slot map of their own and
// with reference data, and hostile inputs of close to 1 MiB.
#pragma once

#include <string>

#include "fuzz/fuzz_input.h"
#include "tests/fixtures/runfile_writer.h"

namespace fuzz {

inline void write_biomagdata(const std::string &dir, const std::string &name, const fixtures::BiomagDataRecording &r)
{
    fuzz::write_seed(dir, name, fixtures::biomagdata_text(r) + fixtures::biomagdata_samples(r));
}

// Writes the seeds of one of the two formats into argv[1] and its hostile
// inputs into argv[2].
inline int write_biomagdata_seeds(fixtures::BiomagDataFormat format, int argc, char **argv)
{
    using namespace fixtures;
    const std::string dir = fuzz::seed_folder(argc, argv);
    const std::string hostile = fuzz::hostile_folder(argc, argv);
    for (const char *type : {"HP16", "HP32", "PC16", "PC32"}) {
        BiomagDataRecording r = example_biomagdata(format);
        r.data_type = type;
        write_biomagdata(dir, std::string("example_") + type + ".dat", r);
    }

    BiomagDataRecording all = example_biomagdata(format);
    SensorChannel ref;
    ref.section = SensorSection::reference;
    ref.number = 1;
    ref.calibration = 3.0f;
    SensorChannel aux;
    aux.section = SensorSection::auxiliary;
    aux.number = 1;
    all.channels.push_back(ref);
    all.channels.push_back(aux);
    all.samples.assign(7 * 4, 5);
    all.segments = 2;
    all.before_data = "START_REFERENCE_DATA\nTOTAL_REFERENCE_PACKETS: 2\n";
    write_biomagdata(dir, "all_sections.dat", all);

    BiomagDataRecording mapped = example_biomagdata(format);
    mapped.slot_map = {"MAG_002", "MAG_001", "OTHER"};
    mapped.coordinate_units = "";
    write_biomagdata(dir, "slot_map.dat", mapped);

    // Close to 1 MiB each: a section announcing two billion descriptions
    // and holding tens of thousands, and sections whose descriptions are
    // missing behind a long filler.
    BiomagDataRecording many = example_biomagdata(format);
    std::string text = biomagdata_text(many);
    const std::string first = "START_DESCRIPTION_SENSOR: 1\n";
    std::string descriptions;
    while (descriptions.size() < 1000000)
        descriptions += first;
    const std::size_t count = text.find("NO_OF_SENSORS: 2\n");
    if (count != std::string::npos)
        text.replace(count, 17, "NO_OF_SENSORS: 2000000000\n");
    const std::size_t at = text.find(first);
    if (at != std::string::npos)
        text.replace(at, first.size(), descriptions);
    fuzz::write_hostile(hostile, "many_descriptions.dat", text);
    BiomagDataRecording missing = example_biomagdata(format);
    std::string filler;
    while (filler.size() < 1000000)
        filler += std::string(60, 'x') + "\n";
    missing.before_data = filler;
    fuzz::write_hostile(hostile, "long_filler.dat", biomagdata_text(missing));
    return 0;
}

}  // namespace fuzz
