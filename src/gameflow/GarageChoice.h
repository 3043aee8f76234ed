#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/Ref.h"

namespace taxi {

// Shows which car the garage has chosen: of Marks, indexed like the car pictures, the one
// of the saved car number is shown and the others hidden, while the garage is open. A saved
// number that names no mark shows the first.
class GarageChoice : public Component {
    TAXI_COMPONENT(GarageChoice)
public:
    std::vector<Ref<Object>> Marks;

protected:
    void Update() override;
};

}  // namespace taxi
