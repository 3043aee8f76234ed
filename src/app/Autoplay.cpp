#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Prefs.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "gameflow/SavedKeys.h"
#include "route/CarPath.h"
#include "route/NodeScript.h"
#include "route/PlayerController.h"
#include "traffic/Traffic.h"
#include "traffic/TrafficPooler.h"

namespace taxi {

namespace {

// Seconds of driving the careful player looks ahead before going on, and a little more
// before moving off again once it has stopped, so that it does not creep on and off.
constexpr float kLookAhead = 3.2f;
constexpr float kLookAheadToMoveOff = 3.6f;
// Frames the way must stay clear before the player moves off again.
constexpr int kClearFramesToMoveOff = 3;
// The player looks at the traffic anew every few frames (a tenth of a second at 60 frames a
// second), and at once when the pointer changes.
constexpr int kJudgeEveryFrames = 6;
// A person takes a moment before tapping a control of a screen that has just come up.
constexpr int kScreenPauseFrames = 18;
// Where the player holds the screen to drive: low in the middle, away from the controls.
constexpr Vec2 kDrivePoint{0.5f, 0.82f};

// The player car's control, as the forecast needs it: holding closes this fraction of the
// gap to the top speed per second of frame time; the slow-down after a release blends toward
// the lowest speed by a factor that grows by kSlowDownStep a frame until it passes 1.
constexpr float kThrottleRate = 5;
constexpr float kSlowDownStep = 0.01f;
// Half the length of the player's car: a zone halts it with its nose at the zone's edge.
constexpr float kCarHalfLength = 1.0f;
constexpr float kCarHalfWidth = 0.5f;
// The car counts as at a stop node this close to it along the route (the route follower
// arrives within its arrival radius).
constexpr float kAtStopNode = 0.3f;
// A zone that lies farther than this from the route is not on the car's way.
constexpr float kZoneOffRoute = 2.0f;

constexpr std::string_view kRevive = "Revive";
constexpr std::string_view kNext = "Next";
constexpr std::string_view kPlay = "Play";
constexpr std::string_view kCloseMessage = "DisableGesturePanel";

Vec2 Flat(const Vec3& v) {
    return {v.x, v.z};
}
Vec2 Plus(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 Minus(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 Times(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
float Dot2(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
float Length2(Vec2 a) {
    return std::sqrt(Dot2(a, a));
}
// The right-hand perpendicular on the ground (x right, z forward).
Vec2 Across(Vec2 along) {
    return {along.y, -along.x};
}
Vec2 Unit(Vec2 a, Vec2 fallback = {0, 1}) {
    float n = Length2(a);
    return n > 1e-6f ? Times(a, 1.0f / n) : fallback;
}

struct Box {
    float minX, minZ, maxX, maxZ;
    bool Meets(const Box& o) const {
        return minX <= o.maxX && o.minX <= maxX && minZ <= o.maxZ && o.minZ <= maxZ;
    }
};

Box AroundSegment(Vec2 a, Vec2 b, float pad) {
    return {std::min(a.x, b.x) - pad, std::min(a.y, b.y) - pad, std::max(a.x, b.x) + pad,
            std::max(a.y, b.y) + pad};
}

std::string OneDecimal(double seconds) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(1) << seconds;
    return out.str();
}

}  // namespace

// ------------------------------------------------------------------ looking ahead

bool Overlap(const GroundRect& a, const GroundRect& b) {
    const Vec2 axes[4] = {a.along, Across(a.along), b.along, Across(b.along)};
    const Vec2 between = Minus(b.center, a.center);
    for (const Vec2& n : axes) {
        float ra = a.halfLength * std::fabs(Dot2(a.along, n)) +
                   a.halfWidth * std::fabs(Dot2(Across(a.along), n));
        float rb = b.halfLength * std::fabs(Dot2(b.along, n)) +
                   b.halfWidth * std::fabs(Dot2(Across(b.along), n));
        if (std::fabs(Dot2(between, n)) > ra + rb) return false;
    }
    return true;
}

void RouteLine::Assign(const std::vector<Vec3>& points) {
    points_.clear();
    arc_.clear();
    sourceCount_ = points.size();
    if (!points.empty()) {
        sourceFirst_ = points.front();
        sourceLast_ = points.back();
    }
    // Repeated points (a curve's samples can coincide) make segments without a direction.
    for (const Vec3& p : points) {
        Vec2 q = Flat(p);
        if (!points_.empty() && Length2(Minus(q, points_.back())) < 1e-5f) continue;
        arc_.push_back(points_.empty() ? 0.0f : arc_.back() + Length2(Minus(q, points_.back())));
        points_.push_back(q);
    }
}

bool RouteLine::Matches(const std::vector<Vec3>& points) const {
    if (points.size() != sourceCount_) return false;
    return points.empty() || (points.front() == sourceFirst_ && points.back() == sourceLast_);
}

void RouteLine::At(float s, Vec2& point, Vec2& direction) const {
    if (points_.empty()) {
        point = {};
        direction = {0, 1};
        return;
    }
    if (points_.size() == 1) {
        point = points_.front();
        direction = {0, 1};
        return;
    }
    s = std::clamp(s, 0.0f, arc_.back());
    size_t k = static_cast<size_t>(std::upper_bound(arc_.begin(), arc_.end(), s) - arc_.begin());
    k = std::clamp<size_t>(k, 1, points_.size() - 1) - 1;
    const Vec2 a = points_[k], b = points_[k + 1];
    const float span = arc_[k + 1] - arc_[k];
    const float t = span > 0 ? (s - arc_[k]) / span : 0.0f;
    point = Plus(a, Times(Minus(b, a), t));
    direction = Unit(Minus(b, a));
}

float RouteLine::Project(Vec2 p, size_t& segment, float& lateral) const {
    if (points_.size() < 2) {
        lateral = points_.empty() ? 0 : Length2(Minus(p, points_.front()));
        return 0;
    }
    const size_t last = points_.size() - 2;
    auto nearestIn = [&](size_t from, size_t to, size_t& best, float& bestDistance) {
        float bestS = 0;
        for (size_t k = from; k <= to; ++k) {
            const Vec2 a = points_[k], b = points_[k + 1];
            const Vec2 ab = Minus(b, a);
            const float n2 = Dot2(ab, ab);
            const float t = n2 > 0 ? std::clamp(Dot2(Minus(p, a), ab) / n2, 0.0f, 1.0f) : 0.0f;
            const float d = Length2(Minus(p, Plus(a, Times(ab, t))));
            // Ties go to the later segment: the car is past a corner it touches.
            if (d <= bestDistance) {
                bestDistance = d;
                best = k;
                bestS = arc_[k] + t * std::sqrt(n2);
            }
        }
        return bestS;
    };
    // The car moves a few points a frame at most: look near where it was first.
    size_t from = segment > 2 ? segment - 2 : 0;
    size_t to = std::min(last, segment + 24);
    if (from > last) from = 0;
    float bestDistance = 1e30f;
    size_t best = 0;
    float s = nearestIn(from, to, best, bestDistance);
    if (bestDistance > 3.0f) {
        bestDistance = 1e30f;
        s = nearestIn(0, last, best, bestDistance);
    }
    segment = best;
    lateral = bestDistance;
    return s;
}

std::array<float, 4> RouteLine::Bounds(float from, float to) const {
    Vec2 a, b, direction;
    At(from, a, direction);
    At(to, b, direction);
    std::array<float, 4> box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                             std::max(a.y, b.y)};
    auto first = std::upper_bound(arc_.begin(), arc_.end(), from);
    auto last = std::upper_bound(arc_.begin(), arc_.end(), to);
    for (auto it = first; it != last; ++it) {
        const Vec2& p = points_[static_cast<size_t>(it - arc_.begin())];
        box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x),
               std::max(box[3], p.y)};
    }
    return box;
}

void PredictRun(const RunForecast& f, int frames, std::vector<float>& arcs) {
    arcs.clear();
    float s = f.arc;
    float speed = f.speed;
    bool moving = f.moving;
    int slowDown = f.holding ? -1 : f.slowDownFrame;
    size_t nextStop = 0;
    float waitLeft = 0;
    // A stop the car stands at now holds it for what is left of its wait.
    if (!f.stops.empty() && f.stops.front().arc <= s + kAtStopNode) {
        waitLeft = f.stops.front().seconds;
        nextStop = 1;
    }
    for (int n = 0; n < frames; ++n) {
        arcs.push_back(s);
        if (f.holding) {
            moving = true;
            speed = Lerp(speed, f.maxSpeed, kThrottleRate * f.frameTime);
        } else if (slowDown >= 0) {
            const float t = kSlowDownStep * static_cast<float>(slowDown);
            speed = Lerp(speed, f.minSpeed, t);
            ++slowDown;
            if (t > 1) slowDown = -1;
        }
        if (waitLeft > 0) {
            waitLeft -= f.frameTime;
            continue;
        }
        if (!moving || s >= f.haltAt) continue;
        float next = s + speed * f.frameTime;
        if (nextStop < f.stops.size() && next >= f.stops[nextStop].arc) {
            next = f.stops[nextStop].arc;
            waitLeft = f.stops[nextStop].seconds;
            ++nextStop;
        }
        s = std::min(next, f.haltAt);
    }
}

float FirstConflict(const std::vector<float>& arcs, const RouteLine& route,
                    const std::vector<Mover>& movers, float frameTime, const Margins& margins,
                    int stride) {
    if (arcs.empty() || movers.empty() || route.Empty()) return kNoConflict;
    stride = std::max(1, stride);
    const float horizon = frameTime * static_cast<float>(arcs.size());
    const float carHalfWidth = kCarHalfWidth + margins.across;
    const float carHalfLength = kCarHalfLength + margins.along;

    // Where the car can be at all over the look-ahead, for a quick test of each mover.
    Vec2 first, last, direction;
    route.At(arcs.front(), first, direction);
    route.At(arcs.back(), last, direction);
    Box reach = AroundSegment(first, last, carHalfLength + carHalfWidth);
    for (size_t n = 0; n < arcs.size(); n += 8) {
        Vec2 p;
        route.At(arcs[n], p, direction);
        reach = {std::min(reach.minX, p.x - carHalfLength - carHalfWidth),
                 std::min(reach.minZ, p.y - carHalfLength - carHalfWidth),
                 std::max(reach.maxX, p.x + carHalfLength + carHalfWidth),
                 std::max(reach.maxZ, p.y + carHalfLength + carHalfWidth)};
    }

    float earliest = kNoConflict;
    for (const Mover& m : movers) {
        const float from = std::max(0.0f, m.from);
        const float until = std::min(horizon, m.until);
        if (from > until) continue;
        const float halfWidth = m.halfWidth + margins.across;
        const float halfLength = m.halfLength + margins.along;
        const Vec2 start = Plus(m.position, Times(m.velocity, from - m.from));
        const Vec2 end = Plus(m.position, Times(m.velocity, until - m.from));
        if (!AroundSegment(start, end, halfLength + halfWidth).Meets(reach)) continue;
        const size_t firstFrame = static_cast<size_t>(std::ceil(from / frameTime));
        for (size_t n = firstFrame; n < arcs.size(); n += static_cast<size_t>(stride)) {
            const float time = frameTime * static_cast<float>(n);
            if (time >= earliest || time > until) break;
            GroundRect car;
            route.At(arcs[n], car.center, car.along);
            car.halfWidth = carHalfWidth;
            car.halfLength = carHalfLength;
            GroundRect other{Plus(m.position, Times(m.velocity, time - m.from)), m.along, halfWidth,
                             halfLength};
            if (Overlap(car, other)) {
                earliest = time;
                break;
            }
        }
    }
    return earliest;
}

// ------------------------------------------------------------------ the player

Autoplay::Autoplay(AutoplayStyle style, std::ostream& report, int lastLevel)
    : style_(style), report_(report), lastLevel_(lastLevel) {
    movers_.reserve(32);
    arcs_.reserve(512);
}

Autoplay::~Autoplay() = default;

HeadlessBackend::Driver Autoplay::AsDriver() {
    return [this](World& world, PointerSample& pointer) { Drive(world, pointer); };
}

bool Autoplay::SceneChanged(World& world) const {
    if (world.CurrentScene() != scannedScene_) return true;
    // A reload of the same scene replaces every object, the anchor with them.
    if (!anchor_) return world.FrameCount() - scannedFrame_ >= 30;
    return false;
}

void Autoplay::Rescan(World& world) {
    controls_.clear();
    traffic_.clear();
    pools_.clear();
    zones_.clear();
    player_ = nullptr;
    for (Component* c : world.ComponentsInOrder()) {
        if (c->IsDestroyed()) continue;
        if (auto* button = dynamic_cast<Button*>(c)) {
            controls_.emplace_back(button);
        } else if (auto* traffic = dynamic_cast<Traffic*>(c)) {
            traffic_.emplace_back(traffic);
        } else if (auto* pooler = dynamic_cast<TrafficPooler*>(c)) {
            pools_.push_back({Ref<TrafficPooler>(pooler), 0, false, {}});
        } else if (auto* body = dynamic_cast<ContactBody*>(c)) {
            const std::string& tag = c->GetObject().Tag();
            if (body->Sensor && (tag == "pick" || tag == "drop")) {
                zones_.push_back({Ref<ContactBody>(body), 0, false});
            }
        } else if (auto* player = dynamic_cast<PlayerController*>(c)) {
            player_ = player;
        }
    }
    anchor_ = nullptr;
    for (const auto& root : world.Roots()) {
        if (!root->IsDestroyed()) {
            anchor_ = root.get();
            break;
        }
    }
    scannedScene_ = world.CurrentScene();
    scannedFrame_ = world.FrameCount();
    sceneStart_ = world.Time();
    route_ = RouteLine();
    routeSegment_ = 0;
    progress_ = 0;
    stops_.clear();
    lastScreen_ = Screen::None;
    screenFrames_ = 0;
    clearFrames_ = 0;
    if (player_ && targetLevel_ < 0) {
        targetLevel_ = std::max(lastLevel_ + 1, LoadInt(world, keys::kLevelNumber) + 1);
    }
    if (player_ && awaitingNext_) {
        awaitingNext_ = false;
        if (LoadInt(world, keys::kLevelNumber) >= targetLevel_) finished_ = true;
    }
}

Button* Autoplay::ActiveControl(std::string_view operation) const {
    for (const Ref<Button>& ref : controls_) {
        Button* b = ref.Get();
        if (b && b->IsActive() && b->Interactable && b->Operation == operation) return b;
    }
    return nullptr;
}

void Autoplay::Press(PointerSample& pointer, Vec2 at) {
    pointer.position = at;
    pointer.down = true;
    down_ = true;
}

void Autoplay::Release(World& world, PointerSample& pointer) {
    pointer.down = false;
    if (down_) releasedAtFrame_ = world.FrameCount();
    down_ = false;
}

void Autoplay::Tap(World& world, const Button& control, PointerSample& pointer) {
    // A tap needs the pointer up first.
    if (down_) {
        Release(world, pointer);
        return;
    }
    Press(pointer, ComputeScreenRect(control.GetObject(), world.ScreenSize()).Center());
    releaseNext_ = true;
}

void Autoplay::Drive(World& world, PointerSample& pointer) {
    if (style_ == AutoplayStyle::Off || finished_) return;
    if (SceneChanged(world)) Rescan(world);
    if (finished_) return;
    if (releaseNext_) {
        releaseNext_ = false;
        Release(world, pointer);
        return;
    }
    if (Screens(world, pointer)) return;
    Steer(world, pointer);
}

bool Autoplay::Screens(World& world, PointerSample& pointer) {
    Screen screen = Screen::None;
    Button* control = nullptr;
    if ((control = ActiveControl(kRevive))) {
        screen = Screen::GameOver;
    } else if ((control = ActiveControl(kNext))) {
        screen = Screen::LevelComplete;
    } else if ((control = ActiveControl(kPlay))) {
        screen = Screen::MainMenu;
    }
    if (screen != lastScreen_) {
        lastScreen_ = screen;
        screenFrames_ = 0;
        reportedScreen_ = false;
    } else {
        ++screenFrames_;
    }
    if (screen == Screen::None) return false;

    if (!reportedScreen_) {
        reportedScreen_ = true;
        const int level = LoadInt(world, keys::kLevelNumber);
        const double played = world.Time() - sceneStart_;
        if (screen == Screen::GameOver) {
            report_ << "level " << level << ": crashed at " << OneDecimal(played) << " s\n";
        } else if (screen == Screen::LevelComplete) {
            report_ << "level " << level << " done: " << OneDecimal(played) << " s, money "
                    << LoadInt(world, keys::kTotalScore) << "\n";
        }
    }
    if (screenFrames_ < kScreenPauseFrames) {
        if (down_) Release(world, pointer);
        return true;
    }
    if (screen == Screen::LevelComplete) awaitingNext_ = true;
    Tap(world, *control, pointer);
    return true;
}

void Autoplay::Steer(World& world, PointerSample& pointer) {
    PlayerController* player = player_.Get();
    CarPath* car = player ? player->Car() : nullptr;
    if (!player || !car) return;
    TrackRoute(world, *car);
    TrackTraffic(world);

    Button* closeMessage = ActiveControl(kCloseMessage);
    if (!player->CanControl) {
        // Taps do not drive now: a good moment to close the message.
        if (closeMessage) {
            Tap(world, *closeMessage, pointer);
        } else if (down_) {
            Release(world, pointer);
        }
        return;
    }
    if (route_.Empty()) {
        if (down_) Release(world, pointer);
        return;
    }

    const bool hold = WantToHold(world, *player, *car);
    if (hold) {
        if (!down_) {
            // Pressing on the message's control also closes it when the pointer goes up.
            Vec2 at =
                closeMessage
                    ? ComputeScreenRect(closeMessage->GetObject(), world.ScreenSize()).Center()
                    : Vec2{world.ScreenSize().x * kDrivePoint.x,
                           world.ScreenSize().y * kDrivePoint.y};
            Press(pointer, at);
        } else if (!car->StartCar) {
            // Held through a halt: the car moves off only at a new press.
            Release(world, pointer);
        }
        return;
    }
    if (down_) {
        Release(world, pointer);
    } else if (car->StartCar && car->Speed > 0.05f && !player->IsSlowingDown()) {
        // Rolling with nothing slowing it (after a revive): a tap starts the slow-down.
        Press(pointer,
              {world.ScreenSize().x * kDrivePoint.x, world.ScreenSize().y * kDrivePoint.y});
        releaseNext_ = true;
    }
}

void Autoplay::TrackRoute(World& world, const CarPath& car) {
    if (!route_.Matches(car.points)) {
        route_.Assign(car.points);
        routeSegment_ = 0;
        stops_.clear();
        size_t hint = 0;
        for (const Ref<Object>& ref : car.Nodes) {
            const NodeScript* node = NodeOf(ref);
            if (!node || !node->StopPoint) continue;
            float lateral = 0;
            float arc = route_.Project(Flat(ref->Position()), hint, lateral);
            stops_.push_back({arc, node->StopTime, -1.0, false});
        }
        // Zones stand still: where each halts the car is worked out once per route.
        for (Zone& zone : zones_) {
            const ContactBody* body = zone.body.Get();
            if (!body) continue;
            size_t segment = 0;
            float lateral = 0;
            float arc = route_.Project(Flat(body->GetObject().Position()), segment, lateral);
            zone.onRoute = lateral <= kZoneOffRoute;
            zone.haltArc = arc - std::max(body->Size.x, body->Size.z) * 0.5f - kCarHalfLength;
        }
    }
    if (route_.Empty()) return;
    float lateral = 0;
    progress_ = route_.Project(Flat(car.GetObject().Position()), routeSegment_, lateral);
    for (StopNode& stop : stops_) {
        if (stop.passed) continue;
        if (stop.arrivedAt < 0 && std::fabs(progress_ - stop.arc) <= kAtStopNode) {
            stop.arrivedAt = world.Time();
        }
        if (progress_ > stop.arc + 0.1f) stop.passed = true;
    }
}

namespace {

// A traffic car as it drives now, from `position`, first seen `from` seconds from now.
Mover MoverOf(const Traffic& traffic, Vec2 position, float from) {
    const Object& o = traffic.GetObject();
    Mover m;
    m.position = position;
    m.along = Unit(Flat(o.Forward()));
    if (!traffic.StopCar) {
        m.velocity = Times(m.along, traffic.Speed);
    } else if (const RigidBody* body = o.GetComponent<RigidBody>()) {
        // A car that was hit drives no more, but may still slide from the push.
        m.velocity = Flat(body->Velocity());
    }
    if (const ContactBody* shape = o.GetComponent<ContactBody>()) {
        m.halfWidth = shape->Size.x * 0.5f;
        m.halfLength = shape->Size.z * 0.5f;
    }
    m.from = from;
    return m;
}

}  // namespace

void Autoplay::TrackTraffic(World& world) {
    for (Pool& pool : pools_) {
        const TrafficPooler* pooler = pool.pooler.Get();
        if (pool.seen || !pooler || !pooler->IsActive()) continue;
        for (const Ref<Object>& car : pooler->Cars) {
            if (car && car->ActiveInHierarchy()) {
                // The pool shows its first car as it starts, and a new one every StayTime
                // seconds of game time from then on.
                pool.seen = true;
                pool.startedAt = world.Time();
                break;
            }
        }
        if (!pool.seen) continue;
        // Any of its cars may come next, from the start point; they keep their headings.
        const Object* start = pooler->StartPoint.Get();
        for (const Ref<Object>& car : pooler->Cars) {
            Traffic* traffic = car ? car->GetComponent<Traffic>() : nullptr;
            if (traffic && start) {
                pool.next.emplace_back(Ref<Traffic>(traffic),
                                       MoverOf(*traffic, Flat(start->Position()), 0));
            }
        }
    }
}

void Autoplay::GatherMovers(World& world, float horizon) {
    movers_.clear();
    for (const Ref<Traffic>& ref : traffic_) {
        const Traffic* traffic = ref.Get();
        if (!traffic || !traffic->IsActive()) continue;
        movers_.push_back(MoverOf(*traffic, Flat(traffic->GetObject().Position()), 0));
    }
    // Cars a pool will show within the look-ahead.
    for (const Pool& pool : pools_) {
        const TrafficPooler* pooler = pool.pooler.Get();
        if (!pool.seen || !pooler || !pooler->IsActive() || pooler->StayTime <= 0) continue;
        const double since = world.Time() - pool.startedAt;
        const float next = pooler->StayTime - static_cast<float>(std::fmod(
                                                  since, static_cast<double>(pooler->StayTime)));
        if (next > horizon) continue;
        for (const auto& [ref, mover] : pool.next) {
            const Traffic* traffic = ref.Get();
            if (!traffic) continue;
            Mover m = mover;
            m.from = next;
            if (traffic->StopCar) m.velocity = {};
            movers_.push_back(m);
        }
    }
}

void Autoplay::FillForecast(World& world, const PlayerController& player, const CarPath& car) {
    RunForecast& f = forecast_;
    f.arc = progress_;
    f.speed = car.Speed;
    f.moving = car.StartCar;
    f.maxSpeed = player.MaxSpeed;
    f.minSpeed = player.MinSpeed;
    f.frameTime = world.DeltaTime() > 0 ? world.DeltaTime() : 1.0f / 60;
    f.stops.clear();
    for (const StopNode& stop : stops_) {
        if (stop.passed) continue;
        if (stop.arrivedAt >= 0) {
            float left = stop.seconds - static_cast<float>(world.Time() - stop.arrivedAt);
            f.stops.push_back({progress_, std::max(0.0f, left)});
        } else {
            // The route follower arrives within its radius of the node and waits there.
            f.stops.push_back({std::max(progress_, stop.arc - car.NodeThreshold), stop.seconds});
        }
    }
    f.haltAt = kNoConflict;
    for (const Zone& zone : zones_) {
        const ContactBody* body = zone.body.Get();
        if (!zone.onRoute || !body || !body->Enabled || !body->IsActive()) continue;
        if (zone.haltArc > progress_ - 0.1f) {
            f.haltAt = std::min(f.haltAt, std::max(progress_, zone.haltArc));
        }
    }
}

bool Autoplay::WantToHold(World& world, const PlayerController& player, const CarPath& car) {
    if (style_ == AutoplayStyle::HoldAlways) return true;
    if (judgedFrames_ <= 0 || holdJudged_ != down_) {
        holdJudged_ = JudgeTraffic(world, player, car);
        judgedFrames_ = kJudgeEveryFrames;
    }
    --judgedFrames_;
    return holdJudged_;
}

bool Autoplay::JudgeTraffic(World& world, const PlayerController& player, const CarPath& car) {
    const bool holding = down_;
    const float horizon = holding ? kLookAhead : kLookAheadToMoveOff;
    GatherMovers(world, horizon);
    // Cars whose way over the look-ahead stays clear of the stretch of route the taxi can
    // reach in it do not count.
    const std::array<float, 4> way =
        route_.Bounds(progress_, progress_ + std::max(player.MaxSpeed, car.Speed) * horizon);
    const float pad = 2 * (kCarHalfLength + Margins{}.along) + 1;
    const Box reach{way[0] - pad, way[1] - pad, way[2] + pad, way[3] + pad};
    movers_.erase(
        std::remove_if(
            movers_.begin(), movers_.end(),
            [&](const Mover& m) {
                const float from = std::max(0.0f, m.from);
                const Vec2 start = Plus(m.position, Times(m.velocity, from - m.from));
                const Vec2 end = Plus(m.position, Times(m.velocity, horizon - m.from));
                return !AroundSegment(start, end, m.halfLength + m.halfWidth).Meets(reach);
            }),
        movers_.end());
    if (movers_.empty()) {
        clearFrames_ += kJudgeEveryFrames;
        return holding || clearFrames_ >= kClearFramesToMoveOff;
    }
    FillForecast(world, player, car);
    const int frames = static_cast<int>(std::ceil(horizon / forecast_.frameTime));
    const Margins margins;

    forecast_.holding = true;
    forecast_.slowDownFrame = -1;
    PredictRun(forecast_, frames, arcs_);
    const float go = FirstConflict(arcs_, route_, movers_, forecast_.frameTime, margins);
    if (go == kNoConflict) {
        clearFrames_ += kJudgeEveryFrames;
        return holding || clearFrames_ >= kClearFramesToMoveOff;
    }
    clearFrames_ = 0;

    // Letting go now, or going on letting go.
    forecast_.holding = false;
    if (holding) {
        forecast_.slowDownFrame = 0;
    } else {
        forecast_.slowDownFrame =
            player.IsSlowingDown() ? static_cast<int>(world.FrameCount() - releasedAtFrame_) : -1;
    }
    PredictRun(forecast_, frames, arcs_);
    const float stop = FirstConflict(arcs_, route_, movers_, forecast_.frameTime, margins);
    // Both ways meet a car: take the one that meets it later, which is usually to drive on
    // once the car is already in the lane.
    return stop != kNoConflict && go > stop;
}

}  // namespace taxi
