/*
 * Runs the editor as an SDL window with ImGui panels around a top view of the town. RunEdit finds
 * the scene file, sets up SDL, the session and ImGui, and hands over to Editor, whose loop takes
 * input, advances the session, builds the panels and guides, and paints the town beneath them.
 * Field, move and rotation edits go to the session at once; commands such as undo, delete and
 * duplicate wait in a queue until the frame has been presented. The scene lives in the session,
 * while Editor keeps the view, the current drag, the status text and the queue.
 */
#include "editor/EditorWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>
#include "editor/EditorSession.h"
#include "editor/EditorView.h"
#include "editor/FieldAccess.h"
#include "editor/SceneText.h"
#include "engine/Descriptor.h"
#include "engine/JsonFile.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "platform/sdl/Art.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Text.h"
#include "render/Png.h"

namespace taxi::editor {

const char* const kEditUsage =
    "usage: taxi edit [SCENE_FILE] [--content DIR] [--scene N] [--window WxH]\n"
    "            [--frames N] [--screenshot FILE] [--renderer auto|software|opengl]\n";

namespace {

// Sizes of the panels around the view, in pixels.
constexpr float kLeftWidth = 270;
constexpr float kRightWidth = 380;
// ViewBox and the panel methods both lay themselves out from these sizes, so a changed value moves
// the view and the panels together.
constexpr float kLogHeight = 150;
constexpr float kStatusHeight = 24;
// The pick radius of route nodes, at least this many pixels or this many units.
constexpr float kNodePickPixels = 18;
// Also the radius of the ring that DrawGuides puts around a selected node, so that zoomed in, the
// ring shows how far a click reaches.
constexpr float kNodePickUnits = 1.0f;
constexpr float kObjectPickUnits = 0.8f;
constexpr float kSnapStep = 0.5f;
// In seconds. After a stall of two seconds the preview moves on by 0.1, not by a jump of the whole
// two.
constexpr double kLongestFrame = 0.1;

ImU32 ToImColor(const Color& c, float alpha = 1) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha));
}

// These drivers start without a screen, so SDL_Init succeeding does not prove that a window can be
// seen. A null name counts as invisible too, since SDL returns null when no video driver is
// running.
bool IsInvisibleDriver(const char* name) {
    const std::string n = name ? name : "";
    return n.empty() || n == "offscreen" || n == "dummy" || n == "evdev";
}

// Holds references to the options and the session, which must outlive it. What it draws with
// belongs to the SDL renderer, so it has to be destroyed before that renderer is.
class Editor {
public:
    Editor(const EditOptions& options, EditorSession& session, SDL_Window* window,
           SDL_Renderer* renderer)
        : options_(options), session_(session), window_(window), renderer_(renderer) {}

    int Run(std::ostream& errors);
    void SetLoadError(std::string e) { loadError_ = std::move(e); }

private:
    render::PixelRect ViewBox() const;
    void HandleEvent(const SDL_Event& e);
    void HandleKey(const SDL_KeyboardEvent& key);
    void HandleKeys();
    void HandleMouse();
    void DrawTown(float dt);
    void DrawGuides();
    void Panels();
    void MenuBar();
    void Hierarchy();
    void HierarchyNode(Object& o);
    void Inspector();
    void ComponentPanel(Component& c, size_t index);
    void FieldWidget(Component& c, const FieldInfo& f);
    void LogPanel();
    void StatusLine();
    void CloseWarning();
    // Queues work for the end of Run's frame. The panels loop over objects and components while
    // they draw, so a click that removes or rebuilds them must not act in the middle of such a
    // loop. Actions keep their target in a Ref and look it up again, because an earlier action may
    // have removed it. They run while the queue itself is being walked, so an action must not call
    // Later.
    void Later(std::function<void()> action) { later_.push_back(std::move(action)); }
    void FrameSelection();
    void FrameAll();
    void Save();
    void Status(std::string text, bool error) {
        status_ = std::move(text);
        statusError_ = error;
    }
    bool SaveScreenshot(std::ostream& errors);
    Component* FirstWithOp(Object& o, const char* op);

    const EditOptions& options_;
    EditorSession& session_;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    // The order matters: members are destroyed last to first, so the town renderer goes before the
    // art and text caches it was given by reference.
    std::unique_ptr<sdl::Art> art_;
    std::unique_ptr<sdl::TextCache> text_;
    std::unique_ptr<sdl::Renderer> town_;
    EditorView view_;
    std::string loadError_;
    std::string status_;
    bool statusError_ = false;
    size_t logSeen_ = 0;
    bool quit_ = false;
    bool askClose_ = false;
    std::vector<std::function<void()>> later_;
    // A drag of the selection on the ground.
    struct Drag {
        Ref<Object> object;
        // Where the object stood at the press. It gives the height kept through the drag, and the
        // place the object is put back to before the edit is made.
        Vec3 start;
        // From the pressed ground point to the object's position, so that an object grabbed off
        // its centre does not jump to the pointer.
        Vec3 offset;
        // Stays false until the pointer has travelled far enough; a release before that is a mere
        // selection.
        bool moved = false;
    };
    std::optional<Drag> drag_;
    bool panning_ = false;
    Vec2 panFrom_;
    // The first frame with an open scene fits the view to it; afterwards the view is the author's.
    bool framedOnce_ = false;
};

render::PixelRect Editor::ViewBox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const float top = ImGui::GetFrameHeight();
    render::PixelRect box;
    box.x = kLeftWidth;
    box.y = top;
    // A 1280 by 720 output under a menu bar of 19 pixels leaves 630 by 527. The floor of 1 keeps a
    // very small window from giving a zero or negative size, which the scale computed from the box
    // is later divided by.
    box.w = std::max(1.0f, static_cast<float>(w) - kLeftWidth - kRightWidth);
    box.h = std::max(1.0f, static_cast<float>(h) - top - kLogHeight - kStatusHeight);
    return box;
}

int Editor::Run(std::ostream& errors) {
    // Filtered pictures only where a graphics processor draws them.
    SDL_RendererInfo info{};
    // A renderer that cannot be asked about is treated as a software one.
    const bool software =
        SDL_GetRendererInfo(renderer_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    art_ = std::make_unique<sdl::Art>(renderer_, !software);
    std::vector<std::filesystem::path> fonts;
    if (!options_.content.empty()) fonts.push_back(options_.content);
    text_ = std::make_unique<sdl::TextCache>(renderer_, fonts);
    town_ = std::make_unique<sdl::Renderer>(renderer_, *art_, *text_);
    town_->SetDrawScreens(false);
    if (!loadError_.empty()) Status(loadError_, true);

    auto last = std::chrono::steady_clock::now();
    long frame = 0;
    while (!quit_) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // ImGui takes in each event first, but HandleEvent gets it as well, so the handlers
            // have to check ImGui's capture flags themselves.
            ImGui_ImplSDL2_ProcessEvent(&e);
            HandleEvent(e);
        }
        const auto now = std::chrono::steady_clock::now();
        const double dt =
            std::min(kLongestFrame, std::chrono::duration<double>(now - last).count());
        last = now;

        ImGui_ImplSDLRenderer_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // X11 tells SDL the pointer's place on the screen only from raw motion, which a
        // pointer moved by another program (a remote desktop, a test driver) never sends,
        // while a button is held; the window's own motion events always come.
        if (SDL_GetMouseFocus() == window_) {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
        }
        ImGui::NewFrame();
        if (session_.IsOpen() && !framedOnce_) {
            FrameAll();
            framedOnce_ = true;
        }
        // Input moves the view and the selection before the session advances and the panels are
        // built, so this frame already shows the result. Both calls read mouse and capture state
        // that NewFrame has just worked out, so they must come after it.
        HandleKeys();
        HandleMouse();
        session_.Frame(dt);
        // Log lines since the last frame: the newest shows in the status line.
        const auto& log = session_.Log();
        if (!log.empty() && (log.size() != logSeen_ || log.back().count > 1)) {
            if (log.size() != logSeen_) Status(log.back().text, log.back().error);
            logSeen_ = log.size();
        }
        Panels();
        DrawGuides();
        ImGui::Render();

        // Up to ImGui::Render the panels and guides are only recorded. DrawTown clears the target
        // and paints the town, and the recorded draw data then goes on top; the other way round
        // the clear would wipe the panels.
        DrawTown(static_cast<float>(dt));
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        ++frame;
        // A limit of 0 runs until the window is closed. The screenshot is of the last counted
        // frame, so it needs a limit, and it is read before the present because SDL leaves the
        // back buffer's content undefined afterwards.
        if (options_.frames > 0 && frame >= options_.frames) {
            if (options_.screenshot && !SaveScreenshot(errors)) return 1;
            quit_ = true;
        }
        SDL_RenderPresent(renderer_);
        // No panel holds a reference into the world at this point, so actions may remove objects
        // or have the world rebuilt. They run in the order they were asked for.
        for (auto& action : later_) action();
        later_.clear();
    }
    return 0;
}

// Reads back what has been drawn in this frame, panels included, at the renderer's output size,
// which can exceed the window's size on a high-density display. An empty output, a failed read or
// a failed write puts a line in `errors` and returns false, which ends Run with 1.
bool Editor::SaveScreenshot(std::ostream& errors) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::string error;
    if (w <= 0 || h <= 0 ||
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) !=
            0) {
        errors << "taxi edit: screenshot: " << SDL_GetError() << "\n";
        return false;
    }
    if (!render::WritePng(*options_.screenshot, w, h, pixels.data(), w, error)) {
        errors << "taxi edit: " << error << "\n";
        return false;
    }
    return true;
}

// A close request ends the loop only when there is nothing unsaved; otherwise it raises askClose_
// and CloseWarning asks the author. Ctrl+Q and the Quit menu item send a made-up SDL_QUIT through
// here, so the check stands in one place.
void Editor::HandleEvent(const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN) {
        HandleKey(e.key);
        return;
    }
    // SDL may send both events for one click on the close button. That does no harm, as the second
    // one just sets the same flag again.
    const bool close = e.type == SDL_QUIT ||
                       (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
    if (!close) return;
    if (session_.HasUnsavedChanges()) {
        askClose_ = true;
    } else {
        quit_ = true;
    }
}

// The first live component, in the object's own order, whose type has the operation; parents and
// children are not searched. Null when there is none.
Component* Editor::FirstWithOp(Object& o, const char* op) {
    for (const auto& c : o.Components()) {
        if (!c->IsDestroyed() && c->Type().FindOp(op)) return c.get();
    }
    return nullptr;
}

void Editor::HandleKey(const SDL_KeyboardEvent& key) {
    // Keys are taken from their events, not sampled once a frame: a press and its release
    // may come within one frame.
    ImGuiIO& io = ImGui::GetIO();
    // This comes before the Ctrl commands as well, so that Ctrl+Z while typing is left to the text
    // field's own undo and does not undo a scene edit.
    if (!session_.IsOpen() || io.WantTextInput) return;
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    const SDL_Scancode code = key.keysym.scancode;
    Object* selected = session_.Selected();
    Ref<Object> target(selected);
    // Looks for the operation on the selection now, but keeps just a Ref and the name for later.
    // If the component is gone when the action runs, nothing happens; if it is still there, its
    // type still has the operation, so the second FindOp needs no check.
    auto command = [&](const char* op) {
        if (!selected) return;
        if (Component* c = FirstWithOp(*selected, op)) {
            Ref<Component> t(c);
            std::string name = op;
            Later([this, t, name] {
                if (Component* u = t.Get()) session_.RunOperation(*u, *u->Type().FindOp(name));
            });
        }
    };
    if (ctrl) {
        if (code == SDL_SCANCODE_S) Later([this] { Save(); });
        if (code == SDL_SCANCODE_Q) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            HandleEvent(quit);
        }
        if (code == SDL_SCANCODE_Z && !shift) Later([this] { session_.Undo(); });
        if ((code == SDL_SCANCODE_Z && shift) || code == SDL_SCANCODE_Y) {
            Later([this] { session_.Redo(); });
        }
        if (code == SDL_SCANCODE_D && selected) {
            Later([this, target] {
                if (target.Get()) session_.Duplicate(*target.Get());
            });
        }
        // Ctrl with another key ends here, so that Ctrl+A or Ctrl+N does not also act as the plain
        // letter.
        return;
    }
    // The rest only while the panels do not want the keyboard.
    if (io.WantCaptureKeyboard) return;
    const render::PixelRect box = ViewBox();
    const Vec2 middle{box.x + box.w / 2, box.y + box.h / 2};
    switch (code) {
        case SDL_SCANCODE_DELETE:
            if (selected) {
                Later([this, target] {
                    if (target.Get()) session_.Delete(*target.Get());
                });
            }
            break;
        case SDL_SCANCODE_N:
            command("AddNode");
            break;
        case SDL_SCANCODE_R:
            command("RemoveNode");
            break;
        case SDL_SCANCODE_F:
            FrameSelection();
            break;
        case SDL_SCANCODE_A:
        case SDL_SCANCODE_HOME:
            FrameAll();
            break;
        case SDL_SCANCODE_SPACE:
            session_.SetPreviewing(!session_.Previewing());
            break;
        case SDL_SCANCODE_ESCAPE:
            session_.Select(nullptr);
            break;
        case SDL_SCANCODE_EQUALS:
        case SDL_SCANCODE_KP_PLUS:
            // The factors 1.25 and 0.8 are inverses: away from the limits, a step in and a step
            // out lead from 60 units to 48 and back to 60.
            view_.Zoom(box, middle, 1.25f);
            break;
        case SDL_SCANCODE_MINUS:
        case SDL_SCANCODE_KP_MINUS:
            view_.Zoom(box, middle, 0.8f);
            break;
        default:
            break;
    }
}

// Samples the keys that are down, unlike HandleKey, because panning lasts as long as an arrow is
// held. The step grows with the view's height and the frame time, so the speed on the screen is
// the same at each zoom and frame rate.
void Editor::HandleKeys() {
    ImGuiIO& io = ImGui::GetIO();
    if (!session_.IsOpen() || io.WantCaptureKeyboard) return;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    // Arrows pan by a part of the view a second.
    const float step = view_.viewHeight * 0.8f * io.DeltaTime;
    // With 60 units in view the centre moves 48 units a second. `center.y` is the world's z, which
    // grows towards the top of the view, so Up adds to it.
    if (keys[SDL_SCANCODE_LEFT]) view_.center.x -= step;
    if (keys[SDL_SCANCODE_RIGHT]) view_.center.x += step;
    if (keys[SDL_SCANCODE_UP]) view_.center.y += step;
    if (keys[SDL_SCANCODE_DOWN]) view_.center.y -= step;
}

void Editor::HandleMouse() {
    ImGuiIO& io = ImGui::GetIO();
    const render::PixelRect box = ViewBox();
    const Vec2 mouse{io.MousePos.x, io.MousePos.y};
    // The box test alone is not enough: an open menu or popup may lie over the view, and ImGui
    // then claims the mouse.
    const bool inView = mouse.x >= box.x && mouse.x < box.x + box.w && mouse.y >= box.y &&
                        mouse.y < box.y + box.h && !io.WantCaptureMouse;
    // Pan with the right or middle button.
    if (inView && (ImGui::IsMouseClicked(ImGuiMouseButton_Right) ||
                   ImGui::IsMouseClicked(ImGuiMouseButton_Middle))) {
        panning_ = true;
        panFrom_ = mouse;
    }
    // A pan begins inside the view but goes on outside it until both buttons are up, so crossing a
    // panel does not break it off.
    if (panning_) {
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Right) &&
            !ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
            panning_ = false;
        } else {
            // The centre moves against the pointer, so the ground seems to stick to it: 10 pixels
            // to the right at 5 pixels a unit move the centre 2 units west. The sign differs for y
            // because screen y grows downwards and z upwards.
            const float k = 1 / view_.PixelsPerUnit(box);
            view_.center.x -= (mouse.x - panFrom_.x) * k;
            view_.center.y += (mouse.y - panFrom_.y) * k;
            panFrom_ = mouse;
        }
    }
    // Two notches forward zoom by 1.44; a notch back gives 1 / 1.2, which undoes a notch forward.
    if (inView && io.MouseWheel != 0) view_.Zoom(box, mouse, std::pow(1.2f, io.MouseWheel));
    if (!session_.IsOpen()) return;

    // Select with the left button, and drag what was selected on the ground.
    if (inView && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        const Vec3 ground = view_.Ground(box, mouse);
        const float ppu = view_.PixelsPerUnit(box);
        // At 10 pixels a unit a node is caught within 18 / 10 = 1.8 units. Closer in, at 30 pixels
        // a unit, 0.6 would be less than the floor, so it is 1 unit.
        const float nodeRadius = std::max(kNodePickUnits, kNodePickPixels / ppu);
        Object* hit = PickObject(session_.GetWorld(), ground, nodeRadius,
                                 std::max(kObjectPickUnits, 8 / ppu));
        // A click on empty ground passes null, as Escape does.
        session_.Select(hit);
        if (hit) {
            drag_ = Drag{Ref<Object>(hit), hit->Position(), hit->Position() - ground, false};
        }
    }
    if (drag_) {
        Object* o = drag_->object.Get();
        if (!o) {
            // The object has gone since the press, for instance by a delete or an undo while the
            // button was held. The drag ends without an edit.
            drag_.reset();
        } else if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            const Vec3 ground = view_.Ground(box, mouse);
            Vec3 to = ground + drag_->offset;
            // Dragging works on the ground plane, so the object keeps the height it had at the
            // press.
            to.y = drag_->start.y;
            // The object's own position is snapped, not the pointer's, so it lands on the
            // half-unit grid however it was grabbed: x = 3.3 becomes 3.5.
            if (io.KeyCtrl) to = Snap(to, kSnapStep);
            // The pointer has to travel 3 pixels first, so that an unsteady click does not nudge
            // the object. Once moving, the object follows even back to where it began.
            if (ImGui::IsMouseDragging(ImGuiMouseButton_Left, 3) || drag_->moved) {
                drag_->moved = true;
                // Sets the live object without telling the session, so the many frames of a drag
                // leave no undo steps behind.
                o->SetPosition(to);
            }
        } else {
            if (drag_->moved) {
                // The drag is one edit: from where it began to where it ended.
                const Vec3 end = o->Position();
                // Put back first, so that MoveObject makes the whole move itself and the session
                // sees it as a change. With the object already at its end there would be nothing
                // left to record.
                o->SetPosition(drag_->start);
                // A drag that returns to its start leaves no step in the undo history.
                if (end != drag_->start) session_.MoveObject(*o, end);
            }
            drag_.reset();
        }
    }
}

void Editor::DrawTown(float dt) {
    const render::PixelRect box = ViewBox();
    // Cleared even without an open scene, so that the panels and the error text stand on a fresh
    // background.
    SDL_SetRenderDrawColor(renderer_, 30, 32, 38, 255);
    SDL_RenderClear(renderer_);
    if (!session_.IsOpen()) return;
    World& world = session_.GetWorld();
    Camera* camera = world.FindComponent<Camera>(true);
    render::Letterbox letterbox;
    letterbox.view = {box.w, box.h};
    letterbox.x = box.x;
    letterbox.y = box.y;
    letterbox.width = box.w;
    letterbox.height = box.h;
    letterbox.scale = 1;
    if (!camera) {
        town_->Draw(world, letterbox, dt);
        return;
    }
    // The scene's camera looks from the editor's place for the drawing only.
    Object& o = camera->GetObject();
    // The local values are saved rather than the world ones, so that putting them back restores
    // exactly what the object stored, whatever its parents are.
    const Vec3 position = o.LocalPosition();
    const Quat rotation = o.LocalRotation();
    const float fov = camera->FieldOfView, nearPlane = camera->Near, farPlane = camera->Far;
    o.SetPosition(view_.CameraPosition());
    o.SetRotation(view_.CameraRotation());
    camera->FieldOfView = EditorView::kFieldOfView;
    // The field of view and both planes must match EditorView::Camera. Guides and clicks are
    // projected with that one, and would slide off the drawn town if the two differed.
    camera->Near = 0.3f;
    camera->Far = view_.CameraHeight() + 200;
    town_->Draw(world, letterbox, dt);
    // This has to be undone before the queued actions run: an edit carries changes of the world
    // into the document, and the editor's own camera must not get among them.
    o.SetLocalPosition(position);
    o.SetLocalRotation(rotation);
    camera->FieldOfView = fov;
    camera->Near = nearPlane;
    camera->Far = farPlane;
}

// Draws the load error over the window, then the route's guides and the ring around the selection.
// The guides go to ImGui's background list, which lies above the town and below the panels even
// though this runs after Panels. session_.Frame has redrawn the world's guides earlier in the same
// frame.
void Editor::DrawGuides() {
    const render::PixelRect box = ViewBox();
    if (!loadError_.empty()) {
        ImDrawList* front = ImGui::GetForegroundDrawList();
        front->AddText(ImVec2(box.x + 16, box.y + 16), IM_COL32(255, 255, 255, 255),
                       "The scene cannot be opened; its file is left as it is:");
        front->AddText(nullptr, 0, ImVec2(box.x + 16, box.y + 40), IM_COL32(255, 120, 110, 255),
                       loadError_.c_str(), nullptr, box.w - 32);
    }
    if (!session_.IsOpen()) return;
    const render::CameraView camera = view_.Camera(box);
    const float ppu = view_.PixelsPerUnit(box);
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    draw->PushClipRect(ImVec2(box.x, box.y), ImVec2(box.x + box.w, box.y + box.h), true);
    // Gives false for a point nearer than the near plane, which has no usable place on the screen.
    // A line with one such end is left out whole rather than cut.
    auto project = [&](const Vec3& p, ImVec2& out) {
        const Vec3 c = camera.ToCamera(p);
        if (c.z < camera.nearPlane) return false;
        const Vec2 s = camera.Project(c);
        out = ImVec2(s.x, s.y);
        return true;
    };
    const Guides& guides = session_.GetWorld().LastGuides();
    for (const Guides::Line& line : guides.Lines()) {
        ImVec2 a, b;
        if (project(line.from, a) && project(line.to, b)) {
            // The wider dark line underneath leaves a pixel of edge on both sides, so the coloured
            // one can be told from a ground of the same colour.
            draw->AddLine(a, b, IM_COL32(0, 0, 0, 110), 4);
            draw->AddLine(a, b, ToImColor(line.color), 2);
        }
    }
    for (const Guides::Cube& cube : guides.Cubes()) {
        ImVec2 c;
        if (!project(cube.center, c)) continue;
        // As large as the cube is, and never too small to see at any zoom.
        const float half = std::max(cube.size * ppu, 2 + 10 * cube.size) * 0.5f;
        // A cube of size 0.5 at 10 pixels a unit is drawn max(5, 2 + 5) = 7 pixels wide; at 30
        // pixels a unit it is 15, true to scale.
        draw->AddRectFilled(ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half),
                            ToImColor(cube.color));
        // On a marker less than 6 pixels wide the outline would cover much of its colour.
        if (half >= 3) {
            draw->AddRect(ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half),
                          IM_COL32(0, 0, 0, 160));
        }
    }
    if (Object* selected = session_.Selected()) {
        ImVec2 c;
        if (project(selected->Position(), c)) {
            const float r = IsRouteNode(*selected) ? std::max(kNodePickUnits * ppu, 10.0f) : 12.0f;
            draw->AddCircle(c, r + 2, IM_COL32(0, 0, 0, 160), 32, 4);
            draw->AddCircle(c, r, IM_COL32(255, 255, 255, 255), 32, 2);
        }
    }
    draw->PopClipRect();
}

// Fits the view to the selection and its whole subtree, hidden children included. For an object
// without children the rectangle is a single point, and EditorView::Frame then shows 4 units, its
// closest zoom.
void Editor::FrameSelection() {
    Object* o = session_.Selected();
    if (!o) return;
    Vec3 p = o->Position();
    Vec2 low{p.x, p.z}, high{p.x, p.z};
    std::function<void(Object&)> grow = [&](Object& c) {
        const Vec3 q = c.Position();
        low = {std::min(low.x, q.x), std::min(low.y, q.z)};
        high = {std::max(high.x, q.x), std::max(high.y, q.z)};
        for (size_t i = 0; i < c.ChildCount(); ++i) grow(*c.Child(i));
    };
    grow(*o);
    view_.Frame(ViewBox(), low, high);
}

void Editor::FrameAll() {
    if (!session_.IsOpen()) return;
    // The route when there is one (what the author came for), else the whole town.
    const Guides& guides = session_.GetWorld().LastGuides();
    bool any = false;
    // Starts inside out, so that the first point added sets both corners.
    Vec2 low{1e9f, 1e9f}, high{-1e9f, -1e9f};
    auto add = [&](const Vec3& p) {
        any = true;
        low = {std::min(low.x, p.x), std::min(low.y, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.z)};
    };
    for (const Guides::Cube& c : guides.Cubes()) add(c.center);
    if (!any) {
        std::function<void(Object&)> visit = [&](Object& o) {
            // Returning here leaves out the children too, so a hidden level or a menu does not
            // widen the view.
            if (!o.ActiveInHierarchy() || IsOnScreen(o)) return;
            // Holders without components and cameras do not count, but their children are still
            // visited.
            if (!o.Components().empty() && !o.GetComponent<Camera>()) add(o.Position());
            for (size_t i = 0; i < o.ChildCount(); ++i) visit(*o.Child(i));
        };
        for (const auto& root : session_.GetWorld().Roots()) visit(*root);
    }
    // With nothing to show the view stays as it was; the inside-out corners must not reach
    // EditorView::Frame.
    if (any) view_.Frame(ViewBox(), low, high);
}

void Editor::Save() {
    std::string error;
    if (session_.Save(error)) {
        Status("Saved " + session_.File().string(), false);
    } else {
        Status(error, true);
    }
}

// ---------------------------------------------------------------- panels

void Editor::Panels() {
    MenuBar();
    Hierarchy();
    Inspector();
    LogPanel();
    StatusLine();
    CloseWarning();
}

void Editor::MenuBar() {
    if (!ImGui::BeginMainMenuBar()) return;
    const bool open = session_.IsOpen();
    if (ImGui::BeginMenu("File")) {
        // The shortcut texts here are labels and trigger nothing. HandleKey does the work, so a
        // changed key has to be changed in both places.
        if (ImGui::MenuItem("Save", "Ctrl+S", false, open)) Later([this] { Save(); });
        if (ImGui::MenuItem("Quit", "Ctrl+Q")) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            HandleEvent(quit);
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Edit")) {
        if (ImGui::MenuItem("Undo", "Ctrl+Z", false, open && session_.CanUndo())) {
            Later([this] { session_.Undo(); });
        }
        if (ImGui::MenuItem("Redo", "Ctrl+Y", false, open && session_.CanRedo())) {
            Later([this] { session_.Redo(); });
        }
        // Null without an open scene, which greys out both items below.
        Object* selected = open ? session_.Selected() : nullptr;
        if (ImGui::MenuItem("Duplicate", "Ctrl+D", false, selected != nullptr)) {
            Ref<Object> t(selected);
            Later([this, t] {
                if (t.Get()) session_.Duplicate(*t.Get());
            });
        }
        if (ImGui::MenuItem("Delete", "Del", false, selected != nullptr)) {
            Ref<Object> t(selected);
            Later([this, t] {
                if (t.Get()) session_.Delete(*t.Get());
            });
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("View")) {
        if (ImGui::MenuItem("Frame selection", "F", false, open && session_.Selected())) {
            FrameSelection();
        }
        if (ImGui::MenuItem("Frame the route", "A / Home", false, open)) FrameAll();
        ImGui::EndMenu();
    }
    ImGui::Separator();
    if (open) {
        if (ImGui::SmallButton(session_.Previewing() ? "Pause preview" : "Play preview")) {
            session_.SetPreviewing(!session_.Previewing());
        }
        ImGui::SameLine();
        if (ImGui::SmallButton("Undo")) Later([this] { session_.Undo(); });
        ImGui::SameLine();
        if (ImGui::SmallButton("Redo")) Later([this] { session_.Redo(); });
        ImGui::SameLine();
        if (ImGui::SmallButton("Save")) Later([this] { Save(); });
        ImGui::SameLine();
        ImGui::TextDisabled("%s%s", session_.File().string().c_str(),
                            session_.HasUnsavedChanges() ? "  (unsaved changes)" : "");
    }
    ImGui::EndMainMenuBar();
}

void Editor::Hierarchy() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const float top = ImGui::GetFrameHeight();
    ImGui::SetNextWindowPos(ImVec2(0, top));
    ImGui::SetNextWindowSize(ImVec2(kLeftWidth, static_cast<float>(h) - top - kStatusHeight));
    ImGui::Begin("Hierarchy", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    if (session_.IsOpen()) {
        for (const auto& root : session_.GetWorld().Roots()) {
            // The tree shows the scene's own objects; a root that outlives scene loads is left out
            // with its whole subtree.
            if (!root->IsDestroyed() && !root->SurvivesSceneLoads()) HierarchyNode(*root);
        }
    }
    ImGui::End();
}

// Draws one row and calls itself for the children while the row is open, so closed branches cost
// nothing. Clicks act on the selection at once, since selecting does not change the tree being
// walked.
void Editor::HierarchyNode(Object& o) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (o.ChildCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (session_.Selected() == &o) flags |= ImGuiTreeNodeFlags_Selected;
    // Open the way down to the selection.
    if (Object* s = session_.Selected()) {
        for (Object* p = s->Parent(); p; p = p->Parent()) {
            // With ImGuiCond_Once, ImGui applies this only while it has no open state stored for
            // the row, so a branch that the author closes is not forced open again in the next
            // frame.
            if (p == &o) ImGui::SetNextItemOpen(true, ImGuiCond_Once);
        }
    }
    const bool shown = session_.IsShownInEditor(o);
    // An object shown in the editor only is dimmed like a hidden one, because hidden is how it
    // will be saved.
    const bool dim = !o.ActiveInHierarchy() || shown;
    if (dim) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The address serves as the id, so siblings with the same name keep separate rows and open
    // states.
    ImGui::PushID(&o);
    const bool open = ImGui::TreeNodeEx("##node", flags, "%s%s", o.Name().c_str(),
                                        shown ? "  (shown here only)" : "");
    // Popped before the children are drawn, as each row picks its own colour.
    if (dim) ImGui::PopStyleColor();
    // A click on the arrow opens or closes the row without changing the selection.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) session_.Select(&o);
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        session_.Select(&o);
        FrameSelection();
    }
    if (open) {
        for (size_t i = 0; i < o.ChildCount(); ++i) {
            if (!o.Child(i)->IsDestroyed()) HierarchyNode(*o.Child(i));
        }
        ImGui::TreePop();
    }
    ImGui::PopID();
}

// Shows the selected object and sends the edits to the session. Activity, position, rotation and
// fields are applied while the panel is being drawn, and the code goes on using the object and its
// component list, so those calls must leave both in place. Renaming, showing, duplicating and
// deleting are queued.
void Editor::Inspector() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const float top = ImGui::GetFrameHeight();
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(w) - kRightWidth, top));
    ImGui::SetNextWindowSize(ImVec2(kRightWidth, static_cast<float>(h) - top - kStatusHeight));
    ImGui::Begin("Inspector", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    Object* o = session_.IsOpen() ? session_.Selected() : nullptr;
    if (!o) {
        ImGui::TextWrapped("Click an object in the view or in the hierarchy to see its fields.");
        ImGui::End();
        return;
    }
    ImGui::PushItemWidth(-150);
    std::string name = o->Name();
    // Reports a name when Enter is pressed, not at each letter, and an empty one is ignored. The
    // text is read from the object anew each frame; ImGui keeps its own copy while the field is
    // being edited.
    if (ImGui::InputText("Name", &name, ImGuiInputTextFlags_EnterReturnsTrue) && !name.empty()) {
        Ref<Object> t(o);
        Later([this, t, name] {
            if (t.Get()) session_.Rename(*t.Get(), name);
        });
    }
    const bool shown = session_.IsShownInEditor(*o);
    bool active = o->ActiveSelf();
    // The object is active in the live world just because the editor shows it. An Active box would
    // present that as the scene's own state, so this box takes its place.
    if (shown) {
        bool show = true;
        if (ImGui::Checkbox("Shown in the editor (saved hidden)", &show)) {
            Ref<Object> t(o);
            Later([this, t] {
                if (t.Get()) session_.ShowInEditor(*t.Get(), false);
            });
        }
    } else {
        if (ImGui::Checkbox("Active", &active)) session_.SetActive(*o, active);
        if (!o->ActiveSelf()) {
            ImGui::SameLine();
            if (ImGui::SmallButton("Show here")) {
                Ref<Object> t(o);
                Later([this, t] {
                    if (t.Get()) session_.ShowInEditor(*t.Get(), true);
                });
            }
        }
    }
    // This is the world position, as MoveObject expects, while the angles below are relative to
    // the parent, as RotateObject expects.
    Vec3 position = o->Position();
    if (ImGui::DragFloat3("Position", &position.x, 0.05f)) {
        session_.MoveObject(*o, position, !ImGui::IsItemActivated());
    }
    Vec3 euler = o->LocalEulerAngles();
    // Shown as an author would write them: 0 rather than -0 or 359.99999.
    for (float* a : {&euler.x, &euler.y, &euler.z}) {
        if (std::fabs(*a) < 5e-4f || std::fabs(*a - 360) < 5e-4f) *a = 0;
    }
    if (ImGui::DragFloat3("Rotation", &euler.x, 0.5f)) {
        session_.RotateObject(*o, euler, !ImGui::IsItemActivated());
    }
    ImGui::PopItemWidth();
    ImGui::Spacing();
    size_t index = 0;
    for (const auto& c : o->Components()) {
        if (!c->IsDestroyed()) ComponentPanel(*c, index);
        // Destroyed components are counted too, so the index is the component's place in the list
        // and the panels after a destroyed one keep their ids.
        ++index;
    }
    ImGui::Separator();
    if (ImGui::Button("Duplicate")) {
        Ref<Object> t(o);
        Later([this, t] {
            if (t.Get()) session_.Duplicate(*t.Get());
        });
    }
    ImGui::SameLine();
    if (ImGui::Button("Delete")) {
        Ref<Object> t(o);
        Later([this, t] {
            if (t.Get()) session_.Delete(*t.Get());
        });
    }
    ImGui::End();
}

// One component as a collapsible block: its shown fields, then a button for each operation. The
// index goes into the ImGui id, so two components of the same type on one object do not share
// widget state.
void Editor::ComponentPanel(Component& c, size_t index) {
    ImGui::PushID(static_cast<int>(index));
    if (ImGui::CollapsingHeader(c.Type().name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
        ImGui::PushItemWidth(-150);
        for (const FieldInfo& f : c.Type().fields) {
            if (f.shown) FieldWidget(c, f);
        }
        ImGui::PopItemWidth();
        // The component's operations: the authoring commands first among them.
        if (!c.Type().ops.empty()) {
            ImGui::TextDisabled("Commands");
            float used = 0;
            for (const OpInfo& op : c.Type().ops) {
                const float width =
                    ImGui::CalcTextSize(op.name.c_str()).x + ImGui::GetStyle().FramePadding.x * 2;
                // Wraps the buttons by hand. With 300 pixels of room, buttons of 100 and a gap of
                // 8, the second ends at 108 + 100 = 208 and stays on the row; the third would end
                // at 316 and starts a new one.
                if (used > 0 && used + width < ImGui::GetContentRegionAvail().x) {
                    ImGui::SameLine();
                } else {
                    used = 0;
                }
                used += width + ImGui::GetStyle().ItemSpacing.x;
                if (ImGui::Button(op.name.c_str())) {
                    Ref<Component> t(&c);
                    // The operation belongs to the component's type, not to the component, so a
                    // plain pointer will do here, while the component needs a Ref.
                    const OpInfo* which = &op;
                    Later([this, t, which] {
                        if (t.Get()) session_.RunOperation(*t.Get(), *which);
                    });
                }
            }
        }
    }
    ImGui::PopID();
}

// Edits one field through its JSON form. The type name picks a widget, the widget leaves a new
// value in `edited`, and the end of the method sends it to the session, so a new kind of field
// needs just another branch. The field is read again each frame, so after a refused edit the
// widget falls back to what the component holds.
void Editor::FieldWidget(Component& c, const FieldInfo& f) {
    ImGui::PushID(f.name.c_str());
    Json value = ReadField(c, f);
    std::optional<Json> edited;
    const std::string& type = f.typeName;
    const char* label = f.name.c_str();
    if (type == "bool") {
        // Here and in the branches below, a value of another JSON kind shows as false, zero or
        // empty instead of making the conversion throw.
        bool b = value.is_boolean() && value.get<bool>();
        if (ImGui::Checkbox(label, &b)) edited = b;
    } else if (type == "float" || type == "double") {
        float v = value.is_number() ? value.get<float>() : 0;
        bool changed = f.hasRange ? ImGui::SliderFloat(label, &v, f.rangeMin, f.rangeMax)
                                  : ImGui::DragFloat(label, &v, 0.05f);
        // Tested apart from `changed`, because the press comes before the first change. Changes
        // within one drag can merge into a single undo step, while a new press on the same field
        // starts another.
        if (ImGui::IsItemActivated()) session_.BreakMerge();
        if (changed) edited = v;
    } else if (type.starts_with("int") || type.starts_with("uint")) {
        int v = value.is_number() ? value.get<int>() : 0;
        bool changed = f.hasRange ? ImGui::SliderInt(label, &v, static_cast<int>(f.rangeMin),
                                                     static_cast<int>(f.rangeMax))
                                  : ImGui::InputInt(label, &v);
        if (ImGui::IsItemActivated()) session_.BreakMerge();
        if (changed) edited = v;
    } else if (type == "text") {
        std::string s = value.is_string() ? value.get<std::string>() : "";
        // Taken on Enter, so half-typed text does not become an edit.
        if (ImGui::InputText(label, &s, ImGuiInputTextFlags_EnterReturnsTrue)) edited = s;
    } else if ((type == "vec2" || type == "vec3") && value.is_array()) {
        float v[3] = {0, 0, 0};
        for (size_t i = 0; i < value.size() && i < 3; ++i) v[i] = value[i].get<float>();
        bool changed = type == "vec2" ? ImGui::DragFloat2(label, v, 0.05f)
                                      : ImGui::DragFloat3(label, v, 0.05f);
        if (ImGui::IsItemActivated()) session_.BreakMerge();
        if (changed) {
            edited = type == "vec2" ? Json::array({v[0], v[1]}) : Json::array({v[0], v[1], v[2]});
        }
    } else if (type == "color" && value.is_array() && value.size() == 4) {
        float v[4];
        for (size_t i = 0; i < 4; ++i) v[i] = value[i].get<float>();
        bool changed = ImGui::ColorEdit4(label, v);
        if (ImGui::IsItemActivated()) session_.BreakMerge();
        if (changed) edited = Json::array({v[0], v[1], v[2], v[3]});
    } else if (type.starts_with("enum(")) {
        std::vector<std::string> names;
        // Drops the 5 characters of "enum(" and the closing bracket: "enum(Left|Right)" has 16
        // characters, and 10 from position 5 give "Left|Right". The loop then cuts at each bar,
        // and the last name is the one with no bar after it.
        std::string inner = type.substr(5, type.size() - 6);
        for (size_t start = 0;;) {
            size_t bar = inner.find('|', start);
            names.push_back(inner.substr(start, bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        const std::string current = value.is_string() ? value.get<std::string>() : "";
        if (ImGui::BeginCombo(label, current.c_str())) {
            for (const std::string& n : names) {
                if (ImGui::Selectable(n.c_str(), n == current)) edited = n;
            }
            ImGui::EndCombo();
        }
    } else if (type == "ref" || type.starts_with("ref<")) {
        // A reference is an object with the path under "ref", and null when it points nowhere. An
        // emptied text field therefore writes null, not an empty path.
        std::string path = value.is_object() ? value.value("ref", "") : "";
        const std::string shownLabel =
            f.name + (type == "ref" ? "" : " (" + type.substr(4, type.size() - 5) + ")");
        if (ImGui::InputText(shownLabel.c_str(), &path, ImGuiInputTextFlags_EnterReturnsTrue)) {
            edited = path.empty() ? Json(nullptr) : Json{{"ref", path}};
        }
        if (ImGui::IsItemHovered() && !path.empty())
            ImGui::SetTooltip("Enter a path from the scene root; empty clears it");
        if (!path.empty()) {
            ImGui::SameLine();
            if (ImGui::SmallButton("Go")) {
                Object* target = session_.GetWorld().Find(path);
                Later([this, target] {
                    session_.Select(target);
                    FrameSelection();
                });
            }
        }
    } else {
        // Lists, records and other values: edited as their JSON.
        std::string text = OneLine(value);
        // Text that does not parse leaves the field alone and puts the reason in the status line.
        if (ImGui::InputText(label, &text, ImGuiInputTextFlags_EnterReturnsTrue)) {
            Json parsed;
            std::string error;
            if (ParseJsonText(text, parsed, error)) {
                edited = parsed;
            } else {
                Status(f.name + ": " + error, true);
            }
        }
    }
    if (!f.help.empty()) {
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.help.c_str());
        ImGui::Indent();
        ImGui::PushTextWrapPos(0);
        // Passed through "%s", so that a percent sign in the help text is not read as a format.
        ImGui::TextDisabled("%s", f.help.c_str());
        ImGui::PopTextWrapPos();
        ImGui::Unindent();
    }
    if (edited) {
        std::string error;
        // The session may still refuse a value that does not fit the field; the reason then goes
        // to the status line.
        if (!session_.SetField(c, f, *edited, error)) Status(error, true);
    }
    ImGui::PopID();
}

void Editor::LogPanel() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    ImGui::SetNextWindowPos(ImVec2(kLeftWidth, static_cast<float>(h) - kLogHeight - kStatusHeight));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w) - kLeftWidth - kRightWidth, kLogHeight));
    ImGui::Begin("Log", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    for (const LogLine& line : session_.Log()) {
        const ImVec4 colour =
            line.error ? ImVec4(1, 0.45f, 0.4f, 1) : ImVec4(0.85f, 0.85f, 0.85f, 1);
        if (line.count > 1) {
            ImGui::TextColored(colour, "%s  (x%d)", line.text.c_str(), line.count);
        } else {
            ImGui::TextColored(colour, "%s", line.text.c_str());
        }
    }
    // Follows new lines only while the view is within 4 pixels of the bottom, so an author who has
    // scrolled up to read is not pulled away.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4) ImGui::SetScrollHereY(1.0f);
    ImGui::End();
}

void Editor::StatusLine() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    ImGui::SetNextWindowPos(ImVec2(0, static_cast<float>(h) - kStatusHeight));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w), kStatusHeight));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 4));
    ImGui::Begin(
        "##status", nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    if (statusError_) {
        ImGui::TextColored(ImVec4(1, 0.45f, 0.4f, 1), "%s", status_.c_str());
    } else if (!status_.empty()) {
        ImGui::TextUnformatted(status_.c_str());
    } else {
        // The hint stands here until the first message comes, since nothing empties the status
        // afterwards.
        ImGui::TextDisabled(
            "Click to select, drag to move (Ctrl snaps), right drag to pan, wheel to zoom, "
            "Space plays the preview");
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

// Asks what to do with unsaved changes. ImGui derives a popup's id from the place where it is
// opened, so the request, which may come from a key or from inside a menu, travels here in
// askClose_ and the popup is opened and drawn at the same level.
void Editor::CloseWarning() {
    if (askClose_) {
        ImGui::OpenPopup("Unsaved changes");
        askClose_ = false;
    }
    if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("%s has changes that are not saved.",
                    session_.File().filename().string().c_str());
        if (ImGui::Button("Save and close")) {
            std::string error;
            // A failed save keeps the window open with the changes intact and shows the reason.
            if (session_.Save(error)) {
                quit_ = true;
            } else {
                Status(error, true);
            }
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Close without saving")) {
            quit_ = true;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

}  // namespace

// Returns 2 when there is no scene to look for or no display, 1 when the window, its renderer or
// the screenshot fails, and otherwise 0. A scene that will not open is not a failure here: the
// window comes up and shows why.
int RunEdit(const EditOptions& options, const TypeRegistry& types, std::ostream& errors) {
    std::filesystem::path file;
    std::string error;
    if (options.file) {
        file = *options.file;
    } else {
        SceneList scenes;
        if (!SceneList::Load(options.content / "scenes.json", scenes, error)) {
            errors << error << "\n";
            return 2;
        }
        file = scenes.File(options.scene);
        // An empty path means that the list has no scene of that number.
        if (file.empty()) {
            errors << "taxi edit: there is no scene " << options.scene << " in "
                   << (options.content / "scenes.json").string() << "\n";
            return 2;
        }
    }

    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // A driver named in the environment is taken as meant, even one without a screen, as a run
    // with --frames and --screenshot may want. Without such a choice, SDL settling on an invisible
    // driver counts as having no display.
    const bool driverChosen = chosen && *chosen;
    if (SDL_Init(SDL_INIT_VIDEO) != 0 ||
        (!driverChosen && IsInvisibleDriver(SDL_GetCurrentVideoDriver()))) {
        errors << "taxi edit: no display to open a window on\n";
        SDL_Quit();
        return 2;
    }

    EditorSession session(types);
    std::string loadError;
    // The session stays closed then, and the parts of Editor that need a world check IsOpen first.
    if (!session.Open(file, loadError)) {
        errors << loadError << "\n";
        session.AddLog(loadError, true);
    }

    const std::string title = "Taxi Town editor - " + file.string();
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        errors << "taxi edit: cannot open the window: " << SDL_GetError() << "\n";
        SDL_Quit();
        return 1;
    }
    SDL_Renderer* renderer = nullptr;
    if (options.renderer != "software") {
        // The hint holds SDL to OpenGL; without it SDL picks among its accelerated drivers.
        if (options.renderer == "opengl") SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    // The fallback for "auto" and the direct way for "software". A request for "opengl" fails
    // instead of quietly drawing in software.
    if (!renderer && options.renderer != "opengl") {
        // Keeps SDL from pushing the window's surface through a graphics driver, which a software
        // renderer is meant to do without.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        errors << "taxi edit: cannot draw into the window: " << SDL_GetError() << "\n";
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // The panels are laid out by the editor each frame: nothing to remember between runs.
    io.IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0;
    for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        // Where this font is not installed, ImGui uses its built-in one.
        if (std::filesystem::exists(font)) io.Fonts->AddFontFromFileTTF(font, 15);
    }
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    ImGui_ImplSDLRenderer_Init(renderer);

    int status = 0;
    {
        // The inner block destroys the editor, and with it the art, text and town renderer, while
        // the SDL renderer they were made with still exists.
        Editor editor(options, session, window, renderer);
        if (!loadError.empty()) editor.SetLoadError(loadError);
        status = editor.Run(errors);
    }

    // Taken down in reverse order of creation: the ImGui backends need their context, and the
    // renderer backend frees its font texture through the SDL renderer.
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}

}  // namespace taxi::editor
