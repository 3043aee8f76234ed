/*
 * Builds small scenes from JSON, steps them a frame and checks how their elements are turned into
 * things to draw in a letterboxed output. ScreenLayout::Lay() lists the active images and texts
 * with box, press state and fade, and remembers between calls what was showing, so the order and
 * the times of its calls matter. PicturesOfScreens() and PicturesOfScreensAhead() list the
 * pictures and texts to prepare before they are needed. The remaining tests check the helpers that
 * choose, fit, tint and slice a picture or place a text. Scene sizes are canvas units, and the
 * view's scale, here one half, turns them into pixels.
 */
#include "render/ScreenLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SceneWorld.h"
#include "engine/Object.h"

namespace taxi::render {
namespace {

// A 720 x 1280 view shown in a 360 x 800 output: half size, 80 pixels of bar above and below.
constexpr Vec2 kView{720, 1280};
// The width allows a scale of 360 / 720 = 0.5 and the height 800 / 1280 = 0.625. The smaller one
// wins, giving 360 x 640 with (800 - 640) / 2 = 80 left over at each end.
const Letterbox kBox = FitView(kView, {360, 800});

// A menu (a screen, full size) holding a button with a label and a picture, a title text, and
// a panel shown later; the background is a screen of its own.
const char* kScreens = R"(
    { "name": "Back", "components": [
        { "type": "UiRect", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "Size": [0, 0] },
        { "type": "Image", "Tint": [0, 0, 0.5, 1] } ] },
    { "name": "Canvas", "components": [
        { "type": "UiRect", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "Size": [0, 0] } ],
      "children": [
        { "name": "Menu", "components": [
            { "type": "UiRect", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "Size": [0, 0] } ],
          "children": [
            { "name": "Title", "components": [
                { "type": "UiRect", "Position": [0, -400], "Size": [600, 200] },
                { "type": "Text", "Value": "TAXI" } ] },
            { "name": "Play", "components": [
                { "type": "UiRect", "Position": [0, 0], "Size": [400, 160] },
                { "type": "Image", "Sprite": "button" },
                { "type": "Button" } ],
              "children": [
                { "name": "Label", "components": [
                    { "type": "UiRect", "Size": [300, 100] },
                    { "type": "Text", "Value": "PLAY" } ] } ] },
            { "name": "Off", "active": false, "components": [
                { "type": "UiRect" }, { "type": "Image" } ] } ] },
        { "name": "Panel", "active": false, "components": [
            { "type": "UiRect", "Size": [500, 500] }, { "type": "Image", "Sprite": "panel" } ] }
      ] })";

// Each test gets a freshly loaded scene and a layout that has seen no frame yet, so changes made
// to the scene in one test do not reach another.
class ScreenLayoutTest : public ::testing::Test {
protected:
    ScreenLayoutTest() { scene_.Load(kScreens); }
    // Steps the world first, so that the layout sees the press state of this very frame. `now` is
    // the clock the fades run on; it is separate from the fixed 1/60 s step of the world, and a
    // test may repeat a time or jump ahead.
    std::vector<ScreenItem> Lay(double now, PointerSample pointer = {}) {
        scene_.Frame(pointer, kView);
        return layout_.Lay(scene_.world(), kBox, now);
    }
    static std::vector<std::string> Names(const std::vector<ScreenItem>& items) {
        std::vector<std::string> names;
        for (const ScreenItem& i : items) names.push_back(i.element->GetObject().Name());
        return names;
    }
    // Null means the element is not drawn in this frame. The result points into `items`; with a
    // temporary list it is good only until the end of that statement.
    const ScreenItem* ItemOf(const std::vector<ScreenItem>& items, const std::string& name) {
        for (const ScreenItem& i : items)
            if (i.element->GetObject().Name() == name) return &i;
        return nullptr;
    }
    Object* Find(const char* path) { return scene_.world().Find(path); }

    testing::SceneWorld scene_;
    // Kept across the Lay() calls of a test, since a fade is measured from an earlier call.
    ScreenLayout layout_;
};

TEST_F(ScreenLayoutTest, ActiveImagesAndTextsComeInSceneOrderInTheLetterbox) {
    std::vector<ScreenItem> items = Lay(1);
    // A parent comes before its children, so Label is drawn over Play. Canvas and Menu have a
    // rectangle but nothing to show, and Off and Panel are inactive, so none of the four is
    // listed.
    EXPECT_EQ(Names(items), (std::vector<std::string>{"Back", "Title", "Play", "Label"}));
    EXPECT_FLOAT_EQ(layout_.Units(), 0.5f);
    for (const ScreenItem& i : items) {
        // This rectangle is in canvas units, before the letterbox. One at y = 560 belongs at 80 +
        // 560 * 0.5 = 360 in the output; only y gets an offset, as there are no bars at the sides.
        ScreenRect r = ComputeScreenRect(i.element->GetObject(), kView);
        EXPECT_FLOAT_EQ(i.box.x, r.x * 0.5f);
        EXPECT_FLOAT_EQ(i.box.y, 80 + r.y * 0.5f);
        EXPECT_FLOAT_EQ(i.box.w, r.width * 0.5f);
        EXPECT_FLOAT_EQ(i.box.h, r.height * 0.5f);
        EXPECT_FALSE(i.pressed);
        EXPECT_EQ(i.shade, 1);
        EXPECT_EQ(i.fade, 1);  // the first frame shows at once
    }
    // An element of no size is left out.
    Find("Canvas/Menu/Title")->GetComponent<UiRect>()->Size = {0, 200};
    EXPECT_EQ(Names(Lay(1.02)), (std::vector<std::string>{"Back", "Play", "Label"}));
}

TEST_F(ScreenLayoutTest, APressedControlAndWhatItHoldsSinkAndDarken) {
    std::vector<ScreenItem> up = Lay(1);
    // The pointer is given in canvas units of the 720 x 1280 view and not in output pixels, so the
    // centre can be used as it is.
    Vec2 onPlay = ComputeScreenRect(*Find("Canvas/Menu/Play"), kView).Center();
    std::vector<ScreenItem> down = Lay(1.02, {true, onPlay});
    // Makes sure the world has taken the press; without that, the checks below would blame the
    // layout for a press that never happened.
    ASSERT_NE(scene_.world().PressedControl(), nullptr);
    ASSERT_EQ(down.size(), up.size());
    for (size_t i = 0; i < down.size(); ++i) {
        // Label has no button of its own. It sinks because it is a child of the pressed one, while
        // Back and Title stay where they were.
        bool part = Names(down)[i] == "Play" || Names(down)[i] == "Label";
        EXPECT_EQ(down[i].pressed, part) << Names(down)[i];
        EXPECT_FLOAT_EQ(down[i].shade, part ? 0.82f : 1) << Names(down)[i];
        // Five canvas units down, in output pixels.
        EXPECT_FLOAT_EQ(down[i].box.y, up[i].box.y + (part ? 2.5f : 0)) << Names(down)[i];
    }
    // Held but slid off the control: up again.
    std::vector<ScreenItem> off = Lay(1.04, {true, {10, 10}});
    EXPECT_FALSE(ItemOf(off, "Play")->pressed);
    // A control that cannot be used does not go down.
    Find("Canvas/Menu/Play")->GetComponent<Button>()->Interactable = false;
    EXPECT_FALSE(ItemOf(Lay(1.06, {true, onPlay}), "Play")->pressed);
}

TEST_F(ScreenLayoutTest, AScreenShownLaterFadesInOverAFifthOfASecond) {
    // The first call sets the starting point: what shows in it counts as having been there all
    // along and does not fade in.
    Lay(10);
    Find("Canvas/Panel")->SetActive(true);
    // Not drawn at all at the moment it appears; then over 0.2 s of the window's clock.
    EXPECT_EQ(ItemOf(Lay(10), "Panel"), nullptr);
    // The fade is the time since 10 divided by 0.2 and stops at 1: 0.05 / 0.2 = 0.25, 0.1 / 0.2 =
    // 0.5.
    const struct {
        double now;
        float fade;
    } steps[] = {{10.05, 0.25f}, {10.1, 0.5f}, {10.2, 1}, {11, 1}};
    for (const auto& s : steps) {
        std::vector<ScreenItem> items = Lay(s.now);
        const ScreenItem* panel = ItemOf(items, "Panel");
        ASSERT_NE(panel, nullptr) << s.now;
        EXPECT_NEAR(panel->fade, s.fade, 1e-4f) << s.now;
        // The menu, shown from the first frame, stays as it is.
        EXPECT_EQ(ItemOf(items, "Play")->fade, 1) << s.now;
    }
    // Hidden for a frame and shown again, it fades in again.
    Find("Canvas/Panel")->SetActive(false);
    // The layout is given the time only in Lay(), so the hidden panel needs a frame of its own
    // between the two changes. The call at 11.2 then starts the new fade, which is half done at
    // 11.3.
    Lay(11.1);
    Find("Canvas/Panel")->SetActive(true);
    Lay(11.2);
    EXPECT_NEAR(ItemOf(Lay(11.3), "Panel")->fade, 0.5f, 1e-4f);
    // The elements of a screen fade with it: the menu's new title too.
    Find("Canvas/Menu")->SetActive(false);
    Lay(12);
    Find("Canvas/Menu")->SetActive(true);
    // The same time as the call before: hiding and showing take no time on this clock, so the fade
    // starts at 12 and is at 0.1 / 0.2 = 0.5 at 12.1.
    Lay(12);
    std::vector<ScreenItem> items = Lay(12.1);
    EXPECT_NEAR(ItemOf(items, "Title")->fade, 0.5f, 1e-4f);
    EXPECT_NEAR(ItemOf(items, "Label")->fade, 0.5f, 1e-4f);
    // Back stands outside the menu, at the top of the scene, so the menu's fade does not touch it.
    EXPECT_EQ(ItemOf(items, "Back")->fade, 1);
}

// What the window paints ahead of the first frame must be what that frame takes: the images'
// pictures at their size in drawing order, as many as a frame paints, each once; past those,
// by name, the pictures drawn scaled (a shadow is then left out); nothing for plain
// rectangles, clear images, inactive ones or screens not shown.
TEST(ScreenPicturesTest, TheFirstFramesPicturesAreListedAsItTakesThem) {
    testing::SceneWorld scene;
    scene.Load(R"(
        { "name": "Back", "components": [
            { "type": "UiRect", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "Size": [0, 0] },
            { "type": "Image", "Tint": [0, 0, 0.5, 1] } ] },
        { "name": "Canvas", "components": [
            { "type": "UiRect", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "Size": [0, 0] } ],
          "children": [
            { "name": "Sign", "components": [ { "type": "UiRect", "Position": [0, -400],
                "Size": [560, 280] }, { "type": "Image", "Sprite": "title" } ] },
            { "name": "Play", "components": [ { "type": "UiRect", "Size": [400, 160] },
                { "type": "Image", "Sprite": "button" }, { "type": "Button" } ],
              "children": [ { "name": "Icon", "components": [ { "type": "UiRect",
                "Size": [80, 80] }, { "type": "Image", "Sprite": "play" } ] } ] },
            { "name": "Again", "components": [ { "type": "UiRect", "Position": [0, 200],
                "Size": [400, 160] }, { "type": "Image", "Sprite": "button" } ] },
            { "name": "Garage", "components": [ { "type": "UiRect", "Position": [0, 400],
                "Size": [400, 160] }, { "type": "Image", "Sprite": "button",
                "Tint": [0.2, 0.5, 0.9, 1] } ] },
            { "name": "Clear", "components": [ { "type": "UiRect", "Size": [50, 50] },
                { "type": "Image", "Sprite": "coin", "Tint": [1, 1, 1, 0] } ] },
            { "name": "Label", "components": [ { "type": "UiRect", "Size": [300, 100] },
                { "type": "Text", "Value": "PLAY", "FontSize": 60 } ] },
            { "name": "SameLabel", "components": [ { "type": "UiRect", "Size": [300, 100] },
                { "type": "Text", "Value": "PLAY", "FontSize": 60 } ] },
            { "name": "Hint", "components": [ { "type": "UiRect", "Size": [600, 60] },
                { "type": "Text", "Value": "hold to drive", "TextColor": [0, 0, 0, 1],
                  "Align": "left" } ] },
            { "name": "Gone", "components": [ { "type": "UiRect", "Size": [600, 60] },
                { "type": "Text", "Value": "unseen", "TextColor": [0, 0, 0, 0] } ] },
            { "name": "Off", "active": false, "components": [ { "type": "UiRect",
                "Size": [300, 300] }, { "type": "Image", "Sprite": "panel" } ] } ] })");
    // One frame with the view's size, so that the scene is set to 720 x 1280 before its pictures
    // are listed.
    scene.Frame({}, kView);
    // Half size: the button 200 x 80, its shadow reaching 5 pixels out all round.
    const ScreenPictures::Sized sign{"title", 280, 140, -1, -1, 0xffffffffu};
    // A limit of 100 is far above what the scene needs, so this is the full list that the shorter
    // ones below are compared with.
    ScreenPictures all = PicturesOfScreens(scene.world(), kBox, 100);
    // The sign, the button's shadow, the button, the icon and the tinted button. Back has no
    // sprite, Clear has an opacity of 0 and Off is inactive, so they add nothing.
    ASSERT_EQ(all.sized.size(), 5u);
    EXPECT_EQ(all.sized[0], sign);
    const ScreenPictures::Sized& shadow = all.sized[1];
    const ScreenPictures::Sized& button = all.sized[2];
    // The shadow comes just before its button because it is drawn under it. The button borrows the
    // panel's shadow picture.
    EXPECT_EQ(shadow.name, "panel-shadow");
    // The button's size plus the margin on both sides: 200 + 2 * 5 = 210 and 80 + 2 * 5 = 90.
    EXPECT_EQ(shadow.width, 210);
    EXPECT_EQ(shadow.height, 90);
    EXPECT_FLOAT_EQ(shadow.margin, 5);
    EXPECT_EQ(button.name, "button");
    EXPECT_EQ(button.width, 200);
    EXPECT_EQ(button.height, 80);
    EXPECT_GT(button.radius, 0);
    EXPECT_EQ(all.sized[3].name, "play");
    EXPECT_EQ(all.sized[3].width, 40);
    // "Again" is the same button and shadow, painted once; "Garage" the same shape tinted.
    EXPECT_EQ(all.sized[4].name, "button");
    EXPECT_EQ(all.sized[4].width, 200);
    // The tint is painted into the picture, so the same shape in another colour has to be painted
    // again. Its shadow has no such difference and is already in the list.
    EXPECT_NE(all.sized[4].tint, button.tint);
    EXPECT_TRUE(all.byName.empty());
    // A light text and its shadow, laid out once for the two labels; a dark one alone.
    ASSERT_EQ(all.texts.size(), 3u);
    EXPECT_EQ(all.texts[0].text, "PLAY");
    // All in pixels at half size: font 60 gives 30, and the box of 300 x 100 gives 150 x 50.
    EXPECT_EQ(all.texts[0].pixelSize, 30);
    EXPECT_EQ(all.texts[0].maxWidth, 150);
    EXPECT_EQ(all.texts[0].maxHeight, 50);
    EXPECT_EQ(all.texts[0].colour, (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(all.texts[1].text, "PLAY");
    // The shadow has 0.35 of the text's opacity: 255 * 0.35 = 89.25, rounded to 89.
    EXPECT_EQ(all.texts[1].colour.a, 89);
    EXPECT_EQ(all.texts[2].text, "hold to drive");
    EXPECT_EQ(all.texts[2].align, TextAlign::Left);

    // `newSizes` is how many pictures may be painted at their size. What no longer fits is listed
    // by name, each name once.
    struct Case {
        int newSizes;
        size_t sized;
        std::vector<std::string> byName;
    };
    // With no room at all the three buttons share one name. With room for three, the sign, shadow
    // and button use it up, so the icon falls back to its name and the tinted button to the name
    // of the plain one.
    const Case cases[] = {
        {0, 0, {"title", "button", "play"}},
        {1, 1, {"button", "play"}},
        {3, 3, {"play", "button"}},  // the icon, then the tinted button
        {4, 4, {"button"}},
        {5, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newSizes);
        ScreenPictures listed = PicturesOfScreens(scene.world(), kBox, c.newSizes);
        ASSERT_EQ(listed.sized.size(), c.sized);
        // A smaller limit cuts the full list short and does not choose again, so the pictures
        // drawn first are the ones painted at their size.
        for (size_t i = 0; i < c.sized; ++i) EXPECT_EQ(listed.sized[i], all.sized[i]);
        EXPECT_EQ(listed.byName, c.byName);
    }
}

// The game's screens, each with a picture of its own (a hidden part of one among them) and a
// text; which are painted ahead depends on which show.
TEST(ScreenPicturesTest, TheScreensShownAndThoseThatMayShowNextAreListedAhead) {
    testing::SceneWorld scene;
    scene.Load(R"(
        { "name": "Canvas", "components": [
            { "type": "UiRect", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "Size": [0, 0] } ],
          "children": [
            { "name": "MainMenu", "components": [ { "type": "UiRect", "Size": [560, 280] },
                { "type": "Image", "Sprite": "title" } ],
              "children": [ { "name": "Play", "components": [ { "type": "UiRect",
                "Size": [300, 100] }, { "type": "Text", "Value": "PLAY",
                "TextColor": [0, 0, 0, 1] } ] } ] },
            { "name": "GamePlay", "active": false, "components": [ { "type": "UiRect",
                "Size": [600, 100] }, { "type": "Image", "Sprite": "rounded" } ],
              "children": [ { "name": "Marker", "active": false, "components": [
                { "type": "UiRect", "Size": [72, 72] },
                { "type": "Image", "Sprite": "marker-blue" } ] } ] },
            { "name": "GesturePanel", "active": false, "components": [ { "type": "UiRect",
                "Size": [640, 270] }, { "type": "Image", "Sprite": "coin" } ] },
            { "name": "GameCompleteScreen", "active": false, "components": [
                { "type": "UiRect", "Size": [96, 96] }, { "type": "Image", "Sprite": "video" } ],
              "children": [ { "name": "Title", "components": [ { "type": "UiRect",
                "Size": [600, 90] }, { "type": "Text", "Value": "LEVEL 1 COMPLETE",
                "TextColor": [0, 0, 0, 1] } ] } ] },
            { "name": "GameOverPanel", "active": false, "components": [ { "type": "UiRect",
                "Size": [84, 84] }, { "type": "Image", "Sprite": "arrow-right" } ] },
            { "name": "CarSelection", "active": false, "components": [ { "type": "UiRect",
                "Size": [84, 84] }, { "type": "Image", "Sprite": "play" } ] } ] })");
    // `shown` holds the screens switched on; the other two are what must be listed for them and
    // for the screens that can follow.
    struct Case {
        std::vector<std::string> shown;
        std::vector<std::string> pictures;  // listed at their size, in scene order
        std::vector<std::string> texts;
    };
    // From the menu the list takes in the play screen with its hidden marker, and the gesture
    // panel. For GameCompleteScreen the menu's title comes first although the menu is hidden,
    // because the order is that of the scene and not of showing.
    const Case cases[] = {
        {{"MainMenu"}, {"title", "rounded", "marker-blue", "coin"}, {"PLAY"}},
        {{"GamePlay"}, {"rounded", "marker-blue", "coin", "video"}, {"LEVEL 1 COMPLETE"}},
        {{"GamePlay", "GesturePanel"},
         {"rounded", "marker-blue", "coin", "video"},
         {"LEVEL 1 COMPLETE"}},
        {{"GameCompleteScreen"}, {"title", "video"}, {"PLAY", "LEVEL 1 COMPLETE"}},
        {{"GameOverPanel"}, {"title", "arrow-right"}, {"PLAY"}},
        {{"CarSelection"}, {"play"}, {}},  // the garage leads nowhere new
        {{}, {}, {}},
    };
    const char* screens[] = {"MainMenu",           "GamePlay",      "GesturePanel",
                             "GameCompleteScreen", "GameOverPanel", "CarSelection"};
    std::vector<uint64_t> keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.empty() ? std::string("none") : c.shown[0]);
        // Every screen is set on or off for each case, so nothing stays on from the case before.
        for (const char* name : screens) {
            scene.world()
                .Find(std::string("Canvas/") + name)
                ->SetActive(std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end());
        }
        // Which screens show is what the list starts from: a key of its own for each set.
        const uint64_t key = ScreensShownKey(scene.world(), kBox);
        // Playing with and without the gesture panel gives the same pictures, but the two sets of
        // screens must still have different keys.
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0);
        keys.push_back(key);
        const ScreenPictures listed = PicturesOfScreensAhead(scene.world(), kBox);
        std::vector<std::string> pictures, texts;
        for (const ScreenPictures::Sized& p : listed.sized) pictures.push_back(p.name);
        for (const ScreenPictures::Laid& t : listed.texts) texts.push_back(t.text);
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(texts, c.texts);
        // No limit is passed here, and nothing may fall back to being listed by name.
        EXPECT_TRUE(listed.byName.empty());
    }
    // The key stays while the same screens show, whatever their parts do, and moves with the
    // view.
    scene.world().Find("Canvas/GamePlay")->SetActive(true);
    const uint64_t bar = ScreensShownKey(scene.world(), kBox);
    EXPECT_EQ(bar, keys[1]);
    scene.world().Find("Canvas/GamePlay/Marker")->SetActive(true);
    EXPECT_EQ(ScreensShownKey(scene.world(), kBox), bar);
    Letterbox wider = kBox;
    wider.width += 2;
    // Two more pixels of width are enough for a new key, as the pictures are listed at sizes that
    // follow from the view.
    EXPECT_NE(ScreensShownKey(scene.world(), wider), bar);
    scene.world().Find("Canvas/GamePlay")->SetActive(false);
    // Laid out as the screen will show: at its size in the view.
    scene.world().Find("Canvas/MainMenu")->SetActive(true);
    const ScreenPictures menu = PicturesOfScreensAhead(scene.world(), kBox);
    // The checks below read the fourth entry, so a shorter list has to end the test here.
    ASSERT_GE(menu.sized.size(), 4u);
    EXPECT_EQ(menu.sized[3].name, "coin");
    // The panel is 640 x 270 units, so 320 x 135 pixels. The coin keeps its square shape, and the
    // shorter side decides.
    EXPECT_EQ(menu.sized[3].width, 135);  // half size, its shape kept
    EXPECT_EQ(menu.sized[3].height, 135);
    EXPECT_EQ(ScreensAfter("GamePlay").size(), 2u);
    EXPECT_TRUE(ScreensAfter("Garage").empty());
}

TEST(ScreenPictureTest, ImagesShowTheirSpriteOrARoundedShapeOrAPlainRectangle) {
    // A sprite's name wins over a corner radius: the coin with a radius of 12 is still the coin.
    // The radius matters only where no sprite is named.
    const struct {
        const char* sprite;
        float corner;
        const char* picture;
    } cases[] = {{"button", 0, "button"}, {"coin", 12, "coin"}, {"", 12, "rounded"}, {"", 0, ""}};
    for (const auto& c : cases) {
        Image image;
        image.Sprite = c.sprite;
        image.CornerRadius = c.corner;
        EXPECT_EQ(ImagePicture(image), c.picture) << c.sprite << " " << c.corner;
    }
}

TEST(ScreenPictureTest, PicturesFitTheirBoxInWholePixels) {
    const art::PictureInfo& icon = art::DescribePicture("coin");  // keeps its shape
    const art::PictureInfo& shape = art::DescribePicture("button");
    // The cases below rest on one picture that keeps its shape and one that does not; if the
    // descriptions change, this says so before the numbers go wrong.
    ASSERT_TRUE(icon.keepAspect);
    ASSERT_FALSE(shape.keepAspect);
    // A square picture in a 100 x 50 box becomes 50 x 50 and starts at 10 + (100 - 50) / 2 = 35.
    // For the stretched shape, each of the four numbers is rounded by itself: 20.6 to 21 and 49.5
    // to 50.
    const struct {
        const char* name;
        const art::PictureInfo* info;
        PixelRect box;
        PixelRect fitted;
    } cases[] = {
        {"an icon in a wide box: centred across", &icon, {10, 20, 100, 50}, {35, 20, 50, 50}},
        {"an icon in a tall box: centred down", &icon, {0, 0, 40, 100}, {0, 30, 40, 40}},
        {"a shape stretches", &shape, {10.4f, 20.6f, 100.2f, 49.5f}, {10, 21, 100, 50}},
    };
    for (const auto& c : cases) {
        PixelRect r = FitPicture(c.box, *c.info, 64, 64);
        EXPECT_FLOAT_EQ(r.x, c.fitted.x) << c.name;
        EXPECT_FLOAT_EQ(r.y, c.fitted.y) << c.name;
        EXPECT_FLOAT_EQ(r.w, c.fitted.w) << c.name;
        EXPECT_FLOAT_EQ(r.h, c.fitted.h) << c.name;
    }
}

TEST(ScreenPictureTest, CornersComeFromTheImageOrThePictureAndFitTheShape) {
    const art::PictureInfo& button = art::DescribePicture("button");
    const art::PictureInfo& coin = art::DescribePicture("coin");
    Image own;
    own.CornerRadius = 20;
    Image usual;
    // At half size a radius of 20 is 10 pixels, but a shape 16 high allows only 8. The coin has no
    // border that is kept when stretched, so even an image with a radius of its own gets 0.
    const struct {
        const char* name;
        const Image* image;
        const art::PictureInfo* info;
        PixelRect at;
        float corner;
    } cases[] = {
        {"its own radius, in pixels", &own, &button, {0, 0, 200, 100}, 10},
        {"the picture's usual one", &usual, &button, {0, 0, 200, 100}, button.slice * 0.75f * 0.5f},
        {"no more than half the shorter side", &own, &button, {0, 0, 200, 16}, 8},
        {"none without a kept border", &own, &coin, {0, 0, 200, 100}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(PictureCorner(*c.image, *c.info, c.at, 0.5f), c.corner) << c.name;
    }
}

TEST(ScreenPictureTest, RaisedShapesCastAShadowBelowThemUnlessPressed) {
    PixelRect at{100, 200, 80, 40}, under;
    float reach = 0;
    ASSERT_TRUE(RaisedShadow("button", false, at, 0.5f, under, reach));
    EXPECT_FLOAT_EQ(reach, 5);
    EXPECT_FLOAT_EQ(under.x, 95);
    // 200 - 5 for the reach and + 6 * 0.5 for the drop make 198. The width and height grow by the
    // reach on both sides, to 90 and 50.
    EXPECT_FLOAT_EQ(under.y, 198);  // reach out, and 6 canvas units lower
    EXPECT_FLOAT_EQ(under.w, 90);
    EXPECT_FLOAT_EQ(under.h, 50);
    ASSERT_TRUE(RaisedShadow("panel", false, at, 0.1f, under, reach));
    EXPECT_FLOAT_EQ(reach, 4);  // never under four pixels
    // A pressed button is drawn as lying flat, so it has no shadow; the rounded shape below is not
    // a raised one and has none even when up.
    EXPECT_FALSE(RaisedShadow("button", true, at, 0.5f, under, reach));
    EXPECT_FALSE(RaisedShadow("rounded", false, at, 0.5f, under, reach));
}

TEST(ScreenPictureTest, TheTintIsPaintedInShadedWithItsOpacityKept) {
    // The result is 0xAARRGGBB: an opacity of 0.5 is 0x80, red 1 is 0xff and green 0.5 is 0x80. In
    // the second line the shade halves red to 0x80 and green to 0x40 but leaves the opacity alone.
    EXPECT_EQ(BakedTint({1, 0.5f, 0, 0.5f}, 1), 0x80ff8000u);
    EXPECT_EQ(BakedTint({1, 0.5f, 0, 0.5f}, 0.5f), 0x80804000u);
}

TEST(ScreenPictureTest, SlicedPicturesCoverTheirRectangleInNinePieces) {
    // Room for the largest result, three rows of three; the return value says how many were filled
    // in.
    SlicePiece pieces[9];
    // A 128-pixel picture with a 48-pixel border over 300 x 100, its corners 30 wide.
    PixelRect at{10, 20, 300, 100};
    ASSERT_EQ(SlicePicture(128, 128, 48, at, 30, pieces), 9);
    // With the sides checked in the loop, a total equal to the whole rectangle shows that no strip
    // is left out or covered twice.
    float area = 0;
    for (const SlicePiece& p : pieces) {
        area += p.to.w * p.to.h;
        EXPECT_GE(p.to.x, at.x);
        EXPECT_LE(p.to.x + p.to.w, at.x + at.w);
    }
    EXPECT_FLOAT_EQ(area, 300 * 100);
    // The corners keep the picture's border and are drawn `corner` wide.
    EXPECT_EQ(pieces[0].w, 48);
    EXPECT_EQ(pieces[0].h, 48);
    EXPECT_FLOAT_EQ(pieces[0].to.w, 30);
    // The pieces go row by row, so 4 is the centre and 8 the bottom right corner. The centre takes
    // the 32 pixels between the borders and is stretched to 240; the last corner starts at 10 +
    // 300 - 30 = 280.
    EXPECT_EQ(pieces[4].x, 48);
    EXPECT_EQ(pieces[4].w, 128 - 96);
    EXPECT_FLOAT_EQ(pieces[4].to.w, 300 - 60);
    EXPECT_FLOAT_EQ(pieces[8].to.x, 280);
    // Corners as wide as half the height leave no middle row.
    EXPECT_EQ(SlicePicture(128, 128, 48, at, 80, pieces), 6);
}

TEST(ScreenTextTest, LightTextsGetAShadowAndSizesFollowTheView) {
    // A shadow needs a light colour as a whole: white and yellow get one, while pure red does not,
    // although one of its channels is full. The shade darkens the colour, 255 * 0.82 = 209, but
    // not the opacity.
    const struct {
        Color colour;
        float shade;
        bool shadow;
        Rgba8 drawn;
    } cases[] = {
        {{1, 1, 1, 1}, 1, true, {255, 255, 255, 255}},
        {{1, 0.8f, 0, 1}, 1, true, {255, 204, 0, 255}},
        {{1, 1, 1, 0.5f}, 0.82f, true, {209, 209, 209, 128}},
        {{0.1f, 0.1f, 0.2f, 1}, 1, false, {26, 26, 51, 255}},
        {{1, 0, 0, 1}, 1, false, {255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        Text text;
        text.FontSize = 40;
        text.TextColor = c.colour;
        TextLook look = LookOfText(text, c.shade, 0.5f);
        EXPECT_EQ(look.pixelSize, 20);
        EXPECT_EQ(look.shadow, c.shadow) << c.colour.r << " " << c.colour.g;
        EXPECT_EQ(look.colour, c.drawn) << c.colour.r << " " << c.colour.g;
        // The shadow follows the text's opacity and ignores its shade: at 0.5 it is 0.5 * 0.35 *
        // 255, about 45.
        EXPECT_EQ(look.shadowColour, (Rgba8{0, 0, 0, ToByte(c.colour.a * 0.35f)}));
    }
    // The drop grows with the size of the text, but not in proportion: six times the size gives
    // four times the drop, and small text still gets a whole pixel.
    EXPECT_FLOAT_EQ(ShadowDrop(10), 1);
    EXPECT_FLOAT_EQ(ShadowDrop(60), 4);
}

TEST(ScreenTextTest, LinesAreAlignedInTheirBoxInWholePixels) {
    const PixelRect box{10, 20, 200, 50};
    const struct {
        TextAlign align;
        float x;
    } cases[] = {{TextAlign::Left, 10}, {TextAlign::Center, 61}, {TextAlign::Right, 111}};
    for (const auto& c : cases) {
        PixelRect r = PlaceText(box, c.align, 99, 21);
        EXPECT_FLOAT_EQ(r.x, c.x);
        EXPECT_FLOAT_EQ(r.y, 35);  // 20 + 14.5, rounded
        // Only the position is rounded; the text keeps its own size, so its pixels are not scaled.
        EXPECT_FLOAT_EQ(r.w, 99);
        EXPECT_FLOAT_EQ(r.h, 21);
    }
}

}  // namespace
}  // namespace taxi::render
