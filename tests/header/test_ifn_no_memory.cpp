// The DM1.0 reader when its keyword text or its section storage is refused:
// the message, and the all-zero record instead of ending the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "header/sq_ifn_reader.h"
#include "tests/fixtures/ifn_writer.h"
#include "tests/fixtures/refuse_allocations.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::RefuseLargeAllocations;

constexpr std::size_t large = 64 * 1024;

TEST(IfnNoMemory, RefusedStorageGivesTheAllZeroRecord)
{
    // Channels without coils, and a header far larger than anything else
    // the reader obtains: its two large blocks are the keyword text and the
    // storage of the section texts, in that order.
    fixtures::IfnRecording r;
    r.channels.resize(3);
    for (fixtures::IfnChannel &c : r.channels)
        c.type = "AUX";
    r.ntp = 4;
    std::string bytes = fixtures::ifn_recording_bytes(r);
    std::string notes = "[Notes]\n";
    while (notes.size() < 2 * large)
        notes += "Note=filler text of the operator\n";
    bytes.insert(bytes.find("[Patient]"), notes);

    fixtures::TempDir dir;
    const std::string path = dir.file("rec.dat");
    fixtures::write_file(path, bytes);
    auto zero = std::make_unique<header640>();
    std::memset(zero.get(), 0, sizeof(header640));
    auto h = std::make_unique<header640>();

    for (int granted : {0, 1}) {
        FILE *f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::memset(h.get(), 0xff, sizeof(header640));
        testing::internal::CaptureStderr();
        {
            RefuseLargeAllocations refuse(large, granted);
            *h = sq_read_ifn_header640(f);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n ERROR in sq_read_runfile_header!  can't allocate memory")
            << granted;
        EXPECT_EQ(std::memcmp(h.get(), zero.get(), sizeof(header640)), 0) << granted;
        std::fclose(f);
    }

    // With the storage granted the same file is read.
    FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    *h = sq_read_ifn_header640(f);
    std::fclose(f);
    EXPECT_EQ(h->nchan, 3);
    EXPECT_EQ(h->ntpdata, 4);
}

}  // namespace
