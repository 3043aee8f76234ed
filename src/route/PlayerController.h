#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace taxi {

class CarPath;
class Object;
class ParticleEffect;
class SoundSource;
class Trail;
class World;

// The player singleton, on the player's car. It turns the one-touch input into the route
// follower's StartCar and Speed (press: go, hold: speed up, release: slow down over a fixed
// number of frames), steers the engine sound's volume, keeps the ground under the car and
// dispatches the car's contacts by tag: "traffic" crashes the car, "pick" and "drop" halt it
// at a passenger zone. It never steers; CarPath does.
//
// The car body (child 0 of the car's object) is what the crash spins.
class PlayerController : public Component {
    TAXI_COMPONENT(PlayerController)
public:
    // Seconds from a pickup contact until the player may drive again.
    static constexpr double kPickupPause = 1;
    // Seconds the skid marks stay after the latest release.
    static constexpr double kSkidMarkTime = 0.5;
    // Seconds the hit effect stays.
    static constexpr double kHitEffectTime = 2;

    // Set when the component is loaded, before any component of the scene starts, and cleared
    // when it is destroyed with its scene.
    inline static PlayerController* Instance = nullptr;
    // Instance, when it belongs to `world`.
    static PlayerController* In(const World& world);

    float MaxSpeed = 0;  // units per second, approached while the pointer is held
    float MinSpeed = 0;  // units per second, approached while slowing down
    // Skid-mark trails; entries 0 and 1 are shown after a release.
    std::vector<Ref<Trail>> Tires;
    // Template of the hit effect, copied at the contact point of a crash.
    Ref<Object> HitAffect;
    bool CanControl = true;
    // Optional ground surface with a SpriteRenderer, kept under the car; its texture scrolls.
    Ref<Object> groundObject;
    Ref<SoundSource> EngineSound;
    Ref<SoundSource> CrashSound;
    Ref<SoundSource> PickSound;
    Ref<SoundSource> Success;
    Ref<SoundSource> DoorOpenCLose;
    Ref<ParticleEffect> Dust;
    // Its object is the template of the cash effect of a drop.
    Ref<ParticleEffect> Cash;
    float offset = 0;  // texture units per scene unit of the ground scroll
    // The car body's local Euler angles (degrees) saved at a crash, set back by Revived.
    Vec3 LastRotation;

    void EnableSkidMarks();
    void DisableSkidMarks();
    void ResumeAfterPickUp();
    // After a revive: the body back to its rotation before the crash, control on and the
    // route follower moving again at the speed it has.
    void Revived();

    // The route follower driven, once started.
    CarPath* Car() const;
    // Whether a slow-down after a release is running.
    bool IsSlowingDown() const;
    // Whether a crash spin is running: from a traffic contact until the game is over or the
    // car is revived. No input is read and control does not come back meanwhile.
    bool IsCrashing() const;

protected:
    void OnLoaded() override;
    void Start() override;
    void Update() override;
    void OnContactBegin(const Contact& contact) override;
    void OnDestroyed() override;

private:
    Routine DecreseSpeed();
    Routine Die();

    void ReadInput();
    void FollowGround();
    void Crash(const Contact& contact);
    void HaltAtPickUp(Object& zone);
    void HaltAtDrop(Object& zone);
    // "PlayerController on <path>", for error lines.
    std::string Who() const;

    Ref<CarPath> PlayerCar;
    RoutineId slowDown_ = 0;
    RoutineId spin_ = 0;  // the latest crash spin
};

}  // namespace taxi
