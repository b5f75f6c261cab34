// The in-memory data buffer: bounds and error codes, copies, subsets,
// allocation failure and the removal of channels that are not good.
#include "buffers/rkDataBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "buffers/rkSensorData.h"

namespace {

// Value of (instant, epoch, channel, point), distinct everywhere.
double mark(int instant, int epoch, int channel, int point)
{
    // Each index takes one decimal digit, so values stay distinct while epoch, channel and point
    // are below 10: (1, 1, 2, 3) gives 1123.
    return 1000 * instant + 100 * epoch + 10 * channel + point;
}

void fill(rkDataBuffer &b)
{
    for (int t = 0; t < b.getTimeInstants(); ++t)
        for (int e = 0; e < b.getEpochs(); ++e)
            for (int c = 0; c < b.getChannels(); ++c)
                for (int p = 0; p < b.getPoints(); ++p)
                    b.setValue(e, c, p, mark(t, e, c, p), t);
    // The baseline has no instant, so it uses instant 0, and the negative sign exposes a baseline
    // value mixed up with a data value.
    for (int e = 0; e < b.getEpochsBL(); ++e)
        for (int c = 0; c < b.getChannels(); ++c)
            for (int p = 0; p < b.getPointsBL(); ++p)
                b.setValueBL(e, c, p, -mark(0, e, c, p));
}

// A list of sensors numbered 0, 1, ... with these flags.
void flagged(rkSensorData &s, const std::vector<int> &flags, int firstNumber = 0)
{
    for (std::size_t k = 0; k < flags.size(); ++k) {
        const int n = firstNumber + static_cast<int>(k);
        // The sensor is added and then flagged by its number, not by its place in the list. The
        // two differ when firstNumber is not 0.
        s.addSensor("S", n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        s.setSensorFlag(n, flags[k]);
    }
}

TEST(RkDataBuffer, ValueAccessIsBoundsTested)
{
    // The arguments are epochs, channels, points, instants, then baseline epochs and points. Both
    // baseline counts are 0 here, so the buffer has no baseline.
    rkDataBuffer b(2, 3, 4, 1, 0, 0);
    ASSERT_TRUE(b.isInitialized());
    b.setValue(1, 2, 3, 7.5, 0);
    EXPECT_EQ(b.getError(), 0);
    EXPECT_EQ(b.getValue(1, 2, 3, 0), 7.5);
    EXPECT_EQ(b.getError(), 0);

    struct Index {
        int epoch, channel, point, instant;
    };
    // Each row puts a single index out of range, once at its count and once at -1, so a missing
    // test on one side of one dimension shows up alone.
    const Index outside[] = {{2, 0, 0, 0}, {-1, 0, 0, 0}, {0, 3, 0, 0}, {0, -1, 0, 0},
                             {0, 0, 4, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}, {0, 0, 0, -1}};
    for (const Index &i : outside) {
        SCOPED_TRACE(testing::Message() << i.epoch << " " << i.channel << " " << i.point << " " << i.instant);
        // A valid read sets the error back to 0, so the 1 expected next comes from this row and
        // not from the one before.
        b.getValue(1, 2, 3, 0);
        EXPECT_EQ(b.getValue(i.epoch, i.channel, i.point, i.instant), 0);
        EXPECT_EQ(b.getError(), 1);
        b.setValue(i.epoch, i.channel, i.point, 99, i.instant);
        EXPECT_EQ(b.getError(), 1);
    }
    // The refused writes of 99 must not have reached this value.
    EXPECT_EQ(b.getValue(1, 2, 3, 0), 7.5);
    // Baseline accesses report 2 where data accesses report 1, and with no baseline even index 0
    // is outside.
    EXPECT_EQ(b.getValueBL(0, 0, 0), 0);
    EXPECT_EQ(b.getError(), 2);
    b.setValueBL(0, 0, 0, 1);
    EXPECT_EQ(b.getError(), 2);
    EXPECT_EQ(b.getValueBL(0), nullptr);
    EXPECT_EQ(b.getAllEpochsBL(), nullptr);
}

TEST(RkDataBuffer, InstantsEpochsAndBaselineAreSeparate)
{
    // The baseline is larger than the data, 3 epochs of 5 points against 2 of 4, so the baseline
    // index (2, 2, 4) read below would be refused if the data bounds were applied to it.
    rkDataBuffer b(2, 3, 4, 2, 3, 5);
    fill(b);
    EXPECT_EQ(b.getValue(1, 2, 3, 1), mark(1, 1, 2, 3));
    EXPECT_EQ(b.getValue(0, 1, 0, 0), mark(0, 0, 1, 0));
    EXPECT_EQ(b.getValueBL(2, 2, 4), -mark(0, 2, 2, 4));
    EXPECT_EQ(b.getError(), 0);
    EXPECT_EQ(b.getValueBL(3, 0, 0), 0);
    EXPECT_EQ(b.getError(), 2);
    EXPECT_EQ(b.getValueBL(0, 0, 5), 0);
    EXPECT_EQ(b.getError(), 2);

    double ***epochs = b.getAllEpochs(1);
    ASSERT_NE(epochs, nullptr);
    // The table of one instant is indexed by epoch, channel and point, so this is mark(1, 0, 2, 1)
    // = 1021.
    EXPECT_EQ(epochs[0][2][1], mark(1, 0, 2, 1));
    EXPECT_EQ(b.getAllEpochs(2), nullptr);
    EXPECT_EQ(b.getAllEpochs(-1), nullptr);
    EXPECT_EQ(b.getAllEpochsBL()[1][0][4], -mark(0, 1, 0, 4));
}

TEST(RkDataBuffer, CopiesChannelsAndWholeEpochs)
{
    rkDataBuffer b(2, 2, 3, 1, 1, 2);
    const double ch[3] = {1, 2, 3};
    b.setValue(1, 1, ch, 0);
    EXPECT_EQ(b.getError(), 0);
    // This two-argument form takes epoch and instant and gives one row of points per channel.
    double **rows = b.getValue(1, 0);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(std::vector<double>(rows[1], rows[1] + 3), (std::vector<double>{1, 2, 3}));

    const double r0[3] = {4, 5, 6}, r1[3] = {7, 8, 9};
    const double *epoch[2] = {r0, r1};
    // A whole epoch is given as one pointer per channel, so channel 0 takes r0 and channel 1 takes
    // r1.
    b.setValue(0, epoch, 0);
    EXPECT_EQ(b.getValue(0, 0, 2, 0), 6);
    EXPECT_EQ(b.getValue(0, 1, 0, 0), 7);
    b.setValue(2, epoch, 0);
    EXPECT_EQ(b.getError(), 1);
    EXPECT_EQ(b.getValue(2, 0), nullptr);
    EXPECT_EQ(b.getError(), 1);

    const double bl0[2] = {-1, -2}, bl1[2] = {-3, -4};
    const double *blEpoch[2] = {bl0, bl1};
    b.setValueBL(0, blEpoch);
    EXPECT_EQ(b.getError(), 0);
    // Only channel 0 is overwritten: its point 1 becomes -4, while channel 1 keeps the -3 stored
    // with the whole epoch.
    b.setValueBL(0, 0, bl1);
    EXPECT_EQ(b.getValueBL(0)[0][1], -4);
    EXPECT_EQ(b.getValueBL(0, 1, 0), -3);
    // There is one baseline epoch, so epoch 1 is the first one outside.
    b.setValueBL(1, 0, bl1);
    EXPECT_EQ(b.getError(), 2);
}

TEST(RkDataBuffer, ZeroCountKeepsWhatIsThere)
{
    rkDataBuffer b(2, 3, 4, 1, 0, 0);
    b.setValue(1, 2, 3, 7.5, 0);
    const int counts[3][3] = {{0, 3, 4}, {2, 0, 4}, {2, 3, 0}};
    for (const auto &c : counts) {
        // A zero count must be refused before the old memory is released or the counts are
        // changed, otherwise the checks below would find neither 3 channels nor the 7.5.
        b.initialize(c[0], c[1], c[2], 1, 0, 0);
        EXPECT_EQ(b.getError(), 1);
        EXPECT_EQ(b.getChannels(), 3);
        EXPECT_EQ(b.getValue(1, 2, 3, 0), 7.5);
    }

    // With nothing there beforehand, the refused counts are not stored either: the channel count
    // is 0, although 4 points and 2 epochs were asked for.
    rkDataBuffer empty(2, 0, 4, 1, 0, 0);
    EXPECT_EQ(empty.getError(), 1);
    EXPECT_FALSE(empty.isInitialized());
    EXPECT_EQ(empty.getChannels(), 0);
}

TEST(RkDataBuffer, ReleasingAndReallocating)
{
    rkDataBuffer b(2, 3, 4, 1, 1, 2);
    b.setStartData(17);
    b.setTimeResolution(0.5);
    // freeData drops the values but keeps the counts, which lets initialize() without arguments
    // allocate the same shape again, baseline included.
    b.freeData();
    EXPECT_FALSE(b.isInitialized());
    EXPECT_EQ(b.getChannels(), 3);
    EXPECT_EQ(b.getValue(0, 0, 0, 0), 0);
    EXPECT_EQ(b.getError(), 1);
    b.initialize();
    EXPECT_TRUE(b.isInitialized());
    EXPECT_EQ(b.getError(), 0);
    b.setValueBL(0, 2, 1, 4);
    EXPECT_EQ(b.getError(), 0);

    // reset clears the counts as well, so the same initialize() call now has no shape to work from
    // and fails with 1.
    b.reset();
    EXPECT_FALSE(b.isInitialized());
    EXPECT_EQ(b.getChannels() + b.getEpochs() + b.getPoints() + b.getTimeInstants() + b.getEpochsBL() + b.getPointsBL(),
              0);
    EXPECT_EQ(b.getTimeResolution(), 0);
    b.initialize();
    EXPECT_EQ(b.getError(), 1);
}

TEST(RkDataBuffer, MemoryShortageKeepsNothing)
{
    struct Case {
        const char *what;
        int epochs, channels, points, instants, epochsBL, pointsBL;
    };
    // The second row has only 8 data values, so the data can be allocated and the baseline of 2^46
    // values is what fails. The data must then be given up too. The third row multiplies to 2^120.
    const Case cases[] = {
        // 2^45 values: more than any address space holds.
        {"data", 1 << 25, 1, 1 << 20, 1, 0, 0},
        {"baseline after the data", 2, 2, 2, 1, 1 << 25, 1 << 20},
        {"count product past 64 bits", 1 << 30, 1 << 30, 1 << 30, 1 << 30, 0, 0},
        // 2^61 values: a size_t of bytes, but more than an array can have.
        {"past the largest array", 1 << 30, 1 << 30, 2, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from a working buffer with a baseline shows that a failed initialize leaves
        // neither the old contents nor part of the new ones.
        rkDataBuffer b(2, 2, 2, 1, 1, 1);
        b.initialize(c.epochs, c.channels, c.points, c.instants, c.epochsBL, c.pointsBL);
        EXPECT_EQ(b.getError(), 5);
        EXPECT_FALSE(b.isInitialized());
        EXPECT_EQ(b.getAllEpochsBL(), nullptr);
        EXPECT_EQ(b.getValue(0, 0, 0, 0), 0);
        // The read replaces the 5 with its own error, so a caller must ask for the allocation
        // error before touching any value.
        EXPECT_EQ(b.getError(), 1);
    }
}

TEST(RkDataBuffer, SubsetsAreKeptForTheCaller)
{
    rkDataBuffer b(1, 1, 20, 1, 0, 0);
    // A subset is given as start and span and read back as start (index 0) and end (index 1): 10 +
    // 5 = 15. Other indices give -1.
    b.setRelSubSet(10, 5);
    EXPECT_EQ(b.getSubSet(0), 10);
    EXPECT_EQ(b.getSubSet(1), 15);
    EXPECT_EQ(b.getSubSetSpan(), 5);
    EXPECT_EQ(b.getSubSet(2), -1);
    b.setAbsSubSet(3, 4);  // the origin is 0
    EXPECT_EQ(b.getSubSet(0), 3);
    EXPECT_EQ(b.getSubSet(1), 7);
    // A subset of start 0 and span 0 counts as none, so both ends read as -1.
    b.setRelSubSet(0, 0);
    EXPECT_EQ(b.getSubSet(0), -1);
    EXPECT_EQ(b.getSubSet(1), -1);

    EXPECT_EQ(b.getSubSetBL(0), -1);
    // For the baseline, asking for a subset that was not set also raises error 4.
    EXPECT_EQ(b.getError(), 4);
    b.setRelSubSetBL(2, 3);
    EXPECT_EQ(b.getSubSetBL(1), 5);
    EXPECT_EQ(b.getError(), 0);
    EXPECT_EQ(b.getSubSetSpanBL(), 3);
    // A subset that ends at -1 still has an end.
    b.setAbsSubSetBL(-3, 2);
    // Here -3 + 2 = -1 is a real end, the same number that stands for no subset. Only the error
    // code tells the two apart.
    EXPECT_EQ(b.getSubSetBL(1), -1);
    EXPECT_EQ(b.getError(), 0);
}

// The rows kept after reselection: the mark of channel `from` of the old
// numbering, for every instant and epoch and the baseline.
void expectChannels(rkDataBuffer &b, const std::vector<int> &from)
{
    // A failed ASSERT leaves this helper only, not the test that called it. It stops the loops
    // from indexing rows by a list of another length.
    ASSERT_EQ(b.getChannels(), static_cast<int>(from.size()));
    for (int t = 0; t < b.getTimeInstants(); ++t)
        for (int e = 0; e < b.getEpochs(); ++e)
            for (std::size_t k = 0; k < from.size(); ++k) {
                double **rows = b.getValue(e, t);
                ASSERT_NE(rows, nullptr);
                EXPECT_EQ(rows[k][1], mark(t, e, from[k], 1));
            }
    for (int e = 0; e < b.getEpochsBL(); ++e)
        for (std::size_t k = 0; k < from.size(); ++k)
            EXPECT_EQ(b.getValueBL(e, static_cast<int>(k), 0), -mark(0, e, from[k], 0));
}

TEST(RkDataBuffer, ReselectionKeepsTheChannelsOfGoodSensors)
{
    struct Case {
        const char *what;
        int channels;
        std::vector<int> flags;  // of the sensors numbered 0, 1, ...
        int firstNumber;
        std::vector<int> kept;  // old channel indices
    };
    // A sensor flagged 1 takes up no channel. With flags 1 0 0 5, sensors 1, 2 and 3 are therefore
    // channels 0, 1 and 2, and flag 5 drops the last, leaving 0 and 1. With flags 0 10 0 1,
    // channel 1 is dropped and sensor 3 has no channel.
    const Case cases[] = {
        {"flags 0 10 0 1", 3, {0, 10, 0, 1}, 0, {0, 2}},
        {"flag 1 shifts the numbering", 3, {1, 0, 0, 5}, 0, {0, 1}},
        {"list longer than the channels", 2, {0, 5, 0, 0, 0}, 0, {0}},
        {"numbers from 1: number 0 has no sensor", 3, {0, 0, 0}, 1, {1, 2}},
        {"numbers past 639", 3, {0, 0, 0}, 700, {}},
        {"no good sensor", 3, {1, 1, 10}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Two instants, two epochs and a baseline, so that rows have to move in every block and
        // not just in the first.
        rkDataBuffer b(2, c.channels, 3, 2, 2, 2);
        fill(b);
        rkSensorData s;
        flagged(s, c.flags, c.firstNumber);
        b.reselectChannels(s);
        expectChannels(b, c.kept);
        // The first channel past the kept ones must now be refused, although it existed before
        // reselection: the bounds follow the new count.
        b.setValue(1, static_cast<int>(c.kept.size()), 0, 1, 1);
        EXPECT_EQ(b.getError(), 1);
    }

    // A buffer that was never given a shape has no rows to move, and reselection must leave it
    // empty.
    rkDataBuffer none;
    rkSensorData s;
    flagged(s, {0, 0});
    none.reselectChannels(s);
    EXPECT_EQ(none.getChannels(), 0);
    EXPECT_FALSE(none.isInitialized());
}

}  // namespace
