#pragma once

// Routines: C++20 coroutines that a component runs across frames.
//
//   Routine Blink() {
//       for (;;) { co_await Seconds{0.5}; Toggle(); }
//   }
//   StartRoutine(Blink());   // the first step (up to the first wait) runs inside this call
//
// A routine waits for one frame (NextFrame), one fixed-rate physics step (NextPhysicsStep)
// or some seconds of game time (Seconds). The world's scheduler owns started routines; a
// routine ends when its component stops its routines, or when its object is hidden or
// destroyed.
//
// Hiding an object, or any object above it, ends the routines of its components for good:
// showing it again does not bring them back, and the component has to start them anew. Its
// timed callbacks (Component::Invoke) are kept and run at their time, hidden or not. A
// routine begun on an object that is already hidden runs its first step and then waits
// until the object is shown.
//
// A fixed step lasts the fixed step times the time scale of game time, and a routine
// resumed after one (or begun inside one) reads that as its frame time; Seconds counts game
// time, so it stretches as the time scale drops and never ends while the time scale is 0.

#include <array>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <new>
#include <utility>

namespace taxi {

enum class WaitKind { None, Frame, PhysicsStep, Seconds };

// Where routines' frames come from: a frame that ends is kept, by its size rounded up to
// kStep bytes, for the next routine of that size, so that the routines a game begins over and
// over (a passenger's walk, the car's trip along its route) take the frames earlier ones left
// rather than the heap's. Frames larger than the largest class come from the heap. Each
// thread keeps its own; what it keeps goes back to the heap when the thread ends.
class RoutineFrames {
public:
    static void* Take(std::size_t size) {
        const std::size_t slot = Slot(size);
        Pool& pool = ThreadPool();
        if (slot >= kClasses || pool.closed) return ::operator new(size);
        if (Free* frame = pool.free[slot]) {
            pool.free[slot] = frame->next;
            return frame;
        }
        return ::operator new((slot + 1) * kStep);
    }
    // Fills this thread's pool up to `count` frames of every size, so that the routines a
    // game begins in play (a few of each kind at a time) find frames waiting.
    static void Reserve(std::size_t count) {
        Pool& pool = ThreadPool();
        for (std::size_t slot = 0; slot < kClasses; ++slot) {
            std::size_t held = 0;
            for (Free* f = pool.free[slot]; f; f = f->next) ++held;
            for (; held < count; ++held) {
                pool.free[slot] = new (::operator new((slot + 1) * kStep)) Free{pool.free[slot]};
            }
        }
    }
    static void Give(void* frame, std::size_t size) noexcept {
        const std::size_t slot = Slot(size);
        Pool& pool = ThreadPool();
        if (slot >= kClasses || pool.closed) {
            ::operator delete(frame);
            return;
        }
        pool.free[slot] = new (frame) Free{pool.free[slot]};
    }

private:
    static constexpr std::size_t kStep = 64;
    static constexpr std::size_t kClasses = 32;  // frames up to 2 KiB
    struct Free {
        Free* next;
    };
    struct Pool {
        std::array<Free*, kClasses> free{};
        // Set once the thread's pool is gone: frames freed later (by objects destroyed
        // at exit) go straight back to the heap.
        bool closed = false;
        ~Pool() {
            for (Free*& head : free) {
                while (head) ::operator delete(std::exchange(head, head->next));
            }
            closed = true;
        }
    };
    static std::size_t Slot(std::size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }
    static Pool& ThreadPool() {
        static thread_local Pool pool;
        return pool;
    }
};

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double seconds = 0;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        static void* operator new(std::size_t size) { return RoutineFrames::Take(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            RoutineFrames::Give(frame, size);
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Runs the routine up to its next wait, whatever it is waiting for.
    // Returns false once the routine has finished (or was empty).
    bool Step() {
        if (!handle_ || handle_.done()) return false;
        handle_.resume();
        return !handle_.done();
    }
    bool Done() const { return !handle_ || handle_.done(); }
    bool Empty() const { return !handle_; }
    WaitKind Waiting() const { return handle_ ? handle_.promise().wait : WaitKind::None; }
    double WaitSeconds() const { return handle_ ? handle_.promise().seconds : 0; }

    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

namespace detail {
template <WaitKind K>
struct SimpleWait {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = K;
        h.promise().seconds = 0;
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

using NextFrame = detail::SimpleWait<WaitKind::Frame>;
using NextPhysicsStep = detail::SimpleWait<WaitKind::PhysicsStep>;

// Waits this many seconds of game time, and at least until the next frame.
struct Seconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

}  // namespace taxi
