// Positioned reads of open streams and the scope that notes failed reads.
#include "support/rk_stream.h"

#include "header/sq_lib_header.h"
#include "header/sq_parse_runfile.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

using fixtures::TempDir;

// A stream on a file and one in memory read alike, and neither moves.
TEST(ReadAt, ReadsAtThePositionOfEveryKindOfStream)
{
    TempDir dir;
    const std::string text = "0123456789";
    fixtures::write_file(dir.file("plain"), text);
    FILE *on_disk = std::fopen(dir.file("plain").c_str(), "rb");
#ifdef _WIN32
    FILE *in_memory = std::fopen(dir.file("plain").c_str(), "rb");  // Windows has no stream in memory
#else
    FILE *in_memory = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
#endif
    for (FILE *file : {on_disk, in_memory}) {
        ASSERT_NE(file, nullptr);
        char got[8] = {};
        EXPECT_EQ(rk_read_at(file, got, 4, 3), 4);
        EXPECT_EQ(std::string(got, 4), "3456");
        EXPECT_EQ(rk_read_at(file, got, 8, 7), 3);
        EXPECT_EQ(rk_read_at(file, got, 8, 10), 0);
        EXPECT_EQ(rk_stream_size(file), 10);
        std::fclose(file);
    }
}

// A folder opens as a stream on Linux, but every read of it fails: the
// innermost scope notes the first failure, and the header reader's
// caller can tell that nothing could be read. (Windows opens no folder as
// a stream: there a stream open for writing only is read.)
TEST(ReadErrorScope, NotesTheFirstFailedReadOfItsThread)
{
    TempDir dir;
#ifdef _WIN32
    FILE *folder = std::fopen(dir.file("write-only").c_str(), "wb");
    constexpr int kReadFails = EACCES;
#else
    FILE *folder = std::fopen(dir.path().c_str(), "rb");
    constexpr int kReadFails = EISDIR;
#endif
    ASSERT_NE(folder, nullptr);
    char byte;
    {
        rk_read_error_scope outer;
        {
            rk_read_error_scope inner;
            EXPECT_EQ(rk_read_at(folder, &byte, 1, 0), -1);
            EXPECT_EQ(inner.error(), kReadFails);
        }
        EXPECT_EQ(outer.error(), 0) << "an inner scope keeps its failures";
        const header640 h = sq_read_header(folder, nullptr);
        EXPECT_EQ(h.nchan, 0);
        EXPECT_EQ(outer.error(), kReadFails);
        EXPECT_EQ(rk_read_at(nullptr, &byte, 1, 0), -1);
        EXPECT_EQ(outer.error(), kReadFails) << "the first failure stays";
    }
    EXPECT_EQ(rk_read_at(folder, &byte, 1, 0), -1) << "no scope: the result alone says it";
    std::fclose(folder);
}

// Pieces as fgets gives them: up to a line end, cut at the room, zero
// bytes carried, positions just behind each piece.
TEST(PieceReader, GivesThePiecesOfFgetsAtTheirPositions)
{
    TempDir dir;
    std::string text = "first line\n" + std::string(100, 'x') + "\nzero" + std::string(1, '\0') + "byte\nlast";
    text += std::string(9000, 'y');  // past one block of the reader
    fixtures::write_file(dir.file("text"), text);
    FILE *file = std::fopen(dir.file("text").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    sq_runfile::piece_reader pieces(file, 0);
    char want[sq_runfile::piece_max + 1], got[sq_runfile::piece_max + 1];
    long n = 0;
    for (;;) {
        const off_t before = ftello(file);
        if (std::fgets(want, sizeof want, file) == nullptr)
            break;
        SCOPED_TRACE(n);
        const std::size_t length = static_cast<std::size_t>(ftello(file) - before);
        ASSERT_TRUE(pieces.read(got, sizeof got));
        EXPECT_EQ(std::string(got, length), std::string(want, length));
        EXPECT_EQ(got[length], '\0');
        EXPECT_EQ(pieces.position(), ftello(file));
        ++n;
    }
    EXPECT_FALSE(pieces.read(got, sizeof got));
    EXPECT_GT(n, 100);
    std::fclose(file);
}

}  // namespace
