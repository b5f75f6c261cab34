// Strided sum, dot product, minimum, maximum, mean removal and k-th largest.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "signal/sq_lib_vector.h"

namespace {

using Samples = std::vector<float>;

// The scans return this value, negated for the maximum, when they find no number to report.
constexpr float sentinel = 9.9999997e37f;

TEST(VectorStatistics, SentinelIsTheFloatNearestTenToThe38) { EXPECT_EQ(SQ_VECTOR_SENTINEL, sentinel); }

TEST(SqSum, StridedElementsIn32Bits)
{
    const Samples v = {1, 10, 2, 20, 3, 30};
    // The count is the number of elements added, not the length of the array: stride 3 with count
    // 2 takes v[0] and v[3], 1 + 20 = 21. A stride or count of zero, or a negative stride, gives
    // 0.
    struct Case {
        int stride, count;
        float sum;
    } cases[] = {{2, 3, 6}, {1, 6, 66}, {3, 2, 21}, {0, 3, 0}, {2, 0, 0}, {-1, 3, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(sq_sum(v.data(), c.stride, c.count), c.sum) << "stride " << c.stride << " count " << c.count;
    // The running sum is a 32-bit float: 1e8 + 1 is 1e8.
    const Samples big = {1e8f, 1.0f, -1e8f};
    EXPECT_EQ(sq_sum(big.data(), 1, 3), 0.0f);
}

TEST(SqDot, ProductsAccumulatedIn64Bits)
{
    const Samples a = {1, 2, 3}, b = {4, -5, 6};
    EXPECT_EQ(sq_dot(a.data(), b.data(), 3), 12.0f);
    EXPECT_EQ(sq_dot(a.data(), b.data(), 0), 0.0f);
    // A double holds 1e8 + 1 exactly, so the 1 survives here, while the same values summed by
    // sq_sum give 0.
    const Samples big = {1e8f, 1.0f, -1e8f}, ones = {1, 1, 1};
    EXPECT_EQ(sq_dot(big.data(), ones.data(), 3), 1.0f);
}

TEST(SqMinMax, ScanWithSentinelsAndPassOverNotANumber)
{
    const Samples two = {-5, -7};
    EXPECT_EQ(sq_max(two.data(), 2), -5.0f);
    EXPECT_EQ(sq_min(two.data(), 2), -7.0f);
    EXPECT_EQ(sq_min(two.data(), 0), sentinel);
    EXPECT_EQ(sq_max(two.data(), 0), -sentinel);
    // A channel of nothing but not-a-number ends like an empty one, at the sentinel.
    const Samples with_nan = {3, NAN, -1, NAN};
    EXPECT_EQ(sq_min(with_nan.data(), 4), -1.0f);
    EXPECT_EQ(sq_max(with_nan.data(), 4), 3.0f);
    const Samples only_nan = {NAN};
    EXPECT_EQ(sq_max(only_nan.data(), 1), -sentinel);
}

TEST(SqMeanzero, SubtractsTheMean)
{
    Samples v = {1, 2, 3};
    sq_meanzero(v.data(), 3);
    EXPECT_EQ(v, (Samples{-1, 0, 1}));
    // The vector holds one value although the count passed is 0, so that a stray write or a
    // division by the zero count would show.
    Samples untouched = {4};
    sq_meanzero(untouched.data(), 0);
    EXPECT_EQ(untouched[0], 4.0f);
}

TEST(SqNthmax, KthLargestCountingDuplicates)
{
    // In descending order the values are 9, 9, 5, 1, so k = 2 is the second 9 and k = 3 is 5. A k
    // outside 1 to 4 gives the negative sentinel.
    const Samples v = {5, 9, 9, 1};
    struct Case {
        int k;
        float want;
    } cases[] = {{1, 9}, {2, 9}, {3, 5}, {4, 1}, {5, -sentinel}, {0, -sentinel}};
    for (const Case &c : cases)
        EXPECT_EQ(sq_nthmax(v.data(), 4, c.k), c.want) << "k " << c.k;
    // Not-a-number takes no rank: k = 2 picks from 7 and 2.
    const Samples with_nan = {2, NAN, 7};
    EXPECT_EQ(sq_nthmax(with_nan.data(), 3, 2), 2.0f);
}

}  // namespace
