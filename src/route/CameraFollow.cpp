#include "route/CameraFollow.h"

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {

const TypeDescriptor& CameraFollow::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<CameraFollow>("CameraFollow")
            .Field("target", &CameraFollow::target,
                   {.help = "The object the camera follows over the ground plane"})
            .Build();
    return d;
}

void CameraFollow::Start() {
    const Object* followed = target.Get();
    if (!followed) {
        // The camera stays where it was placed.
        LogError("CameraFollow on " + GetObject().Path() + ": no target to follow");
        return;
    }
    const Vec3 camera = GetObject().Position();
    const Vec3 at = followed->Position();
    XOffset = camera.x - at.x;
    ZOffset = camera.z - at.z;
    followed_ = true;
}

void CameraFollow::Update() {
    // Offsets are only known for a target present at start; one set later is not followed.
    const Object* followed = target.Get();
    if (!followed_ || !followed) return;
    const Vec3 at = followed->Position();
    Object& camera = GetObject();
    camera.SetPosition({at.x + XOffset, camera.Position().y, at.z + ZOffset});
}

}  // namespace taxi
