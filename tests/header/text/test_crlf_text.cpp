// Text headers written on Windows: with CR LF line ends each text format
// reads as with line feeds alone, but for the positions the longer lines
// move.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "header/sq_text_readers.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/header/text/text_read.h"

namespace {

using fixtures::BiomagDataFormat;

// Puts a CR before each LF, so a text grows by one byte per line. The test reads each recording
// twice through the same reader, once as written and once with this conversion, and compares the
// two records byte by byte. Only the positions may differ, and they are checked against the length
// of each text first.
std::string with_crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

TEST(CrLfText, EachFormatReadsAsWithLineFeeds)
{
    const fixtures::RunfileRecording runfile = fixtures::example_runfile();
    const fixtures::BiomagDataRecording atb = fixtures::example_biomagdata(BiomagDataFormat::atb);
    const fixtures::BiomagDataRecording bmdsys = fixtures::example_biomagdata(BiomagDataFormat::bmdsys);
    const struct {
        const char *format;
        std::string text, samples;
        header640 (*reader)(FILE *);
    } cases[] = {
        {"BIOMAG_RUNFILE", fixtures::runfile_text(runfile), fixtures::runfile_samples(runfile), sq_read_ge_header640},
        {"ATB-BIOMAGDATA", fixtures::biomagdata_text(atb), fixtures::biomagdata_samples(atb), sq_read_atb_header640},
        {"BMDSYS-Apollo55", fixtures::biomagdata_text(bmdsys), fixtures::biomagdata_samples(bmdsys),
         sq_read_atb_header640},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        const header_tests::Read lf = header_tests::read_bytes(c.text + c.samples, c.reader);
        const std::string crlf_text = with_crlf(c.text);
        // The samples are appended unconverted: a data byte that happens to equal LF must not gain
        // a CR, and the data stays the same in both reads.
        const header_tests::Read crlf = header_tests::read_bytes(crlf_text + c.samples, c.reader);
        EXPECT_EQ(lf.err, "");
        EXPECT_EQ(crlf.err, "");
        // Two empty records would compare equal below, so the test stops here unless channels were
        // read.
        ASSERT_GT(lf.h->nchan, 0);
        EXPECT_EQ(lf.h->start_data, static_cast<int>(c.text.size()));
        EXPECT_EQ(crlf.h->start_data, static_cast<int>(crlf_text.size()));
        // The copy takes over the two positions of the LF read, so the byte comparison covers all
        // else in the record.
        header640 moved = *crlf.h;
        moved.start_data = lf.h->start_data;
        moved.header_size = lf.h->header_size;
        EXPECT_EQ(0, std::memcmp(&moved, lf.h.get(), sizeof moved)) << "a field other than the positions differs";
        EXPECT_STREQ(crlf.h->ch[0].label, lf.h->ch[0].label);
        EXPECT_STREQ(crlf.h->ch[0].unit, lf.h->ch[0].unit);
    }
}

}  // namespace
