// Head ellipsoid, head surface table lookups and vector helpers.
#include "geometry/sq_lib_head.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// What the unbounded forms pass as the number of entries: the table's own
// content has to stop every walk.
const int unbounded = INT_MAX;

float reduce_azimuth(float fi)
{
    // Compared in double, so the float nearest to a quarter turn, about 1.57079637, counts as
    // above the limit and wraps to about -4.712. An azimuth of 3.0 becomes about -3.283. At most
    // one turn is taken off.
    if (double(fi) > 1.570796325)
        fi = fi - 6.2831855f;
    return fi;
}

// Read access to the table's triples; every index handed in is below n.
struct table_view {
    const sq_vector *t;
    // May be INT_MAX for the forms without a count; the bound tests then never trip.
    int n;
    float r(int i) const { return t[i].comp[0]; }
    float th(int i) const { return t[i].comp[1]; }
    float fi(int i) const { return t[i].comp[2]; }
    // Entry i is followed by another of the same ring.
    bool ring_goes_on(int i) const { return i + 1 < n && fi(i) - fi(i + 1) > 0.0f; }
};

struct ring_point {
    float r;
    float th;
    int last;  // the ring's last entry
};

// (r, theta) of the ring starting at entry j0, interpolated at azimuth fi.
// A single-entry ring, whose interpolation would divide by zero, gives that
// entry.
ring_point interpolate_ring(const table_view &tab, int j0, float fi)
{
    // Azimuths fall along a ring, so the walk stops at the first entry at or below fi, or at the
    // ring's last entry.
    int i = j0;
    while (tab.fi(i) > fi && tab.ring_goes_on(i))
        ++i;
    ring_point p;
    if (tab.fi(i) > fi) {
        const float span = tab.fi(i) - tab.fi(j0);
        const float t = span != 0.0f ? (fi - tab.fi(j0)) / span : 0.0f;
        p.r = tab.r(j0) + t * (tab.r(i) - tab.r(j0));
        p.th = tab.th(j0) + t * (tab.th(i) - tab.th(j0));
    } else {
        // With i past j0, entries i - 1 and i bracket fi. Azimuths 1.0 and 0.5 with fi = 0.6 give
        // t = 0.2, a fifth of the way back towards entry i - 1.
        const float span = tab.fi(i - 1) - tab.fi(i);
        const float t = span != 0.0f ? (fi - tab.fi(i)) / span : 0.0f;
        p.r = tab.r(i) + t * (tab.r(i - 1) - tab.r(i));
        p.th = tab.th(i) + t * (tab.th(i - 1) - tab.th(i));
    }
    // The walk may have stopped inside the ring. Going on to its end lets callers start the next
    // ring at last + 1.
    while (tab.ring_goes_on(i))
        ++i;
    p.last = i;
    return p;
}

// One trapezoid of the meridian length.
float trapezoid(float r_from, float r_to, float th_from, float th_to)
{
    return (r_from + r_to) / 2.0f * (th_to - th_from);
}

}  // namespace

void sq_get_ellipsoid(const ch_position *L, float *a, float *b, float *h)
{
    float ea = 95.0f, eb = 105.0f, eh = 110.0f;
    bool missing = L == nullptr;
    sq_vector local[4] = {};
    // Stops at the first landmark that is all zero; a null L never enters the loop.
    for (int i = 0; i < 4 && !missing; ++i) {
        local[i] = L[i].r_s;
        const float *c = local[i].comp;
        missing = c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f;
    }
    if (!missing) {
        sq_nmr_dati(4, L, local);
        // The difference is signed: x of 70 for point 1 and -74 for point 2 gives 72, while
        // swapping the two points gives -72.
        ea = (local[1].comp[0] - local[2].comp[0]) / 2.0f;
        eb = local[0].comp[1];
        eh = local[3].comp[2];
    }
    if (a != nullptr)
        *a = ea;
    if (b != nullptr)
        *b = eb;
    if (h != nullptr)
        *h = eh;
}

float rd_given_th_and_fi_n(const sq_vector *table, int nentries, float th, float fi)
{
    if (table == nullptr || nentries < 6)
        return 0.0f;
    const table_view tab{table, nentries};
    fi = reduce_azimuth(fi);
    int i = 5;
    // The margin of 0.01 lets a ring slightly above the request still match: for th = 0.50 an
    // entry at 0.48 is passed over, one at 0.495 ends the search.
    while (i < tab.n && double(th) - 0.01 >= double(tab.th(i)))
        ++i;
    if (i == tab.n)
        return tab.r(i - 1);
    // Stays within the ring. For azimuths 1.0, 0.5, 0.0 and fi = 0.6 it stops at 0.5, and the
    // radius returned is that of the entry at 1.0.
    while (i + 1 < tab.n && tab.fi(i) > tab.fi(i + 1) && tab.fi(i) >= fi)
        ++i;
    return tab.r(i - 1);
}

float rd_given_th_and_fi(const sq_vector *table, float th, float fi)
{
    return rd_given_th_and_fi_n(table, unbounded, th, fi);
}

float distance_given_th_and_fi_n(const sq_vector *table, int nentries, float th, float fi)
{
    if (table == nullptr || nentries < 7)
        return 0.0f;
    const table_view tab{table, nentries};
    fi = reduce_azimuth(fi);
    // Written as a negation so that a NaN angle also gives 0.
    if (!(th > tab.th(6)))
        return 0.0f;
    float r_p = tab.r(5), th_p = tab.th(5), sum = 0.0f;
    int j0 = 6;
    for (;;) {
        const ring_point q = interpolate_ring(tab, j0, fi);
        // The last, partial step keeps the mean radius of the whole step and shortens only the
        // angle. From r 100 at 0.5 to r 104 at 0.7, th = 0.6 adds 102 * 0.1 = 10.2.
        if (!(th > q.th))
            return sum + trapezoid(r_p, q.r, th_p, th);
        sum = sum + trapezoid(r_p, q.r, th_p, q.th);
        j0 = q.last + 1;
        if (j0 >= tab.n)
            return sum;
        r_p = q.r;
        th_p = q.th;
    }
}

float distance_given_th_and_fi(const sq_vector *table, float th, float fi)
{
    return distance_given_th_and_fi_n(table, unbounded, th, fi);
}

sq_vector point_given_fi_and_distance_n(const sq_vector *table, int nentries, float fi, float length)
{
    if (table == nullptr || nentries < 6)
        return {{0.0f, 0.0f, 0.0f}};
    const table_view tab{table, nentries};
    fi = reduce_azimuth(fi);
    if (!(length > 0.0f) || tab.n < 7)
        return sq_sph2car({{tab.r(5), tab.th(5), fi}});
    float r_p = tab.r(5), th_p = tab.th(5), sum = 0.0f;
    int j0 = 6;
    for (;;) {
        const ring_point q = interpolate_ring(tab, j0, fi);
        sum = sum + trapezoid(r_p, q.r, th_p, q.th);
        // No interpolation between rings: with rings reached at 20 and 40, a length of 25 gives
        // the ring at 40. Converting that point back to a distance can therefore exceed the length
        // asked for.
        if (!(length > sum) || q.last + 1 >= tab.n)
            return sq_sph2car({{q.r, q.th, fi}});
        r_p = q.r;
        th_p = q.th;
        j0 = q.last + 1;
    }
}

sq_vector point_given_fi_and_distance(const sq_vector *table, float fi, float length)
{
    return point_given_fi_and_distance_n(table, unbounded, fi, length);
}

sq_vector normal_given_point(const sq_vector *, sq_vector p)
{
    const float x = p.comp[0], y = p.comp[1], z = p.comp[2];
    float sum = y * y;
    sum = sum + x * x;
    sum = sum + z * z;
    const float r = std::sqrt(sum);
    float th = 0.0f, fi = 0.0f;
    if (r > 0.0f) {
        // Rounding can push z / r just past 1, where acos would give NaN.
        th = std::acos(std::clamp(z / r, -1.0f, 1.0f));
        if (x != 0.0f || y != 0.0f)
            fi = float(std::atan2(double(y), double(x)));
    }
    // Going one unit beyond p along its radius keeps the vector's length at about 1 or more, so
    // the divisions below hold even for the origin.
    const sq_vector q = sq_sph2car({{r + 1.0f, th, fi}});
    float len = q.comp[0] * q.comp[0];
    len = len + q.comp[1] * q.comp[1];
    len = len + q.comp[2] * q.comp[2];
    len = std::sqrt(len);
    return {{q.comp[0] / len, q.comp[1] / len, q.comp[2] / len}};
}

sq_vector sq_vect_vect(sq_vector a, sq_vector b)
{
    const float *u = a.comp, *v = b.comp;
    // Order matters: x cross y gives +z, and swapping the arguments flips the sign.
    return {{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]}};
}

sq_vector sq_vect_diff(sq_vector a, sq_vector b)
{
    // Spherical components can't be subtracted directly, so both are converted first. The result
    // is cartesian and must not be passed back in as a triple.
    const sq_vector p = sq_sph2car(a), q = sq_sph2car(b);
    return {{p.comp[0] - q.comp[0], p.comp[1] - q.comp[1], p.comp[2] - q.comp[2]}};
}
