// The site the megsamples tests read in: a folder holding browser.ini that
// names it as the data root, and a recording of 16-bit samples in it.
#pragma once

#include <memory>
#include <string>

#include "header/header640.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace entry_tests {

// Writes browser.ini and `dir`/rec.raw of `nchan` channels of `ntp` points;
// gives the recording's header.
inline std::unique_ptr<header640> write_site_recording(const fixtures::TempDir &dir, int nchan, int ntp,
                                                       int rawfile = 0)
{
    fixtures::write_file(dir.file("browser.ini"), "[paths]\ndata_root = " + dir.path() + "\n");
    fixtures::SampleLayout layout;
    layout.nchan = nchan;
    layout.ntp = ntp;
    layout.data_type = 3;
    layout.rawfile = rawfile;
    std::unique_ptr<header640> header = fixtures::make_sample_header(layout);
    fixtures::write_recording(dir.file("rec.raw"), *header);
    return header;
}

}  // namespace entry_tests
