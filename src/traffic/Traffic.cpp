#include "traffic/Traffic.h"

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {

namespace {
// The spin counts frames, not seconds: it starts at this value and loses kSpinCountdownStep
// a frame, ending once below 0, which makes 167 frames whatever the frame rate.
constexpr int kSpinCountdownStart = 500;
constexpr int kSpinCountdownStep = 3;
// The body keeps one rate for the whole spin, in degrees per second of game time.
constexpr float kSpinDegreesPerSecond = 300.0f;
}  // namespace

const TypeDescriptor& Traffic::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<Traffic>("Traffic")
            .Field("Speed", &Traffic::Speed,
                   {.help = "Driving speed along the car's own forward axis, units per second"})
            .Field("StopCar", &Traffic::StopCar,
                   {.help = "The car stands still; set for good when the car is hit"})
            .Op("StartRotate", &Traffic::StartRotate)
            .Build();
    return d;
}

void Traffic::Update() {
    if (StopCar) return;
    GetObject().TranslateOwn(kVecForward * (Speed * DeltaTime()));
}

void Traffic::StartRotate() {
    StopCar = true;
    StartRoutine(die());
}

Routine Traffic::die() {
    Object& car = GetObject();
    int countdown = kSpinCountdownStart;
    for (;;) {
        // A car without a body has nothing to spin; it still stops and still loses its tilt.
        if (Object* body = car.Child(0)) {
            body->RotateAboutOwnAxis(kVecForward, kSpinDegreesPerSecond * DeltaTime());
        }
        // The push at the crash may have tipped the car forward or back; keep it level.
        Vec3 angles = car.LocalEulerAngles();
        car.SetLocalEulerAngles({0.0f, angles.y, angles.z});
        countdown -= kSpinCountdownStep;

        // Hiding the car (its pool swapping it out) ends this routine with it.
        co_await NextFrame{};
        if (countdown < 0) co_return;
    }
}

}  // namespace taxi
