#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace taxi {

class World;

// A scene object: name, tag, active flag, transform, ordered children and components.
// Objects are created and destroyed through their world, which owns them.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    World& GetWorld() const { return *world_; }
    const std::shared_ptr<Lifeline>& LifelineHandle() const { return life_; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    // The names from the scene root down to this object, joined by '/'.
    std::string Path() const;
    // Adds the path to the end of `out` (which keeps its storage between calls).
    void AppendPath(std::string& out) const;

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool IsDestroyed() const { return destroyed_; }
    bool SurvivesSceneLoads() const { return persistent_; }

    // Hierarchy. Children keep their order; SetParent appends at the end.
    Object* Parent() const { return parent_; }
    size_t ChildCount() const { return children_.size(); }
    Object* Child(size_t index) const;
    Object* FindChild(std::string_view name) const;
    int SiblingIndex() const;
    // Re-parents this object (null: to the scene root), keeping its world placement when
    // `keepWorldPlacement` is set and its local placement otherwise.
    void SetParent(Object* parent, bool keepWorldPlacement = true);

    // Transform. Local values are relative to the parent; world values go through it.
    const Vec3& LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p) {
        localPosition_ = p;
        PositionOrScaleChanged();
    }
    const Quat& LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q) {
        localRotation_ = q.Normalized();
        TransformChanged();
    }
    const Vec3& LocalScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s) {
        localScale_ = s;
        PositionOrScaleChanged();
    }
    Vec3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vec3& degrees) {
        localRotation_ = Quat::Euler(degrees);
        TransformChanged();
    }

    // Changes whenever the world placement may have: a number newer than any before it is
    // stamped on an object whose local transform or parent changes, and this is the newest
    // stamp on the way up to the root. Equal numbers mean the same world placement, so what
    // is worked out from it can be kept.
    unsigned long long PlacementStamp() const {
        unsigned long long newest = transformStamp_;
        for (const Object* p = parent_; p; p = p->parent_) {
            if (p->transformStamp_ > newest) newest = p->transformStamp_;
        }
        return newest;
    }
    // The same for the world rotation alone, which only a turn or a new parent on the way up
    // changes: a car driving straight keeps it.
    unsigned long long TurnStamp() const {
        unsigned long long newest = turnStamp_;
        for (const Object* p = parent_; p; p = p->parent_) {
            if (p->turnStamp_ > newest) newest = p->turnStamp_;
        }
        return newest;
    }
    Vec3 Position() const;
    void SetPosition(const Vec3& p);
    Quat Rotation() const;
    void SetRotation(const Quat& q);
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(Quat::Euler(degrees)); }
    Vec3 Forward() const { return Rotation() * kVecForward; }
    Vec3 Right() const { return Rotation() * kVecRight; }
    Vec3 Up() const { return Rotation() * kVecUp; }
    // Turns about one of the object's own axes (for example kVecForward: roll).
    void RotateAboutOwnAxis(const Vec3& axis, float degrees);
    // Moves along the object's own axes.
    void TranslateOwn(const Vec3& delta);
    // From this object's local space to the world, and back.
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;

    // Components, in the order they were added.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(std::make_unique<T>()));
    }
    Component* AddComponent(std::unique_ptr<Component> component);
    // The first component of type T (only ones that are active, if asked).
    template <class T>
    T* GetComponent(bool activeOnly = false) const {
        for (const auto& c : components_) {
            if (c->destroyed_) continue;
            if (T* t = ComponentAs<T>(c.get())) {
                if (!activeOnly || c->IsActive()) return t;
            }
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class World;
    Object(World& world, std::string name);

    void RefreshActiveInHierarchy(bool parentActive);
    // A new placement stamp: TransformChanged for a change that may turn the object (its
    // rotation or its parent), PositionOrScaleChanged for one that cannot.
    void TransformChanged();
    void PositionOrScaleChanged();

    World* world_;
    std::shared_ptr<Lifeline> life_ = std::make_shared<Lifeline>();
    std::string name_;
    std::string tag_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;
    Object* parent_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_{1, 1, 1};
    unsigned long long transformStamp_ = 0;
    unsigned long long turnStamp_ = 0;
    // The world placement as of the placement and turn stamps beside it (see Position()).
    mutable Vec3 position_;
    mutable Quat rotation_;
    mutable unsigned long long positionStamp_ = 0;
    mutable unsigned long long rotationStamp_ = 0;
};

template <class T>
T* Object::GetComponentInChildren() const {
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
        if (T* t = child->GetComponentInChildren<T>()) return t;
    }
    return nullptr;
}

}  // namespace taxi
