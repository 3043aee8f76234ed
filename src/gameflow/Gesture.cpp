/*
 * Registers one operation that deactivates the carrying object rather than destroying it, so the
 * object can be shown again later.
 */
#include "gameflow/Gesture.h"

#include "engine/Object.h"

namespace taxi {

const TypeDescriptor& Gesture::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<Gesture>("Gesture")
                                        .Op("DisableGesture", &Gesture::DisableGesture)
                                        .Build();
    return d;
}

void Gesture::DisableGesture() {
    GetObject().SetActive(false);
}

}  // namespace taxi
