#include "app/Forecast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace taxi {
namespace {

GroundRect Rect(float x, float z, float alongX, float alongZ, float halfWidth, float halfLength) {
    return {{x, z}, {alongX, alongZ}, halfWidth, halfLength};
}

struct OverlapCase {
    const char* name;
    GroundRect a, b;
    bool overlap;
};

TEST(ForecastTest, RectanglesOverlapOnlyWhenNoAxisSeparatesThem) {
    const float d = 0.70710678f;
    const OverlapCase cases[] = {
        {"same place", Rect(0, 0, 0, 1, 0.5f, 1), Rect(0, 0, 1, 0, 0.5f, 1), true},
        {"side by side, apart", Rect(0, 0, 0, 1, 0.5f, 1), Rect(1.2f, 0, 0, 1, 0.5f, 1), false},
        {"side by side, touching", Rect(0, 0, 0, 1, 0.5f, 1), Rect(1.0f, 0, 0, 1, 0.5f, 1), true},
        {"nose to tail, apart", Rect(0, 0, 0, 1, 0.5f, 1), Rect(0, 2.1f, 0, 1, 0.5f, 1), false},
        // A car across the nose: its half width and the taxi's half length meet at 1.5.
        {"crossing car on the nose", Rect(0, 0, 0, 1, 0.5f, 1), Rect(0, 1.4f, 1, 0, 0.5f, 1), true},
        {"crossing car touching", Rect(0, 0, 0, 1, 0.5f, 1), Rect(0, 1.5f, 1, 0, 0.5f, 1), true},
        {"crossing car clear ahead", Rect(0, 0, 0, 1, 0.5f, 1), Rect(0, 1.6f, 1, 0, 0.5f, 1),
         false},
        // Corner to corner: the boxes around them meet, yet only the diagonal tells.
        {"turned, corner clear", Rect(0, 0, 0, 1, 0.5f, 0.5f), Rect(1.1f, 1.1f, d, d, 0.5f, 0.5f),
         false},
        {"turned, corner in", Rect(0, 0, 0, 1, 0.5f, 0.5f), Rect(0.8f, 0.8f, d, d, 0.5f, 0.5f),
         true},
    };
    for (const OverlapCase& c : cases) {
        EXPECT_EQ(Overlap(c.a, c.b), c.overlap) << c.name;
        EXPECT_EQ(Overlap(c.b, c.a), c.overlap) << c.name << ", the other way round";
    }
}

// A route north from the origin, then east: (0,0) -> (0,10) -> (10,10).
RouteLine Corner() {
    RouteLine route;
    route.Assign({{0, 0, 0}, {0, 0, 10}, {0, 0, 10}, {10, 0, 10}});
    return route;
}

TEST(ForecastTest, RouteLineMeasuresAndProjectsAlongItsArc) {
    RouteLine route = Corner();
    EXPECT_FLOAT_EQ(route.Length(), 20);
    struct Case {
        float s;
        Vec2 point, direction;
    };
    const Case cases[] = {{-3, {0, 0}, {0, 1}},
                          {4, {0, 4}, {0, 1}},
                          {12.5f, {2.5f, 10}, {1, 0}},
                          {30, {10, 10}, {1, 0}}};
    for (const Case& c : cases) {
        Vec2 p, dir;
        route.At(c.s, p, dir);
        EXPECT_NEAR(p.x, c.point.x, 1e-5) << c.s;
        EXPECT_NEAR(p.y, c.point.y, 1e-5) << c.s;
        EXPECT_NEAR(dir.x, c.direction.x, 1e-5) << c.s;
        EXPECT_NEAR(dir.y, c.direction.y, 1e-5) << c.s;
    }
    size_t segment = 0;
    float lateral = 0;
    EXPECT_NEAR(route.Project({0.5f, 6}, segment, lateral), 6, 1e-5);
    EXPECT_NEAR(lateral, 0.5f, 1e-5);
    // On the second leg.
    EXPECT_NEAR(route.Project({7, 11}, segment, lateral), 17, 1e-5);
    EXPECT_NEAR(lateral, 1, 1e-5);
    EXPECT_TRUE(route.Matches({{0, 0, 0}, {0, 0, 10}, {0, 0, 10}, {10, 0, 10}}));
    EXPECT_FALSE(route.Matches({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}));
    auto box = route.Bounds(2, 15);
    EXPECT_NEAR(box[0], 0, 1e-5);
    EXPECT_NEAR(box[1], 2, 1e-5);
    EXPECT_NEAR(box[2], 5, 1e-5);
    EXPECT_NEAR(box[3], 10, 1e-5);
}

// A walk along the route with a hint finds exactly what a search of the whole route finds,
// wherever the next arc lies: a little on, many segments on, back, off either end, exactly at
// a route point.
TEST(ForecastTest, RouteLineWalkFindsWhatTheSearchFinds) {
    // A zig-zag of 40 short legs of uneven lengths, so that segments and arcs do not line up.
    std::vector<Vec3> points;
    for (int i = 0; i <= 40; ++i) {
        points.push_back({static_cast<float>(i % 2) * 0.7f, 0,
                          static_cast<float>(i) * 0.3f + static_cast<float>(i % 3) * 0.11f});
    }
    RouteLine route;
    route.Assign(points);
    const float length = route.Length();
    std::vector<float> arcs;
    for (float s = 0; s < 3; s += 0.05f) arcs.push_back(s);  // a little on at a time
    arcs.insert(arcs.end(), {length * 0.8f, length * 0.81f,  // many segments on
                             1.0f, 0.2f,                     // back
                             -2.0f, length + 5, length,      // off the ends, the very end
                             0.0f, length * 0.5f, std::numeric_limits<float>::quiet_NaN(), 2.0f});
    // Exactly at each route point's arc, summed as the line sums it.
    float arc = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        arc += (Flat(points[i]) - Flat(points[i - 1])).Magnitude();
        arcs.push_back(arc);
    }
    size_t hint = 0;
    for (float s : arcs) {
        Vec2 searched, searchedDir, walked, walkedDir;
        route.At(s, searched, searchedDir);
        route.At(s, walked, walkedDir, hint);
        if (std::isnan(s)) {
            EXPECT_EQ(std::isnan(walked.x), std::isnan(searched.x));
            continue;
        }
        EXPECT_EQ(walked.x, searched.x) << s;
        EXPECT_EQ(walked.y, searched.y) << s;
        EXPECT_EQ(walkedDir.x, searchedDir.x) << s;
        EXPECT_EQ(walkedDir.y, searchedDir.y) << s;
    }
}

RunForecast Straight(float speed, bool moving, bool holding, int slowDown) {
    RunForecast f;
    f.speed = speed;
    f.moving = moving;
    f.holding = holding;
    f.slowDownFrame = slowDown;
    f.maxSpeed = 8;
    f.minSpeed = 0;
    f.frameTime = 1.0f / 60;
    return f;
}

TEST(ForecastTest, ForecastFollowsThePlayerCarsThrottle) {
    std::vector<float> arcs;
    // Held from standing: the speed closes on the top speed, so two seconds cover a little
    // less than two seconds at full speed.
    PredictRun(Straight(0, false, true, -1), 121, arcs);
    ASSERT_EQ(arcs.size(), 121u);
    EXPECT_FLOAT_EQ(arcs.front(), 0);
    EXPECT_GT(arcs.back(), 8 * 2 - 2.0f);
    EXPECT_LT(arcs.back(), 8 * 2);
    EXPECT_TRUE(std::is_sorted(arcs.begin(), arcs.end()));

    // Let go at full speed: the frame-counted slow-down stops the car within a few units.
    PredictRun(Straight(8, true, false, 0), 240, arcs);
    EXPECT_GT(arcs.back(), 0.5f);
    EXPECT_LT(arcs.back(), 3.0f);
    EXPECT_FLOAT_EQ(arcs[200], arcs.back());

    // Not moving and not held: the car stands.
    PredictRun(Straight(5, false, false, -1), 60, arcs);
    EXPECT_FLOAT_EQ(arcs.back(), 0);

    // Rolling with no slow-down running keeps its speed.
    PredictRun(Straight(6, true, false, -1), 61, arcs);
    EXPECT_NEAR(arcs.back(), 6, 1e-3);
}

TEST(ForecastTest, ForecastWaitsAtStopsAndEndsAtTheZone) {
    std::vector<float> arcs;
    RunForecast f = Straight(8, true, true, -1);
    f.stops = {{4, 1.0f}};
    PredictRun(f, 120, arcs);
    // It reaches the stop in about half a second and stands there for a second.
    EXPECT_FLOAT_EQ(arcs[60], 4);
    EXPECT_FLOAT_EQ(arcs[80], 4);
    EXPECT_GT(arcs.back(), 4);

    // Standing at a stop with half its wait left.
    f.arc = 4;
    f.stops = {{4, 0.5f}};
    PredictRun(f, 60, arcs);
    EXPECT_FLOAT_EQ(arcs[25], 4);
    EXPECT_GT(arcs.back(), 4);

    f = Straight(8, true, true, -1);
    f.haltAt = 3;
    PredictRun(f, 120, arcs);
    EXPECT_FLOAT_EQ(arcs.back(), 3);
}

TEST(ForecastTest, ConflictsWithCarsThatCrossTheWayAtTheSameTime) {
    RouteLine route;
    route.Assign({{0, 0, 0}, {0, 0, 100}});
    std::vector<float> arcs;
    for (int n = 0; n < 180; ++n) arcs.push_back(8.0f * static_cast<float>(n) / 60);  // 8 units/s
    const float dt = 1.0f / 60;
    auto crossing = [](float startX, float z, float speed, float from = 0) {
        Mover m;
        m.position = {startX, z};
        m.velocity = {speed, 0};
        m.along = {1, 0};
        m.from = from;
        return m;
    };
    // The taxi reaches z = 16 after 2 s; a car from x = -12 at 6 units/s is there then too.
    float t = FirstConflict(arcs, route, {crossing(-12, 16, 6)}, dt, Margins{});
    EXPECT_GT(t, 1.5f);
    EXPECT_LT(t, 2.1f);
    // The same car two seconds later: the taxi is long gone.
    EXPECT_EQ(FirstConflict(arcs, route, {crossing(-24, 16, 6)}, dt, Margins{}), kNoConflict);
    // A car that will only appear later, where the taxi stands then.
    t = FirstConflict(arcs, route, {crossing(-3, 16, 6, 1.6f)}, dt, Margins{});
    EXPECT_GT(t, 1.5f);
    EXPECT_LT(t, 2.2f);
    // A car driving alongside the road, not across it.
    Mover alongside;
    alongside.position = {4, 0};
    alongside.velocity = {0, 8};
    alongside.along = {0, 1};
    EXPECT_EQ(FirstConflict(arcs, route, {alongside}, dt, Margins{}), kNoConflict);
    // A standing taxi and a car that passes in front of it.
    std::vector<float> standing(180, 0.0f);
    EXPECT_EQ(FirstConflict(standing, route, {crossing(-12, 4, 6)}, dt, Margins{}), kNoConflict);
    EXPECT_NE(FirstConflict(standing, route, {crossing(-12, 2.2f, 6)}, dt, Margins{}), kNoConflict);
}

// What FirstConflict answers, worked out plainly: every stride-th frame from the mover's
// first, the exact test and nothing else.
float PlainFirstConflict(const std::vector<float>& arcs, const RouteLine& route,
                         const std::vector<Mover>& movers, float frameTime, const Margins& margins,
                         int stride) {
    float earliest = kNoConflict;
    for (const Mover& m : movers) {
        const float from = std::max(0.0f, m.from);
        const float until = std::min(frameTime * static_cast<float>(arcs.size()), m.until);
        if (from > until) continue;
        for (size_t n = static_cast<size_t>(std::ceil(from / frameTime)); n < arcs.size();
             n += static_cast<size_t>(stride)) {
            const float time = frameTime * static_cast<float>(n);
            if (time >= earliest || time > until) break;
            GroundRect car;
            route.At(arcs[n], car.center, car.along);
            car.halfWidth = kCarHalfWidth + margins.across;
            car.halfLength = kCarHalfLength + margins.along;
            GroundRect other{m.position + m.velocity * (time - m.from), m.along,
                             m.halfWidth + margins.across, m.halfLength + margins.along};
            if (Overlap(car, other)) {
                earliest = time;
                break;
            }
        }
    }
    return earliest;
}

TEST(ForecastTest, FirstConflictFindsWhatTheExactTestFindsAtEveryFrame) {
    // A winding road, and runs along it that stand, crawl, drive on, stop and turn back.
    std::vector<Vec3> points;
    for (int i = 0; i <= 60; ++i) {
        const float t = static_cast<float>(i) * 0.25f;
        points.push_back({6 * std::sin(t), 0, 3 * t + 2 * std::cos(0.7f * t)});
    }
    RouteLine route;
    route.Assign(points);
    const float dt = 1.0f / 60;
    struct Run {
        const char* name;
        float start, speed;  // units a second
        float turnBackAt;    // seconds; 0: never
    };
    const Run runs[] = {{"standing", 5, 0, 0}, {"crawling", 5, 0.5f, 0},  {"driving", 0, 8, 0},
                        {"fast", 2, 14, 0},    {"stopping", 10, 8, 1.5f}, {"backing", 30, -3, 0}};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    int conflicts = 0;
    for (const Run& run : runs) {
        std::vector<float> arcs;
        float s = run.start, speed = run.speed;
        for (int n = 0; n < 180; ++n) {
            arcs.push_back(s);
            if (run.turnBackAt > 0 && static_cast<float>(n) * dt >= run.turnBackAt) speed = 0;
            s += speed * dt;
        }
        for (int scene = 0; scene < 40; ++scene) {
            std::vector<Mover> movers;
            for (int i = 0; i < 6; ++i) {
                Mover m;
                m.position = {-30 + 60 * unit(random), -5 + 60 * unit(random)};
                const float heading = 6.2832f * unit(random);
                m.along = {std::sin(heading), std::cos(heading)};
                m.velocity = m.along * (12 * unit(random) * (i == 0 ? 0.0f : 1.0f));
                m.halfWidth = 0.4f + unit(random);
                m.halfLength = 0.8f + 2 * unit(random);
                m.from = unit(random) < 0.3f ? 2 * unit(random) - 0.5f : 0.0f;
                if (unit(random) < 0.3f) m.until = m.from + 2 * unit(random);
                movers.push_back(m);
            }
            for (int stride : {1, 3}) {
                const Margins margins{0.2f + 0.3f * unit(random), 0.3f + 0.5f * unit(random)};
                const float got = FirstConflict(arcs, route, movers, dt, margins, stride);
                EXPECT_EQ(got, PlainFirstConflict(arcs, route, movers, dt, margins, stride))
                    << run.name << ", scene " << scene << ", stride " << stride;
                if (got != kNoConflict) ++conflicts;
            }
        }
    }
    // Both answers come up often enough for the comparison to mean something.
    EXPECT_GT(conflicts, 40);
    EXPECT_LT(conflicts, 440);
}

}  // namespace
}  // namespace taxi
