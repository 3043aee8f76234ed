#include "engine/Math.h"

#include <algorithm>

namespace taxi {

Vec3 Vec3::Normalized() const {
    float m = Magnitude();
    if (m > 1e-5f) return *this / m;
    return kVecZero;
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 toTarget = target - current;
    float sqrDistance = toTarget.SqrMagnitude();
    if (sqrDistance == 0.0f || (maxDelta >= 0.0f && sqrDistance <= maxDelta * maxDelta)) {
        return target;
    }
    float distance = std::sqrt(sqrDistance);
    return current + toTarget / distance * maxDelta;
}

Quat Quat::AngleAxis(float degrees, const Vec3& axis) {
    Vec3 n = axis.Normalized();
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(const Vec3& d) {
    return AngleAxis(d.y, kVecUp) * AngleAxis(d.x, kVecRight) * AngleAxis(d.z, kVecForward);
}

Quat Quat::Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f) return Identity();
    return {x / m, y / m, z / m, w / m};
}

float WrapDegrees(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // fmod of a tiny negative value can round up to exactly 360.
    if (r >= 360.0f) r = 0.0f;
    return r;
}

Vec3 Quat::EulerAngles() const {
    Quat q = Normalized();
    // Entries of the rotation matrix M = Ry * Rx * Rz that the angles are read from.
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    float sinPitch = std::clamp(-m12, -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw, roll;
    if (std::fabs(sinPitch) < 0.9999995f) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis, keep it in yaw.
        yaw = std::atan2(-m20, m00);
        roll = 0.0f;
    }
    return {WrapDegrees(pitch * kRadToDeg), WrapDegrees(yaw * kRadToDeg),
            WrapDegrees(roll * kRadToDeg)};
}

float AngleBetween(const Quat& a, const Quat& b) {
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return 2.0f * std::acos(d) * kRadToDeg;
}

Quat Facing(const Vec3& direction, const Vec3& up) {
    Vec3 forward = direction.Normalized();
    if (forward == kVecZero) return Quat::Identity();
    Vec3 right = Cross(up, forward);
    // Below this Normalized() gives zero, so treat it as looking straight along `up`.
    if (right.SqrMagnitude() < 1e-10f) {
        // Any right axis will do: keep the world's x (its z when looking along x), made
        // square to the direction.
        Vec3 axis = std::fabs(forward.x) < 0.9f ? kVecRight : kVecForward;
        right = axis - forward * Dot(axis, forward);
    }
    right = right.Normalized();
    Vec3 newUp = Cross(forward, right);
    // Columns of the rotation matrix are right, newUp and forward.
    float m00 = right.x, m01 = newUp.x, m02 = forward.x;
    float m10 = right.y, m11 = newUp.y, m12 = forward.y;
    float m20 = right.z, m21 = newUp.z, m22 = forward.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quat Blend(const Quat& r, const Quat& s, float k) {
    float t = Clamp01(k);
    if (t >= 1.0f) return s;
    // Take the shorter way round: q and -q are the same rotation.
    float sign = Dot(r, s) < 0.0f ? -1.0f : 1.0f;
    Quat q{r.x + (s.x * sign - r.x) * t, r.y + (s.y * sign - r.y) * t, r.z + (s.z * sign - r.z) * t,
           r.w + (s.w * sign - r.w) * t};
    return q.Normalized();
}

}  // namespace taxi
