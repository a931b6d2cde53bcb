/*
 * Small value types for points and colours, with arithmetic that works on each component and exact
 * equality, plus helpers for clamping and stepping toward a target.
 */
#pragma once
#include <cmath>

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
};

// The default is opaque white, which leaves another colour unchanged when multiplied. Results are
// not clamped to 1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
};

namespace vmath {
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Triangle wave: 0 -> 1 over [0,1], back to 0 over [1,2], period 2.
inline float Tri(float x) { return 1.0f - std::fabs(Clamp(x - 2.0f * std::floor(x / 2.0f), 0.0f, 2.0f) - 1.0f); }
// Scalar step toward a target by at most m.
inline float MoveTowards(float v, float t, float m) {
    // Returning the target itself avoids overshoot and rounding drift. A negative m does not stop
    // here, even at the target: v = 5, t = 5, m = -1 gives 4.
    if (std::fabs(t - v) <= m) return t;
    return (t - v >= 0) ? v + m : v - m;
}
// Point step toward a target by at most m (negative m moves away).
inline Vec3 MoveTowards(Vec3 p, Vec3 q, float m) {
    Vec3 d = q - p;
    float sq = d.x * d.x + d.y * d.y + d.z * d.z;
    // Equal points have no direction and would divide by zero below, so they stay put even for a
    // negative m.
    if (sq == 0.0f || (m >= 0 && sq <= m * m)) return q;
    float len = std::sqrt(sq);
    // From (0,0,0) toward (3,4,0) the length is 5, so m = 1 gives (0.6,0.8,0) and m = -1 gives
    // (-0.6,-0.8,0).
    return p + d * (m / len);
}
}  // namespace vmath
