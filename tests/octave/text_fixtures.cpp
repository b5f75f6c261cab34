// Recordings of the text header formats for the Octave scripts.
#include "tests/octave/text_fixtures.h"

#include "tests/fixtures/runfile_writer.h"

void write_text_formats(const std::string &data)
{
    fixtures::write_runfile(data + "/runfile.rec", fixtures::example_runfile());
    fixtures::write_biomagdata(data + "/atb.rec", fixtures::example_biomagdata(fixtures::BiomagDataFormat::atb));
    fixtures::write_biomagdata(data + "/bmdsys.rec", fixtures::example_biomagdata(fixtures::BiomagDataFormat::bmdsys));
}
