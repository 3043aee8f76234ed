/*
 * Keeps scene objects in a tree of owning child lists, with the world holding the list of roots.
 * Activity is pushed down: a changed flag or parent is carried through the whole subtree.
 * Placement is pulled up on demand through the parents, and world getters cache it against stamps
 * drawn from one counter in the world. Changes to activity, parent or components finish updating
 * the tree before asking the world to run pending loads, which is held back while it is building.
 */
#include "engine/Object.h"

#include <algorithm>

#include "engine/World.h"

namespace taxi {

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {
    TransformChanged();
}

void Object::TransformChanged() {
    transformStamp_ = ++world_->transformStamps_;
    turnStamp_ = transformStamp_;
}

void Object::PositionOrScaleChanged() {
    // turnStamp_ stays behind: with the counter at 7, a turn sets both stamps to 8 and a later
    // move sets only this one to 9, so a cached rotation stays valid.
    transformStamp_ = ++world_->transformStamps_;
}

Object::~Object() {
    // The flag is shared through LifelineHandle(), so whoever holds that handle can still read it
    // after the object is gone.
    life_->alive = false;
}

std::string Object::Path() const {
    std::string path;
    AppendPath(path);
    return path;
}

void Object::AppendPath(std::string& out) const {
    if (parent_) {
        parent_->AppendPath(out);
        out += '/';
    }
    out += name_;
}

void Object::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (world_->ReportsActivity() && world_->Services().Tracing()) {
        world_->Services().EmitFields("active",
                                      {EventField("object", *this), EventField("value", active)});
    }
    // A root has no parent to hide it, so it counts as having an active one.
    RefreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
    if (!world_->IsBuilding()) world_->RunPendingLoads();
}

void Object::RefreshActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroyed_;
    bool was = activeInHierarchy_;
    activeInHierarchy_ = now;
    if (now != was) {
        world_->MarkActivityChanged();
        for (auto& c : components_) c->active_ = now && !c->destroyed_;
    }
    if (now && !was) world_->ObjectBecameActive(*this);
    // Hiding an object ends what its components were running; showing it again does not
    // bring those routines back.
    if (was && !now) {
        for (auto& c : components_) world_->Scheduler().StopRoutines(*c);
    }
    // Children keep their own activeSelf_, so one switched off itself stays inactive when its
    // parent is shown.
    for (auto& child : children_) child->RefreshActiveInHierarchy(now);
}

Object* Object::Child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

Object* Object::FindChild(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->name_ == name) return child.get();
    }
    return nullptr;
}

int Object::SiblingIndex() const {
    const auto& siblings = parent_ ? parent_->children_ : world_->roots_;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

void Object::SetParent(Object* parent, bool keepWorldPlacement) {
    if (parent == parent_ || parent == this || destroyed_) return;
    for (Object* p = parent; p; p = p->parent_) {
        if (p == this) return;  // would make a cycle
    }
    // Read before relinking, since both values are worked out through the old parent.
    Vec3 worldPosition = Position();
    Quat worldRotation = Rotation();

    auto& from = parent_ ? parent_->children_ : world_->roots_;
    auto it =
        std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
    // Ownership is taken out of the slot first; erasing it while it still held the object would
    // destroy the object.
    std::unique_ptr<Object> self = std::move(*it);
    from.erase(it);
    parent_ = parent;
    (parent ? parent->children_ : world_->roots_).push_back(std::move(self));
    // Needed even when the local values are kept, as the cached world placement belongs to the old
    // parent.
    TransformChanged();

    if (keepWorldPlacement) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
    }
    world_->MarkStructureChanged();
    RefreshActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
    if (!world_->IsBuilding()) world_->RunPendingLoads();
}

Vec3 Object::TransformPoint(const Vec3& local) const {
    Vec3 scaled{local.x * localScale_.x, local.y * localScale_.y, local.z * localScale_.z};
    Vec3 inParent = localPosition_ + localRotation_ * scaled;
    return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vec3 Object::InverseTransformPoint(const Vec3& world) const {
    // Undoes TransformPoint in reverse, outermost parent first. With no turn, position 5 and scale
    // 2, local 3 maps to 11, and 11 comes back as (11 - 5) / 2 = 3. An axis with zero scale gives
    // 0.
    Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vec3 v = localRotation_.Inverse() * (inParent - localPosition_);
    auto safeDivide = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDivide(v.x, localScale_.x), safeDivide(v.y, localScale_.y),
            safeDivide(v.z, localScale_.z)};
}

// World placements of objects under others are kept until their placement stamp (for the
// rotation, their turn stamp) changes: cars, zones and screens below a level or a panel are
// asked for them many times a step.
Vec3 Object::Position() const {
    if (!parent_) return localPosition_;
    const unsigned long long stamp = PlacementStamp();
    if (stamp != positionStamp_) {
        position_ = parent_->TransformPoint(localPosition_);
        positionStamp_ = stamp;
    }
    return position_;
}

void Object::SetPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    PositionOrScaleChanged();
}

Quat Object::Rotation() const {
    if (!parent_) return localRotation_;
    const unsigned long long stamp = TurnStamp();
    if (stamp != rotationStamp_) {
        rotation_ = (parent_->Rotation() * localRotation_).Normalized();
        rotationStamp_ = stamp;
    }
    return rotation_;
}

void Object::SetRotation(const Quat& q) {
    // Solves parent * local = q for local, hence the inverse on the left.
    localRotation_ = parent_ ? (parent_->Rotation().Inverse() * q).Normalized() : q.Normalized();
    TransformChanged();
}

void Object::RotateAboutOwnAxis(const Vec3& axis, float degrees) {
    // Multiplying on the right applies the turn in the object's own frame; on the left it would be
    // about the parent's axes.
    localRotation_ = (localRotation_ * Quat::AngleAxis(degrees, axis)).Normalized();
    TransformChanged();
}

void Object::TranslateOwn(const Vec3& delta) {
    SetPosition(Position() + Rotation() * delta);
}

Component* Object::AddComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->object_ = this;
    // RefreshActiveInHierarchy updates components only when the object's state flips, so a new one
    // must take the current state here.
    c->active_ = activeInHierarchy_ && !c->destroyed_;
    components_.push_back(std::move(component));
    world_->MarkStructureChanged();
    if (activeInHierarchy_) {
        world_->pendingLoads_.push_back(c);
        if (!world_->IsBuilding()) world_->RunPendingLoads();
    }
    return c;
}

}  // namespace taxi
