#include "engine/World.h"

#include <algorithm>
#include <unordered_map>

#include "engine/Physics.h"
#include "engine/SceneFile.h"

namespace taxi {

// Frames of every size waiting for routines: the game runs at most a few routines of a kind
// at once (a passenger's walk, the car's trip), about 130 KB in all.
constexpr size_t kRoutineFramesReserved = 4;

World::World(const TypeRegistry& types)
    : types_(&types), physics_(std::make_unique<PhysicsWorld>(*this)) {
    activeOrder_.reserve(1024);
    order_.reserve(1024);
    updaters_.reserve(1024);
    fixedUpdaters_.reserve(1024);
    unstarted_.reserve(1024);
    // Destroys and contacts come in a few at a time; a frame that has some need not grow
    // the lists.
    graveyard_.reserve(64);
    contacts_.reserve(64);
    RoutineFrames::Reserve(kRoutineFramesReserved);
}

World::~World() {
    services_.trace = nullptr;
    // Last made, first gone; a destroyed hook may make new roots, which go in turn.
    while (!roots_.empty()) {
        std::vector<Ref<Object>> doomed;
        doomed.reserve(roots_.size());
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) doomed.emplace_back(it->get());
        DestroyRoots(doomed);
    }
    scheduler_.Clear();
    graveyard_.clear();
}

// ---------------------------------------------------------------- objects

Object* World::CreateObject(std::string name, Object* parent) {
    auto object = std::unique_ptr<Object>(new Object(*this, std::move(name)));
    Object* raw = object.get();
    raw->parent_ = parent;
    raw->activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
    (parent ? parent->children_ : roots_).push_back(std::move(object));
    MarkStructureChanged();
    return raw;
}

void World::RunDestroyedHooks(Object& object) {
    for (auto& c : object.components_) {
        if (c->loaded_ && !c->destroyed_) c->OnDestroyed();
    }
    for (size_t i = 0; i < object.children_.size(); ++i) RunDestroyedHooks(*object.children_[i]);
}

void World::DestroyTree(Object& object, bool forgetWork) {
    object.destroyed_ = true;
    object.activeInHierarchy_ = false;
    for (auto& c : object.components_) {
        c->destroyed_ = true;
        c->active_ = false;
        if (forgetWork) scheduler_.Forget(*c);
    }
    physics_->Forget(object);
    for (auto& child : object.children_) DestroyTree(*child, forgetWork);
    object.life_->alive = false;
}

void World::DestroyRoots(const std::vector<Ref<Object>>& doomed) {
    for (const Ref<Object>& ref : doomed) {
        Object* object = ref.Get();
        if (!object || object->destroyed_) continue;
        // A hook of an earlier root may have moved this one under a survivor.
        if (object->parent_) {
            Destroy(object);
            continue;
        }
        TearDown(*object, false);
    }
    scheduler_.ForgetDestroyedComponents();
    // Out of the hierarchy in one pass, in the order they stood.
    for (auto& root : roots_) {
        if (root->destroyed_) graveyard_.push_back(std::move(root));
    }
    std::erase(roots_, nullptr);
    MarkStructureChanged();
}

void World::TearDown(Object& object, bool forgetWork) {
    // Flag the whole tree first so that a hook that destroys any part of it again does
    // nothing (and the hooks of the rest still run once each); the references stay valid
    // until the hooks have run, since tear-down code compares them.
    auto flag = [](auto& self, Object& o) -> void {
        o.destroyed_ = true;
        for (auto& child : o.children_) self(self, *child);
    };
    flag(flag, object);
    RunDestroyedHooks(object);
    DestroyTree(object, forgetWork);
}

void World::Destroy(Object* object) {
    if (!object || object->destroyed_) return;
    TearDown(*object, true);

    auto& siblings = object->parent_ ? object->parent_->children_ : roots_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [object](const auto& p) { return p.get() == object; });
    if (it != siblings.end()) {
        graveyard_.push_back(std::move(*it));
        siblings.erase(it);
    }
    MarkStructureChanged();
}

void World::SurviveSceneLoads(Object* object) {
    if (!object) return;
    while (object->parent_) object = object->parent_;
    object->persistent_ = true;
}

Object* World::Find(std::string_view path) const {
    const std::vector<std::unique_ptr<Object>>* level = &roots_;
    Object* found = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view name = path.substr(start, end - start);
        found = nullptr;
        for (const auto& o : *level) {
            if (o->name_ == name && !o->destroyed_) {
                found = o.get();
                break;
            }
        }
        if (!found) return nullptr;
        level = &found->children_;
        start = end + 1;
    }
    return found;
}

namespace {

// Depth first in scene order: an object before its children, siblings in their order.
Object* FirstActiveNamedBelow(Object& o, std::string_view name) {
    if (o.IsDestroyed() || !o.ActiveInHierarchy()) return nullptr;
    if (o.Name() == name) return &o;
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        if (Object* found = FirstActiveNamedBelow(*o.Child(i), name)) return found;
    }
    return nullptr;
}

Object* FirstActiveNamed(const std::vector<std::unique_ptr<Object>>& roots, std::string_view name) {
    for (const auto& o : roots) {
        if (Object* found = FirstActiveNamedBelow(*o, name)) return found;
    }
    return nullptr;
}

}  // namespace

bool World::SendMessage(std::string_view objectName, std::string_view text) {
    Object* receiver = FirstActiveNamed(roots_, objectName);
    if (!receiver) return false;
    // A handler may destroy the object, or add components to it; both end or skip the rest.
    for (size_t i = 0; i < receiver->components_.size() && !receiver->IsDestroyed(); ++i) {
        Component* c = receiver->components_[i].get();
        if (c->loaded_ && !c->destroyed_) c->OnMessage(text);
    }
    return true;
}

void World::CollectOrder(Object& object) {
    for (auto& c : object.components_) order_.push_back(c.get());
    for (auto& child : object.children_) CollectOrder(*child);
}

void World::CollectActiveOrder(Object& object) {
    if (!object.activeInHierarchy_) return;
    for (auto& c : object.components_) {
        if (!c->destroyed_) activeOrder_.push_back(c.get());
    }
    for (auto& child : object.children_) CollectActiveOrder(*child);
}

const std::vector<Component*>& World::ActiveComponentsInOrder() {
    if (activeOrderDirty_) {
        activeOrder_.clear();
        for (auto& root : roots_) CollectActiveOrder(*root);
        activeOrderDirty_ = false;
        hookListsDirty_ = true;
    }
    return activeOrder_;
}

void World::RefreshHookLists() {
    const std::vector<Component*>& order = ActiveComponentsInOrder();
    if (!hookListsDirty_) return;
    updaters_.clear();
    fixedUpdaters_.clear();
    unstarted_.clear();
    for (Component* c : order) {
        if (!c->lacksUpdate_) updaters_.push_back(c);
        if (!c->lacksFixedUpdate_) fixedUpdaters_.push_back(c);
        if (!c->started_) unstarted_.push_back(c);
    }
    hookListsDirty_ = false;
}

const std::vector<Component*>& World::ComponentsInOrder() {
    if (orderDirty_) {
        order_.clear();
        for (auto& root : roots_) CollectOrder(*root);
        orderDirty_ = false;
    }
    return order_;
}

void World::ObjectBecameActive(Object& object) {
    for (auto& c : object.components_) {
        if (!c->loaded_ && !c->destroyed_) pendingLoads_.push_back(c.get());
    }
}

void World::RunPendingLoads() {
    // Hooks may add components or activate objects, which appends to the list.
    for (size_t i = 0; i < pendingLoads_.size(); ++i) {
        Component* c = pendingLoads_[i];
        if (c->loaded_ || c->destroyed_ || !c->object_->ActiveInHierarchy()) continue;
        c->loaded_ = true;
        ++componentsLoaded_;
        c->OnLoaded();
    }
    pendingLoads_.clear();
}

void World::EndBuilding() {
    if (--building_ == 0) RunPendingLoads();
}

Object* World::CopyTree(const Object& from, Object* parent, CopyMap& map,
                        std::vector<std::pair<const Component*, Component*>>& components) {
    // In the order a scene file's build takes: the object, its tag, its own active flag and
    // local placement, its components (fields filled in later, once every object of the copy
    // exists to be referred to), then its children.
    Object* to = CreateObject(from.name_, parent);
    to->tag_ = from.tag_;
    to->activeSelf_ = from.activeSelf_;
    to->activeInHierarchy_ = (parent ? parent->activeInHierarchy_ : true) && to->activeSelf_;
    to->localPosition_ = from.localPosition_;
    to->localRotation_ = from.localRotation_;
    to->localScale_ = from.localScale_;
    to->TransformChanged();
    map.Add(&from, to);
    for (const auto& c : from.components_) {
        if (c->destroyed_) continue;
        Component* made = to->AddComponent(c->Type().create());
        components.emplace_back(c.get(), made);
    }
    for (const auto& child : from.children_) CopyTree(*child, to, map, components);
    return to;
}

void World::CopyFields(const std::vector<std::pair<const Component*, Component*>>& components,
                       const CopyMap& map) {
    for (const auto& [from, to] : components) {
        for (const FieldInfo& field : from->Type().fields) field.copy(*to, *from, map);
    }
}

Object* World::Instantiate(const Object& original, const Vec3& position, const Quat& rotation,
                           Object* parent) {
    BeginBuilding();
    CopyMap map;
    std::vector<std::pair<const Component*, Component*>> components;
    Object* root = CopyTree(original, parent, map, components);
    root->SetPosition(position);
    root->SetRotation(rotation);
    CopyFields(components, map);
    EndBuilding();
    return root;
}

// ---------------------------------------------------------------- scenes

void World::SetSceneList(std::shared_ptr<const SceneList> scenes) {
    scenes_ = std::move(scenes);
    builtScenes_.reset();
    builtRoots_.clear();
}

void World::LoadScene(int index) {
    pendingScene_ = index;
}

void World::DestroySceneObjects() {
    // In scene order, like every other hook; a destroyed hook may destroy other roots.
    std::vector<Ref<Object>> doomed;
    doomed.reserve(roots_.size());
    for (const auto& root : roots_) {
        if (!root->persistent_) doomed.emplace_back(root.get());
    }
    DestroyRoots(doomed);
    // Calls, routines and delayed destroys of surviving objects go on; everything else went
    // with its object.
    scheduler_.ForgetGoneObjects();
}

bool World::LoadSceneNow(int index) {
    if (!scenes_) {
        SetFatalError("no scene list to load scene " + std::to_string(index) + " from");
        services_.LogError(*fatalError_);
        return false;
    }
    DestroySceneObjects();
    std::string error;
    reportActivity_ = false;
    if (!BuildScene(index, error)) {
        SetFatalError(error);
        services_.LogError(error);
        return false;
    }
    currentScene_ = index;
    ++scenesLoaded_;
    services_.EmitFields("scene", {EventField("index", index)});
    reportActivity_ = true;
    return true;
}

bool World::BuildScene(int index, std::string& error) {
    const size_t kept = roots_.size();
    const bool copied = index >= 0 && static_cast<size_t>(index) < builtRoots_.size() &&
                        !builtRoots_[static_cast<size_t>(index)].empty();
    // The loaded hooks wait until the scene is whole, however it was made.
    BeginBuilding();
    bool built = true;
    if (copied) {
        const std::vector<Object*>& from = builtRoots_[static_cast<size_t>(index)];
        CopyMap map;
        std::vector<std::pair<const Component*, Component*>> components;
        map.Reserve(builtObjects_);
        components.reserve(builtComponents_);
        for (const Object* root : from) CopyTree(*root, nullptr, map, components);
        CopyFields(components, map);
    } else {
        built = LoadSceneFromList(*this, *scenes_, index, error);
        if (built) KeepBuiltScene(index, kept);
    }
    EndBuilding();
    return built;
}

void World::KeepBuiltScene(int index, size_t firstRoot) {
    if (index < 0 || firstRoot == roots_.size()) return;
    if (!builtScenes_) {
        builtScenes_ = std::make_unique<World>(*types_);
        // It only holds: nothing in it is ever loaded, started or stepped.
        builtScenes_->BeginBuilding();
    }
    World& keep = *builtScenes_;
    CopyMap map;
    std::vector<std::pair<const Component*, Component*>> components;
    std::vector<Object*> roots;
    for (size_t i = firstRoot; i < roots_.size(); ++i) {
        roots.push_back(keep.CopyTree(*roots_[i], nullptr, map, components));
    }
    keep.CopyFields(components, map);
    keep.pendingLoads_.clear();
    builtObjects_ = std::max(builtObjects_, map.Size());
    builtComponents_ = std::max(builtComponents_, components.size());
    if (builtRoots_.size() <= static_cast<size_t>(index)) {
        builtRoots_.resize(static_cast<size_t>(index) + 1);
    }
    builtRoots_[static_cast<size_t>(index)] = std::move(roots);
}

void World::LoadPendingScene() {
    int index = *pendingScene_;
    pendingScene_.reset();
    LoadSceneNow(index);
}

// ---------------------------------------------------------------- edit mode

const Guides& World::DrawGuides() {
    guides_.Clear();
    for (Component* c : PassOrder()) {
        if (c->loaded_ && c->IsActive()) c->OnDrawGuides(guides_);
    }
    return guides_;
}

void World::NotifySettingChanged(Component& component) {
    if (!component.destroyed_) component.OnValidate();
}

// ---------------------------------------------------------------- time

void World::SetTimeScale(float scale) {
    timeScale_ = std::max(0.0f, scale);
    services_.EmitFields("timescale", {EventField("value", timeScale_)});
}

}  // namespace taxi
