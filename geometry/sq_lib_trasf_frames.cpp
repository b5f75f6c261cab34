// Digitiser and MRI landmark frames: moving point sets, in place, into the
// head frame built from their landmarks.
#include "geometry/sq_lib_trasf.h"

#include <cmath>
#include <initializer_list>

namespace {

const float half_pi = 1.5707964f;
const float pi = 3.1415927f;

float &X(sq_vector &v) { return v.comp[0]; }
float &Y(sq_vector &v) { return v.comp[1]; }
float &Z(sq_vector &v) { return v.comp[2]; }
float X(const sq_vector &v) { return v.comp[0]; }
float Y(const sq_vector &v) { return v.comp[1]; }
float Z(const sq_vector &v) { return v.comp[2]; }

void scale_positions(int n, position *p, float factor)
{
    for (int i = 0; i < n; ++i)
        for (float &c : p[i].r_s.comp)
            c = c * factor;
}

void subtract_position(int n, position *p, sq_vector origin)
{
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            p[i].r_s.comp[k] = p[i].r_s.comp[k] - origin.comp[k];
}

// Negates components j and k of a vector: a half turn about the third axis.
void half_turn(sq_vector &v, int j, int k)
{
    v.comp[j] = -v.comp[j];
    v.comp[k] = -v.comp[k];
}

// The polar angle and azimuth of a point, as sq_car2sph gives them.
struct direction {
    float r;
    float th;
    float fi;
};

direction direction_of(sq_vector v)
{
    const sq_vector s = sq_car2sph(v);
    return {s.comp[0], s.comp[1], s.comp[2]};
}

// The turn about x by the signed polar angle of MRI landmark 3, which brings
// a landmark of the y-z plane onto the +z axis: its sine and cosine.
struct x_turn {
    float s;
    float k;
};

x_turn x_turn_from(sq_vector landmark3)
{
    float alpha = direction_of(landmark3).th;
    if (Y(landmark3) < 0.0f)
        alpha = -alpha;
    return {std::sin(alpha), std::cos(alpha)};
}

void turn_about_x(int n, sq_vector *v, x_turn t)
{
    for (int i = 0; i < n; ++i) {
        const float y = Y(v[i]), z = Z(v[i]);
        Y(v[i]) = t.k * y - t.s * z;
        Z(v[i]) = t.s * y + t.k * z;
    }
}

void shift(int n, sq_vector *v, float dx, float dz)
{
    for (int i = 0; i < n; ++i) {
        X(v[i]) = X(v[i]) - dx;
        Z(v[i]) = Z(v[i]) - dz;
    }
}

// num / den in double precision; a zero divisor gives the signed infinity
// the quotient tends to, and 0 when the numerator is 0 as well.
double quotient(double num, float den)
{
    if (den != 0.0f)
        return num / double(den);
    if (num == 0.0)
        return 0.0;
    return std::copysign(HUGE_VAL, num) * std::copysign(1.0, double(den));
}

}  // namespace

void sq_kheops_nmr(int n, float d, position *p)
{
    if (n < 3 || p == nullptr)
        return;
    scale_positions(n, p, 10.0f);
    subtract_position(n, p, p[1].r_s);

    const direction d2 = direction_of(p[2].r_s);
    for (int i = 0; i < n; ++i)
        p[i].r_s = sq_rotate(half_pi, pi, sq_inrotate(d2.th, d2.fi, p[i].r_s));

    if (X(p[2].r_s) > X(p[1].r_s))
        for (int i = 0; i < n; ++i)
            p[i].r_s = sq_rotate(0.0f, pi, p[i].r_s);

    const float x0 = X(p[0].r_s);
    for (int i = 0; i < n; ++i)
        X(p[i].r_s) = X(p[i].r_s) - x0;

    if (Y(p[0].r_s) < 0.0f)
        for (int i = 0; i < n; ++i)
            half_turn(p[i].r_s, 1, 2);

    if (d == 0.0f)
        d = 0.2f;
    const direction d0 = direction_of(p[0].r_s);
    // Point 0 on the origin (it coincides with point 1) gives no tilt angle.
    if (!(d0.r > 0.0f))
        return;
    const float alpha = (d + 20.0f) / d0.r;
    const float beta = float(1.570796325 - double(alpha));
    for (int i = 0; i < n; ++i)
        p[i].r_s = sq_rotate(beta, half_pi, sq_inrotate(d0.th, d0.fi, p[i].r_s));
}

void sq_polhemus_megasi(int n, position *p)
{
    if (n < 4 || p == nullptr)
        return;
    scale_positions(n, p, 10.0f);
    subtract_position(n, p, p[2].r_s);

    const direction d1 = direction_of(p[1].r_s);
    for (int i = 0; i < n; ++i) {
        for (sq_vector *v : {&p[i].r_s, &p[i].u_s}) {
            const sq_vector t = sq_inrotate(d1.th, d1.fi, *v);
            *v = {{Z(t), X(t), Y(t)}};
        }
    }

    const float half_x1 = X(p[1].r_s) / 2.0f;
    for (int i = 0; i < n; ++i)
        X(p[i].r_s) = X(p[i].r_s) - half_x1;

    // The half turns are rigid turns of the frame like the rotations, so they
    // reach the orientations as well as the positions.
    if (Y(p[0].r_s) < 0.0f)
        for (int i = 0; i < n; ++i) {
            half_turn(p[i].r_s, 1, 2);
            half_turn(p[i].u_s, 1, 2);
        }
    const direction d0 = direction_of(p[0].r_s);
    for (int i = 0; i < n; ++i) {
        for (sq_vector *v : {&p[i].r_s, &p[i].u_s}) {
            const sq_vector t = sq_inrotate(d0.th, 0.0f, sq_inrotate(0.0f, d0.fi, *v));
            *v = {{X(t), Z(t), -Y(t)}};
        }
    }

    auto half_turn_if_point3_below = [&] {
        if (Z(p[3].r_s) < 0.0f)
            for (int i = 0; i < n; ++i) {
                half_turn(p[i].r_s, 0, 2);
                half_turn(p[i].u_s, 0, 2);
            }
    };
    for (int pass = 0; pass < 2; ++pass) {
        half_turn_if_point3_below();
        const float th3 = direction_of({{X(p[3].r_s), 0.0f, Z(p[3].r_s)}}).th;
        for (int i = 0; i < n; ++i) {
            p[i].r_s = sq_inrotate(th3, 0.0f, p[i].r_s);
            p[i].u_s = sq_inrotate(th3, 0.0f, p[i].u_s);
        }
    }
    half_turn_if_point3_below();
}

void sq_nmr_dati(int n, const ch_position *L, sq_vector *v)
{
    if (n <= 0 || L == nullptr || v == nullptr)
        return;
    const x_turn t = x_turn_from(L[3].r_s);
    turn_about_x(n, v, t);

    const float h = t.s * Y(L[0].r_s) + t.k * Z(L[0].r_s) - 20.0f;

    const float x3 = X(L[3].r_s);
    float m = (X(L[1].r_s) + X(L[2].r_s)) / 2.0f;
    const float e = x3 - m;
    if (std::fabs(e) > 2.0f) {
        if (e > 0.0f)
            m = m + 1.0f;
        else if (e < 0.0f)
            m = m - 1.0f;
    } else {
        m = (m + x3) / 2.0f;
    }
    shift(n, v, m, h);
}

void sq_nmr_meg(int n, float d, const position *p, sq_vector *v)
{
    if (n <= 0 || p == nullptr || v == nullptr)
        return;
    const x_turn t = x_turn_from(p[3].r_s);
    turn_about_x(n, v, t);

    const float height = t.s * Y(p[0].r_s) + t.k * Z(p[0].r_s);
    const float h = float(double(height) - (double(d) + 20.0));

    const float x0 = X(p[0].r_s), x1 = X(p[1].r_s), x2 = X(p[2].r_s), x3 = X(p[3].r_s);
    float m = (x1 + x2) / 2.0f;
    const float e3 = x3 - m, e0 = x0 - m;
    if (std::fabs(e3) > 2.0f || std::fabs(e0) > 2.0f) {
        if (e3 != 0.0f && e0 != 0.0f)
            m = e0 > 0.0f ? m + 1.0f : m - 1.0f;
    } else if (std::fabs(e3) <= 2.0f && std::fabs(e0) <= 2.0f) {
        m = (m + x3) / 2.0f;
    }
    shift(n, v, m, h);

    // Tilt about y towards the side point 3 leans to, bounded by point 1's
    // offset. A zero divisor gives the limit of the quotient (infinite, or 0
    // for 0 / 0); a tilt that stays infinite is not applied.
    const float f = x3 - m, g = Z(p[3].r_s) - h;
    float beta = 0.0f, gamma = 0.0f;
    if (f < -2.0f) {
        beta = float(quotient(-double(f) - 3.0, g));
    } else if (f > 2.0f) {
        beta = float(quotient(double(f) - 3.0, g));
        gamma = pi;
    }
    const float q1 = x1 - m;
    const double bound = quotient(2.0, q1);
    if (double(beta) > bound)
        beta = float(bound);
    const float q = q1 + (x2 - m);
    if (q > 1.0f && gamma == pi)
        beta = beta / 2.0f;
    if (q < -1.0f && gamma == 0.0f)
        beta = beta / 2.0f;

    if (double(beta) > 0.001 && std::isfinite(beta))
        for (int i = 0; i < n; ++i)
            v[i] = sq_inrotate(0.0f, gamma, sq_rotate(beta, 0.0f, sq_rotate(0.0f, gamma, v[i])));
}
