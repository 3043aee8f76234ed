#include "traffic/TrafficPooler.h"

#include <string>

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/World.h"

namespace taxi {

namespace {}  // namespace

const TypeDescriptor& TrafficPooler::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<TrafficPooler>("TrafficPooler")
            .Field("StartPoint", &TrafficPooler::StartPoint,
                   {.help = "Where each car is shown; only its position is used"})
            .Field("StayTime", &TrafficPooler::StayTime,
                   {.help = "Seconds of game time each car stays shown"})
            .Field("Cars", &TrafficPooler::Cars,
                   {.help = "The cars of this lane, each with a Traffic component"})
            .Build();
    return d;
}

void TrafficPooler::Start() {
    // In the editor the scene is being authored: its cars stay as they were placed.
    if (!IsPlaying()) return;
    StartRoutine(GetNewCar());
}

int TrafficPooler::DrawCar() {
    int liveCount = 0;
    for (const Ref<Object>& car : Cars) {
        if (car) ++liveCount;
    }
    if (liveCount == 0) return -1;
    if (liveCount < static_cast<int>(Cars.size()) && !reportedEmptyEntry_) {
        reportedEmptyEntry_ = true;
        LogError("TrafficPooler on " + GetObject().Path() + ": " +
                 std::to_string(Cars.size() - static_cast<size_t>(liveCount)) + " of its " +
                 std::to_string(Cars.size()) + " cars are missing; drawing among the others");
    }
    // With every entry present this is a plain draw over the whole list.
    int pick = GetWorld().Services().random.Below(liveCount);
    for (size_t i = 0; i < Cars.size(); ++i) {
        if (Cars[i] && pick-- == 0) return static_cast<int>(i);
    }
    return -1;
}

Routine TrafficPooler::GetNewCar() {
    for (;;) {
        int index = DrawCar();
        if (index < 0) {
            // Nothing to show: end the lane rather than redraw, which could never succeed.
            LogError("TrafficPooler on " + GetObject().Path() +
                     (Cars.empty() ? std::string(" has no cars to show")
                                   : std::string(": none of its cars exists any more")));
            co_return;
        }
        Temp = index;
        Ref<Object> shown = Cars[static_cast<size_t>(Temp)];
        Object* car = shown.Get();
        car->SetActive(true);
        if (Object* start = StartPoint.Get()) {
            car->SetPosition(start->Position());
        } else if (!reportedNoStartPoint_) {
            reportedNoStartPoint_ = true;
            LogError("TrafficPooler on " + GetObject().Path() +
                     " has no StartPoint; cars are shown where they stand");
        }
        // A car that was hit kept the tail of the crash push while it was hidden; shown
        // again, it stands still at its start point until it drives.
        if (RigidBody* body = car->GetComponent<RigidBody>()) body->StopMoving();

        // A stay of 0 or less still lasts until the next frame: one swap a frame at most.
        // Hiding a car ends whatever it was running (a spin cut short stays cut short), and
        // hiding the pool's own object ends this lane for good.
        co_await Seconds{StayTime};
        if (Object* stillThere = shown.Get()) stillThere->SetActive(false);
    }
}

}  // namespace taxi
