#pragma once

// The fixture of the window tests on SDL's invisible drivers (SDL_VIDEODRIVER=offscreen,
// SDL_AUDIODRIVER=dummy, as the tests run): a world whose trace the test reads, a window
// opened in software at the size asked for, and events pushed as a window system would.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/Json.h"
#include "engine/World.h"
#include "platform/sdl/SdlBackend.h"

namespace taxi::sdl {

// Keeps every trace event, with its name under "ev".
class Sink : public EventSink {
public:
    void Emit(std::string_view event, Json fields) override {
        fields["ev"] = event;
        events.push_back(std::move(fields));
    }
    std::vector<Json> events;
};

class OffscreenWindowTest : public ::testing::Test {
protected:
    OffscreenWindowTest() { RegisterEngineTypes(types_); }

    void SetUp() override {
        const char* driver = SDL_getenv("SDL_VIDEODRIVER");
        if (!driver || std::string(driver) != "offscreen") {
            GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen, as ctest sets";
        }
        world_ = std::make_unique<World>(types_);
        world_->Services().trace = &sink_;
    }
    void TearDown() override {
        backend_.reset();
        world_.reset();
    }

    // Opens the window at the size of `options`, drawn in software, and forgets what opening
    // it said.
    void OpenWindow(WindowOptions options) {
        options.sizeChosen = true;
        options.renderer = "software";
        std::string error;
        int status = 0;
        backend_ = SdlBackend::Open(options, error, status);
        ASSERT_NE(backend_, nullptr) << error;
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // An event of `type`; a window event of the kind `windowEvent`, for the window.
    void Push(Uint32 type, Uint8 windowEvent = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_WINDOWEVENT) {
            e.window.event = windowEvent;
            e.window.windowID = SDL_GetWindowID(backend_->Window());
        }
        SDL_PushEvent(&e);
    }
    // The left mouse button down or up at a point of the window.
    void PushMouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.windowID = SDL_GetWindowID(backend_->Window());
        SDL_PushEvent(&e);
    }

    // The window's next frame, and the world's when there is one.
    bool Next(double& dt, PointerSample& pointer) {
        bool more = backend_->NextFrame(*world_, dt, pointer);
        if (more) world_->Frame(dt, pointer);
        return more;
    }

    TypeRegistry types_;
    Sink sink_;
    std::unique_ptr<World> world_;
    std::unique_ptr<SdlBackend> backend_;
};

}  // namespace taxi::sdl
