/*
 * Runs BakeScenes on scene files in a scratch folder and checks the status it returns, the text it
 * writes to the error stream and what the files hold afterwards. Baking rewrites a scene in place,
 * so the tests work on copied or freshly written files and read them back from disk. The cases pin
 * three outcomes: 0 for a finished bake, even one with a message for the author, 2 for a scene
 * that cannot be read or parsed, and a nonzero status for a read-only file.
 */
#include "app/Bake.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

#include "engine/SceneFile.h"
#include "route/CarPath.h"
#include "route/NodeScript.h"
#include "route/RouteTestSupport.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

namespace fs = std::filesystem;

// TAXI_TEST_DIR must be a string literal, since it is joined to "/route" by literal concatenation.
const fs::path kRouteScenes = TAXI_TEST_DIR "/route";

class BakeTest : public ::testing::Test {
protected:
    // The source scene stays unbaked because only the copy is handed to the bake. copy_file throws
    // when the target exists, so a test can copy each name only once.
    fs::path Copy(const char* name) {
        fs::path to = folder_ / name;
        fs::copy_file(kRouteScenes / name, to);
        return to;
    }
    fs::path Write(const char* name, const std::string& text) { return folder_.Write(name, text); }
    static std::string ReadText(const fs::path& file) { return testing::ScratchFolder::Read(file); }

    testing::ScratchFolder folder_;
};

TEST_F(BakeTest, DerivesCurvePointsAndClosesTheRing) {
    fs::path scene = Copy("ring_with_curve.json");
    std::ostringstream errors;
    ASSERT_EQ(BakeScenes({scene}, testing::RouteTypes(), errors), 0);
    EXPECT_EQ(errors.str(), "");

    // A fresh world loaded from the file shows that the derived values were saved, not merely
    // computed in memory.
    World world(testing::RouteTypes());
    std::string error;
    ASSERT_TRUE(LoadSceneFile(world, scene, error)) << error;
    Object* n0 = world.Find("Route/Node0");
    Object* n1 = world.Find("Route/Node1");
    Object* n2 = world.Find("Route/Node2");
    NodeScript* curve = NodeOf(n1);
    EXPECT_EQ(curve->CurveStartPoint, (Vec3{3, 0, 11}));
    EXPECT_EQ(curve->CurveEndPoint, (Vec3{5, 0, 13}));
    // The ring closes in both directions: the first node's predecessor is the last node, and the
    // last node's successor is the first.
    EXPECT_EQ(NodeOf(n0)->BefNode, n2);
    EXPECT_EQ(NodeOf(n2)->AftNode, n0);
    EXPECT_EQ(NodeOf(n0)->ThisNodeClass, (NodeListClass{n0, 15}));
    // What the author set is kept.
    EXPECT_EQ(n2->Position(), (Vec3{13, 0, 13}));
    EXPECT_TRUE(curve->CurvePoint);
    auto* path = world.Find("Car")->GetComponent<CarPath>();
    EXPECT_EQ(path->Nodes.size(), 3u);
    EXPECT_EQ(path->NodeParent, world.Find("Route"));

    // Baking a baked file changes nothing.
    std::string once = ReadText(scene);
    ASSERT_EQ(BakeScenes({scene}, testing::RouteTypes(), errors), 0);
    EXPECT_EQ(ReadText(scene), once);
}

TEST_F(BakeTest, BadSceneFileStopsWithOneLine) {
    fs::path good = Copy("ring_with_curve.json");
    const std::string badText = R"({ "objects": [ { "name": "Car", "components": [
        { "type": "CarPath", "Repeat": "yes" } ] } ] })";
    fs::path bad = Write("bad.json", badText);
    // Listed after the bad file, so its unchanged text shows that the run stops there instead of
    // skipping to the next scene.
    fs::path after = Copy("two_straights.json");
    std::string afterText = ReadText(after);
    std::ostringstream errors;
    EXPECT_EQ(BakeScenes({good, bad, after}, testing::RouteTypes(), errors), 2);
    // The message gives the path inside the JSON: object 0, its component 0, field Repeat.
    EXPECT_EQ(
        errors.str(),
        bad.string() + ": /objects/0/components/0/Repeat: expected true or false, got \"yes\"\n");
    EXPECT_EQ(ReadText(bad), badText);
    EXPECT_EQ(ReadText(after), afterText);
    // The file before the bad one was baked.
    EXPECT_NE(ReadText(good).find("CurveStartPoint"), std::string::npos);
}

TEST_F(BakeTest, MissingFileIsABadSceneFile) {
    std::ostringstream errors;
    EXPECT_EQ(BakeScenes({folder_ / "none.json"}, testing::RouteTypes(), errors), 2);
    EXPECT_EQ(errors.str(), (folder_ / "none.json").string() + ": cannot be read\n");
}

// A baked file is replaced whole, through its links, keeping its permissions; a read-only
// one is left alone with one line.
TEST_F(BakeTest, WritesThroughLinksKeepsPermissionsAndRefusesReadOnlyFiles) {
    fs::path real = Copy("ring_with_curve.json");
    // Under the common umask of 022 a new file gets 0644, so 0640 reveals a replacement that lost
    // the old mode.
    fs::permissions(real, fs::perms(0640));
    const fs::path link = folder_ / "link.json";
    // The link holds a bare file name, which resolves against the link's own folder and not the
    // working directory.
    fs::create_symlink(real.filename(), link);
    std::ostringstream errors;
    ASSERT_EQ(BakeScenes({link}, testing::RouteTypes(), errors), 0) << errors.str();
    // Renaming a new file onto the link's path would have turned the link into a plain file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(ReadText(real).find("CurveStartPoint"), std::string::npos);
    struct stat s {};
    ASSERT_EQ(::stat(real.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0640u);

    fs::path locked = Copy("two_straights.json");
    const std::string before = ReadText(locked);
    fs::permissions(locked, fs::perms(0444));
    // The stream is reused, so it is emptied before the exact comparison below.
    errors.str("");
    EXPECT_NE(BakeScenes({locked}, testing::RouteTypes(), errors), 0);
    EXPECT_EQ(errors.str(), locked.string() + ": is read-only\n");
    EXPECT_EQ(ReadText(locked), before);
}

TEST_F(BakeTest, InputTheParserRefusesIsABadSceneFile) {
    // Each step after the first opens a children array and an object, two levels at a time, so
    // 20000 objects nest about 40000 levels deep, far past the limit of 1024.
    std::string deep = R"({"objects": [)";
    for (int i = 0; i < 20000; ++i) {
        deep += i == 0 ? R"({"name": "N")" : R"(, "children": [{"name": "N")";
    }
    // Closes from the inside out. Three objects would end in "}]}]}", because the outermost one
    // has no children array of its own to close.
    for (int i = 20000 - 1; i >= 0; --i) deep += i == 0 ? "}" : "}]";
    deep += "]}";
    fs::create_directory(folder_ / "folder.json");
    // 1e400 is beyond the largest double, about 1.8e308, so the text is well formed but the number
    // cannot be held.
    const std::pair<fs::path, std::string> cases[] = {
        {Write("overflow.json", R"({"objects":[{"name":"A","position":[1e400,0,0]}]})"),
         ": /: not valid JSON (number overflow parsing '1e400')"},
        {folder_ / "folder.json", ": is a folder, not a file"},
        {Write("deep.json", deep), ": nested deeper than 1024 levels"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file.string());
        std::ostringstream errors;
        EXPECT_EQ(BakeScenes({file}, testing::RouteTypes(), errors), 2);
        std::string text = errors.str();
        // rfind from position 0 can only match at the start, which makes this a prefix test.
        EXPECT_EQ(text.rfind(file.string() + ": ", 0), 0u) << text.substr(0, 500);
        EXPECT_NE(text.find(message), std::string::npos) << text.substr(0, 500);
        // The first newline is also the last character, so the message is one line. Empty text
        // would pass here, as npos equals 0 - 1, but the prefix test above rejects it.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << text.substr(0, 500);
    }
}

TEST_F(BakeTest, GuideErrorsReachTheAuthor) {
    // B is a curve point with a BefNode but no AftNode, so the curve has nothing to lead into.
    fs::path scene = Write("open_curve.json", R"({ "objects": [
      { "name": "Car", "components": [ { "type": "CarPath", "Repeat": true,
          "Nodes": [ { "ref": "Route/A" }, { "ref": "Route/B" } ] } ] },
      { "name": "Route", "children": [
        { "name": "A", "position": [1.0, 0.0, 1.0], "components": [ { "type": "NodeScript",
            "AftNode": { "ref": "Route/B" }, "Car": { "ref": "Car" } } ] },
        { "name": "B", "position": [1.0, 0.0, 9.0], "components": [ { "type": "NodeScript",
            "CurvePoint": true, "BefNode": { "ref": "Route/A" }, "Car": { "ref": "Car" } } ] }
      ] } ] })");
    std::ostringstream errors;
    // The author's mistake is reported, yet the bake still counts as done and returns 0.
    EXPECT_EQ(BakeScenes({scene}, testing::RouteTypes(), errors), 0);
    EXPECT_EQ(errors.str(), scene.string() + ": There must be another node after the curve node\n");
}

}  // namespace
}  // namespace taxi
