/*
 * Walks the arguments once, matching known options first and taking what is left as the scene
 * file; the first bad one ends the walk, with what was already read left in the options.
 */
#include "app/EditOptions.h"

#include "app/OptionReader.h"

namespace taxi::editor {

bool ParseEditOptions(const std::vector<std::string>& args, EditOptions& o, std::string& error) {
    OptionReader r(args, error);
    while (r.Next()) {
        const std::string& a = r.Arg();
        if (a == "--content") {
            if (!r.Value(o.content)) return false;
        } else if (a == "--scene") {
            if (!r.Scene(o.scene)) return false;
        } else if (a == "--window") {
            if (!r.WindowSize(o.width, o.height, 320, 240, "1280x800")) return false;
        } else if (a == "--frames") {
            if (!r.Frames(o.frames)) return false;
        } else if (a == "--screenshot") {
            if (!r.Value(o.screenshot)) return false;
        } else if (a == "--renderer") {
            if (!r.Renderer(o.renderer)) return false;
        } else if (!a.empty() && a[0] == '-') {
            // Tested after the known options, so a file name that starts with a dash ends up here;
            // an empty argument passes on to the file branches.
            return r.Unknown();
        } else if (o.file) {
            return r.Fail("name one scene file, not " + o.file->string() + " and " + a);
        } else {
            o.file = a;
        }
    }
    return true;
}

}  // namespace taxi::editor
