#pragma once

// The editor's view of the town, free of SDL: a camera straight above the ground looking
// down (north up, east right), panned and zoomed by the author, and what lies under the
// pointer.

#include <vector>

#include "engine/Math.h"
#include "render/View.h"

namespace taxi {
class Object;
class World;
}  // namespace taxi

namespace taxi::editor {

struct EditorView {
    // Narrow, so that the view is nearly a plan: tall buildings hardly lean over the roads.
    static constexpr float kFieldOfView = 12;  // degrees, vertical
    static constexpr float kMinHeight = 4, kMaxHeight = 800;

    Vec2 center;            // the ground point (x, z) in the middle of the view
    float viewHeight = 60;  // scene units seen from the top of the view to the bottom

    float CameraHeight() const;
    Vec3 CameraPosition() const;
    Quat CameraRotation() const;
    // The camera as the renderer projects with it, for a view drawn into `box`.
    render::CameraView Camera(const render::PixelRect& box) const;
    // Screen pixels per scene unit on the ground.
    float PixelsPerUnit(const render::PixelRect& box) const;
    // The ground point under a screen point.
    Vec3 Ground(const render::PixelRect& box, Vec2 screen) const;
    // Zooms by `factor` (above 1: closer) keeping the ground point under `screen` in place.
    void Zoom(const render::PixelRect& box, Vec2 screen, float factor);
    // Shows the ground rectangle from `low` to `high` (x, z) with a margin.
    void Frame(const render::PixelRect& box, Vec2 low, Vec2 high);
};

// The object under a ground point: route nodes within `nodeRadius` first (nearest wins),
// else any other object that stands in the town within `radius` of its position, or whose
// block footprint holds the point. Null when nothing is there.
Object* PickObject(World& world, const Vec3& ground, float nodeRadius, float radius);

// True for an object that is a route node (carries a component with a RemoveNode command).
bool IsRouteNode(const Object& object);

// Whether an object belongs to the screens (menus, panels) rather than the town.
bool IsOnScreen(const Object& object);

// Rounds x and z to the nearest multiple of `step`.
Vec3 Snap(const Vec3& p, float step);

}  // namespace taxi::editor
