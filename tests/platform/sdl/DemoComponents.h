#pragma once

// Small components for the window's demo scenes: just enough behaviour to see every kind of
// picture move (a car that drives while the pointer is held, cars and people that follow a
// loop, effects that go off now and then). The game's own components replace them in the
// real scenes.

#include <vector>

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/Media.h"
#include "engine/Ref.h"

namespace taxi {
class TypeRegistry;
}

namespace taxi::demo {

// Drives Car forward while the pointer is held (once Play has been called), curving gently,
// with the camera and the ground following it; the engine hum, dust and skid marks follow
// the speed.
class DemoDriver : public Component {
    TAXI_COMPONENT(DemoDriver)
public:
    Ref<Object> Car;
    Ref<Object> CameraRig;
    Ref<SpriteRenderer> Ground;
    Ref<Object> Menu;
    Ref<Object> Hud;
    Ref<SoundSource> Engine;
    Ref<ParticleEffect> Dust;
    Ref<Trail> SkidLeft;
    Ref<Trail> SkidRight;
    float MaxSpeed = 10;     // units a second
    float Acceleration = 8;  // units a second squared
    float TurnRate = 8;      // degrees a second at full speed
    bool CanDrive = false;
    bool AutoDrive = false;  // drives as if the pointer were held (benchmarks, pictures)

    void Play();
    float Speed() const { return speed_; }

protected:
    void Start() override;
    void Update() override;

private:
    float speed_ = 0;
    Vec3 cameraOffset_;
};

// Moves its object around the closed loop of Points at Speed, facing the way it goes, and
// turns it about its own axis at Spin degrees a second (a crash's spin).
class DemoMover : public Component {
    TAXI_COMPONENT(DemoMover)
public:
    std::vector<Vec3> Points;
    float Speed = 3;
    float Spin = 0;

protected:
    void Update() override;

private:
    size_t next_ = 0;
    float spun_ = 0;
};

// Plays Effect and Sound every Interval game seconds.
class DemoRepeat : public Component {
    TAXI_COMPONENT(DemoRepeat)
public:
    Ref<ParticleEffect> Effect;
    Ref<SoundSource> Sound;
    float Interval = 3;

protected:
    void Update() override;

private:
    float waited_ = 0;
};

// The engine's types and these.
void RegisterDemoTypes(TypeRegistry& registry);

}  // namespace taxi::demo
