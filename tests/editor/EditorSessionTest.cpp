// The editor without a window: open, edit, undo, save, reload.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "editor/EditorSession.h"
#include "editor/SceneText.h"
#include "engine/Descriptor.h"
#include "engine/JsonFile.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "support/GameTypes.h"

namespace taxi::editor {
namespace {

namespace fs = std::filesystem;

const fs::path kScenes = fs::path(TAXI_TEST_DIR) / "editor" / "scenes";
const fs::path kContent = TAXI_CONTENT_DIR;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A scratch copy of a scene file, removed with the fixture.
class EditorSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("editor-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Copy(const fs::path& from) {
        fs::path to = dir_ / from.filename();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        return to;
    }

    void OpenCopy(const fs::path& from) {
        file_ = Copy(from);
        std::string error;
        ASSERT_TRUE(session_.Open(file_, error)) << error;
    }

    Object& Obj(const std::string& path) {
        Object* o = session_.GetWorld().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    Component& Comp(const std::string& path, const std::string& type) {
        for (const auto& c : Obj(path).Components()) {
            if (c->Type().name == type) return *c;
        }
        ADD_FAILURE() << path << " has no " << type;
        return *Obj(path).Components().front();
    }
    void Run(const std::string& path, const std::string& type, const std::string& op) {
        Component& c = Comp(path, type);
        session_.RunOperation(c, *c.Type().FindOp(op));
    }
    void Set(const std::string& path, const std::string& type, const std::string& field,
             const Json& value) {
        Component& c = Comp(path, type);
        std::string error;
        ASSERT_TRUE(session_.SetField(c, *c.Type().FindField(field), value, error)) << error;
    }
    Json Get(const std::string& path, const std::string& type, const std::string& field) {
        Component& c = Comp(path, type);
        return c.Type().FindField(field)->write(c, *std::make_unique<NullWriter>());
    }
    void SaveOrFail() {
        std::string error;
        ASSERT_TRUE(session_.Save(error)) << error;
    }

    struct NullWriter : RefWriter {
        Json Write(const Object* target, const TypeDescriptor*) override {
            return target ? Json(target->Path()) : Json(nullptr);
        }
    };

    fs::path dir_;
    fs::path file_;
    EditorSession session_{testing::AllGameTypes()};
};

TEST_F(EditorSessionTest, EditsUndoRedoAndSaveGiveTheExpectedFile) {
    OpenCopy(kScenes / "route.json");
    // Two nodes appended by the route's command, the first of them moved, the old last node
    // made a curve; then the curve and the move undone and the move done again.
    Run("Car", "CarPath", "AddNode");
    Run("Track/Nodes/Node02", "NodeScript", "AddNode");
    ASSERT_NE(session_.GetWorld().Find("Track/Nodes/Node (1)"), nullptr);
    session_.MoveObject(Obj("Track/Nodes/Node"), {10, 0, 20});
    Set("Track/Nodes/Node02", "NodeScript", "CurvePoint", true);
    EXPECT_EQ(session_.UndoSteps(), 4u);
    ASSERT_TRUE(session_.Undo());
    ASSERT_TRUE(session_.Undo());
    EXPECT_EQ(Obj("Track/Nodes/Node").Position(), (Vec3{10, 0, 10}));
    EXPECT_EQ(Get("Track/Nodes/Node02", "NodeScript", "CurvePoint"), false);
    ASSERT_TRUE(session_.Redo());
    EXPECT_EQ(Obj("Track/Nodes/Node").Position(), (Vec3{10, 0, 20}));
    EXPECT_TRUE(session_.CanRedo());
    EXPECT_TRUE(session_.HasUnsavedChanges());
    SaveOrFail();
    EXPECT_FALSE(session_.HasUnsavedChanges());
    EXPECT_EQ(ReadBytes(file_), ReadBytes(kScenes / "route_edited.json"));

    // The saved file opens again as it was left.
    EditorSession again(testing::AllGameTypes());
    std::string error;
    ASSERT_TRUE(again.Open(file_, error)) << error;
    Object* moved = again.GetWorld().Find("Track/Nodes/Node");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Position(), (Vec3{10, 0, 20}));
    EXPECT_EQ(again.DocumentText(), ReadBytes(file_));
}

// What was opened and saved without an edit is written back byte for byte, whatever the
// world did meanwhile (start hooks, guides, a preview that drove the car).
TEST_F(EditorSessionTest, AnUntouchedSaveIsByteIdentical) {
    for (const fs::path& scene :
         {kScenes / "route.json", kContent / "game.json", kContent / "splash.json"}) {
        SCOPED_TRACE(scene.string());
        OpenCopy(scene);
        session_.SetPreviewing(true);
        for (int i = 0; i < 120; ++i) session_.Frame(1.0 / 60);
        EXPECT_FALSE(session_.HasUnsavedChanges());
        SaveOrFail();
        EXPECT_EQ(ReadBytes(file_), ReadBytes(scene));
    }
}

// The writer lays a scene out as the content generator does: its own files read and
// written again come out the same.
TEST_F(EditorSessionTest, TheWriterKeepsTheGeneratorsLayout) {
    for (const fs::path& scene :
         {kScenes / "route.json", kContent / "game.json", kContent / "splash.json"}) {
        SCOPED_TRACE(scene.string());
        Json document;
        std::string error;
        ASSERT_TRUE(ReadJsonFile(scene, document, error)) << error;
        EXPECT_EQ(SceneText(document), ReadBytes(scene));
    }
}

TEST_F(EditorSessionTest, AFieldEditRunsTheSettingChangedHook) {
    OpenCopy(kScenes / "route.json");
    // Validation keeps a node from being a stop and a curve node at once.
    Set("Track/Nodes/Node01", "NodeScript", "StopPoint", true);
    Set("Track/Nodes/Node01", "NodeScript", "CurvePoint", true);
    EXPECT_EQ(Get("Track/Nodes/Node01", "NodeScript", "StopPoint"), false);
    // The route's validation copies the common speed into its nodes.
    Run("Car", "CarPath", "RecalculatePath");
    Set("Car", "CarPath", "SingleSpeed", 7.5);
    Set("Car", "CarPath", "SingleSpeedForAllNodes", true);
    for (const char* node : {"Track/Nodes/Node00", "Track/Nodes/Node01", "Track/Nodes/Node02"}) {
        EXPECT_EQ(Get(node, "NodeScript", "Speed"), 7.5) << node;
    }
    // A value that does not fit is refused and changes nothing.
    Component& path = Comp("Car", "CarPath");
    std::string error;
    EXPECT_FALSE(session_.SetField(path, *path.Type().FindField("SingleSpeed"), "fast", error));
    EXPECT_EQ(error, "SingleSpeed: expected a number, got \"fast\"");
    EXPECT_FALSE(session_.SetField(path, *path.Type().FindField("NodeParent"),
                                   Json{{"ref", "Nowhere"}}, error));
    EXPECT_EQ(Get("Car", "CarPath", "SingleSpeed"), 7.5);
}

TEST_F(EditorSessionTest, TheCurveNodeErrorReachesTheLog) {
    OpenCopy(kScenes / "route.json");
    Set("Track/Nodes/Node02", "NodeScript", "CurvePoint", true);
    // The route does not repeat, so its guide clears the curve on its last node at once;
    // a curve node in the middle of a route without a next node keeps it and says so.
    Set("Track/Nodes/Node01", "NodeScript", "AftNode", nullptr);
    Set("Track/Nodes/Node01", "NodeScript", "CurvePoint", true);
    const auto& log = session_.Log();
    ASSERT_FALSE(log.empty());
    bool found = false;
    for (const LogLine& line : log) {
        found =
            found || (line.error && line.text == "There must be another node after the curve node");
    }
    EXPECT_TRUE(found);
}

TEST_F(EditorSessionTest, UndoGoesAHundredStepsBack) {
    OpenCopy(kScenes / "route.json");
    for (int i = 1; i <= 150; ++i) {
        session_.MoveObject(Obj("House"), {static_cast<float>(i), 0, 5});
    }
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(session_.Undo()) << i;
    EXPECT_EQ(Obj("House").Position(), (Vec3{50, 0, 5}));
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(session_.Redo()) << i;
    EXPECT_EQ(Obj("House").Position(), (Vec3{150, 0, 5}));
    // A drag is one step however many moves it made.
    for (int i = 1; i <= 10; ++i) {
        session_.MoveObject(Obj("House"), {0, 0, static_cast<float>(i)}, i > 1);
    }
    ASSERT_TRUE(session_.Undo());
    EXPECT_EQ(Obj("House").Position(), (Vec3{150, 0, 5}));
}

TEST_F(EditorSessionTest, TurningIsOneStepAndKeepsTheLineOtherwise) {
    OpenCopy(kScenes / "route.json");
    for (float y : {50.0f, 70.0f, 90.0f}) session_.RotateObject(Obj("House"), {0, y, 0}, y > 50);
    EXPECT_EQ(session_.UndoSteps(), 1u);
    SaveOrFail();
    const std::string saved = ReadBytes(file_);
    EXPECT_NE(
        saved.find("{\"name\": \"House\", \"position\": [5, 0, 5], \"rotation\": [0, 90, 0],"),
        std::string::npos)
        << saved;
    ASSERT_TRUE(session_.Undo());
    EXPECT_NEAR(Obj("House").LocalEulerAngles().y, 45, 1e-3f);
}

TEST_F(EditorSessionTest, DuplicateAndDeleteAreUndone) {
    OpenCopy(kScenes / "route.json");
    Object* copy = session_.Duplicate(Obj("House"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "House (1)");
    EXPECT_EQ(session_.Selected(), copy);
    EXPECT_EQ(copy->Position(), Obj("House").Position());
    // Deleting a node joins its neighbours across it.
    session_.Delete(Obj("Track/Nodes/Node01"));
    EXPECT_EQ(Get("Track/Nodes/Node00", "NodeScript", "AftNode"), "Track/Nodes/Node02");
    SaveOrFail();
    const std::string saved = ReadBytes(file_);
    EXPECT_NE(saved.find("\"name\": \"House (1)\""), std::string::npos);
    EXPECT_EQ(saved.find("Node01"), std::string::npos);
    ASSERT_TRUE(session_.Undo());
    ASSERT_TRUE(session_.Undo());
    SaveOrFail();
    EXPECT_EQ(ReadBytes(file_), ReadBytes(kScenes / "route.json"));
}

// Moving one node of the bundled game's first level changes that node's line of the file
// and nothing else, although the editor shows the level and previews its route.
TEST_F(EditorSessionTest, MovingANodeOfTheGameChangesOnlyItsPosition) {
    OpenCopy(kContent / "game.json");
    Object& level = Obj("Level0");
    EXPECT_TRUE(level.ActiveInHierarchy());
    EXPECT_TRUE(session_.IsShownInEditor(level));
    // The preview drives the car along the level's route.
    const Vec3 start = Obj("Car").Position();
    session_.SetPreviewing(true);
    for (int i = 0; i < 60; ++i) session_.Frame(1.0 / 60);
    EXPECT_NE(Obj("Car").Position(), start);
    EXPECT_GT(session_.GetWorld().LastGuides().Cubes().size(), 50u);

    session_.MoveObject(Obj("Level0/Nodes/Node00"), {2.5, 0, 1});
    SaveOrFail();
    std::vector<std::string> before = Lines(ReadBytes(kContent / "game.json"));
    std::vector<std::string> after = Lines(ReadBytes(file_));
    ASSERT_EQ(before.size(), after.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) changed.push_back(i);
    }
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(before[changed[0]], "          {\"name\": \"Node00\", \"position\": [1.5, 0, 0],");
    EXPECT_EQ(after[changed[0]], "          {\"name\": \"Node00\", \"position\": [2.5, 0, 1],");
}

TEST_F(EditorSessionTest, ASceneWithAnErrorOpensWithItsLineAndStaysUntouched) {
    const fs::path bad = Copy(fs::path(TAXI_TEST_DIR) / "app" / "scenes" / "bad.json");
    const std::string bytes = ReadBytes(bad);
    const auto written = fs::last_write_time(bad);
    std::string error;
    EXPECT_FALSE(session_.Open(bad, error));
    EXPECT_EQ(error,
              bad.string() + ": /objects/0/components/0/FontSize: expected a number, got \"big\"");
    EXPECT_FALSE(session_.IsOpen());
    EXPECT_FALSE(session_.Save(error));
    EXPECT_EQ(ReadBytes(bad), bytes);
    EXPECT_EQ(fs::last_write_time(bad), written);
}

}  // namespace
}  // namespace taxi::editor
