// Text-header recordings read through the dispatcher: recognition by the
// first words, the stamp, and the master-header lookup that follows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "header/sq_lib_header.h"
#include "tests/fixtures/ifn_writer.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/header/text/text_read.h"
#include "tests/support/home_guard.h"

namespace {

using fixtures::BiomagDataFormat;

// Writes recordings into a temporary directory and reads them back through sq_read_header, which
// picks the reader from the first words of the file. SetUp makes that directory the home before
// each test, so a browser.ini is found only where a test has written one. After a text header is
// read, the dispatcher looks for a master header, and that is returned in its place if the two
// agree. An unrecognised file gives an all-zero record without any message.
class TextDispatch : public testing::Test {
protected:
    void SetUp() override { home.set(dir.path()); }

    struct Read {
        std::unique_ptr<header640> h;
        std::string err;
    };

    // The path goes along with the open stream because the master header is looked up by the
    // file's name.
    Read read(const std::string &path)
    {
        FILE *f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        testing::internal::CaptureStderr();
        // The messages can be collected only after the call has run, so err starts empty and is
        // filled on the next line.
        Read r{std::make_unique<header640>(sq_read_header(f, path.c_str())), ""};
        r.err = testing::internal::GetCapturedStderr();
        std::fclose(f);
        return r;
    }

    // Members are destroyed in reverse order, so home is gone before the directory it was given.
    fixtures::TempDir dir;
    support_tests::HomeGuard home;
};

fixtures::IfnRecording dm10_example()
{
    fixtures::IfnRecording r;
    r.channels.resize(2);
    for (fixtures::IfnChannel &c : r.channels)
        c.type = "AUX";
    r.ntp = 5;
    return r;
}

TEST_F(TextDispatch, EachFormatIsRecognisedByItsFirstWords)
{
    struct Case {
        const char *name;
        std::string bytes;
        int code;
        int nchan;
    };
    // The first three texts come without samples: the header alone is enough for recognition and
    // for rawfile 1.
    const Case cases[] = {
        {"runfile", fixtures::runfile_text(fixtures::example_runfile()), 3, 3},
        {"atb", fixtures::biomagdata_text(fixtures::example_biomagdata(BiomagDataFormat::atb)), 31, 5},
        {"bmdsys", fixtures::biomagdata_text(fixtures::example_biomagdata(BiomagDataFormat::bmdsys)), 51, 5},
        {"dm10", fixtures::ifn_recording_bytes(dm10_example()), 41, 2},
    };
    for (const Case &c : cases) {
        std::string path = dir.file(std::string(c.name) + ".dat");
        fixtures::write_file(path, c.bytes);
        Read r = read(path);
        EXPECT_STREQ(r.h->stname, "SQ_BIOMAG") << c.name;
        EXPECT_STREQ(r.h->stver, "2.0") << c.name;
        EXPECT_EQ(r.h->raw_header_type, c.code) << c.name;
        EXPECT_EQ(r.h->header_type, c.code) << c.name;
        EXPECT_EQ(r.h->nchan, c.nchan) << c.name;
        EXPECT_EQ(r.h->rawfile, 1) << c.name;
        EXPECT_TRUE(header_tests::contains(r.err, "\n WARNING ! No master header found. \n")) << c.name;
    }
}

TEST_F(TextDispatch, OtherFormatWordIsNotRecognised)
{
    std::string text = fixtures::biomagdata_text(fixtures::example_biomagdata(BiomagDataFormat::atb));
    std::string path = dir.file("other.dat");
    // The new word begins with a known one, so a comparison of the beginning alone would accept
    // it.
    fixtures::write_file(path, text_tests::replaced(text, "ATB-BIOMAGDATA", "ATB-BIOMAGDATA2"));
    Read r = read(path);
    EXPECT_TRUE(header_tests::all_zero(*r.h));
    // Not even the warning about a missing master header appears: the lookup follows only a
    // recognised format.
    EXPECT_EQ(r.err, "");

    // The DM1.0 format word is the whole second word.
    const std::string dm10 = fixtures::ifn_recording_bytes(dm10_example());
    // The first has another version, the second a blank that makes FORMAT= a word by itself, the
    // third small letters.
    for (const char *other : {"FORMAT=DM1.1", "FORMAT= DM1.0", "format=DM1.0"}) {
        fixtures::write_file(path, text_tests::replaced(dm10, "FORMAT=DM1.0", other));
        r = read(path);
        EXPECT_TRUE(header_tests::all_zero(*r.h)) << other;
        EXPECT_EQ(r.err, "") << other;
    }
}

TEST_F(TextDispatch, AgreeingMasterHeaderBesideTheFileIsPreferred)
{
    std::filesystem::create_directories(dir.file("raw"));
    fixtures::write_file(dir.file("browser.ini"),
                         "[paths]\ndata_root = " + dir.file("data") + "\nraw_data = " + dir.file("raw") + "\n");
    const std::string path = dir.file("raw/sbjt0101.dat");
    fixtures::write_biomagdata(path, fixtures::example_biomagdata(BiomagDataFormat::bmdsys));

    auto master = fixtures::make_header640(5);
    // The counts match those of the example recording, 2 magnetic and 1 electric out of 5
    // channels, as the master header must agree to be used.
    master->nmagch = 2;
    master->nelech = 1;
    master->ntpdata = 4000;  // 20 time points in the file: the same when divided by 4096
    sq_text::copy(master->first_name, "Master");
    // The extension is added to the full file name, giving sbjt0101.dat.mhd.
    fixtures::write_file(path + ".mhd", fixtures::header640_bytes(*master));
    Read r = read(path);
    EXPECT_STREQ(r.h->first_name, "Master");
    EXPECT_EQ(r.h->ntpdata, 4000);

    // One magnetic channel more than the recording's 2 is enough to reject the master header as a
    // whole: the name, too, then comes from the raw file.
    master->nmagch = 3;
    fixtures::write_file(path + ".mhd", fixtures::header640_bytes(*master));
    r = read(path);
    EXPECT_STREQ(r.h->first_name, "FirstName");
    EXPECT_EQ(r.h->raw_header_type, 51);
    EXPECT_TRUE(header_tests::contains(
        r.err, "\n ERROR ! Master header is not compatible with raw file. Returning header from raw file."));
}

}  // namespace
