// Master headers: the three places they are looked for, and when the
// dispatcher prefers one to the raw file's own header.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "header/sq_lib_header.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

namespace {

using fixtures::ByteOrder;

// A site: HOME with a browser.ini naming data/ and raw/ of the same folder,
// and a raw file raw/sbjt01/sbjt0101.raw.
class MasterHeader : public testing::Test {
protected:
    void SetUp() override
    {
        // HOME points into the temporary folder, so the reader picks up the browser.ini written
        // below and not one belonging to whoever runs the tests.
        home.set(dir.path());
        std::filesystem::create_directories(dir.file("raw/sbjt01"));
        std::filesystem::create_directories(dir.file("data/sbjt01"));
        // data_root ends in a slash and raw_data does not. The lookups must cope with both
        // spellings, and the messages on stderr repeat them exactly as written here.
        fixtures::write_file(dir.file("browser.ini"),
                             "[paths]\ndata_root = " + dir.file("data/") + "\nraw_data = " + dir.file("raw") + "\n");
        raw = dir.file("raw/sbjt01/sbjt0101.raw");
        auto h = raw_header();
        fixtures::write_file(raw, fixtures::header640_bytes(*h));
    }

    // Sets the counts a master header has to agree with: 4 magnetic channels and 10000 samples.
    // The first name later tells which of the two headers was returned.
    static std::unique_ptr<header640> raw_header()
    {
        auto h = fixtures::make_header640(4);
        h->rawfile = 1;
        h->data_type = 0;
        h->nmagch = 4;
        h->ntpdata = 10000;
        sq_text::copy(h->first_name, "Raw");
        return h;
    }

    // 10000 and 12000 both give 2 when divided by 4096 as whole numbers, so this master is
    // accepted although its sample count differs from the raw file's.
    static std::unique_ptr<header640> master_header()
    {
        auto h = raw_header();
        h->ntpdata = 12000;  // the same when divided by 4096
        sq_text::copy(h->first_name, "Master");
        return h;
    }

    struct Read {
        std::unique_ptr<header640> h;
        std::string err;
    };

    // Runs the dispatcher on an open file and keeps what it wrote to stderr. Google Test allows
    // one stderr capture at a time, so the capture ends here, before a caller can start another.
    Read read_raw(const std::string &path)
    {
        FILE *f = std::fopen(path.c_str(), "rb");
        testing::internal::CaptureStderr();
        Read r{std::make_unique<header640>(sq_read_header(f, path.c_str())), ""};
        r.err = testing::internal::GetCapturedStderr();
        std::fclose(f);
        return r;
    }

    fixtures::TempDir dir;
    support_tests::HomeGuard home;
    std::string raw;
};

TEST_F(MasterHeader, EachPlaceIsFoundAndTheFirstWins)
{
    // Listed in order of preference, the strongest place first.
    const std::string places[] = {"data/sbjt01/sbjt0101.raw.mhd", "raw/sbjt01/sbjt0101.raw.mhd",
                                  "data/sbjt01/sbjt0101.mhd"};
    // Fill the places from the last: each added one must take over.
    for (int i = 2; i >= 0; --i) {
        auto m = master_header();
        // The master carries its own place as last name, so the check below shows which file was
        // read and not merely that some master was found.
        sq_text::copy(m->last_name, places[i].c_str());
        fixtures::write_file(dir.file(places[i]), fixtures::header640_bytes(*m));
        Read r = read_raw(raw);
        EXPECT_STREQ(r.h->first_name, "Master");
        EXPECT_EQ(r.h->last_name, places[i]);
        EXPECT_EQ(r.h->ntpdata, 12000);
        // The whole text is compared: a master that is found leaves the two configured paths and
        // no warning.
        EXPECT_EQ(r.err, "\n env_path_root: " + dir.file("data/") + "\n\n env_path_raw: " + dir.file("raw") + "\n");
    }
}

TEST_F(MasterHeader, StoredInTheOtherByteOrderOrTheLegacyLayout)
{
    auto m = master_header();
    fixtures::write_file(dir.file("data/sbjt01/sbjt0101.raw.mhd"), fixtures::header640_bytes(*m, ByteOrder::swapped));
    EXPECT_STREQ(read_raw(raw).h->first_name, "Master");

    auto l = fixtures::make_legacy_header(4, "Legacy");
    // These counts have to match the raw header, or the legacy master would be refused before its
    // other fields could be checked.
    l->nmagch = 4;
    l->ntpdata = 10000;
    l->start_data = 99;
    l->header_size = 170200;
    fixtures::write_file(dir.file("data/sbjt01/sbjt0101.raw.mhd"),
                         fixtures::legacy_header_bytes(*l, ByteOrder::swapped));
    Read r = read_raw(raw);
    EXPECT_STREQ(r.h->first_name, "Legacy");
    EXPECT_STREQ(r.h->stendian, "LE");
    EXPECT_STREQ(r.h->stver, "2.0");
    EXPECT_EQ(r.h->start_data, 99);  // not replaced by header_size on this road
}

TEST_F(MasterHeader, DisagreeingMasterIsRefused)
{
    // Each case alters one field of an otherwise acceptable master. 12288 / 4096 is 3 while the
    // raw file's 10000 gives 2, so this count is refused where 12000 passes.
    struct Case {
        const char *what;
        void (*change)(header640 &);
    } cases[] = {
        {"nchan", [](header640 &h) { h.nchan = 5; }},         {"nelech", [](header640 &h) { h.nelech = 1; }},
        {"nmagch", [](header640 &h) { h.nmagch = 3; }},       {"nmagrefch", [](header640 &h) { h.nmagrefch = 2; }},
        {"ntpdata", [](header640 &h) { h.ntpdata = 12288; }},
    };
    for (const Case &c : cases) {
        auto m = master_header();
        c.change(*m);
        fixtures::write_file(dir.file("data/sbjt01/sbjt0101.raw.mhd"), fixtures::header640_bytes(*m));
        Read r = read_raw(raw);
        EXPECT_STREQ(r.h->first_name, "Raw") << c.what;
        EXPECT_NE(r.err.find("\n ERROR ! Master header is not compatible with raw file. Returning "
                             "header from raw file."),
                  std::string::npos)
            << c.what;
    }
}

TEST_F(MasterHeader, NoConfigurationOrNoMaster)
{
    // SetUp has written browser.ini but no master, so the lookup itself works and comes back
    // empty.
    Read none = read_raw(raw);
    EXPECT_STREQ(none.h->first_name, "Raw");
    EXPECT_NE(none.err.find("\n WARNING ! No master header found. \n"), std::string::npos);

    std::filesystem::remove(dir.file("browser.ini"));
    Read unconfigured = read_raw(raw);
    EXPECT_STREQ(unconfigured.h->first_name, "Raw");
    // With no browser.ini under HOME this fixed path can still supply a configuration, so the
    // exact messages are checked only on machines without it.
    if (!std::filesystem::exists("c:/corvina/config/browser.ini")) {
        EXPECT_EQ(unconfigured.err, "\n ERROR !  Configuration file not found."
                                    "\n WARNING ! No master header found. \n");
    }
}

TEST_F(MasterHeader, NameWithoutFolderLooksBesideTheRawData)
{
    auto m = master_header();
    // The name passed below has no folder part, so the master is expected directly in raw/, not in
    // raw/sbjt01/.
    fixtures::write_file(dir.file("raw/sbjt0101.raw.mhd"), fixtures::header640_bytes(*m));
    testing::internal::CaptureStderr();
    auto h = std::make_unique<header640>(sq_read_mhd("sbjt0101.raw"));
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(h->first_name, "Master");
}

// A raw file deep in a tree: its path is far past 255 characters, and the
// master header beside it is found all the same.
TEST_F(MasterHeader, BesideARawFileOfAnyPathLength)
{
    std::string folder = dir.file("raw");
    // Each round adds 41 characters, kept in short folder names because file systems limit a
    // single name. The folder ends at 330 or more, and the 13 characters of the file name bring
    // the path to at least 343.
    while (folder.size() < 330)
        folder += "/" + std::string(40, 'd');
    std::filesystem::create_directories(folder);
    const std::string deep = folder + "/sbjt0101.raw";
    ASSERT_GT(deep.size(), 334u);
    fixtures::write_file(deep, fixtures::header640_bytes(*raw_header()));
    fixtures::write_file(deep + ".mhd", fixtures::header640_bytes(*master_header()));
    Read r = read_raw(deep);
    EXPECT_STREQ(r.h->first_name, "Master");
    EXPECT_EQ(r.h->ntpdata, 12000);
}

TEST_F(MasterHeader, MissingKeysTakeTheirDefaults)
{
    // The section is there but both keys are missing, so the messages must show the built-in
    // paths.
    fixtures::write_file(dir.file("browser.ini"), "[paths]\n");
    testing::internal::CaptureStderr();
    auto h = std::make_unique<header640>(sq_read_mhd(raw.c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "\n env_path_root: c:/data/\n\n env_path_raw: c:/data/rawdata/\n");
}

}  // namespace
