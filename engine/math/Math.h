/*
 * Small value types for vectors, colours, rotations and matrices, with the scalar helpers they
 * share. Angles are in degrees at the interface and become radians only around the trigonometric
 * calls. Quaternion and matrix products both apply the right-hand factor first, which is how Euler
 * gets its order of turns. +Z is forward, +Y up and +X right. Rotation code expects unit
 * quaternions, and neither the constructor nor the product normalises, so rounding can build up
 * over long chains of products.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

constexpr float PI = 3.14159265358979323846f;
constexpr float DEG2RAD = PI / 180.0f;
constexpr float RAD2DEG = 180.0f / PI;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    // Compares exactly, with no tolerance for rounding.
    bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    bool operator==(const Vec3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float SqrLength() const { return x * x + y * y + z * z; }
    Vec3 Normalized() const {
        float l = Length();
        // A vector too short to have a usable direction gives zero rather than a division by
        // almost nothing, so callers can test the result for zero.
        return l > 1e-12f ? *this / l : Vec3{};
    }
    static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: Cross(Up, Forward) is Right, and swapping them
    // gives -Right.
    static Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    // t isn't clamped, so values outside 0..1 run past the ends.
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Unsigned angle in degrees.
    static float Angle(Vec3 a, Vec3 b) {
        float d = std::sqrt(a.SqrLength() * b.SqrLength());
        // An angle with a zero vector has no meaning and is reported as 0.
        if (d < 1e-15f) return 0;
        // Rounding can push the cosine of parallel vectors just past 1, where acos would return
        // NaN.
        return std::acos(std::clamp(Dot(a, b) / d, -1.0f, 1.0f)) * RAD2DEG;
    }
    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// Rotation as a unit quaternion.
struct Quat {
    // The default is the identity, no turn at all, which needs w = 1.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const Quat&) const = default;
    static constexpr Quat Identity() { return {}; }
    // a * b turns by b first and then by a. The order matters, as rotations in general don't
    // commute.
    Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Gives the same result as q * v * inverse(q) with two cross products, for unit quaternions
    // only. A 90 degree turn about Y has u = (0, 0.707, 0) and w = 0.707; for v = Forward, t * w
    // is (1, 0, 0) and the last term is (0, 0, -1), so the sum is Right.
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Vec3::Cross(u, v) * 2.0f;
        return v + t * w + Vec3::Cross(u, t);
    }
    static Quat AngleAxis(float degrees, Vec3 axis) {
        Vec3 a = axis.Normalized();
        // A quaternion stores the sine and cosine of half the angle.
        float h = degrees * DEG2RAD * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Z, then X, then Y, in degrees (yaw about Y is the common case here).
    static Quat Euler(float xDeg, float yDeg, float zDeg) {
        return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) *
               AngleAxis(zDeg, Vec3::Forward());
    }
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    Vec3 EulerAngles() const;
    Quat Normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        // Falls back to the identity when the length is almost zero.
        return l > 1e-12f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
    // Flipping the axis part undoes the turn only at unit length; otherwise a division by the
    // squared length would be needed.
    Quat Inverse() const { return {-x, -y, -z, w}; }
    static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static Quat Slerp(Quat a, Quat b, float t);
    // Rotation that looks along forward with up as close to the given up as possible.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    // Angle between two rotations in degrees.
    static float Angle(Quat a, Quat b) {
        // The absolute value treats q and -q as the same rotation, and the cap keeps rounding from
        // taking acos out of range.
        float d = std::min(std::fabs(Dot(a, b)), 1.0f);
        // The dot is the cosine of half the angle, hence the factor 2. Turns under about 0.16
        // degrees count as 0, where acos of a float near 1 is too coarse.
        return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * RAD2DEG;
    }
    static Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
        float angle = Angle(from, to);
        // Snaps to the target once the two are as good as equal, and avoids dividing by zero
        // below.
        if (angle == 0) return to;
        // A 90 degree gap with maxDegrees = 30 gives t = 1/3. The cap at 1 prevents overshoot.
        return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
    }
};

// Column-major 4x4 matrix.
struct Mat4 {
    // Row 0, column 3 is m[12], so the translation lies in m[12] to m[14].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Mat4 Identity() { return {}; }
    float& operator()(int row, int col) { return m[col * 4 + row]; }
    float operator()(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const {
        // Column by column, so the four rows are summed side by side (vectorised), each in
        // the same order as the dot product it stands for.
        Mat4 r;
        for (int c = 0; c < 4; ++c) {
            float col[4] = {0, 0, 0, 0};
            // Adds up the left matrix's columns, weighted by column c of o, so a * b applies b to
            // a point first.
            for (int k = 0; k < 4; ++k)
                for (int rr = 0; rr < 4; ++rr) col[rr] += m[k * 4 + rr] * o.m[c * 4 + k];
            for (int rr = 0; rr < 4; ++rr) r.m[c * 4 + rr] = col[rr];
        }
        return r;
    }
    Vec3 MultiplyPoint(Vec3 p) const {
        float w = (*this)(3, 0) * p.x + (*this)(3, 1) * p.y + (*this)(3, 2) * p.z + (*this)(3, 3);
        Vec3 r{(*this)(0, 0) * p.x + (*this)(0, 1) * p.y + (*this)(0, 2) * p.z + (*this)(0, 3),
               (*this)(1, 0) * p.x + (*this)(1, 1) * p.y + (*this)(1, 2) * p.z + (*this)(1, 3),
               (*this)(2, 0) * p.x + (*this)(2, 1) * p.y + (*this)(2, 2) * p.z + (*this)(2, 3)};
        // Affine matrices give w = 1 and skip the divide. With w = 0 the point lies at infinity,
        // and the undivided result is returned.
        return w != 0 && w != 1 ? r / w : r;
    }
    // For directions: translation and the w divide are left out, while rotation and scale still
    // apply, so the length may change.
    Vec3 MultiplyVector(Vec3 p) const {
        return {(*this)(0, 0) * p.x + (*this)(0, 1) * p.y + (*this)(0, 2) * p.z,
                (*this)(1, 0) * p.x + (*this)(1, 1) * p.y + (*this)(1, 2) * p.z,
                (*this)(2, 0) * p.x + (*this)(2, 1) * p.y + (*this)(2, 2) * p.z};
    }
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
    static Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ);
    static Mat4 Ortho(float l, float r, float b, float t, float n, float f);
    static Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up);
    Mat4 Inverse() const;
};

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float InverseLerp(float a, float b, float v) {
    // Works for descending ranges too: a = 10, b = 0, v = 7 gives 0.3. An empty range gives 0
    // instead of 0 / 0.
    return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
// Signed smallest difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    // fmod keeps the sign of its input, so both sides need correcting. From 350 to 10 the
    // remainder is -340, and adding 360 gives 20.
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

}  // namespace engine
