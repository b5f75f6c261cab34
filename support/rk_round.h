// Rounding of the support library's own number functions, kept apart from
// the mathematics library's round: include only inside support/ and its tests.
#pragma once

namespace rk_support_detail {

// The floor of the value, or its ceiling when the value lies more than 0.5
// above the floor: halves go down (2.5 gives 2, -2.5 gives -3).
double round(double value);

}  // namespace rk_support_detail
