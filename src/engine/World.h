#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/FrameLimits.h"
#include "engine/Guides.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Scheduler.h"
#include "engine/Services.h"

namespace taxi {

class Button;
class PhysicsWorld;
class SceneList;

// The primary pointer as the platform saw it at the start of a frame.
struct PointerSample {
    bool down = false;
    Vec2 position;  // screen pixels, origin top left
};

// The primary pointer as game code reads it during a frame.
struct PointerState {
    bool pressed = false;   // went down in this frame
    bool held = false;      // down in this frame (also in the frame of the press)
    bool released = false;  // went up in this frame
    Vec2 position;
};

// One running game (or one scene open in the editor): its objects, their components, game
// time, input, scenes and physics, the scheduler of their routines, timed callbacks and
// delayed destroys, and the services components reach through it. Frame() in Loop.cpp runs
// one frame in the loop's fixed order.
class World {
public:
    explicit World(const TypeRegistry& types);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const TypeRegistry& Types() const { return *types_; }

    // --- objects ---
    Object* CreateObject(std::string name, Object* parent = nullptr);
    // Destroys at once: destroyed hooks run now, the object leaves the hierarchy and every
    // reference to it reads empty; its memory goes at the end of the frame.
    void Destroy(Object* object);
    // A deep copy of `original` with references inside the copy pointing into the copy.
    Object* Instantiate(const Object& original, const Vec3& position, const Quat& rotation,
                        Object* parent = nullptr);
    // Destroys these roots in their order, as Destroy() would one by one, but takes them
    // out of the hierarchy and forgets their work in one pass each: a whole scene goes in
    // time linear in its size.
    void DestroyRoots(const std::vector<Ref<Object>>& doomed);
    void SurviveSceneLoads(Object* object);
    // Hands `text` to the message hook of every loaded component of the first active object
    // of that name, in their order. False when no active object has the name.
    bool SendMessage(std::string_view objectName, std::string_view text);
    // An object by its path of names from the scene root ("Levels/Level0/Nodes").
    Object* Find(std::string_view path) const;
    const std::vector<std::unique_ptr<Object>>& Roots() const { return roots_; }
    // Every live component in scene order.
    const std::vector<Component*>& ComponentsInOrder();
    // The components of objects active in the hierarchy, in scene order: what the hooks of
    // a frame visit. Kept until objects are made, destroyed, moved, shown or hidden.
    const std::vector<Component*>& ActiveComponentsInOrder();
    template <class T>
    T* FindComponent(bool activeOnly = false) {
        for (Component* c : ComponentsInOrder()) {
            if (c->IsDestroyed()) continue;
            if (T* t = dynamic_cast<T*>(c)) {
                if (!activeOnly || c->IsActive()) return t;
            }
        }
        return nullptr;
    }

    // --- frames ---
    // Runs one frame of `realDeltaTime` wall seconds with the pointer as sampled.
    void Frame(double realDeltaTime, const PointerSample& pointer);
    // Opens the next frame early, so that what a backend does before Frame() (scripted
    // actions) counts as part of it. Frame() opens the frame itself otherwise.
    void BeginFrame();
    long FrameCount() const { return frameCount_; }
    // Runs the start hooks due now (also used by the editor, which has no frames).
    void RunPendingStarts();

    // --- time ---
    double Time() const { return time_; }
    float DeltaTime() const { return deltaTime_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale);
    float FixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds; }
    // Longest real frame time that counts; longer frames are clamped to it.
    float MaximumDeltaTime() const { return maximumDeltaTime_; }
    void SetMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds; }
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // --- input and screen ---
    const PointerState& Pointer() const { return pointer_; }
    Vec2 ScreenSize() const { return screenSize_; }
    void SetScreenSize(Vec2 size) { screenSize_ = size; }
    // The control the pointer went down on, while it is held.
    Button* PressedControl() const;

    // --- scenes ---
    void SetSceneList(std::shared_ptr<const SceneList> scenes);
    const SceneList* Scenes() const { return scenes_.get(); }
    // Loads scene `index` at the end of this frame, replacing every object that does not
    // survive scene loads.
    void LoadScene(int index);
    // Loads scene `index` now; returns false (with FatalError set) when its file is bad.
    bool LoadSceneNow(int index);
    int CurrentScene() const { return currentScene_; }
    // Set when a scene could not be loaded; the game cannot go on.
    const std::optional<std::string>& FatalError() const { return fatalError_; }
    void SetFatalError(std::string message) { fatalError_ = std::move(message); }
    // Runs the loaded hooks of the active objects made since the last call, in scene order.
    // Scene loading calls it once the whole scene exists.
    void RunPendingLoads();
    // How many components have run their loaded hook so far. It grows in a frame that
    // loads a scene, copies a template or shows an object for the first time: the frames
    // that build (benchmarks of steady frames leave them out).
    long ComponentsLoaded() const { return componentsLoaded_; }
    // How many scenes have been loaded so far (the same scene loaded again counts again).
    long ScenesLoaded() const { return scenesLoaded_; }
    // True while objects are being built, so that loaded hooks wait for the whole scene.
    bool IsBuilding() const { return building_ > 0; }
    void BeginBuilding() { ++building_; }
    void EndBuilding();

    // --- edit mode ---
    bool IsPlaying() const { return playing_; }
    void SetPlaying(bool playing) { playing_ = playing; }
    // Draws the guides of every active component, in scene order, into a fresh record.
    const Guides& DrawGuides();
    const Guides& LastGuides() const { return guides_; }
    // Runs the setting-changed hook, as the editor does after a field edit.
    void NotifySettingChanged(Component& component);

    // --- physics and services ---
    PhysicsWorld& Physics() { return *physics_; }
    // The store, the random generator, the log and trace, device facts, the master volume.
    taxi::Services& Services() { return services_; }

    // --- routines, timed callbacks and delayed destroys ---
    taxi::Scheduler& Scheduler() { return scheduler_; }

    // Whether events for objects being shown and hidden are reported yet (only after the
    // first scene load has finished).
    bool ReportsActivity() const { return reportActivity_ && building_ == 0; }

private:
    friend class Object;
    friend class Component;

    // The steps of a frame, run in order by Frame().
    void DeliverPlatformMessages(float realFrameTime);
    void RunFixedSteps(float frameDeltaTime);
    void SampleInput(const PointerSample& pointer);
    void RunUpdates();
    void FireReleasedControl();
    void RunDeferred();

    void ObjectBecameActive(Object& object);
    // Marks a tree destroyed: its components, their physics bodies and, unless a caller
    // forgets them all at once afterwards, their routines and calls.
    void DestroyTree(Object& object, bool forgetWork = true);
    void RunDestroyedHooks(Object& object);
    // Everything of destroying a tree but taking it out of the hierarchy.
    void TearDown(Object& object, bool forgetWork);

    void MarkStructureChanged() { orderDirty_ = activeOrderDirty_ = true; }
    void MarkActivityChanged() { activeOrderDirty_ = true; }
    void CollectActiveOrder(Object& object);
    // A copy of the scene order for one pass of hooks: a hook may destroy, create or move
    // objects, and the pass must neither skip nor repeat anyone. The copies live in buffers
    // kept from frame to frame (one per level of nesting), so a pass allocates nothing.
    class Pass {
    public:
        Pass(World& world, const std::vector<Component*>& order);
        ~Pass() { --world_.passDepth_; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        std::vector<Component*>::const_iterator begin() const { return list_.begin(); }
        std::vector<Component*>::const_iterator end() const { return list_.end(); }

    private:
        World& world_;
        const std::vector<Component*>& list_;
    };
    Pass PassOrder() { return Pass(*this, ActiveComponentsInOrder()); }
    // The parts of the active order that a pass of one hook visits: components whose type
    // has a per-frame step, a physics step, and those not started yet. Filtered from the
    // active order whenever it changes, so that a frame does not visit the hundreds of
    // components that have nothing to do in it.
    void RefreshHookLists();
    const std::vector<Component*>& Updaters() {
        RefreshHookLists();
        return updaters_;
    }
    const std::vector<Component*>& FixedUpdaters() {
        RefreshHookLists();
        return fixedUpdaters_;
    }
    const std::vector<Component*>& Unstarted() {
        RefreshHookLists();
        return unstarted_;
    }
    std::deque<std::vector<Component*>> passBuffers_;  // a deque keeps references stable
    size_t passDepth_ = 0;
    void CollectOrder(Object& object);
    void LoadPendingScene();
    void DestroySceneObjects();
    // Builds scene `index` as its file says: from the file the first time, and from then on
    // as a copy of the scene as that first build left it, before any of its hooks ran.
    bool BuildScene(int index, std::string& error);
    // Keeps a copy of the roots from `firstRoot` on, just built for scene `index`.
    void KeepBuiltScene(int index, size_t firstRoot);
    // Copies `from` and everything below it under `parent` in this world, and notes each
    // component copied beside its copy; CopyFields then fills those in.
    Object* CopyTree(const Object& from, Object* parent, CopyMap& map,
                     std::vector<std::pair<const Component*, Component*>>& components);
    static void CopyFields(const std::vector<std::pair<const Component*, Component*>>& components,
                           const CopyMap& map);

    const TypeRegistry* types_;
    std::vector<std::unique_ptr<Object>> roots_;
    std::vector<std::unique_ptr<Object>> graveyard_;
    std::vector<Component*> order_;
    bool orderDirty_ = true;
    // The last placement stamp handed to an object (Object::PlacementStamp).
    unsigned long long transformStamps_ = 0;
    std::vector<Component*> activeOrder_;
    bool activeOrderDirty_ = true;
    std::vector<Component*> updaters_;
    std::vector<Component*> fixedUpdaters_;
    std::vector<Component*> unstarted_;
    bool hookListsDirty_ = true;
    int building_ = 0;
    std::vector<Component*> pendingLoads_;

    taxi::Scheduler scheduler_{*this};

    double time_ = 0;
    float deltaTime_ = 0;
    float frameDeltaTime_ = 0;
    float timeScale_ = 1;
    float fixedDeltaTime_ = 0.02f;
    float maximumDeltaTime_ = kDefaultMaximumDeltaTime;
    double fixedAccumulator_ = 0;
    int targetFrameRate_ = -1;
    long frameCount_ = 0;
    long componentsLoaded_ = 0;
    long scenesLoaded_ = 0;
    bool frameBegun_ = false;
    std::vector<ContactEvent> contacts_;

    PointerState pointer_;
    bool wasDown_ = false;
    Ref<Button> pressedControl_;
    Vec2 screenSize_{720, 1280};

    std::shared_ptr<const SceneList> scenes_;
    // The scenes as first built, by index (empty: not built yet), in a world of their own
    // that never runs a hook; and how many objects and components the largest one has.
    std::unique_ptr<World> builtScenes_;
    std::vector<std::vector<Object*>> builtRoots_;
    size_t builtObjects_ = 0;
    size_t builtComponents_ = 0;
    std::optional<int> pendingScene_;
    int currentScene_ = -1;
    std::optional<std::string> fatalError_;
    bool reportActivity_ = false;

    bool playing_ = true;
    Guides guides_;

    taxi::Services services_;
    std::unique_ptr<PhysicsWorld> physics_;
};

}  // namespace taxi
