// Rotations and cartesian/spherical conversions: the identities they must
// satisfy and their rounding rule (one rounding to single precision per
// component of the exact result).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/sq_lib_trasf.h"

namespace {

const float half_pi = 1.5707964f;
const float pi = 3.1415927f;

sq_vector vec(float x, float y, float z) { return {{x, y, z}}; }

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

// A 3x3 matrix in long double, for reference values far more precise than
// the single-precision results they are rounded to.
struct mat {
    long double m[3][3];
};

mat mul(const mat &a, const mat &b)
{
    mat c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                c.m[i][j] += a.m[i][k] * b.m[k][j];
    return c;
}

mat transpose(const mat &a)
{
    mat t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.m[i][j] = a.m[j][i];
    return t;
}

mat rz(float angle)
{
    const long double c = cosl(angle), s = sinl(angle);
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

mat ry(float angle)
{
    const long double c = cosl(angle), s = sinl(angle);
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

// M v + t, each component rounded once to single precision.
sq_vector apply(const mat &M, const long double v[3], const long double t[3])
{
    sq_vector out;
    for (int i = 0; i < 3; ++i)
        out.comp[i] = float(M.m[i][0] * v[0] + M.m[i][1] * v[1] + M.m[i][2] * v[2] + t[i]);
    return out;
}

struct placement {
    sq_vector v;
    float cx, cy, cz, th, fi, rot;
};

// Generic placements from a fixed pseudo-random sequence: vectors, centres and
// angles of every sign, many enough that arithmetic in single precision
// would miss the correctly rounded result in a good share of components.
std::vector<placement> make_placements()
{
    std::uint32_t state = 12345;
    auto uniform = [&state](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float((state >> 8) / 16777216.0);
    };
    std::vector<placement> out;
    for (int i = 0; i < 64; ++i) {
        placement p;
        for (float &c : p.v.comp)
            c = uniform(-20, 20);
        p.cx = uniform(-2, 2);
        p.cy = uniform(-2, 2);
        p.cz = uniform(-2, 2);
        p.th = uniform(-3.2f, 3.2f);
        p.fi = uniform(-3.2f, 3.2f);
        p.rot = uniform(-3.2f, 3.2f);
        out.push_back(p);
    }
    return out;
}

const std::vector<placement> placements = make_placements();

}  // namespace

TEST(SensorPlacement, ListedCases)
{
    struct {
        sq_vector v;
        float c[3], th, fi, rot;
        sq_vector want;
        float tol;
    } cases[] = {
        {vec(1, 0, 0), {0, 0, 0}, 0, 0, 0, vec(1, 0, 0), 0},
        {vec(1, 0, 0), {0, 0, 0}, 0, half_pi, 0, vec(0, 1, 0), 1e-7f},
        {vec(1, 0, 0), {0, 0, 0}, half_pi, 0, 0, vec(0, 0, -1), 1e-7f},
        {vec(1, 0, 0), {0, 0, 0}, 0, 0, half_pi, vec(0, 1, 0), 1e-7f},
        {vec(1, 0, 0), {10, 20, 30}, 0, 0, 0, vec(11, 20, 30), 0},
    };
    for (const auto &c : cases) {
        const sq_vector got = sq_Sp2S(c.v, c.c[0], c.c[1], c.c[2], c.th, c.fi, c.rot);
        expect_near(got, c.want, c.tol);
    }
}

TEST(SensorPlacement, InverseUndoesPlacement)
{
    for (const placement &p : placements) {
        const sq_vector placed = sq_Sp2S(p.v, p.cx, p.cy, p.cz, p.th, p.fi, p.rot);
        const sq_vector back = sq_S2Sp(placed, p.cx, p.cy, p.cz, p.th, p.fi, p.rot);
        expect_near(back, p.v, 1e-4f);
    }
}

TEST(SensorPlacement, EachComponentRoundedOnceFromTheExactResult)
{
    for (const placement &p : placements) {
        const mat M = mul(rz(p.fi), mul(ry(p.th), rz(p.rot)));
        const long double v[3] = {p.v.comp[0], p.v.comp[1], p.v.comp[2]};
        const long double t[3] = {p.cx, p.cy, p.cz};
        expect_same(sq_Sp2S(p.v, p.cx, p.cy, p.cz, p.th, p.fi, p.rot), apply(M, v, t));

        // The inverse takes the difference to the centre in single precision.
        const long double d[3] = {p.v.comp[0] - p.cx, p.v.comp[1] - p.cy, p.v.comp[2] - p.cz};
        const long double none[3] = {0, 0, 0};
        expect_same(sq_S2Sp(p.v, p.cx, p.cy, p.cz, p.th, p.fi, p.rot), apply(transpose(M), d, none));
    }
}

TEST(Rotation, ListedCasesAndInverse)
{
    struct {
        float a, b;
        sq_vector v, want;
    } cases[] = {
        {half_pi, 0, vec(1, 0, 0), vec(0, 0, -1)},
        {0, half_pi, vec(1, 0, 0), vec(0, 1, 0)},
    };
    for (const auto &c : cases) {
        const sq_vector turned = sq_rotate(c.a, c.b, c.v);
        expect_near(turned, c.want, 1e-7f);
        expect_near(sq_inrotate(c.a, c.b, turned), c.v, 1e-7f);
    }
}

TEST(Rotation, RoundedOnceAndSameForBothRecords)
{
    const long double none[3] = {0, 0, 0};
    for (const placement &p : placements) {
        const float a = p.th, b = p.fi;
        const long double v[3] = {p.v.comp[0], p.v.comp[1], p.v.comp[2]};
        const mat M = mul(rz(b), ry(a));
        const sq_vector turned = sq_rotate(a, b, p.v);
        const sq_vector back = sq_inrotate(a, b, p.v);
        expect_same(turned, apply(M, v, none));
        expect_same(back, apply(transpose(M), v, none));

        const xpos x{p.v.comp[0], p.v.comp[1], p.v.comp[2]};
        const xpos xt = sq_xrot(a, b, x), xb = sq_inxrot(a, b, x);
        expect_same(vec(xt.x, xt.y, xt.z), turned);
        expect_same(vec(xb.x, xb.y, xb.z), back);
    }
}

TEST(Spherical, CartesianToSphericalListedCases)
{
    struct {
        sq_vector car, sph;  // sph is (r, theta, phi)
    } cases[] = {
        {vec(0, 0, 5), vec(5, 0, 0)},
        {vec(0, 0, -5), vec(5, pi, 0)},
        {vec(-3, 0, 0), vec(3, half_pi, 0)},  // azimuth 0 on the negative x axis
        {vec(0, 3, 0), vec(3, half_pi, half_pi)},
        {vec(0, 0, 0), vec(0, 0, 0)},
    };
    for (const auto &c : cases) {
        expect_same(sq_car2sph(c.car), c.sph);
        const apos a = sq_car_sph({c.car.comp[0], c.car.comp[1], c.car.comp[2]});
        expect_same(vec(a.th, a.fi, a.r), vec(c.sph.comp[1], c.sph.comp[2], c.sph.comp[0]));
    }
}

TEST(Spherical, BackToCartesian)
{
    expect_near(sq_sph2car(vec(2, half_pi, 0)), vec(2, 0, 0), 1e-6f);
    const xpos x = sq_sph_car({0, 1, 2});
    expect_same(vec(x.x, x.y, x.z), vec(0, 0, 2));

    // Round trip, and the rounding rule: r sin(theta) in double, one rounding
    // per component.
    for (const placement &p : placements) {
        const sq_vector s = sq_car2sph(p.v);
        expect_near(sq_sph2car(s), p.v, 2e-5f * s.comp[0]);
        const long double rs = s.comp[0] * sinl(s.comp[1]);
        expect_same(sq_sph2car(s),
                    vec(float(rs * cosl(s.comp[2])), float(rs * sinl(s.comp[2])), float(s.comp[0] * cosl(s.comp[1]))));
    }
}

TEST(TurnedDirection, KeepsRadiusAndFollowsTheRotation)
{
    // No turn gives the direction back.
    const apos p{0.8f, -2.1f, 1.0f};
    const apos same = sq_rot(0, 0, p);
    EXPECT_NEAR(same.th, p.th, 1e-6f);
    EXPECT_NEAR(same.fi, p.fi, 1e-6f);
    EXPECT_EQ(same.r, 1.0f);

    // On the pole the azimuth is 0 whatever it was.
    for (float fi : {0.0f, 1.0f, -2.5f, pi})
        EXPECT_EQ(sq_rot(0, 0, {0.0f, fi, 1.0f}).fi, 0.0f) << fi;

    // A turn agrees with turning the cartesian point, and the inverse undoes it.
    const apos q{1.2f, 0.4f, 1.0f};
    const apos turned = sq_rot(0.5f, -1.0f, q);
    const apos direct = sq_car_sph(sq_xrot(0.5f, -1.0f, sq_sph_car(q)));
    EXPECT_NEAR(turned.th, direct.th, 1e-6f);
    EXPECT_NEAR(turned.fi, direct.fi, 1e-6f);
    const apos back = sq_inrot(0.5f, -1.0f, turned);
    EXPECT_NEAR(back.th, q.th, 1e-6f);
    EXPECT_NEAR(back.fi, q.fi, 1e-6f);
}

TEST(TurnedDirection, PolarAngleDoesNotDependOnTheRadius)
{
    for (float r : {0.25f, 5.0f, 0.0f}) {
        const apos unit = sq_rot(0.5f, 1.0f, {2.0f, 0.3f, 1.0f});
        const apos other = sq_rot(0.5f, 1.0f, {2.0f, 0.3f, r});
        EXPECT_EQ(other.th, unit.th) << r;
        EXPECT_EQ(other.fi, unit.fi) << r;
        EXPECT_EQ(other.r, r);
        EXPECT_EQ(sq_inrot(0.5f, 1.0f, {2.0f, 0.3f, r}).th, sq_inrot(0.5f, 1.0f, {2.0f, 0.3f, 1.0f}).th);
    }
}

TEST(EllipseWalk, CircleOfRadiusOneStepsByHundredths)
{
    // Targets off the grid: the accumulated hundredths fall a little short of
    // an exact multiple, which then takes one more step.
    for (float target : {0.005f, 0.503f, 1.234f, 2.999f}) {
        const float arc = sq_arc(1, 1, target);
        const float angle = sq_angle(1, 1, target);
        // On the unit circle the walked length and angle grow in step.
        EXPECT_EQ(arc, angle) << target;
        EXPECT_GE(arc, target);
        EXPECT_NEAR(arc, std::ceil(target / 0.01) * 0.01, 1e-4) << target;
    }
}

TEST(EllipseWalk, ArcAndAngleAreInverse)
{
    // Radius 2: the length is twice the angle.
    EXPECT_NEAR(sq_arc(2, 2, 1.0f), 2.0f, 0.03f);
    const float length = sq_arc(3, 1.5f, 1.0f);
    EXPECT_GT(length, 1.5f);
    EXPECT_LT(length, 3.0f);
    EXPECT_NEAR(sq_angle(3, 1.5f, length), 1.0f, 0.011f);
}

TEST(EllipseWalk, TargetsItCannotWalkTo)
{
    for (float target : {0.0f, -1.0f, NAN}) {
        EXPECT_EQ(sq_arc(1, 1, target), 0.0f);
        EXPECT_EQ(sq_angle(1, 1, target), 0.0f);
    }
    // A flat ellipse has no length to walk, and no angle reaches one.
    for (float a : {0.0f, 1.0f}) {
        EXPECT_EQ(sq_angle(a, 1 - a, 1.0f), 0.0f) << a;
        EXPECT_EQ(sq_arc(a, 1 - a, 1.0f), 0.0f) << a;
    }
    // An endless target stops where the angle can no longer grow.
    const float endless = sq_arc(1, 1, INFINITY);
    EXPECT_TRUE(std::isfinite(endless));
    EXPECT_GT(endless, 1e5f);
}
