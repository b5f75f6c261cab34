// Rotations and cartesian/spherical conversions of points and directions.
#include "geometry/sq_lib_trasf.h"

#include <algorithm>
#include <cmath>

namespace {

// Sine and cosine of a single-precision angle, taken in double precision.
struct sin_cos {
    double s;
    double c;
    explicit sin_cos(float angle) : s(std::sin(double(angle))), c(std::cos(double(angle))) {}
};

struct triple {
    double x;
    double y;
    double z;
};

// Rz(b) Ry(a) applied to (x, y, z), in double precision.
triple rotate(const sin_cos &A, const sin_cos &B, double x, double y, double z)
{
    return {A.c * B.c * x - B.s * y + A.s * B.c * z, A.c * B.s * x + B.c * y + A.s * B.s * z, -A.s * x + A.c * z};
}

// Ry(a)^T Rz(b)^T applied to (x, y, z), in double precision.
triple inrotate(const sin_cos &A, const sin_cos &B, double x, double y, double z)
{
    return {A.c * B.c * x + A.c * B.s * y - A.s * z, -B.s * x + B.c * y, A.s * B.c * x + A.s * B.s * y + A.c * z};
}

sq_vector to_vector(const triple &t) { return {{float(t.x), float(t.y), float(t.z)}}; }

xpos to_xpos(const triple &t) { return {float(t.x), float(t.y), float(t.z)}; }

// Arc cosine of a single-precision quotient; a quotient pushed just past
// +-1 by rounding is taken as +-1 rather than yielding NaN.
float acos_of(float q) { return std::acos(std::clamp(q, -1.0f, 1.0f)); }

struct spherical {
    float r;
    float th;
    float fi;
};

spherical car_to_sph(float x, float y, float z)
{
    float sum = y * y;
    sum = sum + x * x;
    sum = sum + z * z;
    const float r = std::sqrt(sum);
    if (!(r > 0.0f))
        return {r, 0.0f, 0.0f};
    const float fi = y == 0.0f ? 0.0f : float(std::atan2(double(y), double(x)));
    return {r, acos_of(z / r), fi};
}

triple sph_to_car(float r, float th, float fi)
{
    const double rs = double(r) * std::sin(double(th));
    return {rs * std::cos(double(fi)), rs * std::sin(double(fi)), double(r) * std::cos(double(th))};
}

// The direction of p turned by `turn`, as (theta, phi, r) with r kept.
template <typename Turn>
apos turn_direction(float a, float b, apos p, Turn turn, bool zero_azimuth_on_axis)
{
    const sin_cos A(a), B(b), T(p.th), F(p.fi);
    const triple t = turn(A, B, T.s * F.c, T.s * F.s, T.c);
    const float X = float(t.x), Y = float(t.y), Z = float(t.z);
    apos out;
    if (zero_azimuth_on_axis && X == 0.0f && Y == 0.0f)
        out.fi = 0.0f;
    else
        out.fi = float(std::atan2(double(Y), double(X)));
    // Z is the third component of a unit direction: its arc cosine is the
    // polar angle of the turned direction for any radius.
    out.th = acos_of(Z);
    out.r = p.r;
    return out;
}

// One step of the ellipse walk: rho at polar angle t.
float ellipse_radius(float a, float b, float t)
{
    const double c = std::cos(double(t)) / a;
    const double s = std::sin(double(t)) / b;
    const float q = float(c * c + s * s);
    return float(std::sqrt(1.0 / double(q)));
}

const float step = 0.01f;

}  // namespace

sq_vector sq_Sp2S(sq_vector v, float cx, float cy, float cz, float th, float fi, float rot)
{
    const sin_cos T(th), F(fi), R(rot);
    const double x = v.comp[0], y = v.comp[1], z = v.comp[2];
    const double X =
        (F.c * T.c * R.c - F.s * R.s) * x + (-F.c * T.c * R.s - F.s * R.c) * y + F.c * T.s * z + double(cx);
    const double Y = (F.s * T.c * R.c + F.c * R.s) * x + (F.c * R.c - F.s * T.c * R.s) * y + F.s * T.s * z + double(cy);
    const double Z = -T.s * R.c * x + T.s * R.s * y + T.c * z + double(cz);
    return {{float(X), float(Y), float(Z)}};
}

sq_vector sq_S2Sp(sq_vector v, float cx, float cy, float cz, float th, float fi, float rot)
{
    const sin_cos T(th), F(fi), R(rot);
    const float fx = v.comp[0] - cx, fy = v.comp[1] - cy, fz = v.comp[2] - cz;
    const double dx = fx, dy = fy, dz = fz;
    const double X = (F.c * T.c * R.c - F.s * R.s) * dx + (F.s * T.c * R.c + F.c * R.s) * dy - T.s * R.c * dz;
    const double Y = (-F.c * T.c * R.s - F.s * R.c) * dx + (F.c * R.c - F.s * T.c * R.s) * dy + T.s * R.s * dz;
    const double Z = F.c * T.s * dx + F.s * T.s * dy + T.c * dz;
    return {{float(X), float(Y), float(Z)}};
}

sq_vector sq_rotate(float a, float b, sq_vector v)
{
    return to_vector(rotate(sin_cos(a), sin_cos(b), v.comp[0], v.comp[1], v.comp[2]));
}

sq_vector sq_inrotate(float a, float b, sq_vector v)
{
    return to_vector(inrotate(sin_cos(a), sin_cos(b), v.comp[0], v.comp[1], v.comp[2]));
}

xpos sq_xrot(float a, float b, xpos v) { return to_xpos(rotate(sin_cos(a), sin_cos(b), v.x, v.y, v.z)); }

xpos sq_inxrot(float a, float b, xpos v) { return to_xpos(inrotate(sin_cos(a), sin_cos(b), v.x, v.y, v.z)); }

apos sq_rot(float a, float b, apos p) { return turn_direction(a, b, p, rotate, true); }

apos sq_inrot(float a, float b, apos p) { return turn_direction(a, b, p, inrotate, false); }

sq_vector sq_car2sph(sq_vector v)
{
    const spherical s = car_to_sph(v.comp[0], v.comp[1], v.comp[2]);
    return {{s.r, s.th, s.fi}};
}

sq_vector sq_sph2car(sq_vector v) { return to_vector(sph_to_car(v.comp[0], v.comp[1], v.comp[2])); }

apos sq_car_sph(xpos v)
{
    const spherical s = car_to_sph(v.x, v.y, v.z);
    return {s.th, s.fi, s.r};
}

xpos sq_sph_car(apos p) { return to_xpos(sph_to_car(p.r, p.th, p.fi)); }

float sq_angle(float a, float b, float length)
{
    if (!(length > 0.0f) || a == 0.0f || b == 0.0f)
        return 0.0f;
    float t = 0.0f, s = 0.0f;
    for (;;) {
        const float rho = ellipse_radius(a, b, t);
        const float next = t + step;
        s = s + rho * step;
        if (next == t)
            break;
        t = next;
        if (!(s < length))
            break;
    }
    return t;
}

float sq_arc(float a, float b, float angle)
{
    if (!(angle > 0.0f) || a == 0.0f || b == 0.0f)
        return 0.0f;
    float t = 0.0f, s = 0.0f;
    for (;;) {
        const float rho = ellipse_radius(a, b, t);
        const float next = t + step;
        s = s + rho * step;
        if (next == t)
            break;
        t = next;
        if (!(t < angle))
            break;
    }
    return s;
}
