/*
 * Forwards a component's calls to its object, and through that to the world's clock, log and
 * scheduler. Everything here goes through `object_`, which is null until the component is
 * attached, so none of it may be called from a constructor.
 */
#include "engine/Component.h"

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {

World& Component::GetWorld() const {
    return object_->GetWorld();
}

const std::shared_ptr<Lifeline>& Component::LifelineHandle() const {
    return object_->LifelineHandle();
}

float Component::DeltaTime() const {
    return GetWorld().DeltaTime();
}
bool Component::IsPlaying() const {
    return GetWorld().IsPlaying();
}

void Component::LogInfo(std::string_view line) const {
    GetWorld().Services().LogInfo(line);
}
void Component::LogError(std::string_view line) const {
    GetWorld().Services().LogError(line);
}

RoutineId Component::StartRoutine(Routine routine) {
    // The component is handed over as the routine's owner, which is how StopAllRoutines can name
    // its routines without their ids.
    return GetWorld().Scheduler().StartRoutine(*this, std::move(routine));
}
void Component::StopAllRoutines() {
    GetWorld().Scheduler().StopRoutines(*this);
}
bool Component::IsRoutineRunning(RoutineId id) const {
    return GetWorld().Scheduler().IsRoutineRunning(id);
}

void Component::Invoke(std::string_view operation, double delay) {
    GetWorld().Scheduler().Invoke(*this, operation, delay);
}
void Component::CancelInvoke(std::string_view operation) {
    GetWorld().Scheduler().CancelInvoke(*this, operation);
}
bool Component::IsInvoking(std::string_view operation) const {
    return GetWorld().Scheduler().IsInvoking(*this, operation);
}

}  // namespace taxi
