/*
 * Keeps an open scene in two forms, the JSON document that gets saved and a live world built from
 * it. An edit changes the world, compares snapshots taken before and after, and merges only the
 * difference into the document, with the earlier document kept for undo. Undo and redo go the
 * other way and rebuild the world from a stored document. Showing hidden objects, wiring a route
 * and running the preview happen outside edits, so they stay out of the document. Objects are
 * remembered by their places in the tree, since a rebuild replaces every object; pointers held
 * across one are dead.
 */
#include "editor/EditorSession.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "editor/FieldAccess.h"
#include "editor/SceneText.h"
#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/JsonFile.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/SafeWrite.h"
#include "engine/SceneFile.h"
#include "engine/World.h"

namespace taxi::editor {

namespace {

// The operations and fields the editor knows route components and nodes by.
constexpr const char* kPreviewOp = "EditorUpdate";
constexpr const char* kRebuildOp = "ReevaluatePath";
constexpr const char* kNodeOp = "RemoveNode";
constexpr const char* kNodeParentField = "NodeParent";
// A route's switch and speed, which the preview sets for a car that stands.
constexpr const char* kStartField = "StartCar";
constexpr const char* kSpeedField = "Speed";
// Given only to a route whose own speed is not a number above zero; the old value is put back when
// the preview is switched off.
constexpr double kPreviewSpeed = 10;
// The route's timed switch to the game's active level, which the editor's own choice of
// level replaces.
constexpr const char* kLevelSwitchCall = "delay";
// What the route fills in from its node parent; left as the file has it.
constexpr const char* kPreviewManagedFields[] = {"NodeParent", "Nodes", "NodesProperties",
                                                 "NodeThreshold", "RotationSpeed"};

bool HasOp(const Component& c, const char* name) {
    return c.Type().FindOp(name) != nullptr;
}

// What makes an object a node is a live component whose type offers the node operation, not the
// object's name.
bool CarriesNode(const Object& o) {
    for (const auto& c : o.Components()) {
        if (!c->IsDestroyed() && HasOp(*c, kNodeOp)) return true;
    }
    return false;
}

// The first object below `root` (or `root` itself) whose children are route nodes.
Object* FindNodeParent(Object& root) {
    // All direct children are tested before any is searched further, so a parent near the top wins
    // over one deeper down. A single child that carries a node is enough; the result is null when
    // there is none.
    for (size_t i = 0; i < root.ChildCount(); ++i) {
        if (CarriesNode(*root.Child(i))) return &root;
    }
    for (size_t i = 0; i < root.ChildCount(); ++i) {
        if (Object* found = FindNodeParent(*root.Child(i))) return found;
    }
    return nullptr;
}

bool HoldsNodes(Object& o) {
    return FindNodeParent(o) != nullptr;
}

std::string PathKey(const ObjectPath& path) {
    std::string key;
    // {2, 0} becomes "2/0/". The slash after each number keeps {1, 2} and {12} apart.
    for (size_t i : path) key += std::to_string(i) + "/";
    return key;
}

std::string FreeSiblingName(World& world, const Object* parent, const std::string& base) {
    auto taken = [&](const std::string& name) {
        if (parent) return parent->FindChild(name) != nullptr;
        for (const auto& root : world.Roots()) {
            if (!root->IsDestroyed() && root->Name() == name) return true;
        }
        return false;
    };
    std::string stem = base;
    // "Node (2)" copies as "Node (3)", not "Node (2) (1)".
    if (size_t open = stem.rfind(" ("); open != std::string::npos && stem.back() == ')') {
        // Whatever stands in the last brackets is dropped, number or not: "Car (red)" copies as
        // "Car (1)" if that is free.
        stem = stem.substr(0, open);
    }
    // Counting starts at 1 and the first free number wins, so gaps are filled.
    for (int n = 1;; ++n) {
        std::string name = stem + " (" + std::to_string(n) + ")";
        if (!taken(name)) return name;
    }
}

}  // namespace

// Passes the world's log and error events on to the session's log and drops the rest. It keeps a
// plain reference to the session, which owns it and so outlives it.
class EditorSession::LogSink : public EventSink {
public:
    explicit LogSink(EditorSession& session) : session_(session) {}
    void Emit(std::string_view event, Json fields) override {
        if (event != "log" && event != "error") return;
        const Json& text = fields["text"];
        // Text that is not a string is shown as JSON, so an event without any reads "null".
        session_.AddLog(text.is_string() ? text.get<std::string>() : text.dump(), event == "error");
    }

private:
    EditorSession& session_;
};

EditorSession::EditorSession(const TypeRegistry& types)
    : types_(types), sink_(std::make_unique<LogSink>(*this)) {}

EditorSession::~EditorSession() {
    // The world's tear-down (destroyed hooks) is not the author's concern.
    if (world_) world_->Services().trace = nullptr;
}

void EditorSession::AddLog(std::string text, bool error) {
    // Only the newest line is compared: A, A, B, A becomes A twice, B, A. A message repeated on
    // every frame therefore raises a count and does not push the other lines out.
    if (!log_.empty() && log_.back().text == text && log_.back().error == error) {
        ++log_.back().count;
        return;
    }
    log_.push_back({std::move(text), error, 1});
    if (log_.size() > kLogLines) log_.erase(log_.begin());
}

bool EditorSession::Open(const std::filesystem::path& file, std::string& error) {
    Json document;
    if (!ReadJsonFile(file, document, error)) return false;
    // The raw text is read besides the parsed document so that a scene without changes can be
    // written back exactly as it was, layout included.
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        error = file.string() + ": cannot be read";
        return false;
    }
    const std::filesystem::path previousFile = file_;
    // Build reads both the file name and the shown list, so they must be set before it runs. If it
    // fails they are put back together with the log, the old world stays open and the reason
    // travels in `error`.
    file_ = file;
    std::vector<ObjectPath> previousShown = std::move(shown_);
    shown_.clear();
    std::vector<LogLine> previousLog = log_;
    if (!Build(document, error)) {
        file_ = previousFile;
        shown_ = std::move(previousShown);
        log_ = std::move(previousLog);
        return false;
    }
    // A scene that keeps its levels hidden opens with the first of them shown.
    for (const auto& root : world_->Roots()) {
        if (!root->ActiveSelf() && HoldsNodes(*root)) {
            ShowInEditor(*root, true);
            break;
        }
    }
    originalText_ = std::move(text);
    originalDocument_ = document;
    document_ = document;
    savedDocument_ = std::move(document);
    undo_.clear();
    redo_.clear();
    lastMergeKey_.clear();
    selected_.reset();
    previewing_ = false;
    return true;
}

// Loads into a new world and swaps it in only once that has worked, so a failure leaves the
// current world as it was. Success destroys the old world with all its objects and components.
bool EditorSession::Build(const Json& document, std::string& error) {
    auto world = std::make_unique<World>(types_);
    world->SetPlaying(false);
    world->Services().trace = sink_.get();
    if (!LoadSceneJson(*world, document, file_.string(), error)) {
        world->Services().trace = nullptr;
        return false;
    }
    world->RunPendingStarts();
    // The old world is cut off from the log before the assignment below destroys it, so that its
    // tear-down adds no lines.
    if (world_) world_->Services().trace = nullptr;
    world_ = std::move(world);
    // Places that the new world lacks are dropped first; the loop below uses what Find returns
    // without testing it.
    std::erase_if(shown_, [&](const ObjectPath& p) { return Find(p) == nullptr; });
    for (const ObjectPath& p : shown_) Find(p)->SetActive(true);
    // Objects just switched on may have starts waiting, and these must run before a route is set
    // up.
    world_->RunPendingStarts();
    SetUpPreviewRoute();
    // A rebuilt world is previewed as the one it replaces was.
    started_.clear();
    // The flag is lowered first because SetPreviewing returns at once when nothing seems to
    // change. The entries in started_ belonged to the old world, so the values to put back are
    // gathered anew.
    if (previewing_) {
        previewing_ = false;
        SetPreviewing(true);
    }
    world_->DrawGuides();
    return true;
}

void EditorSession::SetUpPreviewRoute() {
    // The route set up for an earlier level follows the level shown now.
    std::optional<std::pair<ObjectPath, size_t>> earlier = std::move(previewRoute_);
    previewRoute_.reset();
    if (shown_.empty()) return;
    // The front of the list is the object shown last, so the route follows the level the author
    // opened most recently.
    Object* level = Find(shown_.front());
    Object* nodes = level ? FindNodeParent(*level) : nullptr;
    if (!nodes) return;
    std::vector<Component*> all = world_->ComponentsInOrder();
    for (Component* c : all) {
        if (c->IsDestroyed() || !HasOp(*c, kPreviewOp) || !HasOp(*c, kRebuildOp)) continue;
        const FieldInfo* parent = c->Type().FindField(kNodeParentField);
        if (!parent) continue;
        const bool chosenBefore = earlier && earlier->first == PathOf(c->GetObject());
        // A route that already has a node parent is left alone, unless it is the one this function
        // set up before. The first route that qualifies is taken and the search ends.
        if (!chosenBefore && !ReadField(*c, *parent).is_null()) continue;
        std::string error;
        if (!WriteField(*world_, *c, *parent, Json{{"ref", nodes->Path()}}, error)) continue;
        world_->Scheduler().CancelInvoke(*c, kLevelSwitchCall);
        c->Type().FindOp(kRebuildOp)->call(*c, 0);
        const auto& list = c->GetObject().Components();
        // The component is noted by its place in its object's list, because its pointer would not
        // outlast a rebuild.
        size_t index = static_cast<size_t>(
            std::find_if(list.begin(), list.end(), [&](const auto& u) { return u.get() == c; }) -
            list.begin());
        previewRoute_ = {PathOf(c->GetObject()), index};
        // This runs after every rebuild, so the message is given only when a different object's
        // route is chosen.
        if (!chosenBefore || earlier->first != previewRoute_->first) {
            AddLog("The preview drives " + c->GetObject().Path() + " along " + nodes->Path() +
                       " (the game chooses the level's nodes when it plays)",
                   false);
        }
        return;
    }
}

// Writes the world out as JSON without the fields that the previewed route fills in by itself.
// Being absent both before and after an edit, they never count as a change.
Json EditorSession::Snapshot() const {
    Json scene = SaveSceneJson(*world_);
    if (previewRoute_) {
        Json* at = &scene["objects"];
        const ObjectPath& path = previewRoute_->first;
        for (size_t i = 0; i < path.size() && at; ++i) {
            if (!at->is_array() || path[i] >= at->size()) {
                at = nullptr;
                break;
            }
            Json& o = (*at)[path[i]];
            // Walks down one level per step: path {1, 0} with component 2 leads to objects[1],
            // children[0], components[2]. If a list on the way is missing, nothing is erased.
            at = i + 1 < path.size() ? (o.contains("children") ? &o["children"] : nullptr)
                                     : (o.contains("components") ? &o["components"] : nullptr);
        }
        if (at && at->is_array() && previewRoute_->second < at->size()) {
            for (const char* field : kPreviewManagedFields)
                (*at)[previewRoute_->second].erase(field);
        }
    }
    return scene;
}

std::string EditorSession::DocumentText() const {
    // Compared by content, so undoing back to the start also brings back the file's original text.
    return document_ == originalDocument_ ? originalText_ : SceneText(document_);
}

bool EditorSession::Save(std::string& error) {
    if (!IsOpen()) {
        error = "no scene is open";
        return false;
    }
    if (!WriteFileReplacing(file_, DocumentText(), error)) return false;
    // Moved on only after the write has worked; a failed save leaves the record of what was saved
    // as it was.
    savedDocument_ = document_;
    AddLog("Saved " + file_.string(), false);
    return true;
}

// ---------------------------------------------------------------- selection

ObjectPath EditorSession::PathOf(const Object& object) const {
    // Collected from the object up to its root and then reversed, so the root's place comes first.
    // The path holds only until objects are added, removed or moved before it.
    ObjectPath path;
    for (const Object* o = &object; o; o = o->Parent()) {
        if (o->Parent()) {
            path.push_back(static_cast<size_t>(o->SiblingIndex()));
        } else {
            const auto& roots = world_->Roots();
            auto it = std::find_if(roots.begin(), roots.end(),
                                   [&](const auto& r) { return r.get() == o; });
            path.push_back(static_cast<size_t>(it - roots.begin()));
        }
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Gives null for an empty path, a place that does not exist or a destroyed object, so callers can
// pass paths that may be out of date.
Object* EditorSession::Find(const ObjectPath& path) const {
    if (!world_ || path.empty()) return nullptr;
    const auto& roots = world_->Roots();
    if (path[0] >= roots.size()) return nullptr;
    Object* o = roots[path[0]].get();
    for (size_t i = 1; i < path.size() && o; ++i) {
        o = path[i] < o->ChildCount() ? o->Child(path[i]) : nullptr;
    }
    return o && !o->IsDestroyed() ? o : nullptr;
}

Object* EditorSession::Selected() const {
    return selected_ ? Find(*selected_) : nullptr;
}

void EditorSession::Select(Object* object) {
    if (object && !object->IsDestroyed()) {
        selected_ = PathOf(*object);
    } else {
        selected_.reset();
    }
}

// ---------------------------------------------------------------- edits

void EditorSession::Edit(const std::function<void()>& change, const std::string& mergeKey) {
    if (!world_) return;
    // Held as references, not places, since the change may delete these objects or shift their
    // siblings.
    Ref<Object> selected(Selected());
    std::vector<Ref<Object>> shown;
    for (const ObjectPath& p : shown_) shown.emplace_back(Find(p));
    const Json before = Snapshot();
    change();
    // Starts that the change sets off run before the second snapshot, so what they alter belongs
    // to the same undo step.
    world_->RunPendingStarts();
    world_->DrawGuides();
    const Json after = Snapshot();
    // Places move when objects come and go: follow the objects, not their old places.
    Select(selected.Get());
    shown_.clear();
    for (const Ref<Object>& o : shown) {
        if (o.Get()) shown_.push_back(PathOf(*o.Get()));
    }
    Json next = MergeEdit(document_, before, after);
    // Without a difference there is no undo step, and the redo list survives.
    if (next == document_) return;
    // Edits in a row with the same key share one step: a drag of thirty moves adds one entry, the
    // document from before the first. An empty key always begins a new step.
    if (mergeKey.empty() || mergeKey != lastMergeKey_ || undo_.empty()) {
        undo_.push_back(document_);
        if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
    }
    redo_.clear();
    lastMergeKey_ = mergeKey;
    document_ = std::move(next);
}

bool EditorSession::SetField(Component& component, const FieldInfo& field, const Json& value,
                             std::string& error) {
    std::string failure;
    const auto& list = component.GetObject().Components();
    size_t index =
        static_cast<size_t>(std::find_if(list.begin(), list.end(),
                                         [&](const auto& u) { return u.get() == &component; }) -
                            list.begin());
    // Component 2 of the object at {1, 0} and its field Speed give "field 1/0/2 Speed", so
    // repeated changes to one field merge while another field starts a new step.
    const std::string key = "field " + PathKey(PathOf(component.GetObject())) +
                            std::to_string(index) + " " + field.name;
    Edit(
        [&] {
            // A failed write skips the notice to the component; the reason is reported once Edit
            // has returned.
            if (!WriteField(*world_, component, field, value, failure)) return;
            world_->NotifySettingChanged(component);
        },
        key);
    if (!failure.empty()) {
        error = field.name + ": " + failure;
        return false;
    }
    return true;
}

void EditorSession::MoveObject(Object& object, const Vec3& worldPosition, bool continuing) {
    // The first move of a drag passes false and so begins its own undo step, even if the same
    // object was dragged just before.
    if (!continuing) lastMergeKey_.clear();
    Edit([&] { object.SetPosition(worldPosition); }, "move " + PathKey(PathOf(object)));
}

void EditorSession::RotateObject(Object& object, const Vec3& localDegrees, bool continuing) {
    if (!continuing) lastMergeKey_.clear();
    Edit([&] { object.SetLocalEulerAngles(localDegrees); }, "turn " + PathKey(PathOf(object)));
}

void EditorSession::SetActive(Object& object, bool active) {
    // Cleared here as well as by the empty key, because Edit keeps the old key when nothing
    // changes. A drag before this call therefore never merges with one after it.
    lastMergeKey_.clear();
    Edit([&] { object.SetActive(active); });
}

void EditorSession::Rename(Object& object, const std::string& name) {
    lastMergeKey_.clear();
    Edit([&] { object.SetName(name); });
}

void EditorSession::RunOperation(Component& component, const OpInfo& op, int argument) {
    lastMergeKey_.clear();
    Ref<Component> target(&component);
    Edit([&] {
        if (target.Get()) op.call(component, argument);
    });
}

Object* EditorSession::Duplicate(Object& object) {
    lastMergeKey_.clear();
    // Edit runs pending starts after the copy is made, and these might destroy it; the result is
    // then null, as it is when no world is open.
    Ref<Object> copy;
    Edit([&] {
        Object* made =
            world_->Instantiate(object, object.Position(), object.Rotation(), object.Parent());
        made->SetLocalScale(object.LocalScale());
        made->SetName(FreeSiblingName(*world_, object.Parent(), object.Name()));
        copy = Ref<Object>(made);
    });
    // Must follow Edit, which selects the earlier object again at its end.
    Select(copy.Get());
    return copy.Get();
}

void EditorSession::Delete(Object& object) {
    lastMergeKey_.clear();
    // Dropped before Edit, which would otherwise try to keep the object selected.
    if (Selected() == &object) selected_.reset();
    Edit([&] { world_->Destroy(&object); });
}

void EditorSession::Restore(const Json& document) {
    std::string error;
    if (!Build(document, error)) AddLog(error, true);
    document_ = document;
    lastMergeKey_.clear();
    // The selection is a place, so it carries over to the rebuilt world if an object stands there.
    if (selected_ && !Find(*selected_)) selected_.reset();
}

bool EditorSession::Undo() {
    if (undo_.empty()) return false;
    redo_.push_back(document_);
    Json previous = std::move(undo_.back());
    undo_.pop_back();
    Restore(previous);
    return true;
}

bool EditorSession::Redo() {
    if (redo_.empty()) return false;
    // No trimming is needed: a redo only returns an entry that an undo took off, so the list
    // cannot outgrow its limit.
    undo_.push_back(document_);
    Json next = std::move(redo_.back());
    redo_.pop_back();
    Restore(next);
    return true;
}

// ---------------------------------------------------------------- view and preview

void EditorSession::ShowInEditor(Object& object, bool shown) {
    ObjectPath path = PathOf(object);
    auto it = std::find(shown_.begin(), shown_.end(), path);
    // Everything the object keeps hidden comes with it: a level's second trip, its traffic
    // cars standing at their start point.
    std::vector<ObjectPath> below;
    // Gathers hidden objects at any depth, also those under visible ones, and notes their places
    // before anything is switched on.
    std::function<void(Object&)> collect = [&](Object& o) {
        for (size_t i = 0; i < o.ChildCount(); ++i) {
            Object& child = *o.Child(i);
            if (child.IsDestroyed()) continue;
            if (!child.ActiveSelf()) below.push_back(PathOf(child));
            collect(child);
        }
    };
    collect(object);
    if (shown && it == shown_.end()) {
        // Put at the front because SetUpPreviewRoute takes its level from there.
        shown_.insert(shown_.begin(), path);
        for (const ObjectPath& p : below) {
            if (std::find(shown_.begin(), shown_.end(), p) == shown_.end()) shown_.push_back(p);
        }
        object.SetActive(true);
        for (const ObjectPath& p : below) Find(p)->SetActive(true);
        world_->RunPendingStarts();
    } else if (!shown && it != shown_.end()) {
        // Hiding {1} also drops {1, 0} and {1, 3, 2}, but not {10}. The size test keeps the
        // comparison from running past a shorter path.
        std::erase_if(shown_, [&](const ObjectPath& p) {
            return p.size() >= path.size() && std::equal(path.begin(), path.end(), p.begin());
        });
        // Back as the document has it.
        std::string error;
        // Which objects were hidden is known only to the document, so the world is rebuilt from
        // it. `object` belongs to the old world and must not be used after this. Build sets up the
        // route and draws the guides itself, hence the early return.
        Build(document_, error);
        return;
    }
    SetUpPreviewRoute();
    world_->DrawGuides();
}

bool EditorSession::IsShownInEditor(const Object& object) const {
    return std::find(shown_.begin(), shown_.end(), PathOf(object)) != shown_.end();
}

void EditorSession::RefreshGuides() {
    if (world_) world_->DrawGuides();
}

void EditorSession::SetPreviewing(bool on) {
    if (on == previewing_ || !world_) return;
    previewing_ = on;
    std::string error;
    if (!on) {
        // Only routes that had both fields were noted, so the field lookups here cannot fail; a
        // route destroyed meanwhile is skipped.
        for (const StartedRoute& r : started_) {
            if (Component* c = r.route.Get()) {
                WriteField(*world_, *c, *c->Type().FindField(kStartField), r.startCar, error);
                WriteField(*world_, *c, *c->Type().FindField(kSpeedField), r.speed, error);
            }
        }
        started_.clear();
        return;
    }
    std::vector<Component*> all = world_->ComponentsInOrder();
    for (Component* c : all) {
        if (c->IsDestroyed() || !HasOp(*c, kPreviewOp)) continue;
        const FieldInfo* start = c->Type().FindField(kStartField);
        const FieldInfo* speed = c->Type().FindField(kSpeedField);
        if (!start || !speed) continue;
        Json wasStarted = ReadField(*c, *start), wasSpeed = ReadField(*c, *speed);
        // A route that already drives at a speed above zero keeps its own settings and needs
        // nothing put back.
        if (wasStarted == true && wasSpeed.is_number() && wasSpeed.get<double>() > 0) continue;
        started_.push_back({Ref<Component>(c), wasStarted, wasSpeed});
        WriteField(*world_, *c, *start, true, error);
        if (!wasSpeed.is_number() || wasSpeed.get<double>() <= 0) {
            WriteField(*world_, *c, *speed, kPreviewSpeed, error);
        }
    }
}

void EditorSession::Frame(double seconds) {
    if (!world_) return;
    if (previewing_) {
        world_->Frame(seconds, {});
        // The list is copied before any operation is called, since a call may change which
        // components are active or destroy one that is still to come.
        std::vector<Component*> routes;
        for (Component* c : world_->ActiveComponentsInOrder()) {
            if (HasOp(*c, kPreviewOp)) routes.push_back(c);
        }
        for (Component* c : routes) {
            if (!c->IsDestroyed()) c->Type().FindOp(kPreviewOp)->call(*c, 0);
        }
    }
    world_->DrawGuides();
}

}  // namespace taxi::editor
