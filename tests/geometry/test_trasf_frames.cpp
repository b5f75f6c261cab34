// Digitiser and MRI landmark frames: what each frame does to its landmarks,
// that the digitiser frames move point sets rigidly, and that degenerate
// landmarks give finite points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/sq_lib_head.h"
#include "geometry/sq_lib_trasf.h"

namespace {

sq_vector vec(float x, float y, float z) { return {{x, y, z}}; }

float dist(sq_vector a, sq_vector b)
{
    const double dx = a.comp[0] - b.comp[0], dy = a.comp[1] - b.comp[1], dz = a.comp[2] - b.comp[2];
    return float(std::sqrt(dx * dx + dy * dy + dz * dz));
}

float dot(sq_vector a, sq_vector b) { return a.comp[0] * b.comp[0] + a.comp[1] * b.comp[1] + a.comp[2] * b.comp[2]; }

sq_vector minus(sq_vector a, sq_vector b)
{
    return vec(a.comp[0] - b.comp[0], a.comp[1] - b.comp[1], a.comp[2] - b.comp[2]);
}

sq_vector unit(float x, float y, float z)
{
    const float n = std::sqrt(x * x + y * y + z * z);
    return vec(x / n, y / n, z / n);
}

bool finite(sq_vector v) { return std::isfinite(v.comp[0]) && std::isfinite(v.comp[1]) && std::isfinite(v.comp[2]); }

void expect_same(sq_vector got, sq_vector want)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(got.comp[k], want.comp[k]) << "component " << k;
}

void expect_near(sq_vector got, sq_vector want, float tol)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got.comp[k], want.comp[k], tol) << "component " << k;
}

// Digitised landmarks in centimetres, two further points, orientations of
// unit length.
std::vector<position> digitised(sq_vector p0, sq_vector p1, sq_vector p2, sq_vector p3)
{
    return {{p0, unit(1, 2, 3)}, {p1, unit(-0.3f, 0.1f, 0.9f)}, {p2, unit(0.5f, -0.5f, 0.7f)},
            {p3, unit(0, 0, 1)}, {vec(3, 2, 8), unit(1, 0, 0)}, {vec(-4, -3, 6), unit(0.2f, 0.9f, -0.4f)}};
}

const std::vector<position> head =
    digitised(vec(9.5f, 0.5f, 0.3f), vec(0.2f, 7.1f, -0.4f), vec(-0.3f, -7.0f, 0.2f), vec(1.0f, 0.4f, 9.0f));

// Every landmark set the rigidity checks run over: upright and upside-down
// heads and mirrored ones, so that each half turn of the digitiser frames
// takes place in some of them.
std::vector<std::vector<position>> landmark_sets()
{
    std::vector<std::vector<position>> sets;
    for (float sy : {1.0f, -1.0f})
        for (float sz : {1.0f, -1.0f})
            for (float sx : {1.0f, -1.0f})
                sets.push_back(digitised(vec(9.5f * sx, 0.5f * sy, 0.3f * sz), vec(0.2f * sx, 7.1f * sy, -0.4f * sz),
                                         vec(-0.3f * sx, -7.0f * sy, 0.2f * sz), vec(1.0f * sx, 0.4f * sy, 9.0f * sz)));
    return sets;
}

// Distances between positions grow tenfold (centimetres to millimetres), and
// every orientation keeps its angle to every line between two positions.
void expect_rigid(const std::vector<position> &before, const std::vector<position> &after, bool orientations_follow)
{
    const size_t n = before.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j)
            EXPECT_NEAR(dist(after[i].r_s, after[j].r_s), 10 * dist(before[i].r_s, before[j].r_s), 1e-3f)
                << i << "-" << j;
        if (!orientations_follow)
            continue;
        EXPECT_NEAR(dot(after[i].u_s, after[i].u_s), 1.0f, 1e-5f) << i;
        for (size_t j = 1; j < n; ++j)
            EXPECT_NEAR(dot(after[i].u_s, minus(after[j].r_s, after[0].r_s)),
                        10 * dot(before[i].u_s, minus(before[j].r_s, before[0].r_s)), 1e-3f)
                << i << " against " << j;
    }
}

// MRI landmarks in millimetres: nasion (0), the two ears (1 and 2), vertex (3).
struct mri {
    sq_vector l[4];
    std::vector<ch_position> as_channels() const
    {
        std::vector<ch_position> c(4);
        for (int i = 0; i < 4; ++i)
            c[i].r_s = l[i];
        return c;
    }
    std::vector<position> as_positions() const
    {
        std::vector<position> p(4);
        for (int i = 0; i < 4; ++i)
            p[i] = {l[i], unit(0, 0, 1)};
        return p;
    }
    std::vector<sq_vector> points() const { return {l[0], l[1], l[2], l[3], vec(10, 20, 30)}; }
};

std::vector<sq_vector> dati(const mri &m)
{
    std::vector<sq_vector> v = m.points();
    const std::vector<ch_position> L = m.as_channels();
    sq_nmr_dati(int(v.size()), L.data(), v.data());
    return v;
}

std::vector<sq_vector> meg(const mri &m, float d)
{
    std::vector<sq_vector> v = m.points();
    const std::vector<position> p = m.as_positions();
    sq_nmr_meg(int(v.size()), d, p.data(), v.data());
    return v;
}

}  // namespace

TEST(KheopsFrame, RigidMoveThatLiftsTheNasion)
{
    std::vector<position> p = head;
    sq_kheops_nmr(int(p.size()), 0.2f, p.data());
    expect_rigid(head, p, false);
    for (size_t i = 0; i < p.size(); ++i)
        expect_same(p[i].u_s, head[i].u_s);  // orientations are never touched

    // Point 0 ends in the y-z plane, at angle (d + 20) / R above the y axis.
    const float R = std::sqrt(dot(p[0].r_s, p[0].r_s));
    const float alpha = (0.2f + 20) / R;
    expect_near(p[0].r_s, vec(0, R * std::cos(alpha), R * std::sin(alpha)), 1e-3f);
}

TEST(KheopsFrame, ZeroHeightStandsForTwoTenths)
{
    std::vector<position> zero = head, fifth = head, one = head;
    sq_kheops_nmr(int(zero.size()), 0.0f, zero.data());
    sq_kheops_nmr(int(fifth.size()), 0.2f, fifth.data());
    sq_kheops_nmr(int(one.size()), 1.0f, one.data());
    for (size_t i = 0; i < head.size(); ++i)
        expect_same(zero[i].r_s, fifth[i].r_s);
    EXPECT_NE(one[0].r_s.comp[2], fifth[0].r_s.comp[2]);
}

TEST(DigitiserFrames, TooFewPointsChangeNothing)
{
    struct {
        int n;
        bool polhemus;
    } cases[] = {{0, false}, {-3, false}, {2, false}, {0, true}, {3, true}};
    for (const auto &c : cases) {
        std::vector<position> p = head;
        if (c.polhemus)
            sq_polhemus_megasi(c.n, p.data());
        else
            sq_kheops_nmr(c.n, 0.0f, p.data());
        for (size_t i = 0; i < p.size(); ++i) {
            expect_same(p[i].r_s, head[i].r_s);
            expect_same(p[i].u_s, head[i].u_s);
        }
    }
}

TEST(KheopsFrame, NasionOnTheOriginGivesFinitePoints)
{
    std::vector<position> p = head;
    p[0].r_s = p[1].r_s;
    sq_kheops_nmr(int(p.size()), 0.0f, p.data());
    for (const position &q : p)
        EXPECT_TRUE(finite(q.r_s));
}

TEST(KheopsFrame, RigidForEveryLandmarkSet)
{
    for (const std::vector<position> &set : landmark_sets()) {
        std::vector<position> p = set;
        sq_kheops_nmr(int(p.size()), 0.0f, p.data());
        expect_rigid(set, p, false);
    }
}

TEST(PolhemusFrame, OrientationsStayUnitAndFollowTheirPositions)
{
    for (const std::vector<position> &set : landmark_sets()) {
        std::vector<position> p = set;
        sq_polhemus_megasi(int(p.size()), p.data());
        expect_rigid(set, p, true);
    }
}

TEST(MriFrame, VertexOnTheAxisOnlyShifts)
{
    // Vertex far up the z axis: its polar angle is 0 in single precision, so
    // the points are not turned; z moves by 20 - z0, x by the centring rule.
    struct {
        float x1, x2, x3, shift;
    } cases[] = {
        {-70, 70, 1, 0.5f}, {-70, 70, 5, 1}, {-70, 70, -5, -1}, {-70, 70, -1, -0.5f}, {-70, 72, 1, 1}, {-70, 76, 1, 2},
    };
    for (const auto &c : cases) {
        const mri m{{vec(0, 95, 12), vec(c.x1, 0, 0), vec(c.x2, 0, 0), vec(c.x3, 0, 1e6f)}};
        const std::vector<sq_vector> before = m.points(), after = dati(m);
        for (size_t i = 0; i < after.size(); ++i)
            expect_same(after[i], vec(before[i].comp[0] - c.shift, before[i].comp[1], before[i].comp[2] + 20 - 12));
    }
}

TEST(MriFrame, VertexTurnedOntoTheAxisAndNasionAtHeightTwenty)
{
    for (float y3 : {40.0f, -40.0f}) {
        const mri m{{vec(0, 95, 12), vec(-70, 0, 0), vec(70, 0, 0), vec(0, y3, 90)}};
        const std::vector<sq_vector> v = dati(m);
        EXPECT_NEAR(v[3].comp[1], 0, 1e-4f) << y3;  // onto the +z axis, either side
        EXPECT_GT(v[3].comp[2], 0) << y3;
        EXPECT_NEAR(v[0].comp[2], 20, 1e-4f) << y3;
        // A turn about x: distances between the points are kept.
        const std::vector<sq_vector> before = m.points();
        EXPECT_NEAR(dist(v[0], v[4]), dist(before[0], before[4]), 1e-3f);
    }
}

TEST(HeadEllipsoid, MissingLandmarkGivesTheStandardHead)
{
    const mri full{{vec(0, 95, 12), vec(70, 0, 0), vec(-70, 0, 0), vec(0, 0, 1e6f)}};
    for (int missing = 0; missing < 4; ++missing) {
        std::vector<ch_position> L = full.as_channels();
        L[missing].r_s = vec(0, 0, 0);
        float a = 0, b = 0, h = 0;
        sq_get_ellipsoid(L.data(), &a, &b, &h);
        EXPECT_EQ(a, 95);
        EXPECT_EQ(b, 105);
        EXPECT_EQ(h, 110);
    }
    const std::vector<ch_position> L = full.as_channels();
    float a = 0, b = 0, h = 0;
    sq_get_ellipsoid(L.data(), &a, &b, &h);
    EXPECT_EQ(a, 70);
    EXPECT_EQ(b, 95);
    EXPECT_EQ(h, 1e6f - 12 + 20);
}

TEST(MegFrame, NoTiltWithinTwoOfTheCentre)
{
    // Nasion and vertex within 2 of the ears' centre: the frame is the MRI
    // data frame of the same landmarks.
    const mri m{{vec(0.5f, 95, 10), vec(70, 0, 0), vec(-70, 0, 0), vec(1, 30, 95)}};
    const std::vector<sq_vector> got = meg(m, 0), want = dati(m);
    for (size_t i = 0; i < got.size(); ++i)
        expect_same(got[i], want[i]);

    // d raises the frame's zero.
    const std::vector<sq_vector> raised = meg(m, 5);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(raised[i].comp[2], got[i].comp[2] + 5, 1e-4f);
}

TEST(MegFrame, VertexOffCentreTiltsAboutY)
{
    // The vertex 9 right of the (shifted) centre tilts the frame back by the
    // bound 2 / (x1 - m) = 2 / 69.
    const mri m{{vec(0.5f, 95, 10), vec(70, 0, 0), vec(-70, 0, 0), vec(10, 30, 95)}};
    const std::vector<sq_vector> got = meg(m, 0), flat = dati(m);
    const double beta = float(2.0 / 69.0);
    for (size_t i = 0; i < got.size(); ++i) {
        const float x = flat[i].comp[0], y = flat[i].comp[1], z = flat[i].comp[2];
        expect_near(
            got[i],
            vec(float(std::cos(beta) * x - std::sin(beta) * z), y, float(std::sin(beta) * x + std::cos(beta) * z)),
            1e-3f);
    }
}

TEST(MegFrame, ZeroDivisorsGiveFinitePoints)
{
    // Vertex at the frame's zero height (g = 0): the tilt is limited by
    // point 1 as an infinitely steep one would be.
    const mri level{{vec(0.5f, 20, 0), vec(70, 0, 0), vec(-70, 0, 0), vec(10, 0, 0)}};
    const std::vector<sq_vector> tilted = meg(level, 0), flat = dati(level);
    for (size_t i = 0; i < tilted.size(); ++i) {
        EXPECT_TRUE(finite(tilted[i])) << i;
        EXPECT_NEAR(dist(tilted[i], vec(0, 0, 0)), dist(flat[i], vec(0, 0, 0)), 1e-3f);
    }
    EXPECT_NE(tilted[4].comp[0], flat[4].comp[0]);

    // ... and with point 1 on the centre as well nothing bounds it: no tilt.
    const mri both{{vec(0.5f, 20, 0), vec(1, 0, 0), vec(-1, 0, 0), vec(10, 0, 0)}};
    const std::vector<sq_vector> got = meg(both, 0), want = dati(both);
    for (size_t i = 0; i < got.size(); ++i)
        expect_same(got[i], want[i]);
}
