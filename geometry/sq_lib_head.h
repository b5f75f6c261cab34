// Head geometry: the head ellipsoid from MRI landmarks, lookups in a head
// surface table, and small vector helpers.
#pragma once

#include "../header/header640.h"
#include "sq_lib_trasf.h"

// Half-axes of the head ellipsoid from the MRI landmarks L[0..3] (read
// only): *a across (half the distance of points 1 and 2), *b to the front
// (point 0), *h up (point 3), taken in the frame of sq_nmr_dati. When any
// landmark is exactly (0, 0, 0) the landmarks are missing and the standard
// head 95, 105, 110 is returned. Null outputs are skipped.
void sq_get_ellipsoid(const ch_position *L, float *a, float *b, float *h);

// A head surface table is an array of spherical triples (r, theta, phi).
// Entries 0 to 4 are not used; entry 5 is the starting point of every arc
// length; from entry 6 on come rings of growing polar angle, within a ring
// the azimuth falling strictly from entry to entry, so that a ring ends at
// the entry whose successor's azimuth is not smaller. A requested azimuth
// above 1.570796325 is first reduced by 6.2831855.
//
// The forms ending in _n take the number of entries and never read beyond
// it: a request past the last ring is served by the last ring (or, for
// rd_given_th_and_fi, the last entry), and a table without rings gives 0 or
// the starting point. The forms without a count read until the table's own
// content stops them, so such a table must end with two entries whose polar
// angle is above every requested one and whose azimuths do not fall (for
// example two entries (0, 4, 2)), and distance and point requests must not
// reach beyond its last ring.

// The radius of the entry before the one the search for (theta, phi) stops
// at; no interpolation.
float rd_given_th_and_fi(const sq_vector *table, float th, float fi);
float rd_given_th_and_fi_n(const sq_vector *table, int nentries, float th, float fi);

// The length of the meridian at azimuth fi from the starting point down to
// polar angle th (trapezoid rule on r over theta, ring by ring); 0 when th is
// not beyond the first ring.
float distance_given_th_and_fi(const sq_vector *table, float th, float fi);
float distance_given_th_and_fi_n(const sq_vector *table, int nentries, float th, float fi);

// The cartesian point of the first ring, at azimuth fi, whose meridian
// distance from the starting point reaches `length`. A length not greater
// than 0 gives the starting point at that azimuth.
sq_vector point_given_fi_and_distance(const sq_vector *table, float fi, float length);
sq_vector point_given_fi_and_distance_n(const sq_vector *table, int nentries, float fi, float length);

// The unit direction from the origin towards the cartesian point p; the
// table is not read. The origin itself gives (0, 0, 1).
sq_vector normal_given_point(const sq_vector *table, sq_vector p);

// The cross product a x b of two cartesian vectors.
sq_vector sq_vect_vect(sq_vector a, sq_vector b);
// The cartesian difference a - b of two spherical triples (r, theta, phi).
sq_vector sq_vect_diff(sq_vector a, sq_vector b);
