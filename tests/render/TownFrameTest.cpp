#include "render/TownFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "SceneWorld.h"
#include "art/Pictures.h"
#include "engine/Object.h"

namespace taxi::render {
namespace {

// Every shape the town frame hands on, as it came.
class RecordingPainter : public ShapePainter {
public:
    struct Call {
        enum Kind { Plane, Quad, Line, Billboard } kind = Plane;
        std::string picture;
        int frame = 0;
        Vec3 points[4];
        float halfX = 0, halfZ = 0, size = 0, width = 0, angle = 0;
        bool sized = false;
        Rgba8 colour;
    };
    void Plane(std::string_view picture, int frame, const Vec3& center, const Vec3&, const Vec3&,
               float halfX, float halfZ, Vec2, Vec2, Rgba8 colour) override {
        Call c;
        c.kind = Call::Plane;
        c.picture = picture;
        c.frame = frame;
        c.points[0] = center;
        c.halfX = halfX;
        c.halfZ = halfZ;
        c.colour = colour;
        calls.push_back(c);
    }
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Rgba8 colour) override {
        Call q;
        q.kind = Call::Quad;
        q.points[0] = a;
        q.points[1] = b;
        q.points[2] = c;
        q.points[3] = d;
        q.colour = colour;
        calls.push_back(q);
    }
    void Line(const Vec3& a, const Vec3& b, float width, Rgba8 colour) override {
        Call c;
        c.kind = Call::Line;
        c.points[0] = a;
        c.points[1] = b;
        c.width = width;
        c.colour = colour;
        calls.push_back(c);
    }
    void Billboard(std::string_view picture, const Vec3& at, float size, Rgba8 colour, float angle,
                   bool sized) override {
        Call c;
        c.kind = Call::Billboard;
        c.picture = picture;
        c.points[0] = at;
        c.size = size;
        c.colour = colour;
        c.angle = angle;
        c.sized = sized;
        calls.push_back(c);
    }
    std::vector<Call> Of(Call::Kind kind) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    std::vector<Call> calls;
};

// 10 up and 20 back, looking down at 45 degrees towards +z: farther along z is farther away.
const char* kSlantedCamera = R"({ "name": "Camera", "position": [0, 10, -20],
    "rotation": [45, 0, 0], "components": [ { "type": "Camera", "FieldOfView": 60,
    "Background": [0.1, 0.2, 0.3] } ] })";

class TownFrameTest : public ::testing::Test {
protected:
    void Load(const std::string& objects) { scene_.Load(objects); }
    // A frame of the world, then of the town, in a 200 x 200 view.
    void Frame() {
        scene_.Frame();
        town_.Gather(scene_.world(), FitView({200, 200}, {200, 200}), 1.0f / 60, texels_);
    }
    RecordingPainter Paint() {
        RecordingPainter painter;
        town_.PaintStanding(painter);
        return painter;
    }
    Object* Find(const char* name) { return scene_.world().Find(name); }

    testing::SceneWorld scene_;
    TexelCache texels_;
    TownFrame town_;
};

TEST_F(TownFrameTest, WithoutACameraNothingOfTheTownShows) {
    Load(R"({ "name": "Car", "components": [ { "type": "SpriteRenderer", "Sprite": "car0" } ] })");
    Frame();
    EXPECT_FALSE(town_.HasCamera());
    EXPECT_TRUE(town_.FlatPictures().empty());
    EXPECT_TRUE(town_.StandingThings().empty());
    EXPECT_EQ(town_.Background(), (Color{0.45f, 0.7f, 0.4f, 1}));
    EXPECT_TRUE(Paint().calls.empty());
}

TEST_F(TownFrameTest, TheCameraGivesTheViewAndTheBackground) {
    Load(kSlantedCamera);
    Frame();
    ASSERT_TRUE(town_.HasCamera());
    EXPECT_EQ(town_.Background(), (Color{0.1f, 0.2f, 0.3f, 1}));
    // The point the camera looks at lies in the middle of the view.
    Vec2 middle = town_.View().Project(town_.View().ToCamera({0, 0, -10}));
    EXPECT_NEAR(middle.x, 100, 0.01f);
    EXPECT_NEAR(middle.y, 100, 0.01f);
    // An empty view shows nothing even with a camera.
    scene_.Frame();
    town_.Gather(scene_.world(), FitView({200, 200}, {0, 0}), 1.0f / 60, texels_);
    EXPECT_FALSE(town_.HasCamera());
}

TEST_F(TownFrameTest, TheFlatLayerGoesGroundPicturesSkidMarksShadows) {
    Load(std::string(kSlantedCamera) + R"(,
        { "name": "Grass", "components": [ { "type": "SpriteRenderer", "Sprite": "ground-grass",
            "Size": [100, 100], "Order": -5 } ] },
        { "name": "Pavement", "components": [ { "type": "SpriteRenderer",
            "Sprite": "ground-pavement", "Size": [100, 100], "Order": -10 } ] },
        { "name": "NearRoad", "position": [0, 0, -5], "components": [ { "type": "SpriteRenderer",
            "Sprite": "road", "Size": [8, 30] } ] },
        { "name": "Crossing", "position": [0, 0, 20], "components": [ { "type": "SpriteRenderer",
            "Sprite": "road-cross", "Size": [8, 8] } ] },
        { "name": "Zone", "position": [0, 0, 5], "components": [ { "type": "SpriteRenderer",
            "Sprite": "zone-pickup", "Size": [4, 4], "Order": 2 } ] },
        { "name": "Hidden", "components": [ { "type": "SpriteRenderer", "Sprite": "zone-drop",
            "Visible": false } ] },
        { "name": "Car", "position": [3, 0, 0], "components": [
            { "type": "SpriteRenderer", "Sprite": "car0", "Size": [2, 4] },
            { "type": "Trail", "Shown": true, "Width": 0.5, "Lifetime": 5 } ] })");
    Frame();
    Find("Car")->SetPosition({3, 0, 2});
    Frame();
    const std::vector<FlatPicture>& flat = town_.FlatPictures();
    using Kind = FlatPicture::Kind;
    struct Expected {
        Kind kind;
        float z;  // of the picture's centre
    };
    // The lowest repeating picture is the ground; the other grounds and pictures go by order,
    // then far to near; the car's skid mark and shadow last.
    const Expected expected[] = {{Kind::Texture, 0},   {Kind::Texture, 0}, {Kind::Crossing, 20},
                                 {Kind::Road, -5},     {Kind::Texture, 5}, {Kind::Polygon, 0},
                                 {Kind::Shadow, 2.14f}};
    ASSERT_EQ(flat.size(), std::size(expected));
    for (size_t i = 0; i < flat.size(); ++i) {
        EXPECT_EQ(flat[i].kind, expected[i].kind) << i;
        EXPECT_NEAR(flat[i].center.z, expected[i].z, 0.01f) << i;
    }
    EXPECT_TRUE(flat[0].opaque);
    EXPECT_EQ(flat[0].texels, &texels_.Get("ground-pavement"));
    EXPECT_FALSE(flat[1].opaque);
    EXPECT_EQ(flat[1].texels, &texels_.Get("ground-grass"));
    // The car stands: its picture is not in the flat layer, but its shadow falls away from
    // the light, towards +x and +z.
    EXPECT_GT(flat[6].center.x, 3);
    ASSERT_EQ(town_.StandingThings().size(), 1u);
    EXPECT_EQ(town_.StandingThings()[0].kind, TownFrame::Standing::Sprite);
}

TEST_F(TownFrameTest, ShadowsFallAwayFromTheLightShapedByWhatCastsThem) {
    Load(std::string(kSlantedCamera) + R"(,
        { "name": "Car", "position": [0, 0, 0], "components": [ { "type": "SpriteRenderer",
            "Sprite": "car1", "Size": [2, 4] } ] },
        { "name": "Person", "position": [4, 0, 0], "components": [ { "type": "SpriteRenderer",
            "Sprite": "passenger2", "Size": [1, 1], "Tint": [1, 1, 1, 0.5] } ] },
        { "name": "House", "position": [-8, 0, 5], "components": [ { "type": "Block",
            "Kind": "building", "Size": [4, 6], "Height": 10 } ] })");
    Frame();
    std::vector<FlatPicture> shadows;
    for (const FlatPicture& p : town_.FlatPictures()) {
        if (p.kind == FlatPicture::Kind::Shadow || p.kind == FlatPicture::Kind::Polygon) {
            shadows.push_back(p);
        }
    }
    ASSERT_EQ(shadows.size(), 3u);
    const FlatPicture &car = shadows[0], &person = shadows[1], &house = shadows[2];
    // A car's shadow follows its body; a person's is rounder and smaller than the picture,
    // and lighter, the more so as the person fades.
    EXPECT_EQ(car.kind, FlatPicture::Kind::Shadow);
    EXPECT_NEAR(car.size.x, 2.2f, 1e-4f);
    EXPECT_NEAR(car.size.y, 4.08f, 1e-4f);
    EXPECT_EQ(car.colour, 0x6b000000u);
    EXPECT_NEAR(person.size.x, 0.77f, 1e-4f);
    EXPECT_NEAR(person.radius, 0.28f, 1e-4f);
    EXPECT_EQ(person.colour, static_cast<uint32_t>(ToByte(0.15f)) << 24);
    for (const FlatPicture* p : {&car, &person}) {
        EXPECT_GT(p->center.x, p == &car ? 0 : 4);
        EXPECT_GT(p->center.z, 0);
    }
    // A building's shadow is its footprint and its roof cast along the light, in one outline.
    ASSERT_EQ(house.kind, FlatPicture::Kind::Polygon);
    ASSERT_GE(house.cornerCount, 4);
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (int i = 0; i < house.cornerCount; ++i) {
        minX = std::min(minX, house.corners[static_cast<size_t>(i)].x);
        maxX = std::max(maxX, house.corners[static_cast<size_t>(i)].x);
        minZ = std::min(minZ, house.corners[static_cast<size_t>(i)].y);
        maxZ = std::max(maxZ, house.corners[static_cast<size_t>(i)].y);
    }
    EXPECT_NEAR(minX, -2, 1e-4f);
    EXPECT_NEAR(minZ, -3, 1e-4f);
    EXPECT_NEAR(maxX, 2 + 3.8f, 1e-4f);  // 10 high: 3.8 along x and 2.8 along z
    EXPECT_NEAR(maxZ, 3 + 2.8f, 1e-4f);
}

TEST_F(TownFrameTest, ZonesBreatheInSizeAndOpacity) {
    Load(std::string(kSlantedCamera) + R"(,
        { "name": "Zone", "components": [ { "type": "SpriteRenderer", "Sprite": "zone-drop",
            "Size": [4, 4] } ] },
        { "name": "Patch", "components": [ { "type": "SpriteRenderer", "Sprite": "puff",
            "Size": [4, 4] } ] })");
    float smallest = 1e9f, largest = 0;
    for (int i = 0; i < 90; ++i) {
        Frame();
        ASSERT_EQ(town_.FlatPictures().size(), 2u);
        const FlatPicture& zone = town_.FlatPictures()[0];
        smallest = std::min(smallest, zone.size.x);
        largest = std::max(largest, zone.size.x);
        EXPECT_FLOAT_EQ(zone.size.x, zone.size.y);
        // Other pictures keep their size.
        EXPECT_FLOAT_EQ(town_.FlatPictures()[1].size.x, 4);
    }
    // Seven per cent either way, over a second and a half.
    EXPECT_NEAR(smallest, 4 * 0.93f, 0.02f);
    EXPECT_NEAR(largest, 4 * 1.07f, 0.02f);
}

TEST_F(TownFrameTest, StandingThingsArePaintedFarToNear) {
    Load(std::string(kSlantedCamera) + R"(,
        { "name": "Middle", "position": [0, 0, 10], "components": [ { "type": "SpriteRenderer",
            "Sprite": "sedan", "Size": [2, 4] } ] },
        { "name": "Near", "position": [0, 0, 0], "components": [ { "type": "SpriteRenderer",
            "Sprite": "van", "Size": [2, 4] } ] },
        { "name": "Far", "position": [0, 0, 30], "components": [ { "type": "SpriteRenderer",
            "Sprite": "bus", "Size": [2, 6] } ] },
        { "name": "Behind", "position": [0, 0, -40], "components": [ { "type": "Block",
            "Kind": "lamp", "Size": [0.5, 0.5], "Height": 4 } ] })");
    Frame();
    std::vector<RecordingPainter::Call> planes = Paint().Of(RecordingPainter::Call::Plane);
    ASSERT_EQ(planes.size(), 3u);
    EXPECT_EQ(planes[0].picture, "bus");
    EXPECT_EQ(planes[1].picture, "sedan");
    EXPECT_EQ(planes[2].picture, "van");
    // Cars float a little above the ground, their size as the scene gives it.
    EXPECT_FLOAT_EQ(planes[2].points[0].y, art::DescribePicture("van").lift);
    EXPECT_FLOAT_EQ(planes[2].halfX, 1);
    EXPECT_FLOAT_EQ(planes[2].halfZ, 2);
    // Scenery wholly behind the camera is left out.
    for (const TownFrame::Standing& s : town_.StandingThings()) {
        EXPECT_NE(s.kind, TownFrame::Standing::Block);
    }
}

// Things equally far away keep the order of the scene, whatever else is sorted around them.
TEST_F(TownFrameTest, EquallyFarThingsKeepTheSceneOrder) {
    const char* pictures[] = {"sedan", "van", "bus", "car0", "car1", "car2"};
    std::string objects = kSlantedCamera;
    for (int i = 0; i < 12; ++i) {
        // Pairs side by side at six depths, the nearer half first in the scene.
        objects += std::string(R"(, { "name": "Car)") + std::to_string(i) + R"(", "position": [)" +
                   std::to_string(i % 2 == 0 ? -3 : 3) + ", 0, " +
                   std::to_string(((i / 2) * 7) % 6 * 5) +
                   R"(], "components": [ { "type": "SpriteRenderer", "Sprite": ")" +
                   pictures[i % 6] + R"(", "Size": [2, 4] } ] })";
    }
    Load(objects);
    Frame();
    const std::vector<TownFrame::Standing>& standing = town_.StandingThings();
    ASSERT_EQ(standing.size(), 12u);
    for (size_t i = 1; i < standing.size(); ++i) {
        ASSERT_GE(standing[i - 1].depth, standing[i].depth);
        if (standing[i - 1].depth == standing[i].depth) {
            const auto* a = static_cast<const SpriteRenderer*>(standing[i - 1].item);
            const auto* b = static_cast<const SpriteRenderer*>(standing[i].item);
            // Of a pair, the one on the left (first in the scene) comes first.
            EXPECT_LT(a->GetObject().Position().x, b->GetObject().Position().x) << i;
        }
    }
}

TEST_F(TownFrameTest, BuildingsShowOnlyTheWallsThatFaceTheCamera) {
    // A 10 x 10 house 8 high ahead of the camera, whose eye (10 up) is above its roof.
    Load(std::string(kSlantedCamera) + R"(,
        { "name": "House", "position": [0, 0, 5], "components": [ { "type": "Block",
            "Kind": "building", "Size": [10, 10], "Height": 8, "Color": [0.8, 0.6, 0.4],
            "RoofColor": [0.6, 0.2, 0.2] } ] })");
    Frame();
    RecordingPainter painter = Paint();
    std::vector<RecordingPainter::Call> quads = painter.Of(RecordingPainter::Call::Quad);
    ASSERT_FALSE(quads.empty());
    auto allAt = [](const RecordingPainter::Call& q, auto coordinate, float value) {
        for (const Vec3& p : q.points)
            if (std::fabs(coordinate(p) - value) > 0.05f) return false;
        return true;
    };
    auto z = [](const Vec3& p) { return p.z; };
    auto x = [](const Vec3& p) { return p.x; };
    auto y = [](const Vec3& p) { return p.y; };
    int front = 0, roof = 0;
    for (const auto& q : quads) {
        EXPECT_FALSE(allAt(q, z, 10)) << "the back wall shows";
        EXPECT_FALSE(allAt(q, x, 5)) << "a side wall shows";
        EXPECT_FALSE(allAt(q, x, -5)) << "a side wall shows";
        front += allAt(q, z, 0) || allAt(q, z, -0.03f);
        roof += allAt(q, y, 8);
    }
    // The front wall with two floors of four windows; the roof's middle and its four rims.
    EXPECT_EQ(front, 1 + 2 * 4);
    EXPECT_EQ(roof, 5);
    // Walls are shaded, windows glass-blue; the front wall faces away from the light.
    EXPECT_LT(quads[0].colour.r, ToByte(0.8f));
    EXPECT_GT(quads[1].colour.b, quads[1].colour.r);
    // Edges: two a visible wall, four round the roof.
    EXPECT_EQ(painter.Of(RecordingPainter::Call::Line).size(), 2u + 4u);

    // From below the roof, the roof does not show.
    Find("Camera")->SetPosition({0, 6, -20});
    Frame();
    for (const auto& q : Paint().Of(RecordingPainter::Call::Quad)) EXPECT_FALSE(allAt(q, y, 8));
}

TEST_F(TownFrameTest, TreesLampsAndParkedCarsStandOnTheGround) {
    Load(std::string(kSlantedCamera) + R"(,
        { "name": "Tree", "position": [-4, 0, 10], "components": [ { "type": "Block",
            "Kind": "tree", "Size": [3, 3], "Height": 5, "Color": [0.2, 0.6, 0.2] } ] },
        { "name": "Lamp", "position": [4, 0, 10], "components": [ { "type": "Block",
            "Kind": "lamp", "Size": [0.5, 0.5], "Height": 4, "Color": [1, 1, 0.8] } ] },
        { "name": "Parked", "position": [0, 0, 5], "components": [ { "type": "Block",
            "Kind": "car", "Size": [2, 4], "Height": 1.5, "Color": [1, 0, 0] } ] })");
    Frame();
    RecordingPainter painter = Paint();
    std::vector<RecordingPainter::Call> boards = painter.Of(RecordingPainter::Call::Billboard);
    ASSERT_EQ(boards.size(), 2u);
    std::vector<RecordingPainter::Call> lines = painter.Of(RecordingPainter::Call::Line);
    ASSERT_EQ(lines.size(), 2u);  // the trunk and the pole
    for (const auto& b : boards) {
        EXPECT_TRUE(b.sized) << b.picture;
        EXPECT_EQ(b.angle, 0) << b.picture;
    }
    const auto& crown = boards[0].picture == "tree-crown" ? boards[0] : boards[1];
    const auto& head = boards[0].picture == "lamp" ? boards[0] : boards[1];
    EXPECT_EQ(crown.picture, "tree-crown");
    EXPECT_EQ(head.picture, "lamp");
    // The crown's top reaches the tree's height; the lamp's head sits on its pole.
    EXPECT_NEAR(crown.points[0].y + crown.size * 0.45f, 5, 1e-4f);
    EXPECT_FLOAT_EQ(crown.size, 3);
    EXPECT_EQ(crown.colour, (Rgba8{51, 153, 51, 255}));
    EXPECT_FLOAT_EQ(head.points[0].y, 4);
    std::vector<RecordingPainter::Call> planes = painter.Of(RecordingPainter::Call::Plane);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0].picture, "sedan");  // a parked car without a picture of its own
    EXPECT_EQ(planes[0].colour, (Rgba8{255, 0, 0, 255}));
    // Scenery casts shadows into the flat layer: the tree's and the lamp's soft, the car's too.
    int shadows = 0;
    for (const FlatPicture& p : town_.FlatPictures())
        shadows += p.kind == FlatPicture::Kind::Shadow;
    EXPECT_EQ(shadows, 3);
}

// What the window paints ahead of the first frame must be what that frame takes by name: a
// picture missing from the list is painted on the frame's path after all, and one too many
// is painted for nothing.
TEST_F(TownFrameTest, PicturesOfTownAreThoseItsFrameTakesByName) {
    Load(std::string(kSlantedCamera) + R"(,
        { "name": "Grass", "components": [ { "type": "SpriteRenderer", "Sprite": "ground-grass",
            "Size": [100, 100], "Order": -5 } ] },
        { "name": "Zone", "position": [0, 0, 5], "components": [ { "type": "SpriteRenderer",
            "Sprite": "zone-pickup", "Size": [4, 4] } ] },
        { "name": "SameZone", "position": [2, 0, 5], "components": [ { "type": "SpriteRenderer",
            "Sprite": "zone-pickup", "Size": [4, 4] } ] },
        { "name": "Road", "components": [ { "type": "SpriteRenderer", "Sprite": "road",
            "Size": [8, 30] } ] },
        { "name": "Hidden", "components": [ { "type": "SpriteRenderer", "Sprite": "zone-drop",
            "Visible": false } ] },
        { "name": "Clear", "components": [ { "type": "SpriteRenderer", "Sprite": "coin",
            "Tint": [1, 1, 1, 0] } ] },
        { "name": "Away", "active": false, "children": [
            { "name": "Pavement", "components": [ { "type": "SpriteRenderer",
                "Sprite": "ground-pavement", "Size": [10, 10] } ] },
            { "name": "Bus", "components": [ { "type": "SpriteRenderer", "Sprite": "bus",
                "Size": [2, 6] } ] } ] },
        { "name": "Taxi", "position": [3, 0, 0], "components": [ { "type": "SpriteRenderer",
            "Sprite": "car0", "Size": [2, 4] } ] },
        { "name": "Walker", "components": [ { "type": "SpriteRenderer", "Sprite": "passenger1",
            "Size": [1, 1] } ] },
        { "name": "Parked", "position": [0, 0, 5], "components": [ { "type": "Block",
            "Kind": "car", "Sprite": "van", "Size": [2, 4], "Height": 1.5 } ] },
        { "name": "PlainParked", "position": [4, 0, 5], "components": [ { "type": "Block",
            "Kind": "car", "Size": [2, 4], "Height": 1.5 } ] },
        { "name": "BehindCamera", "position": [0, 0, -80], "components": [ { "type": "Block",
            "Kind": "car", "Sprite": "sports", "Size": [2, 4], "Height": 1.5 } ] },
        { "name": "House", "position": [0, 0, 30], "components": [ { "type": "Block",
            "Kind": "building", "Size": [6, 6], "Height": 8 } ] })");
    scene_.Frame();
    const TownPictures pictures = PicturesOfTown(scene_.world());
    EXPECT_EQ(pictures.flat, (std::vector<std::string>{"ground-grass", "zone-pickup"}));
    EXPECT_EQ(pictures.planes, (std::vector<std::string>{"car0", "van", "sedan"}));

    // The frame itself: every texel it took was listed, and every listed one taken.
    town_.Gather(scene_.world(), FitView({200, 200}, {200, 200}), 1.0f / 60, texels_);
    EXPECT_EQ(texels_.Count(), pictures.flat.size());
    TexelCache handedIn;
    for (const std::string& name : pictures.flat) handedIn.Put(name, Texels{});
    town_.Gather(scene_.world(), FitView({200, 200}, {200, 200}), 1.0f / 60, handedIn);
    EXPECT_EQ(handedIn.Count(), pictures.flat.size());
    std::vector<std::string> planes;
    for (const RecordingPainter::Call& c : Paint().Of(RecordingPainter::Call::Plane)) {
        if (art::DescribePicture(c.picture).walks) continue;
        EXPECT_EQ(c.frame, 0) << c.picture;
        if (std::find(planes.begin(), planes.end(), c.picture) == planes.end()) {
            planes.push_back(c.picture);
        }
    }
    // Painted far to near; listed in scene order.
    std::vector<std::string> listed = pictures.planes;
    std::sort(planes.begin(), planes.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(planes, listed);
}

TEST_F(TownFrameTest, WithoutACameraNoPicturesAreListed) {
    Load(R"({ "name": "Grass", "components": [ { "type": "SpriteRenderer",
        "Sprite": "ground-grass", "Size": [100, 100] } ] })");
    scene_.Frame();
    const TownPictures pictures = PicturesOfTown(scene_.world());
    EXPECT_TRUE(pictures.flat.empty());
    EXPECT_TRUE(pictures.planes.empty());
}

TEST_F(TownFrameTest, PeopleStepWhileTheyMove) {
    Load(std::string(kSlantedCamera) + R"(,
        { "name": "Walker", "components": [ { "type": "SpriteRenderer", "Sprite": "passenger",
            "Size": [1, 1] } ] })");
    auto frameShown = [this] {
        Frame();
        std::vector<RecordingPainter::Call> planes = Paint().Of(RecordingPainter::Call::Plane);
        EXPECT_EQ(planes.size(), 1u);
        return planes.empty() ? -1 : planes[0].frame;
    };
    EXPECT_EQ(frameShown(), 0);
    EXPECT_EQ(frameShown(), 0);  // standing still
    // A step every 0.45 units walked: the other foot, and back.
    Object* walker = Find("Walker");
    std::vector<int> steps;
    for (int i = 1; i <= 4; ++i) {
        walker->SetPosition({0, 0, 0.5f * i});
        steps.push_back(frameShown());
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 0, 1, 0}));
    // Waiting with its walk playing, it steps in place with time.
    walker->AddComponent<Animator>()->SetPlaying(true);
    std::vector<int> inPlace;
    for (int i = 0; i < 60; ++i) inPlace.push_back(frameShown());
    EXPECT_NE(std::find(inPlace.begin(), inPlace.end(), 0), inPlace.end());
    EXPECT_NE(std::find(inPlace.begin(), inPlace.end(), 1), inPlace.end());
    // Its walk stopped, it stands still.
    walker->GetComponent<Animator>()->SetPlaying(false);
    EXPECT_EQ(frameShown(), frameShown());
}

TEST_F(TownFrameTest, ParticlesAreBillboardsThatFadeAndSpin) {
    Load(std::string(kSlantedCamera) + R"(,
        { "name": "Cash", "position": [0, 0, 5], "components": [ { "type": "ParticleEffect",
            "Kind": "cash", "BurstCount": 20, "Lifetime": 1, "Rate": 0 } ] },
        { "name": "Dust", "position": [3, 0, 5], "components": [ { "type": "ParticleEffect",
            "Kind": "dust", "BurstCount": 10, "Lifetime": 1, "Rate": 0 } ] })");
    Frame();
    EXPECT_TRUE(town_.StandingThings().empty());
    Find("Cash")->GetComponent<ParticleEffect>()->Play();
    Find("Dust")->GetComponent<ParticleEffect>()->Play();
    Frame();
    Frame();
    std::vector<RecordingPainter::Call> boards = Paint().Of(RecordingPainter::Call::Billboard);
    ASSERT_EQ(boards.size(), 30u);
    int spinning = 0;
    for (const auto& b : boards) {
        EXPECT_FALSE(b.sized);
        if (b.picture == "puff") {
            EXPECT_EQ(b.angle, 0);  // puffs keep upright
        } else {
            EXPECT_TRUE(b.picture == "coin" || b.picture == "note") << b.picture;
            spinning += b.angle != 0;
        }
    }
    EXPECT_GT(spinning, 10);
    // At the end of their lives they fade and go.
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_TRUE(Paint().calls.empty());
    // A stream stopped lets what is in flight live out; after a scene load none of it is kept.
    // (An effect met anew counts its last play as a new one: without a burst here.)
    Find("Cash")->GetComponent<ParticleEffect>()->BurstCount = 0;
    auto* dust = Find("Dust")->GetComponent<ParticleEffect>();
    dust->BurstCount = 0;
    dust->Rate = 60;
    dust->Play();
    for (int i = 0; i < 20; ++i) Frame();
    dust->Stop();
    Frame();
    EXPECT_GT(Paint().calls.size(), 10u);
    town_.Reset();
    Frame();
    EXPECT_TRUE(Paint().calls.empty());
}

}  // namespace
}  // namespace taxi::render
