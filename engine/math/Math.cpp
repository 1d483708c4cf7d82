/*
 * Holds the longer rotation and matrix routines: conversions between quaternions, angles and axes,
 * and the building and inverting of 4x4 matrices. Matrices act on column vectors, so translation
 * sits in column 3 and the rightmost factor of a product applies first. Perspective and Ortho
 * expect view space looking down -Z, which is what LookAt produces, and map depth to -1..1.
 * Degenerate input to LookRotation's forward or to Inverse gives an identity result instead of a
 * division by zero.
 */
#include "engine/math/Math.h"

namespace engine {

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler(): rotation order Z, X, Y.
    Quat q = Normalized();
    // The sine of the X angle, read from the rotation matrix entry that depends on X alone.
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    float ex;
    float ey;
    float ez;
    // Within about 0.26 degrees of straight up or down, Y and Z turn about the same axis and can't
    // be told apart. The whole turn goes to Y and Z becomes 0. The test also keeps rounding from
    // handing asin a value above 1.
    if (std::fabs(sinX) >= 0.99999f) {
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1 - 2.0f * (q.y * q.y + q.z * q.z)) *
             RAD2DEG;
        ez = 0;
    } else {
        ex = std::asin(sinX) * RAD2DEG;
        ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1 - 2.0f * (q.x * q.x + q.y * q.y)) *
             RAD2DEG;
        ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1 - 2.0f * (q.x * q.x + q.z * q.z)) *
             RAD2DEG;
    }
    // Negative angles move up a full turn: -90 comes out as 270.
    auto wrap = [](float a) { return a < 0 ? a + 360.0f : a; };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    float d = Dot(a, b);
    // q and -q are the same rotation, so flipping b when the dot is negative makes the blend take
    // the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(theta) nears zero and the weights below would divide by it. A
    // straight blend, scaled back to unit length, is close enough there.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    // The weights keep the turning speed constant. With d = 0.5, theta is 60 degrees, and at t =
    // 0.5 both weights are sin 30 / sin 60 = 0.577.
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.SqrLength() < 1e-12f) return Identity();
    Vec3 r = Vec3::Cross(up, f);
    // When up is parallel to forward their cross product vanishes, so the Z axis stands in for up.
    // Looking along (0, 1, 0) then gives r = (-1, 0, 0).
    if (r.SqrLength() < 1e-12f) r = Vec3::Cross(Vec3::Forward(), f);
    r = r.Normalized();
    // f and r are perpendicular unit vectors, so u already has length 1.
    Vec3 u = Vec3::Cross(f, r);
    // Rotation matrix columns: r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    // Each branch takes a square root for one quaternion component and divides by s, which is four
    // times that component. Choosing by the trace and the largest diagonal entry keeps s away from
    // zero. Looking along -Z gives the diagonal -1, 1, -1, so the Y branch runs with s = 4 and
    // yields (0, 1, 0, 0), a half turn about Y.
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

// Scales first, then rotates, then translates. Each rotation column is multiplied by its own axis
// scale, and the bottom row stays 0, 0, 0, 1 from the default matrix. q must be of unit length, as
// it isn't normalised here.
Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
    Mat4 r;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r(0, 0) = (1 - 2 * (yy + zz)) * s.x;
    r(1, 0) = (2 * (xy + wz)) * s.x;
    r(2, 0) = (2 * (xz - wy)) * s.x;
    r(0, 1) = (2 * (xy - wz)) * s.y;
    r(1, 1) = (1 - 2 * (xx + zz)) * s.y;
    r(2, 1) = (2 * (yz + wx)) * s.y;
    r(0, 2) = (2 * (xz + wy)) * s.z;
    r(1, 2) = (2 * (yz - wx)) * s.z;
    r(2, 2) = (1 - 2 * (xx + yy)) * s.z;
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float n, float f) {
    Mat4 r;
    float t = 1.0f / std::tan(fovYDeg * DEG2RAD * 0.5f);
    // A new matrix is the identity, and the 1 at (3, 3) would otherwise be added to w.
    for (float& v : r.m) v = 0;
    r(0, 0) = t / aspect;
    r(1, 1) = t;
    r(2, 2) = -(f + n) / (f - n);
    r(2, 3) = -2 * f * n / (f - n);
    // Makes w equal to -z, the distance ahead of the camera, so the later divide shrinks far
    // things. With n = 1 and f = 3, z = -1 ends at depth -1 and z = -3 at depth 1.
    r(3, 2) = -1;
    return r;
}

// Maps the box to -1..1 on each axis and leaves w at 1. With l = 0 and rr = 800, x = 0 becomes -1
// and x = 800 becomes 1. Opposite bounds must differ, since their differences are divisors.
Mat4 Mat4::Ortho(float l, float rr, float b, float t, float n, float f) {
    Mat4 r;
    r(0, 0) = 2 / (rr - l);
    r(1, 1) = 2 / (t - b);
    r(2, 2) = -2 / (f - n);
    r(0, 3) = -(rr + l) / (rr - l);
    r(1, 3) = -(t + b) / (t - b);
    r(2, 3) = -(f + n) / (f - n);
    return r;
}

Mat4 Mat4::LookAt(Vec3 eye, Vec3 target, Vec3 up) {
    // Right-handed view matrix looking down -Z; the world here is left-handed (+Z forward),
    // so the z axis is flipped by the caller's projection convention.
    Vec3 f = (target - eye).Normalized();
    // up must not be parallel to the view direction: the cross product would be zero, and so would
    // the first two rows.
    Vec3 s = Vec3::Cross(f, up).Normalized();
    Vec3 u = Vec3::Cross(s, f);
    Mat4 r;
    r(0, 0) = s.x;
    r(0, 1) = s.y;
    r(0, 2) = s.z;
    r(1, 0) = u.x;
    r(1, 1) = u.y;
    r(1, 2) = u.z;
    r(2, 0) = -f.x;
    r(2, 1) = -f.y;
    r(2, 2) = -f.z;
    // The last column moves the eye to the origin, measured along the new axes. The third entry is
    // positive because its row holds -f.
    r(0, 3) = -Vec3::Dot(s, eye);
    r(1, 3) = -Vec3::Dot(u, eye);
    r(2, 3) = Vec3::Dot(f, eye);
    return r;
}

// Computes the transposed cofactors and divides them by the determinant, so it handles projections
// as well as affine matrices.
Mat4 Mat4::Inverse() const {
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first column, reusing cofactors computed above.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // A matrix too close to singular returns the identity, with no other sign to the caller. A
    // uniform scale of 1e-7 already falls here, its determinant being 1e-21.
    if (std::fabs(det) < 1e-20f) return r;
    det = 1.0f / det;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * det;
    return r;
}

}  // namespace engine
