/*
 * Fixes the conventions of the engine's vectors and rotations: the order and sign of Euler turns,
 * the range angles are read back in, and the behaviour at limits such as zero lengths and equal
 * ends. Tables of cases feed the maths functions, and small helpers compare the results with a
 * tolerance, since a rotation has more than one set of angles and two quaternions. The last tests
 * apply the same conventions to objects in a world, where a parent's turn and scale come into
 * play.
 */
#include "engine/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestComponents.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {
namespace {

constexpr float kTolerance = 1e-5f;

::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected,
                                float tolerance = kTolerance) {
    // A NaN in any part fails these comparisons, so it is reported as a mismatch and cannot slip
    // through.
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// The same rotation, whichever of q and -q each side is.
::testing::AssertionResult SameRotation(const Quat& a, const Quat& b, float degrees = 1e-3f) {
    // Comparing the angle and not the four components is what lets q and -q count as equal.
    float angle = AngleBetween(a, b);
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

// Difference between two angles in degrees, the short way round the circle.
float AngleGap(float a, float b) {
    // For 350 and 10 the plain difference is 340, and the smaller of 340 and 20 is the gap of 20.
    // Without this, 359.999 would look far from 0.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// ---------------------------------------------------------------- Euler angles

struct TurnCase {
    // Degrees: x is pitch, y is yaw and z is roll.
    Vec3 euler;
    Vec3 input;
    Vec3 expected;
};

// Each expectation is worked out by hand: roll (z) first, then pitch (x), then yaw (y), with
// y up, z forward and x right; positive pitch tips the nose down, positive yaw turns right.
const TurnCase kTurnCases[] = {
    {{0, 90, 0}, kVecForward, kVecRight},
    {{0, 90, 0}, kVecRight, {0, 0, -1}},
    {{0, -90, 0}, kVecForward, {-1, 0, 0}},
    {{0, 180, 0}, kVecForward, {0, 0, -1}},
    {{90, 0, 0}, kVecForward, {0, -1, 0}},
    {{90, 0, 0}, kVecUp, kVecForward},
    {{-90, 0, 0}, kVecForward, kVecUp},
    {{0, 0, 90}, kVecRight, kVecUp},
    {{0, 0, 90}, kVecUp, {-1, 0, 0}},
    // Composed turns, chosen so that any other order of the three gives another answer.
    {{90, 90, 0}, kVecUp, kVecRight},
    {{90, 90, 0}, kVecForward, {0, -1, 0}},
    {{90, 0, 90}, kVecRight, kVecForward},
    {{0, 90, 90}, kVecRight, kVecUp},
    {{0, 90, 90}, kVecUp, kVecForward},
    {{90, 90, 90}, kVecRight, kVecRight},
};

TEST(EulerTest, TurnsVectorsRollThenPitchThenYaw) {
    for (const TurnCase& c : kTurnCases) {
        SCOPED_TRACE("Euler(" + std::to_string(c.euler.x) + ", " + std::to_string(c.euler.y) +
                     ", " + std::to_string(c.euler.z) + ")");
        // Take {90, 90, 0} applied to up: there is no roll, the pitch tips up onto forward, and
        // the yaw then swings forward to the right. With yaw first, up would stay put and the
        // pitch would leave it at forward.
        EXPECT_TRUE(Near(Quat::Euler(c.euler) * c.input, c.expected));
    }
}

TEST(EulerTest, MatchesProductOfAxisTurns) {
    const Vec3 angles[] = {{30, 45, 60}, {-20, 170, 5}, {75, -130, 210}, {10, 0, -45}};
    const Vec3 probes[] = {kVecForward, kVecRight, kVecUp, {0.3f, -0.5f, 0.8f}};
    for (const Vec3& a : angles) {
        Quat q = Quat::Euler(a);
        Quat roll = Quat::AngleAxis(a.z, kVecForward);
        Quat pitch = Quat::AngleAxis(a.x, kVecRight);
        Quat yaw = Quat::AngleAxis(a.y, kVecUp);
        // A product applies its rightmost factor first, so roll stands last here. The loop below
        // applies the three turns one at a time and so checks the product of quaternions as well.
        EXPECT_TRUE(SameRotation(q, yaw * pitch * roll));
        for (const Vec3& v : probes) {
            EXPECT_TRUE(Near(q * v, yaw * (pitch * (roll * v))));
        }
    }
}

struct EulerRoundTrip {
    Vec3 input;
    Vec3 expected;  // in [0, 360)
};

// Pitch stays strictly between -90 and 90 in these inputs, apart from the full turn, so the angles
// read back are the ones put in, brought into range: -690 plus two turns is 30, and -89 becomes
// 271.
const EulerRoundTrip kEulerRoundTrips[] = {
    {{0, 0, 0}, {0, 0, 0}},         {{10, 20, 30}, {10, 20, 30}},
    {{45, 0, 0}, {45, 0, 0}},       {{0, 270, 0}, {0, 270, 0}},
    {{0, 0, 180}, {0, 0, 180}},     {{0, 180, 0}, {0, 180, 0}},
    {{80, 350, 10}, {80, 350, 10}}, {{-30, -45, -60}, {330, 315, 300}},
    {{-89, 10, 20}, {271, 10, 20}}, {{0, -690, 0}, {0, 30, 0}},
    {{360, 360, 360}, {0, 0, 0}},   {{0, -0.00001f, 0}, {0, 0, 0}},
    {{-0.00001f, 0, 0}, {0, 0, 0}}, {{89, 123, 321}, {89, 123, 321}},
};

TEST(EulerTest, AnglesRoundTripIntoZeroTo360) {
    for (const EulerRoundTrip& c : kEulerRoundTrips) {
        SCOPED_TRACE("Euler(" + std::to_string(c.input.x) + ", " + std::to_string(c.input.y) +
                     ", " + std::to_string(c.input.z) + ")");
        Vec3 out = Quat::Euler(c.input).EulerAngles();
        for (float a : {out.x, out.y, out.z}) {
            EXPECT_GE(a, 0.0f);
            // The upper bound is strict, and tiny negative angles are what tests it. Floats just
            // below 360 lie about 3e-5 apart, so -0.00001 plus 360 rounds to 360 itself and has to
            // come out as 0.
            EXPECT_LT(a, 360.0f);
        }
        // The gap is measured round the circle because an angle expected to be 0 may be read back
        // as slightly less than 360.
        EXPECT_LT(AngleGap(out.x, c.expected.x), 2e-3f) << out.x;
        EXPECT_LT(AngleGap(out.y, c.expected.y), 2e-3f) << out.y;
        EXPECT_LT(AngleGap(out.z, c.expected.z), 2e-3f) << out.z;
    }
}

// Pitches past the vertical and straight up or down have other angles for the same turn.
TEST(EulerTest, AnglesGiveTheSameRotationBeyondAndAtTheVertical) {
    // Here the input angles cannot be expected back: {120, 0, 0} is the same turn as {60, 180,
    // 180}, and at a pitch of 90 or -90 yaw and roll turn about the same line, so only their
    // combination is fixed. The test therefore rebuilds a rotation from the angles and compares
    // the rotations.
    const Vec3 angles[] = {{120, 0, 0},   {-135, 40, 10}, {90, 30, 0},      {90, 30, 20},
                           {-90, 40, 15}, {270, 0, 70},   {89.99f, 10, 50}, {180, 180, 180}};
    for (const Vec3& a : angles) {
        Quat q = Quat::Euler(a);
        Vec3 out = q.EulerAngles();
        for (float v : {out.x, out.y, out.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
        // Pitch is read in [-90, 90], so it lands in [0, 90] or [270, 360).
        EXPECT_TRUE(out.x <= 90.001f || out.x >= 269.999f) << out.x;
        // The tolerance is wider than the default because angles read near the vertical lose
        // precision.
        EXPECT_TRUE(SameRotation(Quat::Euler(out), q, 0.05f))
            << a.x << " " << a.y << " " << a.z << " -> " << out.x << " " << out.y << " " << out.z;
    }
}

TEST(EulerTest, WrapDegreesIntoZeroTo360) {
    struct Case {
        float in, out;
    };
    // The -1e-6 case rounds to exactly 360 if a whole turn is simply added, which the strict upper
    // bound below refuses.
    const Case cases[] = {{0, 0},    {-30, 330},      {720, 0},    {359.5f, 359.5f},
                          {-360, 0}, {1080.5f, 0.5f}, {-1e-6f, 0}, {360, 0}};
    for (const Case& c : cases) {
        float w = WrapDegrees(c.in);
        EXPECT_GE(w, 0.0f) << c.in;
        EXPECT_LT(w, 360.0f) << c.in;
        EXPECT_LT(AngleGap(w, c.out), 1e-3f) << c.in << " -> " << w;
    }
}

// ---------------------------------------------------------------- scalar arithmetic

TEST(LerpTest, ClampsAndHandlesEqualEnds) {
    struct Case {
        float a, b, t, expected;
    };
    const Case lerps[] = {{2, 6, 0.25f, 3}, {2, 6, 0, 2},    {2, 6, 1, 6},     {2, 6, -1, 2},
                          {2, 6, 7, 6},     {6, 2, 0.5f, 4}, {-4, 4, 0.75f, 2}};
    for (const Case& c : lerps) {
        EXPECT_FLOAT_EQ(Lerp(c.a, c.b, c.t), c.expected) << c.a << " " << c.b << " " << c.t;
    }
    // The same struct serves the inverse, with t now holding the value to look up: 5 between 6 and
    // 2 is (5 - 6) / (2 - 6) = 0.25. Values outside the ends clamp to 0 or 1, and equal ends give
    // 0 where the formula would divide by zero.
    const Case inverse[] = {{2, 6, 3, 0.25f}, {2, 6, 2, 0},   {2, 6, 6, 1},
                            {2, 6, 0, 0},     {2, 6, 10, 1},  {6, 2, 5, 0.25f},
                            {3, 3, 3, 0},     {3, 3, 100, 0}, {3, 3, -5, 0}};
    for (const Case& c : inverse) {
        EXPECT_FLOAT_EQ(InverseLerp(c.a, c.b, c.t), c.expected) << c.a << " " << c.b << " " << c.t;
    }
}

TEST(MoveTowardsTest, StepsReachesAndBacksAway) {
    struct Case {
        Vec3 current, target;
        float maxDelta;
        Vec3 expected;
        bool exact;  // the result must be the target itself, not a point near it
    };
    // From the origin to {3, 4, 0} is 5 units, so a step of 2.5 ends halfway and a step of -1
    // backs away by one unit to {-0.6, -0.8, 0}. Once the points coincide there is no direction to
    // move in, and the target is the answer even for a negative step.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, 2, {1, 0, 0}, true},
        {{0, 0, 0}, {3, 4, 0}, 5, {3, 4, 0}, true},
        {{0.1f, 0.2f, 0.3f}, {0.4f, 0.7f, -0.2f}, 100, {0.4f, 0.7f, -0.2f}, true},
        {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}, false},
        {{1, 1, 1}, {1, 1, 11}, 4, {1, 1, 5}, false},
        {{0, 0, 0}, {3, 4, 0}, 0, {0, 0, 0}, false},
        {{0, 0, 0}, {3, 4, 0}, -1, {-0.6f, -0.8f, 0}, false},
        {{1, 2, 3}, {1, 2, 3}, 1, {1, 2, 3}, true},
        {{1, 2, 3}, {1, 2, 3}, -1, {1, 2, 3}, true},
        {{1, 2, 3}, {1, 2, 3}, 0, {1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        Vec3 got = MoveTowards(c.current, c.target, c.maxDelta);
        if (c.exact) {
            EXPECT_EQ(got, c.target) << c.maxDelta;
        } else {
            EXPECT_TRUE(Near(got, c.expected)) << c.maxDelta;
        }
    }
}

TEST(PointsEqualTest, SquaredDistanceThreshold) {
    struct Case {
        Vec3 offset;
        bool same;
    };
    // Points count as equal while their squared distance is below 1e-10, which is a distance of
    // 1e-5. The comparison is strict, and the cases with three equal parts show that the whole
    // distance counts and not each axis alone.
    const Case cases[] = {
        {{0, 0, 0}, true},         {{9.9e-6f, 0, 0}, true},
        {{0, -9.9e-6f, 0}, true},  {{5.7e-6f, 5.7e-6f, 5.7e-6f}, true},  // 9.75e-11 squared
        {{1e-5f, 0, 0}, false},  // squares to the threshold itself
        {{0, 0, 1.01e-5f}, false}, {{5.8e-6f, 5.8e-6f, 5.8e-6f}, false},  // 1.009e-10 squared
        {{0.001f, 0, 0}, false},
    };
    // Away from the origin the sum rounds. Near 0.5 floats lie about 6e-8 apart, so an offset of
    // 1e-5 becomes roughly 1.0014e-5; the cases must keep their outcome despite that.
    const Vec3 bases[] = {{0, 0, 0}, {0.5f, -0.25f, 0.125f}};
    for (const Vec3& base : bases) {
        for (const Case& c : cases) {
            EXPECT_EQ(PointsEqual(base, base + c.offset), c.same)
                << c.offset.x << " " << c.offset.y << " " << c.offset.z;
            EXPECT_EQ(PointsEqual(base + c.offset, base), c.same);
        }
    }
}

// ---------------------------------------------------------------- Facing and Blend

TEST(FacingTest, ForwardAlongDirectionUpNearWorldUp) {
    // The directions are deliberately not all of unit length. The straight and nearly straight
    // vertical ones leave almost nothing of world up to build an up axis from.
    const Vec3 directions[] = {{0, 0, 1},  {1, 0, 0},     {0, 0, -1},          {-1, 0, 0},
                               {1, 1, 0},  {3, -2, 5},    {0.2f, 0.9f, -0.1f}, {0, 1, 0},
                               {0, -1, 0}, {4e-6f, 1, 0}, {0, -1, 3e-6f},      {0, 5, 0}};
    for (const Vec3& d : directions) {
        SCOPED_TRACE(std::to_string(d.x) + " " + std::to_string(d.y) + " " + std::to_string(d.z));
        Quat q = Facing(d);
        Vec3 forward = q * kVecForward;
        Vec3 up = q * kVecUp;
        Vec3 right = q * kVecRight;
        Vec3 n = d.Normalized();
        EXPECT_NEAR(std::sqrt(Dot(q, q)), 1.0f, 1e-5f);
        EXPECT_TRUE(Near(forward, n, 1e-4f));
        EXPECT_NEAR(up.Magnitude(), 1.0f, 1e-4f);
        EXPECT_NEAR(Dot(up, n), 0.0f, 1e-4f);
        // A proper rotation: right, up and forward keep their handedness.
        EXPECT_TRUE(Near(Cross(up, forward), right, 1e-4f));
        // World up with its part along the direction removed is the up axis expected. For {1, 1,
        // 0} that leaves {-0.5, 0.5, 0} before normalising. When almost nothing remains, the
        // direction of up is left open, and only its length and right angle to forward are
        // checked.
        Vec3 flatUp = kVecUp - n * Dot(kVecUp, n);
        if (flatUp.Magnitude() > 1e-3f) {
            EXPECT_TRUE(Near(up, flatUp.Normalized(), 1e-4f));
        }
    }
}

TEST(FacingTest, CustomUpAndZeroDirection) {
    // A zero direction has nothing to face, so the result is no turn at all.
    EXPECT_EQ(Facing(kVecZero), Quat::Identity());
    struct Case {
        Vec3 direction, up;
    };
    const Case cases[] = {{{0, 0, 1}, {1, 0, 0}},
                          {{0, 1, 0}, {0, 0, -1}},
                          {{1, 0, 0}, {1, 0, 0}},  // looking along the asked-for up
                          {{0, 0, 2}, {0, 0, 1}}};
    for (const Case& c : cases) {
        Quat q = Facing(c.direction, c.up);
        Vec3 n = c.direction.Normalized();
        Vec3 forward = q * kVecForward;
        Vec3 up = q * kVecUp;
        EXPECT_TRUE(Near(forward, n, 1e-4f));
        EXPECT_NEAR(up.Magnitude(), 1.0f, 1e-4f);
        EXPECT_NEAR(Dot(up, n), 0.0f, 1e-4f);
        // The same projection as for world up, now with the up asked for. It vanishes for the
        // third case, where any up at a right angle to the direction will do.
        Vec3 flatUp = c.up - n * Dot(c.up, n);
        if (flatUp.Magnitude() > 1e-3f) {
            EXPECT_TRUE(Near(up, flatUp.Normalized(), 1e-4f));
        }
    }
}

TEST(BlendTest, EndsAndShortestWay) {
    const Quat r = Quat::Euler(0, 10, 0);
    const Quat s = Quat::Euler(0, 100, 0);
    // Negating all four parts gives the same rotation, but its dot product with r is negative. A
    // blend that ignored the sign would go the long way round.
    const Quat minusS{-s.x, -s.y, -s.z, -s.w};
    for (const Quat& target : {s, minusS}) {
        // At 1 and beyond the result has to equal the target as given, in either sign.
        for (float k : {1.0f, 1.5f, 100.0f}) EXPECT_EQ(Blend(r, target, k), target) << k;
        // At 0 and below the result stays at r, compared part by part so that a flipped sign would
        // show.
        for (float k : {0.0f, -0.5f, -100.0f}) {
            Quat q = Blend(r, target, k);
            EXPECT_NEAR(q.x, r.x, 1e-6f);
            EXPECT_NEAR(q.y, r.y, 1e-6f);
            EXPECT_NEAR(q.z, r.z, 1e-6f);
            EXPECT_NEAR(q.w, r.w, 1e-6f);
        }
        // Halfway by turn: 45 of the 90 degrees, whichever sign s was given with.
        Quat half = Blend(r, target, 0.5f);
        EXPECT_NEAR(AngleBetween(r, half), 45.0f, 0.05f);
        EXPECT_NEAR(AngleBetween(half, s), 45.0f, 0.05f);
        // The turns go from yaw 10 to yaw 100, so halfway is yaw 55.
        EXPECT_TRUE(Near(half * kVecForward, Quat::Euler(0, 55, 0) * kVecForward, 1e-4f));
        // Any k in between lies on the short arc.
        for (float k : {0.1f, 0.3f, 0.7f, 0.9f}) {
            Quat q = Blend(r, target, k);
            // The two angles add up to the 90 degrees between r and s only when q lies on the
            // short arc; a detour would make the sum larger.
            EXPECT_NEAR(AngleBetween(r, q) + AngleBetween(q, s), 90.0f, 0.05f) << k;
            EXPECT_NEAR(std::sqrt(Dot(q, q)), 1.0f, 1e-5f);
        }
    }
}

// ---------------------------------------------------------------- turning and moving objects

TEST(OwnAxesTest, RotateAboutOwnAxisUsesTheObjectsAxes) {
    test::TestWorld w;
    Object* car = w.world->CreateObject("Car");
    car->SetLocalEulerAngles({0, 90, 0});    // facing world +x, right is world -z
    // The choice of axis shows because the car has been turned: about world right, which is where
    // it faces, its forward axis would not move. About its own right axis the nose tips down and
    // Right stays as it was.
    car->RotateAboutOwnAxis(kVecRight, 90);  // pitch about its own right axis
    EXPECT_TRUE(Near(car->Forward(), {0, -1, 0}));
    EXPECT_TRUE(Near(car->Right(), {0, 0, -1}));

    Object* other = w.world->CreateObject("Other");
    other->SetLocalEulerAngles({0, 90, 0});
    other->RotateAboutOwnAxis(kVecForward, 90);  // roll about its own forward axis
    EXPECT_TRUE(Near(other->Forward(), kVecRight));
    EXPECT_TRUE(Near(other->Up(), {0, 0, 1}));
    EXPECT_TRUE(Near(other->Right(), kVecUp));

    Object* third = w.world->CreateObject("Third");
    // If the length of 2 leaked into the turn, this and the next 45 degrees would not add up to
    // exactly 90.
    third->RotateAboutOwnAxis({0, 2, 0}, 45);  // the axis need not be unit length
    third->RotateAboutOwnAxis(kVecUp, 45);
    EXPECT_TRUE(Near(third->Forward(), kVecRight));
}

TEST(OwnAxesTest, TranslateOwnMovesAlongTheObjectsAxes) {
    test::TestWorld w;
    Object* parent = w.world->CreateObject("Parent");
    parent->SetLocalPosition({5, 0, 5});
    parent->SetLocalEulerAngles({0, 90, 0});
    // The scale is there to show that distances are not stretched: a step of 1 along an own axis
    // is expected to move the car 1 unit in the world, not 2.
    parent->SetLocalScale({2, 2, 2});
    Object* car = w.world->CreateObject("Car", parent);
    car->SetLocalEulerAngles({0, 90, 0});  // faces world -z through the parent

    struct Case {
        Vec3 delta, worldMove;
    };
    // With the parent's 90 degrees and its own, the car is turned by 180, so its right is world -x
    // and its forward world -z. Hence {2, 0, -1} moves it by {-2, 0, 1}, while up is unaffected.
    const Case cases[] = {{{0, 0, 1}, {0, 0, -1}},
                          {{1, 0, 0}, {-1, 0, 0}},
                          {{0, 3, 0}, {0, 3, 0}},
                          {{2, 0, -1}, {-2, 0, 1}}};
    for (const Case& c : cases) {
        // Moves pile up from case to case, so the start is read anew and only the difference is
        // compared.
        Vec3 before = car->Position();
        car->TranslateOwn(c.delta);
        EXPECT_TRUE(Near(car->Position() - before, c.worldMove, 1e-4f));
    }
}

}  // namespace
}  // namespace taxi
