/*
 * Turns the author's pan and zoom into a camera that looks straight down, and turns screen points
 * back into ground points and objects. The whole view state is `center` and `viewHeight`; the
 * camera's place, scale and projection are worked out from them at each call, so they cannot drift
 * apart. A click goes through Ground, which casts a ray from that camera onto y = 0, and then
 * through PickObject, which walks the live world for what lies there.
 */
#include "editor/EditorView.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/Object.h"
#include "engine/Scenery.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace taxi::editor {

namespace {

constexpr float kDegToRadians = 3.14159265f / 180;

// A hidden or destroyed object ends the walk for its whole subtree, so nothing under it can be
// picked.
void Visit(Object& o, const std::function<void(Object&)>& visit) {
    if (o.IsDestroyed() || !o.ActiveInHierarchy()) return;
    visit(o);
    for (size_t i = 0; i < o.ChildCount(); ++i) Visit(*o.Child(i), visit);
}

float FlatDistance(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Whether the ground point lies on a block's footprint, turned with the block.
bool OnFootprint(const Object& o, const Block& block, const Vec3& ground) {
    Vec3 local = o.Rotation().Inverse() * (ground - o.Position());
    return std::fabs(local.x) <= block.Size.x * 0.5f && std::fabs(local.z) <= block.Size.y * 0.5f;
}

}  // namespace

float EditorView::CameraHeight() const {
    // Half the view's height over the tangent of half the field of view: 60 units at 12 degrees
    // give 30 / tan(6 degrees), about 285 units up.
    return viewHeight * 0.5f / std::tan(kFieldOfView * 0.5f * kDegToRadians);
}

Vec3 EditorView::CameraPosition() const {
    return {center.x, CameraHeight(), center.y};
}

Quat EditorView::CameraRotation() const {
    // Pitched straight down: forward is -y, and the top of the view is north (+z).
    return Quat::Euler(90, 0, 0);
}

render::CameraView EditorView::Camera(const render::PixelRect& box) const {
    return render::MakeCameraView(CameraPosition(), CameraRotation(), kFieldOfView, 0.3f,
                                  CameraHeight() + 200, {box.x, box.y}, {box.w, box.h});
}

float EditorView::PixelsPerUnit(const render::PixelRect& box) const {
    return box.h / viewHeight;
}

Vec3 EditorView::Ground(const render::PixelRect& box, Vec2 screen) const {
    const render::CameraView view = Camera(box);
    Vec3 hit;
    // A ray that misses the ground gives the middle of the view instead, so callers need no
    // failure case.
    if (render::RayHitsGround(view.position, view.Ray(screen), 0, 1e6f, hit)) return hit;
    return {center.x, 0, center.y};
}

void EditorView::Zoom(const render::PixelRect& box, Vec2 screen, float factor) {
    const Vec3 before = Ground(box, screen);
    const float height = std::clamp(viewHeight / factor, kMinHeight, kMaxHeight);
    viewHeight = height;
    // Measured again after the clamp: at a zoom limit the height does not change, so the centre
    // does not creep either.
    const Vec3 after = Ground(box, screen);
    center.x += before.x - after.x;
    center.y += before.z - after.z;
}

void EditorView::Frame(const render::PixelRect& box, Vec2 low, Vec2 high) {
    center = {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f};
    const float aspect = box.h > 0 ? box.w / box.h : 1;
    const float tall = std::max(high.y - low.y, (high.x - low.x) / std::max(aspect, 0.1f));
    // 40 by 10 units in a box twice as wide as tall need max(10, 40 / 2) = 20 units, which the
    // margin makes 29.
    viewHeight = std::clamp(tall * 1.25f + 4, kMinHeight, kMaxHeight);
}

bool IsRouteNode(const Object& object) {
    for (const auto& c : object.Components()) {
        if (!c->IsDestroyed() && c->Type().FindOp("RemoveNode")) return true;
    }
    return false;
}

bool IsOnScreen(const Object& object) {
    for (const Object* o = &object; o; o = o->Parent()) {
        if (o->GetComponent<UiRect>()) return true;
    }
    return false;
}

Object* PickObject(World& world, const Vec3& ground, float nodeRadius, float radius) {
    Object* bestNode = nullptr;
    float nodeDistance = nodeRadius;
    Object* best = nullptr;
    float distance = radius;
    Object* block = nullptr;
    for (const auto& root : world.Roots()) {
        Visit(*root, [&](Object& o) {
            if (o.Components().empty() || IsOnScreen(o)) return;
            const float d = FlatDistance(o.Position(), ground);
            if (IsRouteNode(o)) {
                // On a tie the later node in the walk wins. A node is not also weighed as a plain
                // object or a block.
                if (d <= nodeDistance) {
                    nodeDistance = d;
                    bestNode = &o;
                }
                return;
            }
            if (d <= distance) {
                distance = d;
                best = &o;
            }
            // The last one drawn is the one on top.
            if (const Block* b = o.GetComponent<Block>(); b && OnFootprint(o, *b, ground))
                block = &o;
        });
    }
    if (bestNode) return bestNode;
    if (best) return best;
    return block;
}

Vec3 Snap(const Vec3& p, float step) {
    return {std::round(p.x / step) * step, p.y, std::round(p.z / step) * step};
}

}  // namespace taxi::editor
