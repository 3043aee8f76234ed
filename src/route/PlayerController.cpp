#include "route/PlayerController.h"

#include <string>

#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "route/CarPath.h"
#include "route/LevelFlow.h"
#include "route/PassengerZones.h"
#include "route/Throttle.h"
#include "traffic/Traffic.h"

namespace taxi {

namespace {

constexpr std::string_view kTrafficTag = "traffic";
constexpr std::string_view kPickTag = "pick";
constexpr std::string_view kDropTag = "drop";
constexpr std::string_view kMainTexture = "_MainTex";

// Engine volumes the throttle and the slow-down steer toward.
constexpr float kThrottleVolume = 0.1f;
constexpr float kIdleVolume = 0.01f;
// The crash spin starts at this rate in degrees per second and slows by kSpinStep a frame;
// it ends once the rate is below 0, after 167 frames.
constexpr int kSpinStart = 500;
constexpr int kSpinStep = 3;
// How hard a crash pushes the traffic car away: impulse per unit of distance between them.
constexpr float kPushFactor = 5;
// The ground sits this far below the car.
constexpr Vec3 kGroundDrop{0, -0.29f, 0};
constexpr size_t kCarBodyChild = 0;
constexpr size_t kSkidMarks = 2;

void Play(const Ref<SoundSource>& sound) {
    if (SoundSource* s = sound.Get()) s->Play();
}
void Stop(const Ref<SoundSource>& sound) {
    if (SoundSource* s = sound.Get()) s->Stop();
}
void Play(const Ref<ParticleEffect>& effect) {
    if (ParticleEffect* e = effect.Get()) e->Play();
}
void Stop(const Ref<ParticleEffect>& effect) {
    if (ParticleEffect* e = effect.Get()) e->Stop();
}

}  // namespace

const TypeDescriptor& PlayerController::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<PlayerController>("PlayerController")
            .Field("MaxSpeed", &PlayerController::MaxSpeed,
                   {.help = "Speed approached while the pointer is held, units per second"})
            .Field("MinSpeed", &PlayerController::MinSpeed,
                   {.help = "Speed the car slows to after a release, units per second"})
            .Field("Tires", &PlayerController::Tires,
                   {.help = "Skid-mark trails; entries 0 and 1 are shown after a release"})
            .Field("HitAffect", &PlayerController::HitAffect,
                   {.help = "Template of the effect shown where the car crashes"})
            .Field("CanControl", &PlayerController::CanControl)
            .Field("groundObject", &PlayerController::groundObject,
                   {.help = "Optional ground with a SpriteRenderer that follows the car"})
            .Field("EngineSound", &PlayerController::EngineSound)
            .Field("CrashSound", &PlayerController::CrashSound)
            .Field("PickSound", &PlayerController::PickSound)
            .Field("Success", &PlayerController::Success)
            .Field("DoorOpenCLose", &PlayerController::DoorOpenCLose)
            .Field("Dust", &PlayerController::Dust)
            .Field("Cash", &PlayerController::Cash,
                   {.help = "Its object is the template of the cash effect of a drop"})
            .Field("offset", &PlayerController::offset,
                   {.help = "Ground texture units per scene unit travelled"})
            .Field("LastRotation", &PlayerController::LastRotation)
            .Op("EnableSkidMarks", &PlayerController::EnableSkidMarks)
            .Op("DisableSkidMarks", &PlayerController::DisableSkidMarks)
            .Op("ResumeAfterPickUp", &PlayerController::ResumeAfterPickUp)
            .Op("Revived", &PlayerController::Revived)
            .Build();
    return d;
}

PlayerController* PlayerController::In(const World& world) {
    return Instance && &Instance->GetWorld() == &world ? Instance : nullptr;
}

std::string PlayerController::Who() const {
    return "PlayerController on " + GetObject().Path();
}

CarPath* PlayerController::Car() const {
    return PlayerCar.Get();
}

bool PlayerController::IsSlowingDown() const {
    return slowDown_ != 0 && IsRoutineRunning(slowDown_);
}

bool PlayerController::IsCrashing() const {
    return spin_ != 0 && IsRoutineRunning(spin_);
}

void PlayerController::OnLoaded() {
    Instance = this;
}

void PlayerController::OnDestroyed() {
    if (Instance == this) Instance = nullptr;
}

void PlayerController::Start() {
    World& world = GetWorld();
    PlayerCar = world.FindComponent<CarPath>(true);
    if (!PlayerCar) LogError(Who() + ": no active CarPath in the scene to drive");

    std::string missing;
    auto need = [&missing](bool present, const char* name) {
        if (present) return;
        missing += (missing.empty() ? "" : ", ") + std::string(name);
    };
    need(HitAffect.Get(), "HitAffect");
    need(EngineSound.Get(), "EngineSound");
    need(CrashSound.Get(), "CrashSound");
    need(PickSound.Get(), "PickSound");
    need(Success.Get(), "Success");
    need(DoorOpenCLose.Get(), "DoorOpenCLose");
    need(Dust.Get(), "Dust");
    need(Cash.Get(), "Cash");
    need(GetObject().Child(kCarBodyChild), "a car body (child 0)");
    need(!groundObject || groundObject->GetComponent<SpriteRenderer>(),
         "a SpriteRenderer on groundObject");
    if (!missing.empty()) LogError(Who() + ": lacks " + missing);

    // A car with fewer skid marks still drives; the ones it has are shown, and the missing
    // ones are named once here rather than at every release.
    size_t tires = 0;
    for (size_t i = 0; i < kSkidMarks && i < Tires.size(); ++i) {
        if (Tires[i]) ++tires;
    }
    if (tires < kSkidMarks) {
        LogError(Who() + ": Tires holds " + std::to_string(tires) + " of the " +
                 std::to_string(kSkidMarks) + " skid marks; only those are shown");
    }
}

// ------------------------------------------------------------------ every frame

void PlayerController::Update() {
    // A press stops every routine of this component; it must not end a crash spin, or the
    // car would drive on with its body frozen at an angle and the game never be over.
    if (CanControl && !IsCrashing()) ReadInput();
    FollowGround();
}

// Three independent tests, in this order: a press also counts as held in its frame.
void PlayerController::ReadInput() {
    const PointerState& pointer = GetWorld().Pointer();
    CarPath* car = PlayerCar.Get();
    if (pointer.pressed) {
        StopAllRoutines();
        if (car) car->StartCar = true;
        Play(EngineSound);
        Play(Dust);
    }
    if (pointer.held) {
        const float dt = DeltaTime();
        if (car) car->Speed = Lerp(car->Speed, MaxSpeed, kThrottleRate * dt);
        if (SoundSource* engine = EngineSound.Get()) {
            engine->Volume = Lerp(engine->Volume, kThrottleVolume, dt);
        }
    }
    if (pointer.released) {
        slowDown_ = StartRoutine(DecreseSpeed());
        Stop(Dust);
    }
}

// Runs whatever CanControl says, also while game time is stopped.
void PlayerController::FollowGround() {
    Object* ground = groundObject.Get();
    if (!ground) return;
    const Vec3 at = GetObject().Position();
    ground->SetPosition(at + kGroundDrop);
    if (SpriteRenderer* surface = ground->GetComponent<SpriteRenderer>()) {
        surface->SetTextureOffset(kMainTexture, {at.x * offset, at.z * offset});
    }
}

// Counted in frames, not seconds: its first step runs in the frame of the release and the
// routine ends 101 frames later, having left Speed at MinSpeed to within single precision.
// StartCar stays set, so the car rolls on.
Routine PlayerController::DecreseSpeed() {
    EnableSkidMarks();
    float t = 0;
    for (;;) {
        if (CarPath* car = PlayerCar.Get()) car->Speed = Lerp(car->Speed, MinSpeed, t);
        if (SoundSource* engine = EngineSound.Get()) {
            engine->Volume = Lerp(engine->Volume, kIdleVolume, t);
        }
        co_await NextFrame{};
        t = t + kSlowDownStep;
        if (t > 1) co_return;
    }
}

// ------------------------------------------------------------------ skid marks

void PlayerController::EnableSkidMarks() {
    // Only the latest release counts: its marks stay kSkidMarkTime seconds.
    CancelInvoke("DisableSkidMarks");
    for (size_t i = 0; i < kSkidMarks && i < Tires.size(); ++i) {
        if (Trail* tire = Tires[i].Get()) tire->SetShown(true);
    }
    Invoke("DisableSkidMarks", kSkidMarkTime);
}

void PlayerController::DisableSkidMarks() {
    for (size_t i = 0; i < kSkidMarks && i < Tires.size(); ++i) {
        if (Trail* tire = Tires[i].Get()) tire->SetShown(false);
    }
}

// ------------------------------------------------------------------ contacts

// No state guards the dispatch: contacts count whatever CanControl says. The tests are
// independent; a body carries one tag.
void PlayerController::OnContactBegin(const Contact& contact) {
    Object* other = contact.other;
    if (!other) return;
    // What a branch runs may destroy the other body; the later tests read the tag it came with.
    const std::string tag = other->Tag();
    if (tag == kTrafficTag) Crash(contact);
    if (tag == kPickTag) HaltAtPickUp(*other);
    if (tag == kDropTag) HaltAtDrop(*other);
}

void PlayerController::Crash(const Contact& contact) {
    World& world = GetWorld();
    Object& hit = *contact.other;
    CarPath* car = PlayerCar.Get();

    CanControl = false;
    Object* effect = nullptr;
    if (const Object* effectTemplate = HitAffect.Get()) {
        effect = world.Instantiate(*effectTemplate, contact.point, Quat::Identity());
        // Templates wait hidden in the scene; the copy is the one seen.
        effect->SetActive(true);
    }
    const Vec3 carAt = car ? car->GetObject().Position() : GetObject().Position();
    const Vec3 away = hit.Position() - carAt;
    if (car) car->StartCar = false;

    // A traffic body that lacks its rigid body or its Traffic still crashes the car: the
    // steps that need the missing part are left out and one line names it.
    std::string missing;
    if (RigidBody* body = hit.GetComponent<RigidBody>()) {
        body->AddImpulse(away * kPushFactor);
    } else {
        missing = "no RigidBody to push";
    }
    if (Traffic* traffic = hit.GetComponent<Traffic>()) {
        traffic->StartRotate();
    } else {
        missing += (missing.empty() ? "" : " and ") + std::string("no Traffic to stop and spin");
    }

    // A second hit during the spin repeats the crash, but the rotation to come back to is
    // the one from before the first hit, not an angle from the middle of the spin.
    if (const Object* body = GetObject().Child(kCarBodyChild); body && !IsCrashing()) {
        LastRotation = body->LocalEulerAngles();
    }
    spin_ = StartRoutine(Die());
    Stop(EngineSound);
    Play(CrashSound);
    Stop(Dust);
    world.Scheduler().DestroyAfter(effect, kHitEffectTime);

    if (!missing.empty()) {
        LogError(Who() + ": traffic body " + hit.Path() + " has " + missing);
    }
}

void PlayerController::HaltAtPickUp(Object& zone) {
    if (CarPath* car = PlayerCar.Get()) car->StartCar = false;
    CanControl = false;
    Stop(Dust);
    Stop(EngineSound);
    // A zone body without its zone still halts the car, and control still comes back.
    if (PickUpZone* pickUp = zone.GetComponent<PickUpZone>()) {
        pickUp->Pick();
    } else {
        LogError(Who() + ": pick body " + zone.Path() + " has no PickUpPoint");
    }
    Invoke("ResumeAfterPickUp", kPickupPause);
}

// The zone hears of the drop first; the car halts after it, also when the body has no zone.
void PlayerController::HaltAtDrop(Object& zone) {
    if (DropZone* drop = zone.GetComponent<DropZone>()) {
        drop->Drop();
    } else {
        LogError(Who() + ": drop body " + zone.Path() + " has no DropPoint");
    }
    if (CarPath* car = PlayerCar.Get()) car->StartCar = false;
    Stop(Dust);
    Stop(EngineSound);
    CanControl = false;
}

// Counted in frames: the first step runs inside the contact, and GameOver comes 167 frames
// after the frame of the contact whatever the frame times. The spin rate falls with the
// countdown, so the turn slows down; its total angle depends on the frame times.
Routine PlayerController::Die() {
    int countdown = kSpinStart;
    for (;;) {
        if (Object* body = GetObject().Child(kCarBodyChild)) {
            body->RotateAboutOwnAxis(kVecForward, DeltaTime() * static_cast<float>(countdown));
        }
        countdown -= kSpinStep;
        co_await NextFrame{};
        if (countdown < 0) {
            if (LevelFlow* game = LevelFlow::In(GetWorld())) {
                game->GameOver();
            } else {
                LogError(Who() + ": no GameManager to end the game after the crash");
            }
            co_return;
        }
    }
}

// ------------------------------------------------------------------ pauses

void PlayerController::ResumeAfterPickUp() {
    // A crash during the pause at a zone keeps control off: the spin ends in game over.
    if (IsCrashing()) return;
    // The car stays halted until the next press sets StartCar again.
    CanControl = true;
}

void PlayerController::Revived() {
    // Ends a spin still running and a slow-down begun before the crash.
    StopAllRoutines();
    if (Object* body = GetObject().Child(kCarBodyChild)) body->SetLocalEulerAngles(LastRotation);
    CanControl = true;
    if (CarPath* car = PlayerCar.Get()) car->StartCar = true;
}

}  // namespace taxi
