// The DM1.0 reader when its keyword text or its section storage is refused:
// the message, and the all-zero record instead of ending the process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "header/sq_ifn_reader.h"
#include "tests/fixtures/ifn_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

// Allocations of at least `refuse_from` bytes are refused once `spare` of
// them have been granted.
std::atomic<std::size_t> refuse_from{SIZE_MAX};
std::atomic<int> spare{0};

class RefuseLargeAllocations {
public:
    RefuseLargeAllocations(std::size_t bytes, int granted_first)
    {
        spare = granted_first;
        refuse_from = bytes;
    }
    ~RefuseLargeAllocations() { refuse_from = SIZE_MAX; }
};

} // namespace

// Every form of the global allocation functions is replaced, so that the
// refusal reaches the reader whichever form it uses.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    if (size >= refuse_from && spare-- <= 0)
        return nullptr;
    return std::malloc(size ? size : 1);
}

void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }

void *operator new(std::size_t size)
{
    if (void *p = operator new(size, std::nothrow))
        return p;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size) { return operator new(size); }

// The replacements pair malloc with free; the compiler cannot see that the
// allocation functions above are the ones these answer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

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
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "\n ERROR in sq_read_runfile_header!  can't allocate memory")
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

} // namespace
