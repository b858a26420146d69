// The library's angle constants: the nearest doubles to pi and its multiples.
#pragma once

namespace q5geometry {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
// 3pi/2, the angle of the negative y axis.
constexpr double kThreeHalvesPi = 4.71238898038469;

} // namespace q5geometry
