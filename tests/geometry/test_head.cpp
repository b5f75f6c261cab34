// Head surface table lookups on tables the tests build (spheres and small
// hand-made rings), the bounded walks, and the small vector helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/sq_lib_head.h"

namespace {

const float two_pi = 6.2831855f;

sq_vector vec(float a, float b, float c) { return {{a, b, c}}; }

void expect_near(sq_vector got, sq_vector want, float tol)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got.comp[k], want.comp[k], tol) << "component " << k;
}

void expect_same(sq_vector got, sq_vector want)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(got.comp[k], want.comp[k]) << "component " << k;
}

// One ring of a table: its entries as (r, theta, phi), azimuths falling.
using ring = std::vector<sq_vector>;

// Five unused entries, the starting point, then the rings in order.
std::vector<sq_vector> table_of(sq_vector start, const std::vector<ring> &rings)
{
    std::vector<sq_vector> t(5, vec(0, 0, 0));
    t.push_back(start);
    for (const ring &r : rings)
        t.insert(t.end(), r.begin(), r.end());
    return t;
}

// The two entries that end a table for the lookups without a count.
void add_end(std::vector<sq_vector> &t)
{
    t.push_back(vec(0, 4, 2));
    t.push_back(vec(0, 4, 2));
}

// A ring at polar angle th with twelve azimuths falling from pi/2 by 30
// degrees, radius r(phi).
template <typename Radius>
ring ring_at(float th, Radius r)
{
    ring out;
    for (int j = 0; j < 12; ++j) {
        const float fi = 1.5707963f - float(j) * (two_pi / 12);
        out.push_back(vec(r(fi), th, fi));
    }
    return out;
}

const float R = 90;
const float ring_th[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f};

// A sphere of radius R, starting at the pole.
std::vector<sq_vector> sphere()
{
    std::vector<ring> rings;
    for (float th : ring_th)
        rings.push_back(ring_at(th, [](float) { return R; }));
    return table_of(vec(R, 0, 0), rings);
}

// A head longer to the front (+x) than to the back: the radius depends on
// the azimuth.
std::vector<sq_vector> egg()
{
    std::vector<ring> rings;
    for (float th : ring_th)
        rings.push_back(ring_at(th, [th](float fi) { return 80 + 10 * th * std::cos(fi); }));
    return table_of(vec(80, 0, 0), rings);
}

int size(const std::vector<sq_vector> &t) { return int(t.size()); }

}  // namespace

TEST(HeadTable, SphereArcLengths)
{
    std::vector<sq_vector> t = sphere();
    const int n = size(t);
    add_end(t);
    struct {
        float th, fi;
    } cases[] = {{0.3f, 0.0f}, {0.55f, 1.0f}, {1.1f, -2.0f}, {0.21f, -4.5f}, {0.9f, 2.0f}};
    for (const auto &c : cases) {
        EXPECT_NEAR(distance_given_th_and_fi(t.data(), c.th, c.fi), R * c.th, 1e-3f) << c.th;
        EXPECT_EQ(distance_given_th_and_fi_n(t.data(), n, c.th, c.fi), distance_given_th_and_fi(t.data(), c.th, c.fi));
    }
    // Not beyond the first ring: nothing to sum.
    for (float th : {0.2f, 0.1f, -1.0f})
        EXPECT_EQ(distance_given_th_and_fi(t.data(), th, 0.5f), 0.0f) << th;
}

TEST(HeadTable, SpherePointReached)
{
    std::vector<sq_vector> t = sphere();
    const int n = size(t);
    add_end(t);
    struct {
        float length, fi, ring_th;
    } cases[] = {
        {1.0f, 0.0f, 0.2f},       {R * 0.2f, 0.7f, 0.2f}, {R * 0.2f + 0.01f, 0.7f, 0.4f},
        {R * 0.75f, -3.0f, 0.8f}, {R * 1.1f, 2.0f, 1.2f},
    };
    for (const auto &c : cases) {
        const float fi = c.fi > 1.570796325 ? c.fi - two_pi : c.fi;
        const sq_vector want = vec(R * std::sin(c.ring_th) * std::cos(fi), R * std::sin(c.ring_th) * std::sin(fi),
                                   R * std::cos(c.ring_th));
        expect_near(point_given_fi_and_distance(t.data(), c.fi, c.length), want, 1e-3f);
        expect_same(point_given_fi_and_distance_n(t.data(), n, c.fi, c.length),
                    point_given_fi_and_distance(t.data(), c.fi, c.length));
    }
}

TEST(HeadTable, NoLengthGivesTheStartingPoint)
{
    const std::vector<sq_vector> t = table_of(vec(80, 0.1f, 0), {ring_at(0.3f, [](float) { return 85.0f; })});
    for (float length : {0.0f, -5.0f, NAN})
        expect_near(point_given_fi_and_distance_n(t.data(), size(t), 0.0f, length),
                    vec(80 * std::sin(0.1f), 0, 80 * std::cos(0.1f)), 1e-4f);
}

TEST(HeadTable, AzimuthAboveQuarterTurnIsReduced)
{
    std::vector<sq_vector> t = egg();
    add_end(t);
    for (float fi : {2.0f, 1.5707964f, 3.0f}) {
        const float reduced = fi - two_pi;
        EXPECT_EQ(distance_given_th_and_fi(t.data(), 0.7f, fi), distance_given_th_and_fi(t.data(), 0.7f, reduced));
        expect_same(point_given_fi_and_distance(t.data(), fi, 40.0f),
                    point_given_fi_and_distance(t.data(), reduced, 40.0f));
        EXPECT_EQ(rd_given_th_and_fi(t.data(), 0.7f, fi), rd_given_th_and_fi(t.data(), 0.7f, reduced));
    }
    // The egg is longer to the front: the reduction is not a no-op.
    EXPECT_NE(distance_given_th_and_fi(t.data(), 0.7f, 0.0f), distance_given_th_and_fi(t.data(), 0.7f, 3.0f));
}

TEST(HeadTable, RingInterpolation)
{
    // One ring whose radius and polar angle change with the azimuth; the
    // point reached first lies on it.
    const ring one = {vec(10, 0.5f, 1.5f), vec(20, 0.6f, 0.5f), vec(30, 0.7f, -0.5f)};
    std::vector<sq_vector> t = table_of(vec(5, 0, 0), {one});
    struct {
        float fi, r, th;
    } cases[] = {
        {0.0f, 25, 0.65f},   // halfway between the second and third entries
        {1.0f, 15, 0.55f},   // between the first two
        {0.5f, 20, 0.6f},    // on an entry
        {-1.0f, 35, 0.75f},  // below the ring's last azimuth: on from its first and last
    };
    for (const auto &c : cases) {
        const sq_vector p = point_given_fi_and_distance_n(t.data(), size(t), c.fi, 1e-3f);
        expect_near(
            p, vec(c.r * std::sin(c.th) * std::cos(c.fi), c.r * std::sin(c.th) * std::sin(c.fi), c.r * std::cos(c.th)),
            1e-4f);
    }

    // A ring of a single entry is that entry wherever asked.
    const std::vector<sq_vector> single = table_of(vec(5, 0, 0), {{vec(40, 0.3f, 1.0f)}});
    const sq_vector p = point_given_fi_and_distance_n(single.data(), size(single), 0.2f, 1.0f);
    expect_near(p, vec(40 * std::sin(0.3f) * std::cos(0.2f), 40 * std::sin(0.3f) * std::sin(0.2f), 40 * std::cos(0.3f)),
                1e-4f);
}

TEST(HeadTable, RadiusOfTheEntryBeforeTheSearchStops)
{
    // Radii tell the entries apart: entry i has radius 100 + i.
    std::vector<sq_vector> t = sphere();
    for (size_t i = 0; i < t.size(); ++i)
        t[i].comp[0] = 100.0f + float(i);
    const int n = size(t);
    add_end(t);
    // The third ring (theta 0.6) starts at entry 6 + 2 x 12 = 30; its azimuths
    // fall by 30 degrees from pi/2.
    struct {
        float th, fi, r;
    } cases[] = {
        {0.6f, 1.0f, 131},                    // the first azimuth below 1.0 is entry 32's
        {0.6f, -1.0f, 134},                   // ... below -1.0, entry 35's
        {0.6f, -4.6f, 140},                   // none below -4.6: the search stops at the ring's end, 41
        {0.55f, 0.1f, 132},                   // between two rings: the later one
        {0.605f, 0.1f, 132},                  // up to 0.01 past a ring still stops at it
        {0.615f, 0.1f, 144},                  // further on, at the next ring
        {3.0f, 0.0f, 100.0f + float(n - 1)},  // past every ring: the last entry
    };
    for (const auto &c : cases)
        EXPECT_EQ(rd_given_th_and_fi(t.data(), c.th, c.fi), c.r) << c.th << " " << c.fi;
    // Without the end entries the bounded form answers with the last one.
    EXPECT_EQ(rd_given_th_and_fi_n(t.data(), n, 9.0f, 0.0f), 100.0f + float(n - 1));
}

TEST(HeadTable, BoundedWalksStopAtTheCount)
{
    // Entries past the count form a further, far larger ring: no answer of a
    // bounded walk may see it.
    const std::vector<sq_vector> t = sphere();
    const int n = size(t);
    std::vector<sq_vector> padded = t;
    const ring beyond = ring_at(2.0f, [](float) { return 1e6f; });
    padded.insert(padded.end(), beyond.begin(), beyond.end());

    const float last_th = ring_th[5];
    EXPECT_NEAR(distance_given_th_and_fi_n(padded.data(), n, 2.5f, 0.3f), R * last_th, 1e-3f);
    expect_near(point_given_fi_and_distance_n(padded.data(), n, 0.0f, 1e5f),
                vec(R * std::sin(last_th), 0, R * std::cos(last_th)), 1e-3f);
    EXPECT_EQ(rd_given_th_and_fi_n(padded.data(), n, 2.5f, 0.3f), R);

    // Tables too short to hold a ring.
    for (int short_n : {0, 5, 6}) {
        EXPECT_EQ(distance_given_th_and_fi_n(t.data(), short_n, 0.5f, 0.0f), 0.0f);
        EXPECT_TRUE(std::isfinite(rd_given_th_and_fi_n(t.data(), short_n, 0.5f, 0.0f)));
    }
    expect_same(point_given_fi_and_distance_n(t.data(), 5, 0.0f, 10.0f), vec(0, 0, 0));
    expect_near(point_given_fi_and_distance_n(t.data(), 6, 0.0f, 10.0f), vec(0, 0, R), 1e-4f);
}

TEST(SurfaceVectors, NormalPointsAwayFromTheOrigin)
{
    struct {
        sq_vector p, want;
    } cases[] = {
        {vec(0, 0, 5), vec(0, 0, 1)},
        {vec(3, 4, 0), vec(0.6f, 0.8f, 0)},
        {vec(-1, 2, -2), vec(-1.0f / 3, 2.0f / 3, -2.0f / 3)},
        {vec(0, 0, -0.5f), vec(0, 0, -1)},
        {vec(0, 0, 0), vec(0, 0, 1)},  // the origin has no direction of its own
    };
    for (const auto &c : cases)
        expect_near(normal_given_point(nullptr, c.p), c.want, 1e-6f);
}

TEST(SurfaceVectors, CrossProductAndSphericalDifference)
{
    struct {
        sq_vector a, b, want;
    } cross[] = {
        {vec(1, 0, 0), vec(0, 1, 0), vec(0, 0, 1)},
        {vec(0, 1, 0), vec(1, 0, 0), vec(0, 0, -1)},
        {vec(1, 2, 3), vec(4, 5, 6), vec(-3, 6, -3)},
    };
    for (const auto &c : cross)
        expect_same(sq_vect_vect(c.a, c.b), c.want);

    expect_near(sq_vect_diff(vec(1, 1.5707964f, 0), vec(1, 1.5707964f, 1.5707964f)), vec(1, -1, 0), 1e-6f);
    expect_near(sq_vect_diff(vec(2, 0, 0), vec(3, 3.1415927f, 0)), vec(0, 0, 5), 1e-6f);
}
