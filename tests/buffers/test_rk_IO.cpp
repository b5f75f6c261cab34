// Matrix file pairs: the value order on disk, round trips, the name rule and
// dimensions files that do not fit.
#include "buffers/rk_IO.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::read_file;
using fixtures::TempDir;
using fixtures::write_file;

// A writable copy of a name, as the operations take one.
struct Name {
    // The savers and loaders may rewrite the name in place, so each test hands them its own buffer
    // with the terminator included.
    explicit Name(const std::string &text) : buffer(text.begin(), text.end()) { buffer.push_back('\0'); }
    char *get() { return buffer.data(); }
    // The text ends at the first zero byte. It can therefore be shorter than the buffer once an
    // operation has cut an extension.
    std::string str() const { return buffer.data(); }
    std::vector<char> buffer;
};

// The bytes are taken in the byte order of the machine, as bytesOf writes them. A tail shorter
// than one value is left out.
template <class V>
std::vector<V> fileValues(const std::string &path)
{
    const std::string bytes = read_file(path);
    std::vector<V> values(bytes.size() / sizeof(V));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(V));
    return values;
}

template <class V>
std::string bytesOf(const std::vector<V> &values)
{
    return std::string(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(V));
}

// Folders count as well, which the test with the missing folder relies on.
bool exists(const std::string &path) { return std::filesystem::exists(path); }

// The 2 x 3 matrix 1 2 3 / 4 5 6, row by row.
const double kMatrix[6] = {1, 2, 3, 4, 5, 6};
const double kRow0[3] = {1, 2, 3};
const double kRow1[3] = {4, 5, 6};
const double *const kRows[2] = {kRow0, kRow1};

// A 3 x 4 matrix whose element (r, c) is 10 r + c, for the offsets.
struct TenRC {
    double d[3][4];
    int i[3][4];
    float f[3][4];
    // These pointers refer to the arrays of the same object. A copy would keep pointing at the
    // original, so the tests build the object in place.
    const double *dr[3];
    const int *ir[3];
    const float *fr[3];
    TenRC()
    {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                d[r][c] = 10 * r + c;
                i[r][c] = 10 * r + c;
                f[r][c] = static_cast<float>(10 * r + c);
            }
            dr[r] = d[r];
            ir[r] = i[r];
            fr[r] = f[r];
        }
    }
};

// Element (a, i, j) of a 3 x 3 x 3 array is 100 a + 10 i + j.
struct Cube {
    double v[3][3][3];
    // The two pointer levels lead into v: slabs[a][i][j] is v[a][i][j]. As in TenRC, they are tied
    // to this one object.
    double *rows[3][3];
    double **slabs[3];
    Cube()
    {
        for (int a = 0; a < 3; ++a) {
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    v[a][i][j] = 100 * a + 10 * i + j;
                rows[a][i] = v[a][i];
            }
            slabs[a] = rows[a];
        }
    }
};

struct LayoutCase {
    const char *what;
    // The name is passed as char * because saving may alter it.
    std::function<bool(char *)> save;  // gives the saver's result
    std::vector<double> values;        // as written, whatever the width on disk
    std::vector<int> dims;
    bool floats;  // 4-byte values
};

// Every way of saving must produce the same kind of pair: a file of values and a file of int
// dimensions. Only the order and the width of the values differ.
TEST(RkIoSave, WritesTheValuesInTheDocumentedOrder)
{
    static const TenRC m;
    static Cube cube;
    const float matrixF[6] = {1, 2, 3, 4, 5, 6};
    const int matrixI[6] = {1, 2, 3, 4, 5, 6};
    const double cube8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    NRMat<double> nrmat(2, 3);
    for (int k = 0; k < 6; ++k)
        nrmat[k / 3][k % 3] = kMatrix[k];
    // A vector has no second dimension and is stored as a matrix of one column, here 4 x 1.
    NRVec<double> nrvec(4);
    for (int k = 0; k < 4; ++k)
        nrvec[k] = 0.5 * k;

    // Column order writes one column after another, so 1 2 3 / 4 5 6 becomes 1 4 2 5 3 6. From row
    // 1, column 2 of the 10 r + c matrix it gives 12 22, then 13 23. Raw order goes row by row;
    // there the double rows start at element (0, 0) whatever the offsets, while the int rows apply
    // them. Int values are stored as 8-byte doubles. With three dimensions, each slab is written
    // in column order before the next begins.
    const LayoutCase cases[] = {
        {"double matrix, column order",
         [&](char *n) { return rk_IO::saveBinary(kMatrix, 2, 3, n, 0); },
         {1, 4, 2, 5, 3, 6},
         {2, 3},
         false},
        {"double matrix, raw order",
         [&](char *n) { return rk_IO::saveBinary(kMatrix, 2, 3, n, 1); },
         {1, 2, 3, 4, 5, 6},
         {2, 3},
         false},
        {"int matrix, column order",
         [&](char *n) { return rk_IO::saveBinary(matrixI, 2, 3, n, 0); },
         {1, 4, 2, 5, 3, 6},
         {2, 3},
         false},
        {"float matrix, column order",
         [&](char *n) { return rk_IO::saveBinary(matrixF, 2, 3, n, 0); },
         {1, 4, 2, 5, 3, 6},
         {2, 3},
         true},
        {"double rows, column order",
         [&](char *n) { return rk_IO::saveBinary(kRows, 2, 3, n, 0, 0, 0); },
         {1, 4, 2, 5, 3, 6},
         {2, 3},
         false},
        {"double rows from row 1, column 2",
         [&](char *n) { return rk_IO::saveBinary(m.dr, 2, 2, n, 1, 2, 0); },
         {12, 22, 13, 23},
         {2, 2},
         false},
        {"double rows, raw order ignores the offsets",
         [&](char *n) { return rk_IO::saveBinary(m.dr, 2, 2, n, 1, 2, 1); },
         {0, 1, 10, 11},
         {2, 2},
         false},
        {"float rows from row 1, column 2",
         [&](char *n) { return rk_IO::saveBinary(m.fr, 2, 2, n, 1, 2, 0); },
         {12, 22, 13, 23},
         {2, 2},
         true},
        {"int rows from row 1, column 2",
         [&](char *n) { return rk_IO::saveBinary(m.ir, 2, 2, n, 1, 2, 0); },
         {12, 22, 13, 23},
         {2, 2},
         false},
        {"int rows, raw order applies the offsets",
         [&](char *n) { return rk_IO::saveBinary(m.ir, 2, 2, n, 1, 2, 1); },
         {12, 13, 22, 23},
         {2, 2},
         false},
        {"NRMat", [&](char *n) { return rk_IO::saveBinary(nrmat, n); }, {1, 4, 2, 5, 3, 6}, {2, 3}, false},
        {"NRVec", [&](char *n) { return rk_IO::saveBinary(nrvec, n); }, {0, 0.5, 1, 1.5}, {4, 1}, false},
        {"2 x 2 x 2, column order",
         [&](char *n) { return rk_IO::saveBinary(cube8, 2, 2, 2, n, 0); },
         {1, 3, 2, 4, 5, 7, 6, 8},
         {2, 2, 2},
         false},
        {"2 x 2 x 2, raw order",
         [&](char *n) { return rk_IO::saveBinary(cube8, 2, 2, 2, n, 1); },
         {1, 2, 3, 4, 5, 6, 7, 8},
         {2, 2, 2},
         false},
        {"three levels from (1, 1, 1)",
         [&](char *n) { return rk_IO::saveBinary(cube.slabs, 2, 2, 2, n, 1, 1, 1, 0); },
         {111, 121, 112, 122, 211, 221, 212, 222},
         {2, 2, 2},
         false},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so a pair left by the previous one cannot pass for this
        // one's.
        TempDir dir;
        Name name(dir.file("m"));
        EXPECT_TRUE(c.save(name.get())) << "the pair is in place";
        // Floats are widened to double, which is exact, so one list of expected values serves both
        // widths.
        std::vector<double> got;
        if (c.floats)
            for (float v : fileValues<float>(dir.file("m.bin")))
                got.push_back(v);
        else
            got = fileValues<double>(dir.file("m.bin"));
        // Comparing whole vectors also checks how many values were written.
        EXPECT_EQ(got, c.values);
        EXPECT_EQ(fileValues<int>(dir.file("m_dim.bin")), c.dims);
    }
}

TEST(RkIoLoad, ReadsBackWhatEachOverloadSaved)
{
    TempDir dir;
    const std::vector<double> expected(kMatrix, kMatrix + 6);
    // The pair does not record its order, so the loader must be given the same raw flag as the
    // saver. In either order the matrix comes back row by row.
    for (int raw = 0; raw < 2; ++raw) {
        SCOPED_TRACE(raw ? "raw order" : "column order");
        Name saved(dir.file("pair"));
        rk_IO::saveBinary(kMatrix, 2, 3, saved.get(), raw);

        std::vector<double> flat(6, -1);
        int dims[2] = {0, 0};
        Name n1(dir.file("pair"));
        // The last argument is the room in the destination, counted in values. The result is 0 on
        // success and -1 on failure.
        EXPECT_EQ(rk_IO::loadBinary(flat.data(), n1.get(), raw, dims, flat.size()), 0);
        EXPECT_EQ(flat, expected);
        EXPECT_EQ(dims[0], 2);
        EXPECT_EQ(dims[1], 3);

        // The rows are separate arrays, so the loader has to go through the pointers and cannot
        // assume one block. Here the room is given as 2 rows of 3, and the dimensions are not
        // asked for.
        double r0[3] = {}, r1[3] = {};
        double *rows[2] = {r0, r1};
        Name n2(dir.file("pair.bin"));
        EXPECT_EQ(rk_IO::loadBinary(rows, n2.get(), raw, nullptr, 2, 3), 0);
        EXPECT_EQ(std::vector<double>(r0, r0 + 3), (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(std::vector<double>(r1, r1 + 3), (std::vector<double>{4, 5, 6}));

        // The matrix starts empty and takes its size from the file, so this overload needs no room
        // argument.
        NRMat<double> m;
        Name n3(dir.file("pair"));
        EXPECT_EQ(rk_IO::loadBinary(m, n3.get(), raw), 0);
        ASSERT_EQ(m.nrows(), 2);
        ASSERT_EQ(m.ncols(), 3);
        // In the transposed arrangement these two elements lie elsewhere, so an order mixed up
        // between saving and loading would show.
        EXPECT_EQ(m[1][0], 4);
        EXPECT_EQ(m[0][2], 3);
    }

    // Float pairs have their own loader. The fractions 0.5 and 0.25 are exact in a float and allow
    // comparison by equality.
    const float floats[6] = {1.5f, 2, 3, 4, 5, 6.25f};
    Name fsaved(dir.file("floats"));
    rk_IO::saveBinary(floats, 2, 3, fsaved.get(), 0);
    std::vector<float> fback(6);
    Name fload(dir.file("floats"));
    EXPECT_EQ(rk_IO::loadBinary(fback.data(), fload.get(), 0, nullptr, fback.size()), 0);
    EXPECT_EQ(fback, std::vector<float>(floats, floats + 6));
}

TEST(RkIoLoad, DimensionsOnlyWithoutDestination)
{
    TempDir dir;
    Name saved(dir.file("pair"));
    rk_IO::saveBinary(kMatrix, 2, 3, saved.get(), 0);
    int dims[2] = {0, 0};
    Name n(dir.file("pair"));
    // With no destination the room is 0 by 0 and only the dimensions are delivered. The cast
    // selects the row-pointer overload, since a bare nullptr names no type.
    EXPECT_EQ(rk_IO::loadBinary(static_cast<double **>(nullptr), n.get(), 0, dims, 0, 0), 0);
    EXPECT_EQ(dims[0], 2);
    EXPECT_EQ(dims[1], 3);
    // The float loader needs a destination.
    EXPECT_EQ(rk_IO::loadBinary(static_cast<float *>(nullptr), n.get(), 0, dims, 0), -1);
}

TEST(RkIoNames, ExtensionIsUpperCasedAndBinIsCut)
{
    struct NameCase {
        const char *given;
        int rowForm;            // row-pointer overload (takes the base twice)
        const char *textAfter;  // the caller's text, relative to the folder
        const char *values;     // the files written
        const char *dims;
        int entries;  // in the folder: the pair and the folder d.x
    };
    // The extension is upper-cased first, so .BiN and .bin both become .BIN and are cut, while
    // .txt stays as .TXT and the suffixes are added behind it. The flat overload cuts once and
    // turns m.bin.bin into m.bin; the row-pointer overload does so twice and arrives at m.
    const NameCase cases[] = {
        {"m.BiN", 0, "m", "m.bin", "m_dim.bin", 3},
        {"run.bin", 0, "run", "run.bin", "run_dim.bin", 3},
        {"run", 0, "run", "run.bin", "run_dim.bin", 3},
        {"run.txt", 0, "run.TXT", "run.TXT.bin", "run.TXT_dim.bin", 3},
        {"m.bin.bin", 0, "m.bin", "m.bin.bin", "m.bin_dim.bin", 3},
        {"m.bin.bin", 1, "m", "m.bin", "m_dim.bin", 3},
        // A dot in a folder name is no extension.
        {"d.x/run", 0, "d.x/run", "d.x/run.bin", "d.x/run_dim.bin", 1},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.given);
        TempDir dir;
        // The folder is created for every case, so the count is 3 with the pair beside it and 1
        // when the pair lies inside it.
        std::filesystem::create_directory(dir.file("d.x"));
        Name name(dir.file(c.given));
        if (c.rowForm)
            rk_IO::saveBinary(kRows, 2, 3, name.get(), 0, 0, 0);
        else
            rk_IO::saveBinary(kMatrix, 2, 3, name.get(), 0);
        // The change is made in the caller's own buffer, so a name used again after a save is
        // already the shortened one.
        EXPECT_EQ(name.str(), dir.file(c.textAfter));
        EXPECT_TRUE(exists(dir.file(c.values)));
        EXPECT_TRUE(exists(dir.file(c.dims)));
        // The count catches a file written under a name that the table does not expect.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
                  c.entries);
    }
}

TEST(RkIoNames, BaseMustLeaveRoomForTheSuffix)
{
    TempDir dir;
    // The suffix has 8 characters, so the longest base has 246 and the full name 254.
    const std::size_t room = 254 - std::strlen("_dim.bin");  // longest base name
    const std::string prefix = dir.path() + "/";
    // With a longer temporary path the unsigned subtraction below could wrap around and ask for a
    // gigantic string.
    ASSERT_LT(prefix.size() + 10, room);
    const std::string longest = prefix + std::string(room - prefix.size(), 'a');
    const std::string tooLong = longest + "a";

    Name fits(longest);
    rk_IO::saveBinary(kMatrix, 2, 3, fits.get(), 0);
    EXPECT_TRUE(exists(longest + "_dim.bin"));
    // One more character makes the full name 255 long, and nothing is written, not even the values
    // file with its shorter suffix.
    Name over(tooLong);
    rk_IO::saveBinary(kMatrix, 2, 3, over.get(), 0);
    EXPECT_FALSE(exists(tooLong + ".bin"));

    // The test writes a valid pair under the long name itself, so the -1 below comes from the
    // length and not from absent files.
    write_file(tooLong + "_dim.bin", bytesOf(std::vector<int>{2, 3}));
    write_file(tooLong + ".bin", bytesOf(std::vector<double>(6, 1.0)));
    double flat[6];
    Name load(tooLong);
    EXPECT_EQ(rk_IO::loadBinary(flat, load.get(), 0, nullptr, 6), -1);
}

TEST(RkIoSave, FileThatCannotBeCreatedWritesNothing)
{
    TempDir dir;
    Name name(dir.file("missing/m"));
    // The saver does not create folders: the missing one is still missing afterwards.
    EXPECT_FALSE(rk_IO::saveBinary(kMatrix, 2, 3, name.get(), 0));
    EXPECT_FALSE(exists(dir.file("missing")));
    Name negative(dir.file("neg"));
    // A negative dimension is refused before the values file is created.
    EXPECT_FALSE(rk_IO::saveBinary(kMatrix, -2, 3, negative.get(), 0));
    EXPECT_FALSE(exists(dir.file("neg.bin")));
}

// A values or dimensions file that is a FIFO, a folder or a device is one
// that cannot be opened: the loaders give -1 without waiting on it, and the
// savers never write over it nor leave a file beside it.
TEST(RkIoLoad, WhatIsNotARegularFileIsNotOpened)
{
    TempDir dir;
#ifdef _WIN32
    // No FIFOs: folders under their names are as little regular files.
    const auto special = [](const std::string &path) { return std::filesystem::create_directory(path); };
#else
    // Opening a FIFO for reading normally waits for a writer, so a loader that tried it would hang
    // here instead of returning.
    const auto special = [](const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; };
#endif
    // Three pairs are set up: f has a special dimensions file and regular values, v the reverse,
    // and d a folder as its dimensions file with no values at all.
    ASSERT_TRUE(special(dir.file("f_dim.bin")));
    write_file(dir.file("f.bin"), bytesOf(std::vector<double>(6, 1.0)));
    write_file(dir.file("v_dim.bin"), bytesOf(std::vector<int>{2, 3}));
    ASSERT_TRUE(special(dir.file("v.bin")));
    std::filesystem::create_directory(dir.file("d_dim.bin"));
    for (const char *base : {"f", "v", "d"}) {
        double flat[6];
        float flatF[6];
        Name load(dir.file(base));
        EXPECT_EQ(rk_IO::loadBinary(flat, load.get(), 0, nullptr, 6), -1) << base;
        EXPECT_EQ(rk_IO::loadBinary(flatF, load.get(), 0, nullptr, 6), -1) << base;
        NRMat<double> m;
        EXPECT_EQ(rk_IO::loadBinary(m, load.get(), 0), -1) << base;
        Name save(dir.file(base));
        // The saver has to reject the pair as a whole. If it replaced the regular half first, the
        // two files would no longer belong together.
        EXPECT_FALSE(rk_IO::saveBinary(kMatrix, 2, 3, save.get(), 0)) << base;
    }
    // The regular halves of f and v still hold their old bytes after the refused saves.
    EXPECT_EQ(read_file(dir.file("f.bin")), bytesOf(std::vector<double>(6, 1.0)));
    EXPECT_EQ(read_file(dir.file("v_dim.bin")), bytesOf(std::vector<int>{2, 3}));
    const auto entries =
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator());
    // The entries are the two files of f, the two of v and the folder of d. A d.bin or a leftover
    // temporary file would make six.
    EXPECT_EQ(entries, 5) << "nothing left beside the pairs";
}

TEST(RkIoLoad, OldDimensionsNameServesTheDoubleLoadersOnly)
{
    TempDir dir;
    // Here the dimensions are in old.dim instead of old_dim.bin. Both double loaders accept that
    // name when the usual one is absent.
    write_file(dir.file("old.dim"), bytesOf(std::vector<int>{2, 3}));
    write_file(dir.file("old.bin"), bytesOf(std::vector<double>{1, 4, 2, 5, 3, 6}));

    double flat[6] = {};
    int dims[2] = {};
    Name n1(dir.file("old"));
    EXPECT_EQ(rk_IO::loadBinary(flat, n1.get(), 0, dims, 6), 0);
    // The file begins 1 4 2, so finding 2 in second place shows that the columns were turned back
    // into rows.
    EXPECT_EQ(flat[1], 2);
    EXPECT_EQ(dims[1], 3);

    double r0[3] = {}, r1[3] = {};
    double *rows[2] = {r0, r1};
    Name n2(dir.file("old"));
    EXPECT_EQ(rk_IO::loadBinary(rows, n2.get(), 0, nullptr, 2, 3), 0);
    EXPECT_EQ(r1[0], 4);

    // The values are rewritten as six floats to match the dimensions. The float loader can then
    // fail only because it does not look for the old name.
    write_file(dir.file("old.bin"), bytesOf(std::vector<float>{1, 4, 2, 5, 3, 6}));
    float fl[6];
    Name n3(dir.file("old"));
    EXPECT_EQ(rk_IO::loadBinary(fl, n3.get(), 0, nullptr, 6), -1);
}

// A dimensions file that lies must not make a loader write past its
// destination or allocate for values the file does not hold.
TEST(RkIoLoad, RefusesDimensionsThatDoNotFit)
{
    // A small whole number is exact in both float and double, so one guard value serves all
    // destinations.
    const double canary = -7;
    struct LieCase {
        const char *what;
        std::string dims;  // bytes of the dimensions file (absent when null)
        bool dimsFile;
        // Zero means that no values file is written at all.
        std::size_t valuesHeld;  // doubles in the values file
        int expected;            // contiguous loaders into room for 6 values
        int expectedRows;        // the loader into 2 rows of room for 3 values
        int expectedMatrix;      // the loader into an NRMat
    };
    // The announced count must equal the count held: 6 against 5 fails, and so does 4 against 6.
    // Shape matters only where the room has one: 3 x 2 fits six flat places but not 2 rows of 3.
    // For the huge case the product is 2^60, which would wrap to 0 in 32 bits and look like an
    // empty matrix.
    const LieCase cases[] = {
        {"honest 2 x 3", bytesOf(std::vector<int>{2, 3}), true, 6, 0, 0, 0},
        {"no dimensions file", "", false, 6, -1, -1, -1},
        {"one integer only", bytesOf(std::vector<int>{2}), true, 6, -1, -1, -1},
        {"negative rows", bytesOf(std::vector<int>{-1, 3}), true, 6, -1, -1, -1},
        {"negative columns", bytesOf(std::vector<int>{2, -3}), true, 6, -1, -1, -1},
        {"huge", bytesOf(std::vector<int>{1 << 30, 1 << 30}), true, 6, -1, -1, -1},
        {"three rows of two", bytesOf(std::vector<int>{3, 2}), true, 6, 0, -1, 0},
        {"more values than the file", bytesOf(std::vector<int>{2, 3}), true, 5, -1, -1, -1},
        {"no values file", bytesOf(std::vector<int>{2, 3}), true, 0, -1, -1, -1},
        // The values of a larger matrix beside old dimensions (a pair torn
        // by a crash between its renames) are no 2 x 2 matrix.
        {"fewer values announced than the file holds", bytesOf(std::vector<int>{2, 2}), true, 6, -1, -1, -1},
        {"one value announced, six held", bytesOf(std::vector<int>{1, 1}), true, 6, -1, -1, -1},
    };
    for (const LieCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.dimsFile)
            write_file(dir.file("m_dim.bin"), c.dims);
        if (c.valuesHeld)
            write_file(dir.file("m.bin"), bytesOf(std::vector<double>(c.valuesHeld, 1.0)));

        // Room for exactly 2 x 3 values, with a guard value behind.
        std::vector<double> flat(7, canary);
        // These start values show whether a failed load still stored the dimensions; it must leave
        // them alone.
        int dims[2] = {-5, -5};
        Name n1(dir.file("m"));
        EXPECT_EQ(rk_IO::loadBinary(flat.data(), n1.get(), 0, dims, 6), c.expected);
        // The seventh value lies behind the announced room and must survive both success and
        // failure.
        EXPECT_EQ(flat[6], canary);
        if (c.expected != 0) {
            EXPECT_EQ(flat[0], canary);
            EXPECT_EQ(dims[0], -5);
        }

        // Each row has its own guard in fourth place, as a loader could overrun the first row
        // without touching the second.
        std::vector<double> row0(4, canary), row1(4, canary);
        double *rows[2] = {row0.data(), row1.data()};
        Name n2(dir.file("m"));
        EXPECT_EQ(rk_IO::loadBinary(rows, n2.get(), 0, nullptr, 2, 3), c.expectedRows);
        EXPECT_EQ(row0[3], canary);
        EXPECT_EQ(row1[3], canary);

        std::vector<float> fl(7, static_cast<float>(canary));
        Name n3(dir.file("m"));
        // The float loader expects 4-byte values. Against six doubles, which are 48 bytes, even
        // the honest case would look like 12 floats and fail, so the file is rewritten with the
        // same count.
        if (c.valuesHeld)
            write_file(dir.file("m.bin"), bytesOf(std::vector<float>(c.valuesHeld, 1.0f)));
        EXPECT_EQ(rk_IO::loadBinary(fl.data(), n3.get(), 0, nullptr, 6), c.expected);
        EXPECT_EQ(fl[6], static_cast<float>(canary));

        // A matrix sized from the file has no room to exceed.
        if (c.valuesHeld)
            write_file(dir.file("m.bin"), bytesOf(std::vector<double>(c.valuesHeld, 1.0)));
        NRMat<double> m;
        Name n4(dir.file("m"));
        EXPECT_EQ(rk_IO::loadBinary(m, n4.get(), 0), c.expectedMatrix);
        // After a failed load the matrix has no elements. The product is 6 for both shapes that
        // load, 2 x 3 and 3 x 2.
        EXPECT_EQ(m.nrows() * m.ncols(), c.expectedMatrix == 0 ? 6 : 0);
    }
}

// Holds the address space of the process to what it uses now and `extra`
// bytes more, so that an allocation of gigabytes fails at once.
class AddressSpaceLimit {
public:
#ifdef _WIN32
    // Windows has no limit of the address space to set.
    explicit AddressSpaceLimit(std::size_t) {}
    bool active = false;
#else
    // The limit is placed relative to current use, because a fixed figure could already be
    // exceeded by the test program itself.
    explicit AddressSpaceLimit(std::size_t extra)
    {
        // The old limits are kept for the destructor, which puts them back.
        getrlimit(RLIMIT_AS, &old);
        unsigned long pages = 0;
        // The first number in statm is the total size of the process in pages. Where the file does
        // not exist, pages stays 0 and no limit is set.
        if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%lu", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        rlimit limit = old;
        // With 50000 pages of 4096 bytes and 256 MiB extra, the limit is 204800000 + 268435456 =
        // 473235456 bytes. The cast comes before the product so that it is formed in the wider
        // type.
        const rlim_t wanted = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
        // A soft limit may not exceed the hard one. Only the soft limit is lowered, since an
        // ordinary process could not raise the hard one again.
        limit.rlim_cur = old.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, old.rlim_max);
        // A test must look at active before relying on the limit, because setting it can fail.
        active = pages > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &old); }
    // A copy would restore the limits a second time, at the end of its own life.
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

    bool active = false;

private:
    rlimit old{};
#endif
};

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro of its own, Clang through __has_feature. That query is
// nested because a preprocessor without it could not parse the expression on the same line as the
// defined() test.
#define RK_IO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RK_IO_TEST_ASAN 1
#endif
#endif

// A dimensions file of eight bytes may announce an empty matrix with a
// billion rows or columns. It holds no values: loading it gives that empty
// matrix without allocating for its rows or walking them.
TEST(RkIoLoad, EmptyMatrixOfHugeSizeAllocatesNothing)
{
#ifdef RK_IO_TEST_ASAN
    // The sanitizer reserves a huge range of addresses for its bookkeeping, far above the limit
    // this test sets.
    GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#endif
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit of the address space to set";
#endif
    TempDir dir;
    // A table of 2^30 row pointers at 8 bytes each would take 8 GiB, far beyond the 256 MiB
    // allowed below.
    const int huge = 1 << 30;
    const int shapes[][2] = {{huge, 0}, {0, huge}};
    for (const auto &shape : shapes) {
        for (int raw : {0, 1}) {
            SCOPED_TRACE(std::to_string(shape[0]) + " x " + std::to_string(shape[1]) + " raw " + std::to_string(raw));
            write_file(dir.file("e_dim.bin"), bytesOf(std::vector<int>{shape[0], shape[1]}));
            // The values file has to exist even with no bytes in it: zero values announced, zero
            // held.
            write_file(dir.file("e.bin"), "");
            NRMat<double> m;
            // The start value is neither of the loader's results, so it cannot be mistaken for
            // one.
            int matrix = -2;
            {
                // The inner block ends the limit right after the load, so the checks and their
                // messages are not short of memory.
                AddressSpaceLimit limit(std::size_t{256} << 20);
                ASSERT_TRUE(limit.active);
                Name n(dir.file("e"));
                matrix = rk_IO::loadBinary(m, n.get(), raw);
            }
            EXPECT_EQ(matrix, 0);
            EXPECT_EQ(m.nrows(), shape[0]);
            EXPECT_EQ(m.ncols(), shape[1]);
            // The matrix keeps its dimensions but has no row pointers. Code that gets such a
            // matrix must test for elements before it indexes a row.
            EXPECT_EQ(m.rows(), nullptr);

            double flat[1] = {-7};
            int dims[2] = {};
            Name n2(dir.file("e"));
            // Room for one value is enough, because nothing is written; the -7 has to remain.
            EXPECT_EQ(rk_IO::loadBinary(flat, n2.get(), raw, dims, 1), 0);
            EXPECT_EQ(dims[0], shape[0]);
            EXPECT_EQ(dims[1], shape[1]);
            EXPECT_EQ(flat[0], -7);

            // Saved again, the pair is the same empty matrix.
            Name n3(dir.file("again"));
            // The saver too must cope with the missing row pointers and keep the huge dimension,
            // not write 0 x 0.
            rk_IO::saveBinary(m, n3.get());
            EXPECT_EQ(read_file(dir.file("again_dim.bin")), bytesOf(std::vector<int>{shape[0], shape[1]}));
            EXPECT_EQ(read_file(dir.file("again.bin")), "");
        }
    }
}

}  // namespace

namespace {

// A pair saved again: with the same dimensions only the values change, with
// others both files do; each time the new pair loads, and nothing is left
// beside it (no second name, no lock).
TEST(RkIoSave, SavedAgainTheNewPairLoadsAndNothingIsLeft)
{
    TempDir dir;
    // The sequence repeats a shape, grows, shrinks to a single value and grows again, so both
    // files are replaced by shorter and by longer ones.
    const std::vector<std::vector<int>> shapes = {{2, 3}, {2, 3}, {3, 4}, {1, 1}, {3, 4}};
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const int nr = shapes[k][0];
        const int nc = shapes[k][1];
        SCOPED_TRACE(std::to_string(nr) + " x " + std::to_string(nc));
        std::vector<double> values(static_cast<std::size_t>(nr * nc));
        // The hundreds give the number of the save: the third one starts at 200. Values left from
        // an earlier pair would thus be recognised even where the shape is the same.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = 100.0 * static_cast<double>(k) + static_cast<double>(i);
        Name saved(dir.file("m"));
        ASSERT_TRUE(rk_IO::saveBinary(values.data(), nr, nc, saved.get(), 1));
        // Twelve places hold the largest shape, 3 x 4. For smaller ones only the first nr * nc are
        // compared.
        std::vector<double> loaded(12, -1);
        int dims[2] = {};
        Name load(dir.file("m"));
        ASSERT_EQ(0, rk_IO::loadBinary(loaded.data(), load.get(), 1, dims, loaded.size()));
        EXPECT_EQ(nr, dims[0]);
        EXPECT_EQ(nc, dims[1]);
        EXPECT_EQ(values, std::vector<double>(loaded.begin(), loaded.begin() + static_cast<long>(values.size())));
        // Exactly the values and the dimensions file may remain after each save, not only after
        // the last.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
                  2);
    }
}

}  // namespace
