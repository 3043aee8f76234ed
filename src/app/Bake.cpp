/*
 * Gives each file its own edit-mode world and sends the error events raised there to the caller's
 * stream. An error event leaves the exit status alone; only a failed load or save ends the loop
 * early.
 */
#include "app/Bake.h"

#include <string>

#include "engine/Log.h"
#include "engine/SceneFile.h"
#include "engine/World.h"

namespace taxi {

namespace {

// Passes the error lines of one file's edit-mode run on to the author.
class BakeErrorSink : public EventSink {
public:
    BakeErrorSink(const std::filesystem::path& file, std::ostream& errors)
        : file_(file), errors_(errors) {}

    void Emit(std::string_view event, Json fields) override {
        if (event != "error") return;
        // A text that is not a string is written as its JSON form, since get<std::string>() would
        // throw on it.
        const Json& text = fields["text"];
        errors_ << file_.string() << ": "
                << (text.is_string() ? text.get<std::string>() : text.dump()) << "\n";
    }

private:
    const std::filesystem::path& file_;
    std::ostream& errors_;
};

}  // namespace

int BakeScenes(const std::vector<std::filesystem::path>& files, const TypeRegistry& types,
               std::ostream& errors) {
    for (const std::filesystem::path& file : files) {
        // Declared before the world so that it is destroyed after it: the early returns below
        // leave the trace pointing here while the world is torn down.
        BakeErrorSink sink(file, errors);
        World world(types);
        world.SetPlaying(false);
        world.Services().trace = &sink;
        std::string error;
        if (!LoadSceneFile(world, file, error)) {
            errors << error << "\n";
            return 2;
        }
        world.RunPendingStarts();
        world.DrawGuides();
        if (!SaveSceneFile(world, file, error)) {
            errors << error << "\n";
            return 1;
        }
        // The world's tear-down (destroyed hooks) is not the author's concern.
        world.Services().trace = nullptr;
    }
    return 0;
}

}  // namespace taxi
