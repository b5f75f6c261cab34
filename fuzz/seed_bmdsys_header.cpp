// Seeds of fuzz_bmdsys_header: BMDSYS-Apollo55 recordings with every section
// filled, in each stored data type, with a slot map of their own and with
// reference data.
#include <string>

#include "fuzz/fuzz_input.h"
#include "tests/fixtures/runfile_writer.h"

using namespace fixtures;

namespace {

constexpr BiomagDataFormat format = BiomagDataFormat::bmdsys;

void write(const std::string &dir, const std::string &name, const BiomagDataRecording &r)
{
    fuzz::write_seed(dir, name, biomagdata_text(r) + biomagdata_samples(r));
}

} // namespace

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    for (const char *type : {"HP16", "HP32", "PC16", "PC32"}) {
        BiomagDataRecording r = example_biomagdata(format);
        r.data_type = type;
        write(dir, std::string("example_") + type + ".dat", r);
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
    write(dir, "all_sections.dat", all);

    BiomagDataRecording mapped = example_biomagdata(format);
    mapped.slot_map = {"MAG_002", "MAG_001", "OTHER"};
    mapped.coordinate_units = "";
    write(dir, "slot_map.dat", mapped);
    return 0;
}
