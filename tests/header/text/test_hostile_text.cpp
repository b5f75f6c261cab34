// The three text-header readers on damaged and hostile headers: no line
// ends, very long lines and words, zero bytes inside the text, a file that
// ends inside the header, and channel counts at the ends of their range.
// Each gives its message and a defined record.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "header/sq_text_readers.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/header/text/text_read.h"

namespace {

using fixtures::BiomagDataFormat;
using header_tests::contains;
using text_tests::replaced;

struct Format {
    const char *name;
    header640 (*reader)(FILE *);
    std::string text;
    std::string samples;
    const char *mag_count;  // the line of the magnetic channel count
    int nchan;
};

std::vector<Format> formats()
{
    fixtures::RunfileRecording run = fixtures::example_runfile();
    fixtures::BiomagDataRecording atb = fixtures::example_biomagdata(BiomagDataFormat::atb);
    fixtures::BiomagDataRecording bmd = fixtures::example_biomagdata(BiomagDataFormat::bmdsys);
    return {
        {"BIOMAG_RUNFILE", sq_read_ge_header640, fixtures::runfile_text(run), fixtures::runfile_samples(run),
         "STORED_MAG_CHANNELS: 1", 3},
        {"ATB-BIOMAGDATA", sq_read_atb_header640, fixtures::biomagdata_text(atb), fixtures::biomagdata_samples(atb),
         "STORED_MAG_CHANNELS: 2", 5},
        {"BMDSYS-Apollo55", sq_read_bmdsys_header640, fixtures::biomagdata_text(bmd), fixtures::biomagdata_samples(bmd),
         "STORED_MAG_CHANNELS: 2", 5},
    };
}

std::string all_replaced(std::string text, char from, char to)
{
    for (char &c : text)
        if (c == from)
            c = to;
    return text;
}

constexpr char no_end[] = "\n ERROR! No START_DATA line found: the header has no end";
constexpr char sum_differs[] =
    "\n WARNING! Total number of channels different from the sum of all channels of different kind";

struct Case {
    const char *what;
    std::function<std::string(const Format &)> bytes;
    bool read;            // the recording is read (rawfile 1, its channels)
    const char *message;  // part of what the reader writes, or empty for nothing
};

const Case cases[] = {
    {"no line ends", [](const Format &f) { return all_replaced(f.text, '\n', ' ') + f.samples; }, false, no_end},
    {"a line of 100,000 characters",
     [](const Format &f) {
         std::size_t first = f.text.find('\n') + 1;
         return f.text.substr(0, first) + std::string(100000, 'x') + "\n" + f.text.substr(first) + f.samples;
     },
     true, ""},
    {"a value of 100,000 characters",
     [](const Format &f) {
         return replaced(f.text, "TIME: 10:20:30", "TIME: " + std::string(100000, '7')) + f.samples;
     },
     true, ""},
    {"a zero byte ends the keyword text",
     [](const Format &f) { return replaced(f.text, "TIME:", std::string("TI\0ME:", 6)) + f.samples; }, false,
     "Token TIME: not found in header"},
    {"the file ends halfway through the header", [](const Format &f) { return f.text.substr(0, f.text.size() / 2); },
     false, no_end},
    {"the file ends inside the START_DATA line", [](const Format &f) { return f.text.substr(0, f.text.size() - 3); },
     false, no_end},
    {"the file ends at the samples", [](const Format &f) { return f.text; }, true, ""},
    {"a negative channel count",
     [](const Format &f) { return replaced(f.text, f.mag_count, "STORED_MAG_CHANNELS: -5") + f.samples; }, true,
     sum_differs},
};

TEST(HostileText, EachDamagedHeaderGivesItsMessageAndADefinedRecord)
{
    for (const Format &f : formats()) {
        for (const Case &c : cases) {
            auto r = header_tests::read_bytes(c.bytes(f), f.reader);
            SCOPED_TRACE(std::string(f.name) + ": " + c.what);
            EXPECT_EQ(r.h->rawfile, c.read ? 1 : 0);
            if (c.read) {
                EXPECT_EQ(r.h->nchan, f.nchan);
                EXPECT_EQ(r.h->ntpdata, 20);
                EXPECT_STREQ(r.h->ch[0].label, f.reader == sq_read_ge_header640 ? "MAG_1" : "MAG_001");
            }
            if (c.message[0] == '\0')
                EXPECT_EQ(r.err, "");
            else
                EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        }
    }
}

// Summed with the other counts, a count at the int limit overflowed.
TEST(HostileText, ChannelCountAtTheIntLimitIsSummedWithoutOverflow)
{
    for (const Format &f : formats()) {
        for (const char *count : {"2147483647", "-2147483648"}) {
            std::string text = replaced(f.text, f.mag_count, std::string("STORED_MAG_CHANNELS: ") + count);
            auto r = header_tests::read_bytes(text + f.samples, f.reader);
            EXPECT_EQ(r.err, sum_differs) << f.name << " " << count;
            EXPECT_EQ(r.h->nchan, f.nchan) << f.name;
            EXPECT_EQ(r.h->rawfile, 1) << f.name;
        }
    }
}

// A section announcing two billion descriptions and holding 35,000 in 1 MB:
// each description is looked for within its section only. A search through
// the rest of the header for every description took over a minute here
// under the sanitizers.
TEST(HostileText, ManyDescriptionsOfASectionAreReadInOnePass)
{
    for (BiomagDataFormat format : {BiomagDataFormat::atb, BiomagDataFormat::bmdsys}) {
        std::string text = fixtures::biomagdata_text(fixtures::example_biomagdata(format));
        text = replaced(text, "NO_OF_SENSORS: 2\n", "NO_OF_SENSORS: 2000000000\n");
        const std::string first = "START_DESCRIPTION_SENSOR: 1\n";
        std::string descriptions;
        int count = 0;
        for (; descriptions.size() < 1000000; ++count)
            descriptions += first;
        text = replaced(text, first, descriptions);
        auto r = header_tests::read_bytes(text, format == BiomagDataFormat::atb ? sq_read_atb_header640
                                                                                : sq_read_bmdsys_header640);
        // The copies and the section's own second description.
        EXPECT_TRUE(contains(r.err, "holds " + std::to_string(count + 1) + " of the 2000000000 sensor descriptions"))
            << r.err.substr(0, 300);
        EXPECT_EQ(r.h->rawfile, 1);
    }
}

}  // namespace
