#pragma once

// The editor's backend: one scene file open in edit mode, without any window. It holds the
// scene document (the file as read, which is what gets saved), a world built from it in
// edit mode (what the author sees and edits), the selection, the undo history, the preview
// and the log. The window (EditorWindow) and the tests drive the same calls.
//
// Every edit is applied to the live world as the author would see it happen there (field
// set, setting-changed hook, guides redrawn), and what it changed in the world is then
// carried into the document (MergeEdit): the document never picks up what the world does on
// its own, such as a start hook's bookkeeping or a preview that moved the car.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace taxi {
class Component;
class Object;
class TypeRegistry;
class World;
struct FieldInfo;
struct OpInfo;
}  // namespace taxi

namespace taxi::editor {

// A line of edit mode's log, with how many times in a row it came.
struct LogLine {
    std::string text;
    bool error = false;
    int count = 1;
};

// An object by the places of it and its parents among their siblings: what survives the
// world being rebuilt from the document (after an undo).
using ObjectPath = std::vector<size_t>;

class EditorSession {
public:
    // Undo keeps at least this many steps.
    static constexpr size_t kUndoDepth = 200;
    // Log lines kept.
    static constexpr size_t kLogLines = 500;

    explicit EditorSession(const TypeRegistry& types);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // Opens a scene file. False with `error` (one line) when it cannot be read or built;
    // the file is never written then, and the session stays as it was.
    bool Open(const std::filesystem::path& file, std::string& error);
    bool IsOpen() const { return world_ != nullptr; }
    const std::filesystem::path& File() const { return file_; }
    World& GetWorld() { return *world_; }
    const Json& Document() const { return document_; }
    // The document as the file would be written now.
    std::string DocumentText() const;
    // The document differs from the file as last read or saved.
    bool HasUnsavedChanges() const { return IsOpen() && document_ != savedDocument_; }
    // Writes the document to the file (a temporary file renamed over it). An untouched
    // document is written as the very bytes that were read.
    bool Save(std::string& error);

    // --- selection ---
    Object* Selected() const;
    void Select(Object* object);
    ObjectPath PathOf(const Object& object) const;
    Object* Find(const ObjectPath& path) const;

    // --- edits (each one undoable) ---
    // Sets one field from its JSON value and runs the component's setting-changed hook.
    // False, with `error` set, when the value does not fit the field.
    bool SetField(Component& component, const FieldInfo& field, const Json& value,
                  std::string& error);
    // Moves an object to a world position; one step of undo for a whole drag when
    // `continuing` says it goes on from the last move of the same object.
    void MoveObject(Object& object, const Vec3& worldPosition, bool continuing = false);
    // Turns an object to local Euler angles (degrees), one step of undo for a whole drag
    // of the angles as for a move.
    void RotateObject(Object& object, const Vec3& localDegrees, bool continuing = false);
    void SetActive(Object& object, bool active);
    void Rename(Object& object, const std::string& name);
    // Runs an operation of a component (an authoring command such as AddNode).
    void RunOperation(Component& component, const OpInfo& op, int argument = 0);
    // A copy of the object beside it (with a name of its own), selected.
    Object* Duplicate(Object& object);
    void Delete(Object& object);
    // The next edit begins a step of undo of its own, even of the field edited last.
    void BreakMerge() { lastMergeKey_.clear(); }
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    size_t UndoSteps() const { return undo_.size(); }
    bool Undo();
    bool Redo();

    // --- what the author sees ---
    // Shows an object that the scene keeps hidden (a level), in the editor only: it is
    // saved as hidden. A scene with hidden levels opens with the first one shown.
    void ShowInEditor(Object& object, bool shown);
    bool IsShownInEditor(const Object& object) const;
    // Draws every guide again (what each frame does, and what derives the curve points).
    void RefreshGuides();

    // --- the preview ---
    bool Previewing() const { return previewing_; }
    // While the preview runs, a route that stands (its car not started, or at no speed) is
    // started at a walking pace; stopping the preview puts both back.
    void SetPreviewing(bool on);
    // One frame of the world in edit mode (game time moves on by `seconds`), then the
    // route components' preview (their EditorUpdate operation) and the guides. Only while
    // previewing; otherwise only the guides.
    void Frame(double seconds);

    const std::vector<LogLine>& Log() const { return log_; }
    void AddLog(std::string text, bool error);

private:
    class LogSink;

    bool Build(const Json& document, std::string& error);
    // Runs `change` on the world as one undoable edit. Edits with the same non-empty
    // `mergeKey` in a row make one step.
    void Edit(const std::function<void()>& change, const std::string& mergeKey = "");
    // The world as a scene, less the fields the editor's own preview set-up manages.
    Json Snapshot() const;
    void SetUpPreviewRoute();
    void Restore(const Json& document);

    const TypeRegistry& types_;
    std::unique_ptr<LogSink> sink_;
    std::unique_ptr<World> world_;
    std::filesystem::path file_;
    std::string originalText_;
    Json originalDocument_;
    Json document_;
    Json savedDocument_;
    std::vector<Json> undo_, redo_;
    std::string lastMergeKey_;
    std::optional<ObjectPath> selected_;
    std::vector<ObjectPath> shown_;
    // A route component whose node parent the editor chose for the preview (the game scene
    // leaves it to the game flow at run time): its place and component index.
    std::optional<std::pair<ObjectPath, size_t>> previewRoute_;
    bool previewing_ = false;
    // The routes the preview started, with what their StartCar and Speed held.
    struct StartedRoute {
        Ref<Component> route;
        Json startCar, speed;
    };
    std::vector<StartedRoute> started_;
    std::vector<LogLine> log_;
};

}  // namespace taxi::editor
