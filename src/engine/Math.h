#pragma once

// Vectors, rotations and the small arithmetic helpers the game relies on, all in single
// precision. The frame is left-handed with y up, z forward and x right; Euler angles are in
// degrees and turn a vector about z first, then about x, then about y.

#include <cmath>

namespace taxi {

// Squared distance below which two points count as the same point.
inline constexpr float kPointEqualityEpsilon = 9.99999944e-11f;
inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;

// A point or direction on a plane: the screen (x right, y down) or the ground (x, z).
struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& o) { return *this = *this + o; }
    Vec2& operator-=(const Vec2& o) { return *this = *this - o; }
    Vec2& operator*=(float s) { return *this = *this * s; }

    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }

    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

constexpr Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}
constexpr float Dot(const Vec2& a, const Vec2& b) {
    return a.x * b.x + a.y * b.y;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
    Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
    Vec3& operator*=(float s) { return *this = *this * s; }

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vec3 Normalized() const;

    // Exact component equality; use PointsEqual for the game's notion of "same point".
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

constexpr Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}
constexpr float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Distance(const Vec3& a, const Vec3& b) {
    return (a - b).Magnitude();
}

inline constexpr Vec3 kVecZero{0, 0, 0};
inline constexpr Vec3 kVecUp{0, 1, 0};
inline constexpr Vec3 kVecForward{0, 0, 1};
inline constexpr Vec3 kVecRight{1, 0, 0};

// Two points are the same when their squared distance is below kPointEqualityEpsilon.
inline bool PointsEqual(const Vec3& a, const Vec3& b) {
    return (a - b).SqrMagnitude() < kPointEqualityEpsilon;
}

// `target` when it lies within `maxDelta` of `current`, else `current` moved `maxDelta` toward it.
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);

inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
// a + (b - a) * t with t clamped to 0..1.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
// Where v lies between a and b, clamped to 0..1; 0 when a equals b.
inline float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
}

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    // Rotation by `degrees` about `axis` (need not be normalised).
    static Quat AngleAxis(float degrees, const Vec3& axis);
    // Rotation of Euler angles in degrees: yaw(y) * pitch(x) * roll(z).
    static Quat Euler(const Vec3& degrees);
    static Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }

    // Euler angles in degrees, each in [0, 360).
    Vec3 EulerAngles() const;
    Quat Normalized() const;
    Quat Inverse() const { return {-x, -y, -z, w}; }

    Quat operator*(const Quat& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // Inline: objects, the physics and the route ask for it many times a step.
    Vec3 operator*(const Vec3& v) const {
        Vec3 u{x, y, z};
        Vec3 t = Cross(u, v) * 2.0f;
        return v + t * w + Cross(u, t);
    }

    friend constexpr bool operator==(const Quat&, const Quat&) = default;
};

inline float Dot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// Angle in degrees between two rotations.
float AngleBetween(const Quat& a, const Quat& b);

// The rotation whose forward axis points along `direction` and whose up axis is as near to
// `up` as the direction allows. A zero direction gives the identity.
Quat Facing(const Vec3& direction, const Vec3& up = kVecUp);

// Normalised linear interpolation from r to s by k clamped to 0..1, along the shorter way;
// k of 1 or more gives s exactly.
Quat Blend(const Quat& r, const Quat& s, float k);

// Wraps an angle in degrees into [0, 360).
float WrapDegrees(float degrees);

}  // namespace taxi
