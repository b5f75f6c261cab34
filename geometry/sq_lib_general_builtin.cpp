// The built-in layouts of the 28-channel systems (sensor codes 28 to 36): 16
// inner axial gradiometers on a spherical cap and a ring of 12 outer sensors.
//
// The numbers are fixed to the last bit: angles are formed in double and
// rounded to float, their sines and cosines are taken in double, every
// product is formed in double and rounded to float when stored, and the
// second coil is formed from the stored float values of the first, each sum
// rounded to float once.
#include <cmath>

#include "geometry/sq_lib_general.h"

namespace {

constexpr int first_code = 28;
constexpr int last_code = 36;
constexpr int inner_count = 16;
constexpr int sensor_count = 28;

// The decimal value used for a full turn (not 2 pi).
constexpr double turn = 6.2831853;

// Polar angles of the two inner rings and of the outer ring (23/135, 44/135
// and 66/135 in float), and the azimuth of channel 1 of codes 33 and 34.
constexpr float theta_ring1 = 0.17037037f;
constexpr float theta_ring2 = 0.32592592f;
constexpr float theta_outer = 0.4888889f;
constexpr float phi_tilted_first = -1.0471976f;

// The outer ring: radius times the sine of its polar angle, that sine, the
// sine of the tilted polar angle 0.3888889, and the heights and vertical
// components of its sensors.
constexpr double ring_radius_135 = 63.40210586166074;
constexpr double ring_radius_136 = 63.87175109026563;
constexpr double sin_outer = 0.4696452286048944;
constexpr double sin_tilted = 0.3791605045300825;
constexpr float ring_z_135 = -15.814544f;
constexpr float ring_z_136 = -15.931688f;
constexpr float cos_outer = 0.88285524f;
constexpr float cos_tilted = 0.92533094f;
// Half the angle between the two coils of a side-by-side pair (code 28).
constexpr double pair_half_angle = 0.11363636363636363;
// Height of the second coil of the code 35 ring: -15.931688 + 150 x 0.88285524 in float.
constexpr float top_z_35 = 116.4966f;

struct fixed_coil {
    float r[3];
    float u[3];
};

// Channel 1 of codes 35 and 36, and its second coil for code 35.
constexpr fixed_coil first_35 = {{31.935873f, -55.31456f, -14.931688f}, {0.2348226f, -0.4067247f, 0.88285524f}};
constexpr float first_35_top[3] = {67.15926f, -116.323265f, 116.4966f};

// Fixed first coils of the reference channels, by layout index.
struct fixed_reference {
    int a;
    int low_code;
    int high_code;
    fixed_coil coil;
};

constexpr fixed_reference fixed_references[] = {
    {18, 33, 36, {{27.49f, 11.83f, 123.6f}, {-0.0805f, 0.1359f, -0.9874f}}},
    {22, 33, 34, {{18.66f, 6.37f, 99.38f}, {0.7492f, 0.6422f, -0.1623f}}},
    {26, 33, 34, {{19.99f, 22.66f, 109.4f}, {0.6496f, -0.7534f, -0.1023f}}},
};

void set_gradiometer(ch_info &c)
{
    c.ncoils = 2;
    c.wgt[0] = 1.0f;
    c.wgt[1] = -1.0f;
}

void set_magnetometer(ch_info &c)
{
    c.ncoils = 1;
    c.wgt[0] = 1.0f;
}

void set_coil(position &p, const float r[3], const float u[3])
{
    for (int k = 0; k < 3; ++k) {
        p.r_s.comp[k] = r[k];
        p.u_s.comp[k] = u[k];
    }
}

// The second coil `length` along the first coil's orientation: from the
// stored float values, the sum formed in double and rounded once.
void set_along(ch_info &c, float length)
{
    for (int k = 0; k < 3; ++k) {
        c.pos[1].r_s.comp[k] = static_cast<float>(static_cast<double>(c.pos[0].r_s.comp[k]) +
                                                  static_cast<double>(length) * c.pos[0].u_s.comp[k]);
        c.pos[1].u_s.comp[k] = c.pos[0].u_s.comp[k];
    }
}

// Polar angle and azimuth of inner sensor a, each rounded to float.
void inner_angles(int a, int isns, float &theta, float &phi)
{
    if (a == 0) {
        if (isns == 33 || isns == 34) {
            theta = theta_outer;
            phi = phi_tilted_first;
        } else {
            theta = 0.0f;
            phi = 0.0f;
        }
    } else if (a <= 5) {
        theta = theta_ring1;
        phi = static_cast<float>((1 - a) / 5.0 * turn);
    } else {
        theta = theta_ring2;
        phi = static_cast<float>(((a - 6) / -10.0 - 0.05) * turn);
    }
}

void build_inner(ch_info &c, int a, int isns)
{
    if (a == 0 && (isns == 35 || isns == 36)) {
        set_coil(c.pos[0], first_35.r, first_35.u);
        if (isns == 36) {
            set_magnetometer(c);
            return;
        }
        set_gradiometer(c);
        set_coil(c.pos[1], first_35_top, first_35.u);
        return;
    }

    const double radius = isns == 28 ? 135.0 : 136.0;
    const float baseline = isns == 28 ? 79.5f : 79.6f;
    float theta = 0.0f;
    float phi = 0.0f;
    inner_angles(a, isns, theta, phi);
    const double st = std::sin(static_cast<double>(theta));
    const double ct = std::cos(static_cast<double>(theta));
    const double sp = std::sin(static_cast<double>(phi));
    const double cp = std::cos(static_cast<double>(phi));

    set_gradiometer(c);
    c.pos[0].r_s.comp[0] = static_cast<float>(radius * st * cp);
    c.pos[0].r_s.comp[1] = static_cast<float>(radius * st * sp);
    c.pos[0].r_s.comp[2] = static_cast<float>(radius * ct - radius);
    c.pos[0].u_s.comp[0] = static_cast<float>(st * cp);
    c.pos[0].u_s.comp[1] = static_cast<float>(st * sp);
    c.pos[0].u_s.comp[2] = static_cast<float>(ct);
    set_along(c, baseline);
}

// A ring coil: its position at azimuth `at` on a circle of `ring_radius` at
// height z, its orientation at azimuth `facing` with horizontal and
// vertical parts.
void set_ring_coil(position &p, double at, double facing, double ring_radius, float z, double horizontal,
                   float vertical)
{
    p.r_s.comp[0] = static_cast<float>(ring_radius * std::cos(at));
    p.r_s.comp[1] = static_cast<float>(ring_radius * std::sin(at));
    p.r_s.comp[2] = z;
    p.u_s.comp[0] = static_cast<float>(horizontal * std::cos(facing));
    p.u_s.comp[1] = static_cast<float>(horizontal * std::sin(facing));
    p.u_s.comp[2] = vertical;
}

void build_outer(ch_info &c, int a, int isns)
{
    const double phi = static_cast<float>((16 - a) / 12.0 * turn);
    const float length = (a == 20 || a == 21) ? 190.0f : 150.0f;

    switch (isns) {
    case 28:  // a pair of coils side by side on the ring
        set_gradiometer(c);
        set_ring_coil(c.pos[0], phi - pair_half_angle, phi, ring_radius_135, ring_z_135, sin_outer, cos_outer);
        set_ring_coil(c.pos[1], phi + pair_half_angle, phi, ring_radius_135, ring_z_135, sin_outer, cos_outer);
        break;
    case 29:
    case 30:
    case 32:
        set_gradiometer(c);
        set_ring_coil(c.pos[0], phi, phi, ring_radius_136, ring_z_136, sin_tilted, cos_tilted);
        set_along(c, length);
        break;
    case 31:
        set_magnetometer(c);
        set_ring_coil(c.pos[0], phi, phi, ring_radius_136, ring_z_136, sin_tilted, cos_tilted);
        break;
    case 33:
        set_gradiometer(c);
        set_ring_coil(c.pos[0], phi, phi, ring_radius_136, ring_z_136, sin_outer, cos_outer);
        set_along(c, length);
        break;
    case 35:
        set_gradiometer(c);
        set_ring_coil(c.pos[0], phi, phi, ring_radius_136, ring_z_136, sin_outer, cos_outer);
        set_along(c, 150.0f);
        c.pos[1].r_s.comp[2] = top_z_35;
        break;
    default:  // 34 and 36: magnetometers normal to the sphere
        set_magnetometer(c);
        set_ring_coil(c.pos[0], phi, phi, ring_radius_136, ring_z_136, sin_outer, cos_outer);
        break;
    }

    for (const fixed_reference &f : fixed_references)
        if (f.a == a && isns >= f.low_code && isns <= f.high_code)
            set_coil(c.pos[0], f.coil.r, f.coil.u);
}

}  // namespace

ch_info sq_builtin_ch_pos(int a, int isns)
{
    ch_info c{};
    if (isns < first_code || isns > last_code || a < 0 || a >= sensor_count)
        return c;
    if (a < inner_count)
        build_inner(c, a, isns);
    else
        build_outer(c, a, isns);
    return c;
}
