#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

namespace taxi {

class Object;

// Keeps the camera over its target on the ground plane: the x and z offsets the two had when
// the component started are kept every frame, while the camera's own height and rotation are
// left alone, so the view keeps its angle and only slides.
class CameraFollow : public Component {
    TAXI_COMPONENT(CameraFollow)
public:
    Ref<Object> target;

protected:
    void Start() override;
    void Update() override;

private:
    // Camera minus target, in scene units, taken at start.
    float XOffset = 0;
    float ZOffset = 0;
    bool followed_ = false;
};

}  // namespace taxi
