/*
 * Assembles the whole scene in the constructor, with services first, then flow, car and level, so
 * a test only adds its zones and runs frames. Moving the car is a plain position change, and
 * contacts appear only when a later frame runs a physics step, which is why DriveInto loops over
 * frames and asks the recorder what happened. The world is shared by everything here: it holds raw
 * pointers to the preferences store and the recorder, while the scene owns both. Tests reach the
 * created objects through the public pointers, which the scene does not own.
 */
#pragma once

// A tiny level for the passenger zones: the game flow with its markers, message panel and
// money texts, the player's car, and one level whose two phases the tests fill with zones.
// The car is put into a zone by hand; the next physics step finds the contact.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/Log.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Prefs.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "gameflow/GameManager.h"
#include "gameflow/GameflowTypes.h"
#include "passengers/DropPoint.h"
#include "passengers/PassengerTypes.h"
#include "passengers/PickUpPoint.h"
#include "route/CarPath.h"
#include "route/PlayerController.h"
#include "route/RouteTypes.h"
#include "support/FrameRecorder.h"
#include "support/ScratchFolder.h"

namespace taxi::testing {

// The registry is built once, on the first call, by a lambda run in place, and later calls return
// the same object. Because it is static, its address stays valid for every scene's world.
inline const TypeRegistry& PassengerTestTypes() {
    static const TypeRegistry types = [] {
        TypeRegistry r;
        RegisterEngineTypes(r);
        RegisterRouteTypes(r);
        RegisterGameflowTypes(r);
        RegisterPassengerTypes(r);
        return r;
    }();
    return types;
}

class PassengerScene {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    PassengerScene() : world(PassengerTestTypes()), recorder(world) {
        store = Prefs::Open(folder_ / "prefs.db");
        // The world gets only a raw pointer; ownership stays with store, so the destructor has to
        // clear this again.
        world.Services().prefs = store.get();
        world.Services().trace = &recorder;

        Object* flow = world.CreateObject("GameFlow");
        game = flow->AddComponent<GameManager>();
        // Each pair joins a pointer to a GameManager member with an object name, so one loop can
        // create the object and store it in the right field. All start hidden, so a test that
        // finds one active knows it was shown during play.
        for (auto [field, name] : {std::pair{&GameManager::Phase1Blue, "Phase1Blue"},
                                   std::pair{&GameManager::Phase1Green, "Phase1Green"},
                                   std::pair{&GameManager::Phase2Blue, "Phase2Blue"},
                                   std::pair{&GameManager::Phase2Green, "Phase2Green"},
                                   std::pair{&GameManager::GesturePanel, "GesturePanel"},
                                   std::pair{&GameManager::GameCompleteScreen, "Complete"}}) {
            Object* shown = world.CreateObject(name);
            shown->SetActive(false);
            game->*field = shown;
        }
        message = AddText("Message");
        game->GestureTExt = message;
        fare = AddText("Fare");
        game->ScoreText = fare;
        money = AddText("Money");
        game->TotalScoreText = money;
        game->LevelCompleteText = AddText("Title");

        car = world.CreateObject("Car");
        // Well short of the zones, which the pickup tests place at z 20, so no contact happens
        // before a test asks for one.
        car->SetPosition({0, 0, -50});
        path = car->AddComponent<CarPath>();
        player = car->AddComponent<PlayerController>();
        car->AddComponent<RigidBody>()->Kind = BodyType::Kinematic;
        car->AddComponent<ContactBody>()->Size = {1, 1, 2};
        world.CreateObject("Body", car);
        engine = AddSound("Engine");
        pickSound = AddSound("PickSound");
        door = AddSound("Door");
        success = AddSound("Success");
        player->EngineSound = engine;
        player->PickSound = pickSound;
        player->DoorOpenCLose = door;
        player->Success = success;
        // The inactive parent keeps the cash effect from being active in the scene itself,
        // although PlayOnStart is set.
        Object* templates = world.CreateObject("Templates");
        templates->SetActive(false);
        player->Cash = world.CreateObject("Cash", templates)->AddComponent<ParticleEffect>();
        player->Cash->PlayOnStart = true;
        player->MaxSpeed = 10;

        // The scene never activates the level; it only hands it to the flow through Levels. Phase
        // 1 is left active under it and phase 2 is switched off, so zones in phase 1 come into
        // play as soon as the level does.
        Object* level = world.CreateObject("Level");
        level->SetActive(false);
        phase1 = world.CreateObject("Phase1", level);
        phase2 = world.CreateObject("Phase2", level);
        phase2->SetActive(false);
        world.CreateObject("Nodes", level);
        game->Levels.emplace_back(level);
    }

    ~PassengerScene() {
        // The pointer is cleared before the store closes, because the world is a member and
        // outlives this body. The store must also be closed here, since folder_ is declared last
        // and is therefore destroyed before store would be.
        world.Services().prefs = nullptr;
        store.reset();
    }

    Text* AddText(const char* name) { return world.CreateObject(name)->AddComponent<Text>(); }
    SoundSource* AddSound(const char* name) {
        // Being a child of the car gives the sound a path such as "Car/Engine", which is how the
        // recorder's lists name it.
        return world.CreateObject(name, car)->AddComponent<SoundSource>();
    }

    // A zone at `at` (a sensor 4 wide across the route), tagged and carrying T, with its
    // passenger `passengerOffset` away, turned by `passengerYaw` degrees.
    template <class T>
    T* AddZone(Object* parent, const char* name, Vec3 at, bool withPassenger = true,
               Vec3 passengerOffset = {3, 0, 0}, float passengerYaw = 0) {
        Object* zone = world.CreateObject(name, parent);
        // Any T other than PickUpPoint gets the drop tag, so a third kind of zone would need its
        // own case here.
        zone->SetTag(std::is_same_v<T, PickUpPoint> ? "pick" : "drop");
        zone->SetPosition(at);
        zone->AddComponent<SpriteRenderer>();
        auto* sensor = zone->AddComponent<ContactBody>();
        sensor->Size = {4, 1, 1};
        sensor->Sensor = true;
        T* point = zone->AddComponent<T>();
        if (withPassenger) {
            // The passenger is a sibling of the zone, not its child, so it does not hang on the
            // zone's own object. With the default offset it stands at x 3, outside a sensor that
            // reaches from -2 to 2.
            Object* passenger = world.CreateObject(std::string(name) + "Passenger", parent);
            passenger->SetPosition(at + passengerOffset);
            passenger->SetEulerAngles({0, passengerYaw, 0});
            passenger->AddComponent<Animator>();
            point->Passenger = passenger;
        }
        return point;
    }

    void Frame(bool down = false) { world.Frame(kFrame, {down, {360, 640}}); }
    void Frames(int count, bool down = false) {
        for (int i = 0; i < count; ++i) Frame(down);
    }
    // Puts the car just short of the zone's middle and runs frames until they touch; returns
    // the frame of the contact.
    long DriveInto(const Object& zone, bool down = false) {
        // The event count from before the move keeps an older contact from being taken for the new
        // one.
        const size_t before = recorder.events.size();
        car->SetPosition(zone.Position() - Vec3{0, 0, 1});
        // Ten frames are about 0.17 s. With physics steps of 0.02 s and frames of 0.0167 s, a
        // single frame may run no step at all, so one frame would not be enough.
        for (int i = 0; i < 10; ++i) {
            Frame(down);
            long frame = recorder.LastContactFrame();
            if (frame >= 0 && recorder.events.size() > before && frame == world.FrameCount()) {
                return frame;
            }
        }
        // This marks the test as failed without stopping it, so the caller goes on with -1 as its
        // frame number.
        ADD_FAILURE() << "the car never touched " << zone.Path();
        return -1;
    }
    // Takes the car well away from every zone.
    void Park() { car->SetPosition({0, 0, -50}); }
    // Takes the car out of a zone and back onto it, three times, a few frames apart.
    void ReenterRepeatedly(const Object& zone) {
        for (int i = 0; i < 3; ++i) {
            Park();
            // Three frames last 0.05 s, which holds at least two physics steps of 0.02 s, so both
            // the leaving and the return are seen by the physics.
            Frames(3);
            car->SetPosition(zone.Position());
            Frames(3);
        }
    }

    World world;
    FrameRecorder recorder;
    std::unique_ptr<Prefs> store;
    GameManager* game = nullptr;
    Text* message = nullptr;
    Text* fare = nullptr;
    Text* money = nullptr;
    Object* car = nullptr;
    CarPath* path = nullptr;
    PlayerController* player = nullptr;
    SoundSource* engine = nullptr;
    SoundSource* pickSound = nullptr;
    SoundSource* door = nullptr;
    SoundSource* success = nullptr;
    Object* phase1 = nullptr;
    Object* phase2 = nullptr;

private:
    // Declared last, yet already built when the constructor body opens the store inside it.
    ScratchFolder folder_;
};

}  // namespace taxi::testing
