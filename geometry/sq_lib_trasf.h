// Coordinate transforms between cartesian and spherical form, the rotations
// that place a sensor array or a head, and the digitiser and MRI landmark
// frames built on them.
#pragma once

#include <cstddef>
#include <type_traits>

#include "../header/header640.h"

// A cartesian point.
struct xpos {
    float x;
    float y;
    float z;
};

// A spherical point: polar angle from +z, azimuth from +x towards +y (both
// in radians), radius. Note the order: the radius comes last here, while a
// spherical sq_vector holds (r, theta, phi).
struct apos {
    float th;
    float fi;
    float r;
};

// A channel's position as the landmark code sees it: the position, then
// per-channel data this code never reads.
struct ch_position {
    sq_vector r_s;
    unsigned char other[20];
};

static_assert(sizeof(xpos) == 12);
static_assert(offsetof(xpos, x) == 0);
static_assert(offsetof(xpos, y) == 4);
static_assert(offsetof(xpos, z) == 8);
static_assert(sizeof(apos) == 12);
static_assert(offsetof(apos, th) == 0);
static_assert(offsetof(apos, fi) == 4);
static_assert(offsetof(apos, r) == 8);
static_assert(sizeof(ch_position) == 32);
static_assert(offsetof(ch_position, r_s) == 0);
static_assert(offsetof(ch_position, other) == 12);
static_assert(std::is_trivially_copyable_v<xpos>);
static_assert(std::is_trivially_copyable_v<apos>);
static_assert(std::is_trivially_copyable_v<ch_position>);

// Angles arrive in single precision; their sines and cosines are taken in
// double precision, the products and sums of a rotation are formed in double
// precision and each result component is rounded to single precision once.
// Rz(a) turns about z, Ry(a) about y, both by a radians.

// T + Rz(fi) Ry(th) Rz(rot) v with T = (cx, cy, cz): a point of the array's
// own frame placed by its centre and orientation. With T = 0 it turns a
// direction.
sq_vector sq_Sp2S(sq_vector v, float cx, float cy, float cz, float th, float fi, float rot);
// The inverse of sq_Sp2S: (Rz(fi) Ry(th) Rz(rot))^T (v - T), the difference
// taken in single precision first.
sq_vector sq_S2Sp(sq_vector v, float cx, float cy, float cz, float th, float fi, float rot);

// Rz(b) Ry(a) v, and its inverse Ry(a)^T Rz(b)^T v.
sq_vector sq_rotate(float a, float b, sq_vector v);
sq_vector sq_inrotate(float a, float b, sq_vector v);
xpos sq_xrot(float a, float b, xpos v);
xpos sq_inxrot(float a, float b, xpos v);

// The direction of p turned by Rz(b) Ry(a) (sq_rot) or by its inverse
// (sq_inrot); the radius is kept. The polar angle returned is that of the
// turned direction whatever the radius.
apos sq_rot(float a, float b, apos p);
apos sq_inrot(float a, float b, apos p);

// Cartesian (x, y, z) to spherical (r, theta, phi) and back. A point with no
// positive radius gets theta = phi = 0; a point with y = 0 gets phi = 0, so
// the negative x axis has azimuth 0.
sq_vector sq_car2sph(sq_vector v);
sq_vector sq_sph2car(sq_vector v);
// The same with the records that order the spherical triple (theta, phi, r).
apos sq_car_sph(xpos v);
xpos sq_sph_car(apos p);

// Walks in steps of 0.01 radian along the ellipse rho(t) = 1 / sqrt((cos t /
// a)^2 + (sin t / b)^2) (half-axis a along x, b along y), adding rho x 0.01
// per step, the step that reaches the target counted whole. sq_angle returns
// the polar angle at which the walked length reaches `length`; sq_arc returns
// the length walked up to `angle`. A target not greater than 0 gives 0, and
// so does a degenerate ellipse (a or b zero, rho 0 almost everywhere); a walk
// whose angle can no longer grow in single precision stops there.
float sq_angle(float a, float b, float length);
float sq_arc(float a, float b, float angle);

// Digitiser and MRI frames. Each moves n points in place into the head frame
// built from the landmarks among them or handed beside them; n of 0 or less
// changes nothing. Positions are in centimetres on input for the two
// digitiser functions, millimetres after them.

// Kheops digitiser: points 0, 1, 2 are the landmarks (point 1 becomes the
// origin). Positions only; orientations are left as they are. d is the
// landmark height parameter (0 stands for 0.2). Fewer than three points
// change nothing; point 0 at the origin of the frame skips the final tilt.
void sq_kheops_nmr(int n, float d, position *p);
// Polhemus digitiser: points 0 to 3 are the landmarks. Every step that turns
// the positions, half turns included, turns the orientations too, so unit
// orientations stay unit and follow their positions. Fewer than four points
// change nothing.
void sq_polhemus_megasi(int n, position *p);
// MRI landmarks L[0..3] (read only) set the frame for the n points of v.
void sq_nmr_dati(int n, const ch_position *L, sq_vector *v);
// As sq_nmr_dati with a height parameter d, its own centring rule and a final
// tilt about y. A zero divisor in the tilt (the height of point 3, the offset
// of point 1) is taken as the limit of its quotient; a tilt that comes out
// infinite is not applied.
void sq_nmr_meg(int n, float d, const position *p, sq_vector *v);
