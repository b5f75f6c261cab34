// The file-backed data buffer: epochs read out of matrix file pairs, the
// loaded file kept, the epoch tables and the index-only accessors.
#include "buffers/rkDataBufferFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "buffers/rkSensorData.h"
#include "buffers/rk_IO.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::TempDir;
using fixtures::write_file;

// Saves a rows x columns matrix whose element (r, c) is base + 1000 r + c.
void saveMatrix(const std::string &name, int rows, int columns, double base)
{
    NRMat<double> m(rows, columns);
    // With base 0.5, element (2, 7) is 2007.5. A value names its own row and column as long as a
    // row has fewer than 1000 columns; the widest matrix here has 500.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            m[r][c] = base + 1000 * r + c;
    // saveBinary takes a writable, zero-terminated name, so the text is copied rather than passed
    // with c_str().
    std::vector<char> text(name.begin(), name.end());
    text.push_back('\0');
    rk_IO::saveBinary(m, text.data());
}

// Destination rows for `channels` channels of `points` points.
struct Rows {
    // The fill of -1 is a value that no saved matrix holds, so an element the buffer did not write
    // can be told from one it did.
    Rows(int channels, int points) : values(channels, std::vector<double>(points, -1))
    {
        // The pointers are taken once the inner vectors have their final size. They stay valid
        // only while those vectors are not resized, and a copied Rows would still point into the
        // original, so pass it by reference.
        for (auto &v : values)
            pointers.push_back(v.data());
    }
    std::vector<std::vector<double>> values;
    std::vector<double *> pointers;
    double *const *get() const { return pointers.data(); }
};

// Row k holds columns start .. start + points - 1 of a matrix saved with `base`.
void expectColumns(const Rows &rows, int start, double base)
{
    // The sizes come from the destination, so every channel and point is compared. Exact equality
    // works because the bases are multiples of 0.25, which a double holds exactly. A failed ASSERT
    // leaves this helper only, not the test that called it.
    for (std::size_t k = 0; k < rows.values.size(); ++k)
        for (std::size_t i = 0; i < rows.values[k].size(); ++i)
            ASSERT_EQ(rows.values[k][i], base + 1000.0 * k + start + i) << k << " " << i;
}

// Which copy of a file was read shows in the fraction of the values: run0 is rewritten with base
// 0.25 and run1 has 0.5, so 300 came from the first load and 200.25 from a later one.
TEST(RkDataBufferFile, ReadsAnEpochsColumnsAndKeepsTheFileLoaded)
{
    TempDir dir;
    saveMatrix(dir.file("run0"), 3, 500, 0);
    saveMatrix(dir.file("run1"), 3, 150, 0.5);
    // Slot 0 gets the name, followed by 2 epochs, 3 channels, 100 points and 1 instant. The zeros
    // leave the baseline empty.
    rkDataBufferFile b(0, dir.file("run0").c_str(), 2, 3, 100, 1, 0, 0, 0);
    ASSERT_TRUE(b.isInitialized());
    // This overload only names a file for slot 1 and leaves the sizes alone. The name may carry
    // its .bin extension or not.
    b.initialize(1, dir.file("run1.bin").c_str());
    // setEpoch takes the instant before the epoch, while getValue takes the epoch first. This call
    // therefore describes epoch 1, read below as getValue(1, 0).
    b.setEpoch(0, 1, 200, 0, 0);
    b.setEpoch(0, 0, 300, 0, 0);

    Rows rows(3, 100);
    EXPECT_EQ(b.getValue(1, 0, rows.get()), rows.get());
    EXPECT_EQ(b.getError(), 0);
    expectColumns(rows, 200, 0);

    // Same file: what is on disk now is not read again.
    saveMatrix(dir.file("run0"), 3, 500, 0.25);
    // Epoch 0 begins at column 300, so its first value is 300 from the kept matrix and would be
    // 300.25 from the file as it now stands.
    EXPECT_EQ(b.getValue(0, 0, rows.get()), rows.get());
    expectColumns(rows, 300, 0);

    // Another file is loaded, and coming back loads the first one afresh.
    b.setEpoch(0, 0, 50, 1, 0);
    // run1 has 150 columns, so an epoch from column 50 with 100 points ends exactly on the last
    // one. Loading it displaces run0, as one file is held at a time.
    EXPECT_EQ(b.getValue(0, 0, rows.get()), rows.get());
    expectColumns(rows, 50, 0.5);
    EXPECT_EQ(b.getValue(1, 0, rows.get()), rows.get());
    expectColumns(rows, 200, 0.25);

    // A new name for the loaded slot is read afresh.
    saveMatrix(dir.file("run2"), 3, 500, 0.75);
    // Renaming the slot drops the matrix loaded from it but keeps the epoch table: epoch 1 still
    // starts at column 200 and now reads 200.75.
    b.initialize(0, dir.file("run2").c_str());
    EXPECT_EQ(b.getValue(1, 0, rows.get()), rows.get());
    expectColumns(rows, 200, 0.75);
}

// A null return is the one signal common to all these failures. The error code is 1 when the
// request itself does not fit, but stays 0 when the file cannot be loaded.
TEST(RkDataBufferFile, EpochThatCannotBeReadGivesNull)
{
    TempDir dir;
    saveMatrix(dir.file("run0"), 3, 500, 0);
    // The length must be given, since the bytes contain zeros that would end a plain literal. Each
    // group of four is one little-endian int.
    write_file(dir.file("lies_dim.bin"), std::string("\0\0\0\x40\0\0\0\x40", 8));  // 2^30 x 2^30
    write_file(dir.file("lies.bin"), std::string(48, '\0'));

    struct Case {
        const char *what;
        int channels;
        int start;
        int file;  // slot 0 run0, 1 missing, 2 lies; -1 no file
        bool setEpoch;
        int error;
    };
    // The column case misses by one: 401 + 100 = 501, while the file has 500. The channel case
    // asks for 4 rows of a matrix that has 3.
    const Case cases[] = {
        {"epoch never set", 3, 0, 0, false, 1},      {"epoch without file", 3, 0, -1, true, 1},
        {"slot past the names", 3, 0, 200, true, 1}, {"columns short of start + points", 3, 401, 0, true, 1},
        {"negative start", 3, -1, 0, true, 1},       {"more channels than rows", 4, 0, 0, true, 1},
        {"missing file", 3, 0, 1, true, 0},          {"dimensions the file cannot hold", 3, 0, 2, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new buffer for each case keeps an earlier error code or loaded file from deciding the
        // result.
        rkDataBufferFile b(0, dir.file("run0").c_str(), 2, c.channels, 100, 1, 0, 0, 0);
        b.initialize(1, dir.file("missing").c_str());
        b.initialize(2, dir.file("lies").c_str());
        if (c.setEpoch)
            b.setEpoch(0, 1, c.start, c.file, 0);
        Rows rows(c.channels, 100);
        EXPECT_EQ(b.getValue(1, 0, rows.get()), nullptr);
        EXPECT_EQ(b.getError(), c.error);
        // A refused read leaves the destination as it was.
        EXPECT_EQ(rows.values[0][0], -1);
    }

    rkDataBufferFile b(0, dir.file("run0").c_str(), 2, 3, 100, 1, 0, 0, 0);
    b.setEpoch(0, 1, 400, 0, 0);  // the last epoch that fits
    Rows rows(3, 100);
    EXPECT_EQ(b.getValue(1, 0, rows.get()), rows.get());
    // With 2 epochs and 1 instant, epoch 2 and instant 1 are each the first index out of range.
    EXPECT_EQ(b.getValue(2, 0, rows.get()), nullptr);
    EXPECT_EQ(b.getError(), 1);
    EXPECT_EQ(b.getValue(1, 1, rows.get()), nullptr);
    EXPECT_EQ(b.getValue(1, 0, nullptr), nullptr);
    EXPECT_EQ(b.getError(), 1);
}

TEST(RkDataBufferFile, EpochRecordsAreKeptPerInstantAndEpoch)
{
    // No file called "run" is needed, because the epoch tables are filled and read without opening
    // one. Both tables have two entries per index, so swapped indices stay in range and can be
    // noticed.
    rkDataBufferFile b(0, "run", 2, 3, 100, 2, 2, 10, 7);
    b.setEpoch(0, 1, 200, 3, 42);  // instant first
    EXPECT_EQ(b.getError(), 0);
    epoch_rec r = b.getEpochParameters(1, 0);  // epoch first
    EXPECT_EQ(r.start, 200);
    EXPECT_EQ(r.file, 3);
    EXPECT_EQ(r.extra, 42);
    // Epoch 0 at instant 1 is the mirror image of the record just stored. A file of -1 marks a
    // record that was never set, and an index out of range gives such a record too.
    EXPECT_EQ(b.getEpochParameters(0, 1).file, -1);
    EXPECT_EQ(b.getEpochParameters(2, 0).file, -1);
    EXPECT_EQ(b.getError(), 1);
    b.setEpoch(2, 0, 1, 1, 1);
    EXPECT_EQ(b.getError(), 1);

    // The baseline table has one index: the second one is not used.
    b.setEpochBL(1, 50, 4, 9);
    EXPECT_EQ(b.getError(), 0);
    // Even 99 is accepted without an error, although the table has 2 entries.
    for (int second : {0, 1, 99}) {
        r = b.getEpochBLParameters(1, second);
        EXPECT_EQ(b.getError(), 0);
        EXPECT_EQ(r.start, 50);
        EXPECT_EQ(r.file, 4);
        EXPECT_EQ(r.extra, 9);
    }
    // The two tables are separate: baseline epoch 1 starts at 50 while data epoch 1 keeps its 200.
    EXPECT_EQ(b.getEpochParameters(1, 0).start, 200);
    EXPECT_EQ(b.getEpochBLParameters(0, 0).file, -1);
    EXPECT_EQ(b.getEpochBLParameters(2, 0).file, -1);
    // A bad baseline index is reported as 2, a bad data index as 1.
    EXPECT_EQ(b.getError(), 2);
    b.setEpochBL(2, 0, 0, 0);
    EXPECT_EQ(b.getError(), 2);
}

TEST(RkDataBufferFile, SettersAndSingleValuesOnlyTestIndices)
{
    TempDir dir;
    saveMatrix(dir.file("run0"), 2, 20, 0);
    rkDataBufferFile b(0, dir.file("run0").c_str(), 1, 2, 10, 1, 1, 4, 0);
    b.setEpoch(0, 0, 5, 0, 0);
    Rows rows(2, 10);
    // The file is loaded before any setter runs, so the last lines of the test can show that no
    // setter reached the loaded values.
    ASSERT_NE(b.getValue(0, 0, rows.get()), nullptr);

    const double src[10] = {};
    const double *srcRows[2] = {src, src};
    struct Case {
        const char *what;
        std::function<void()> call;
        int error;
    };
    // The cases share one buffer and run in order. A value of 123 is set at the last point of
    // channel 1 and then read back as 0: the index is checked and the value dropped. A 0 following
    // a 1 also shows that each call sets its own error code.
    const Case cases[] = {
        {"setValue", [&] { b.setValue(0, 1, 9, 123, 0); }, 0},
        {"setValue past the points", [&] { b.setValue(0, 1, 10, 123, 0); }, 1},
        {"getValue", [&] { EXPECT_EQ(b.getValue(0, 1, 9, 0), 0); }, 0},
        {"getValue past the channels", [&] { b.getValue(0, 2, 0, 0); }, 1},
        {"channel copy", [&] { b.setValue(0, 1, src, 0); }, 0},
        {"channel copy past the instants", [&] { b.setValue(0, 1, src, 1); }, 1},
        {"epoch copy", [&] { b.setValue(0, srcRows, 0); }, 0},
        {"epoch copy past the epochs", [&] { b.setValue(1, srcRows, 0); }, 1},
        {"setValueBL", [&] { b.setValueBL(0, 1, 3, 1); }, 0},
        {"setValueBL past the points", [&] { b.setValueBL(0, 1, 4, 1); }, 2},
        {"getValueBL", [&] { EXPECT_EQ(b.getValueBL(0, 0, 0), 0); }, 0},
        {"getValueBL past the epochs", [&] { b.getValueBL(1, 0, 0); }, 2},
        {"baseline channel copy", [&] { b.setValueBL(0, 1, src); }, 0},
        {"baseline epoch copy", [&] { b.setValueBL(1, srcRows); }, 2},
        {"baseline rows", [&] { EXPECT_EQ(b.getValueBL(0), nullptr); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(b.getError(), c.error);
    }
    EXPECT_EQ(b.getAllEpochs(0), nullptr);
    EXPECT_EQ(b.getAllEpochsBL(), nullptr);
    rkSensorData s;
    // One sensor, against the 2 channels of the buffer, would change the channel count if the
    // selection were applied.
    s.addSensor("A", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    b.reselectChannels(s);
    EXPECT_EQ(b.getChannels(), 2);

    // A fresh destination holds -1, so matching values must have been copied now. Channel 1, point
    // 9 has to be 1014 (1000 + 5 + 9), not the 123 passed to setValue.
    Rows again(2, 10);
    ASSERT_NE(b.getValue(0, 0, again.get()), nullptr);
    expectColumns(again, 5, 0);
}

TEST(RkDataBufferFile, ResetEmptiesTheDataNames)
{
    rkDataBufferFile b(3, "data3", 2, 3, 100, 1, 1, 10, 5);
    b.initializeBL(4, "baseline4");
    EXPECT_STREQ(b.getFileName(3), "data3");
    // Data and baseline names share one index: baseline slot 4 is found at 100 + 4, and 200 lies
    // past both groups.
    EXPECT_STREQ(b.getFileName(104), "baseline4");
    b.setRelSubSet(1, 2);
    // Only the data side is emptied. The sizes and the chosen subset go with it, while the
    // baseline name survives.
    b.reset();
    EXPECT_FALSE(b.isInitialized());
    EXPECT_STREQ(b.getFileName(3), "");
    EXPECT_STREQ(b.getFileName(104), "baseline4");
    EXPECT_EQ(b.getEpochs() + b.getChannels() + b.getPoints(), 0);
    EXPECT_EQ(b.getSubSet(0), -1);
    EXPECT_EQ(b.getFileName(200), nullptr);
}

TEST(RkDataBufferFile, InitialisationRefusesWhatItCannotHold)
{
    // A constructor cannot return a failure, so the error code and isInitialized() carry it. The
    // name is not kept either.
    rkDataBufferFile zero(0, "run", 2, 0, 100, 1, 0, 0, 0);
    EXPECT_EQ(zero.getError(), 1);
    EXPECT_FALSE(zero.isInitialized());
    EXPECT_STREQ(zero.getFileName(0), "");

    rkDataBufferFile b(0, "run", 2, 3, 100, 1, 0, 0, 0);
    const std::string longName(256, 'a');
    struct Case {
        const char *what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"zero points", [&] { b.initialize(0, "other", 2, 3, 0, 1, 0, 0, 0); }},
        {"data slot 100", [&] { b.initialize(100, "other"); }},
        {"negative slot", [&] { b.initialize(-1, "other", 2, 3, 4, 1, 0, 0, 0); }},
        {"baseline slot 100", [&] { b.initializeBL(100, "other"); }},
        {"name of 256 characters", [&] { b.initialize(0, longName.c_str()); }},
        {"null name", [&] { b.initialize(0, nullptr); }},
    };
    // All cases use the same buffer, because a refused call must leave the name, the sizes and the
    // initialised state untouched.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(b.getError(), 1);
        EXPECT_STREQ(b.getFileName(0), "run");
        EXPECT_EQ(b.getPoints(), 100);
        EXPECT_TRUE(b.isInitialized());
    }
    EXPECT_FALSE(b.load(0));  // "run" does not exist
    EXPECT_FALSE(b.load(5));  // empty slot
    EXPECT_FALSE(b.load(200));
}

TEST(RkDataBufferFile, TableTooLargeForMemoryKeepsNothing)
{
    // The entries are epochs and instants, whose product is the number of records. Already 2^22 x
    // 2^22 does not fit 32 bits.
    const int huge[][2] = {{1 << 22, 1 << 22},   // 2^44 records: past any address space
                           {1 << 30, 1 << 30}};  // past 64-bit sizes once in bytes
    for (const auto &h : huge) {
        rkDataBufferFile b(0, "run", 2, 3, 100, 1, 0, 0, 0);
        // The buffer starts out usable with 2 epochs. After the failed call that table is gone
        // too, so even epoch 0 at instant 0 is refused with error 1.
        b.initialize(h[0], 3, 100, h[1], 0, 0, 0);
        EXPECT_EQ(b.getError(), 5);
        EXPECT_FALSE(b.isInitialized());
        b.setEpoch(0, 0, 0, 0, 0);
        EXPECT_EQ(b.getError(), 1);
    }
}

}  // namespace
