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

// A zone that lies farther than this from the route is not on the car's way.
constexpr float kZoneOffRoute = 2.0f;

constexpr std::string_view kRevive = "Revive";
constexpr std::string_view kNext = "Next";
constexpr std::string_view kPlay = "Play";
constexpr std::string_view kCloseMessage = "DisableGesturePanel";
// The rate-for-coins popup over the main menu: a player who came to drive closes it.
constexpr std::string_view kClosePopup = "Close";

// Whether the player ever presses a control with this operation.
bool PlayerUses(std::string_view operation) {
    return operation == kRevive || operation == kNext || operation == kPlay ||
           operation == kCloseMessage || operation == kClosePopup;
}

std::string OneDecimal(double seconds) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(1) << seconds;
    return out.str();
}

}  // namespace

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
    // Components are told apart by their type's descriptor, one comparison each, rather
    // than by casts through the class tree: a scene holds hundreds of components, few of
    // them of these types (none of which has a subclass).
    const TypeDescriptor* const button = &Button::Descriptor();
    const TypeDescriptor* const traffic = &Traffic::Descriptor();
    const TypeDescriptor* const pooler = &TrafficPooler::Descriptor();
    const TypeDescriptor* const body = &ContactBody::Descriptor();
    const TypeDescriptor* const player = &PlayerController::Descriptor();
    for (Component* c : world.ComponentsInOrder()) {
        if (c->IsDestroyed()) continue;
        const TypeDescriptor* type = &c->Type();
        if (type == button) {
            // Asked for by operation several times a frame: only those the player presses.
            auto* control = static_cast<Button*>(c);
            if (PlayerUses(control->Operation)) controls_.emplace_back(control);
        } else if (type == traffic) {
            traffic_.emplace_back(static_cast<Traffic*>(c));
        } else if (type == pooler) {
            pools_.push_back({Ref<TrafficPooler>(static_cast<TrafficPooler*>(c)), 0, false, {}});
        } else if (type == body) {
            auto* shape = static_cast<ContactBody*>(c);
            const std::string& tag = c->GetObject().Tag();
            if (shape->Sensor && (tag == "pick" || tag == "drop")) {
                zones_.push_back({Ref<ContactBody>(shape), 0, false});
            }
        } else if (type == player) {
            player_ = static_cast<PlayerController*>(c);
        }
    }
    anchor_ = nullptr;
    // An object that survives scene loads (the ad events' receiver) would outlive a reload.
    for (const auto& root : world.Roots()) {
        if (!root->IsDestroyed() && !root->SurvivesSceneLoads()) {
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
        if (lastLevel_ != kKeepPlaying && LoadInt(world, keys::kLevelNumber) >= targetLevel_) {
            finished_ = true;
        }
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
    // The screen whose control comes first in this order is the one that is up; each
    // operation's control is the first active one that has it.
    constexpr std::string_view kScreenControls[] = {kRevive, kNext, kClosePopup, kPlay};
    constexpr Screen kScreens[] = {Screen::GameOver, Screen::LevelComplete, Screen::Popup,
                                   Screen::MainMenu};
    Button* found[std::size(kScreenControls)] = {};
    for (const Ref<Button>& ref : controls_) {
        Button* b = ref.Get();
        if (!b || !b->IsActive() || !b->Interactable) continue;
        for (size_t i = 0; i < std::size(kScreenControls); ++i) {
            if (!found[i] && b->Operation == kScreenControls[i]) found[i] = b;
        }
    }
    Screen screen = Screen::None;
    Button* control = nullptr;
    for (size_t i = 0; i < std::size(kScreenControls); ++i) {
        if (found[i]) {
            control = found[i];
            screen = kScreens[i];
            break;
        }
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
        m.velocity = m.along * traffic.Speed;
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
    const GroundBox reach{way[0] - pad, way[1] - pad, way[2] + pad, way[3] + pad};
    movers_.erase(
        std::remove_if(
            movers_.begin(), movers_.end(),
            [&](const Mover& m) {
                const float from = std::max(0.0f, m.from);
                const Vec2 start = m.position + m.velocity * (from - m.from);
                const Vec2 end = m.position + m.velocity * (horizon - m.from);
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
