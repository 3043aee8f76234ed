/*
 * Keeps the garage's highlights in step with the saved car number by reading it again on each
 * update, so whoever saves a new choice need not notify this component.
 */
#include "gameflow/GarageChoice.h"

#include "engine/Object.h"
#include "gameflow/SavedKeys.h"

namespace taxi {

const TypeDescriptor& GarageChoice::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<GarageChoice>("GarageChoice")
            .Field("Marks", &GarageChoice::Marks,
                   {.help = "One highlight a car tile, in the order of the car pictures"})
            .Build();
    return d;
}

void GarageChoice::Update() {
    int32_t chosen = LoadInt(GetWorld(), keys::kCarNumber);
    // The sign is tested first, as the cast would turn -1 into a huge index. With three marks a
    // saved 3 shows mark 0; the store keeps its 3.
    if (chosen < 0 || static_cast<size_t>(chosen) >= Marks.size()) chosen = 0;
    for (size_t i = 0; i < Marks.size(); ++i) {
        Object* mark = Marks[i].Get();
        const bool shown = i == static_cast<size_t>(chosen);
        // Only a change is written, so the trace hears of each choice once.
        if (mark && mark->ActiveSelf() != shown) mark->SetActive(shown);
    }
}

}  // namespace taxi
