#pragma once

#include <memory>

namespace taxi {

// Shared between an object and every reference to it; cleared when the object is destroyed,
// so that references read as empty from then on instead of dangling.
struct Lifeline {
    bool alive = true;
};

// A weak reference to an object or to a component of one. Reads as empty once its target's
// object has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) life_ = target->LifelineHandle();
    }

    T* Get() const { return ptr_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Lifeline> life_;
};

}  // namespace taxi
