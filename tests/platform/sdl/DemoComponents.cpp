/*
 * Gives demo scenes their motion, with each component advancing its own state by the frame's
 * DeltaTime. The driver turns input into one speed, moves the car by it, then derives camera,
 * ground, sound, dust and skid marks from the car's new position and that speed. The mover spends
 * a distance budget along its points, and the repeater counts time up to an interval. Descriptors
 * tie field names to members, and registration hands them to the registry.
 */
#include "DemoComponents.h"

#include <algorithm>
#include <cmath>

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi::demo {

const TypeDescriptor& DemoDriver::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<DemoDriver>("DemoDriver")
                                        .Field("Car", &DemoDriver::Car)
                                        .Field("CameraRig", &DemoDriver::CameraRig)
                                        .Field("Ground", &DemoDriver::Ground)
                                        .Field("Menu", &DemoDriver::Menu)
                                        .Field("Hud", &DemoDriver::Hud)
                                        .Field("Engine", &DemoDriver::Engine)
                                        .Field("Dust", &DemoDriver::Dust)
                                        .Field("SkidLeft", &DemoDriver::SkidLeft)
                                        .Field("SkidRight", &DemoDriver::SkidRight)
                                        .Field("MaxSpeed", &DemoDriver::MaxSpeed)
                                        .Field("Acceleration", &DemoDriver::Acceleration)
                                        .Field("TurnRate", &DemoDriver::TurnRate)
                                        .Field("CanDrive", &DemoDriver::CanDrive)
                                        .Field("AutoDrive", &DemoDriver::AutoDrive)
                                        .Op("Play", &DemoDriver::Play)
                                        .Build();
    return d;
}

void DemoDriver::Start() {
    // As the game does: 60 frames a second.
    GetWorld().SetTargetFrameRate(60);
    // Taken once from the starting positions, so the camera keeps that distance from the car.
    if (Car && CameraRig) cameraOffset_ = CameraRig->Position() - Car->Position();
}

void DemoDriver::Play() {
    CanDrive = true;
    if (Menu) Menu->SetActive(false);
    if (Hud) Hud->SetActive(true);
    if (Engine) Engine->Play();
}

void DemoDriver::Update() {
    Object* car = Car.Get();
    if (!car) return;
    const float dt = DeltaTime();
    // AutoDrive replaces only the pointer; CanDrive must still be set, by Play or as a field.
    bool held = CanDrive && (AutoDrive || GetWorld().Pointer().held);
    float before = speed_;
    // Slowing is half again as strong as speeding up: with the defaults, full speed takes 1.25 s
    // and stopping about 0.83 s.
    speed_ = held ? std::min(MaxSpeed, speed_ + Acceleration * dt)
                  : std::max(0.0f, speed_ - Acceleration * 1.5f * dt);
    if (speed_ > 0) {
        Vec3 angles = car->EulerAngles();
        // Turning comes before moving, so Forward() already has the new heading. The rate scales
        // with speed, which keeps the curve's radius the same at any speed.
        car->SetEulerAngles({0, angles.y + TurnRate * (speed_ / MaxSpeed) * dt, 0});
        car->SetPosition(car->Position() + car->Forward() * (speed_ * dt));
    }
    if (CameraRig) CameraRig->SetPosition(car->Position() + cameraOffset_);
    if (SpriteRenderer* ground = Ground.Get()) {
        // The ground travels with the car; its texture slides back so the grass stays put.
        Object& g = ground->GetObject();
        Vec3 p = car->Position();
        g.SetPosition({p.x, g.Position().y, p.z});
        // The offset is the car's position counted in texture repeats: with Size.x 100 and
        // Tiling.x 20, 5 units along x shift it by 1.
        ground->SetTextureOffset("_MainTex", {p.x / ground->Size.x * ground->Tiling.x,
                                              p.z / ground->Size.y * ground->Tiling.y});
    }
    if (SoundSource* engine = Engine.Get()) engine->Volume = 0.35f + 0.65f * speed_ / MaxSpeed;
    if (ParticleEffect* dust = Dust.Get()) {
        // False at steady top speed too, so dust shows only while speed is rising.
        bool accelerating = speed_ > before;
        if (accelerating && !dust->IsPlaying()) dust->Play();
        if (!accelerating && dust->IsPlaying()) dust->Stop();
    }
    bool skidding = held && speed_ > MaxSpeed * 0.6f;
    for (Trail* t : {SkidLeft.Get(), SkidRight.Get()}) {
        if (t) t->SetShown(skidding);
    }
}

const TypeDescriptor& DemoMover::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<DemoMover>("DemoMover")
                                        .Field("Points", &DemoMover::Points)
                                        .Field("Speed", &DemoMover::Speed)
                                        .Field("Spin", &DemoMover::Spin)
                                        .Build();
    return d;
}

void DemoMover::Update() {
    Object& o = GetObject();
    const float dt = DeltaTime();
    if (Points.size() >= 2 && Speed > 0) {
        float budget = Speed * dt;
        // Distance left over at a point carries on towards the next. The limit of eight points a
        // frame ends the loop when points coincide, since those use up no budget.
        for (int guard = 0; guard < 8 && budget > 0; ++guard) {
            Vec3 target = Points[next_ % Points.size()];
            Vec3 to = target - o.Position();
            float distance = to.Magnitude();
            // Also catches a distance of zero, so the division below never meets it.
            if (distance <= budget) {
                o.SetPosition(target);
                budget -= distance;
                next_ = (next_ + 1) % Points.size();
                continue;
            }
            o.SetPosition(o.Position() + to / distance * budget);
            if (Spin == 0) o.SetRotation(Facing({to.x, 0, to.z}));
            budget = 0;
        }
    }
    if (Spin != 0) {
        // Counted from zero, so spinning replaces the object's initial rotation.
        spun_ += Spin * dt;
        o.SetEulerAngles({0, spun_, 0});
    }
}

const TypeDescriptor& DemoRepeat::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<DemoRepeat>("DemoRepeat")
                                        .Field("Effect", &DemoRepeat::Effect)
                                        .Field("Sound", &DemoRepeat::Sound)
                                        .Field("Interval", &DemoRepeat::Interval)
                                        .Build();
    return d;
}

void DemoRepeat::Update() {
    waited_ += DeltaTime();
    if (waited_ < Interval) return;
    // The overshoot is dropped: with Interval 3 and 0.4 s frames, it plays every 3.2 s.
    waited_ = 0;
    if (Effect) Effect->Play();
    if (Sound) Sound->Play();
}

void RegisterDemoTypes(TypeRegistry& registry) {
    RegisterEngineTypes(registry);
    registry.Add(DemoDriver::Descriptor());
    registry.Add(DemoMover::Descriptor());
    registry.Add(DemoRepeat::Descriptor());
}

}  // namespace taxi::demo
