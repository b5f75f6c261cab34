// Writes the recordings the Octave scripts read: make_octave_fixtures DATA HOME.
#include <cstdio>
#include <exception>
#include <string>

#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

void write_native(const std::string &data)
{
    auto h = fixtures::make_header640(3);
    sq_text::copy(h->first_name, "Ada");
    h->sub_info.sex = 'F';
    h->smpfq = 1000.0f;
    h->ntpdata = 4000;
    h->data_type = 2;
    h->nsmpl = 2;
    h->smpl[1].ntptot = 2000;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            h->cosdir[row][col] = static_cast<float>(10 * (row + 1) + col + 1);
    h->ch[0].pos[0].r_s.comp[0] = 1.5f;
    h->ch[0].pos[0].r_s.comp[1] = -2.5f;
    h->ch[0].pos[0].r_s.comp[2] = 3.25f;
    h->ch[1].ncoils = 2;
    h->ch[1].wgt[1] = -1.0f;
    sq_text::copy(h->ch[0].unit, "T");
    fixtures::write_file(data + "/native.raw", fixtures::header640_bytes(*h));
    fixtures::write_file(data + "/swapped.raw",
                         fixtures::header640_bytes(*h, fixtures::ByteOrder::swapped));
}

void write_legacy(const std::string &data)
{
    auto l = fixtures::make_legacy_header(2, "Bob");
    l->header_size = 170200;
    l->nmagch = 2;
    l->ntpdata = 100;
    l->header_type = 4;
    fixtures::write_file(data + "/legacy.raw", fixtures::legacy_header_bytes(*l));
}

// 4 channels of 1200 points of 16-bit values, and the site configuration.
void write_samples(const std::string &data, const std::string &home)
{
    fixtures::SampleLayout layout;
    layout.nchan = 4;
    layout.ntp = 1200;
    layout.data_type = 3;
    auto h = fixtures::make_sample_header(layout);
    fixtures::write_recording(data + "/samples.raw", *h);
    fixtures::write_file(home + "/browser.ini", "[paths]\ndata_root = " + data + "/\nraw_data = " + data + "\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_octave_fixtures DATA HOME\n");
        return 2;
    }
    try {
        std::string data = argv[1];
        write_native(data);
        write_legacy(data);
        write_samples(data, argv[2]);
        fixtures::write_file(data + "/notes.txt", "FORMAT: SOMETHING-ELSE\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_octave_fixtures: %s\n", e.what());
        return 1;
    }
    return 0;
}
