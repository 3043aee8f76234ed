#include "platform/sdl/GlFrameCopy.h"

#include <cmath>
#include <cstring>

namespace taxi::sdl {

namespace {

// The few OpenGL names used, as OpenGL defines them.
constexpr unsigned kTexture2d = 0x0DE1;
constexpr unsigned kTextureBinding2d = 0x8069;
constexpr unsigned kRgba = 0x1908;
constexpr unsigned kBgra = 0x80E1;
constexpr unsigned kUnsignedInt8888Rev = 0x8367;
constexpr unsigned kReadFramebuffer = 0x8CA8;
constexpr unsigned kReadFramebufferBinding = 0x8CAA;
constexpr unsigned kDrawFramebufferBinding = 0x8CA6;
constexpr unsigned kColorAttachment0 = 0x8CE0;
constexpr unsigned kFramebufferComplete = 0x8CD5;
constexpr unsigned kColorBufferBit = 0x4000;
constexpr unsigned kNearest = 0x2600;
constexpr unsigned kScissorTest = 0x0C11;

template <typename F>
bool Find(F& function, const char* name) {
    function = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return function != nullptr;
}

bool Whole(float v) {
    return std::floor(v) == v;
}

}  // namespace

bool GiveBgraStorage(SDL_Renderer* renderer, SDL_Texture* texture, int w, int h) {
    using GetIntegerv = void (*)(unsigned, int*);
    using TexImage2d = void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
    SDL_RendererInfo info;
    if (!renderer || !texture || w <= 0 || h <= 0 || SDL_GetRendererInfo(renderer, &info) != 0 ||
        std::strcmp(info.name, "opengl") != 0) {
        return false;
    }
    SDL_RenderFlush(renderer);
    // Binding the texture makes SDL's context current and names the texture's OpenGL object.
    if (SDL_GL_BindTexture(texture, nullptr, nullptr) != 0) return false;
    // Without textures of any size SDL's is larger than w x h. (The functions are looked up
    // each time: they belong to the library of the context, which a window may load anew.)
    const bool anySize = SDL_GL_ExtensionSupported("GL_ARB_texture_non_power_of_two");
    const auto getIntegerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    const auto texImage2d = reinterpret_cast<TexImage2d>(SDL_GL_GetProcAddress("glTexImage2D"));
    int name = 0;
    if (anySize && getIntegerv && texImage2d) getIntegerv(kTextureBinding2d, &name);
    if (name != 0) {
        // Unsized RGBA given BGRA words: the driver keeps the texture in the order it is
        // handed. Its filtering stays as SDL set it.
        texImage2d(kTexture2d, 0, static_cast<int>(kRgba), w, h, 0, kBgra, kUnsignedInt8888Rev,
                   nullptr);
    }
    SDL_GL_UnbindTexture(texture);
    return name != 0;
}

bool LandsUnscaled(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                   const SDL_FRect& to) {
    int w = 0, h = 0;
    if (source) {
        w = source->w;
        h = source->h;
    } else if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) {
        return false;
    }
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    return scaleX == 1 && scaleY == 1 && to.w == static_cast<float>(w) &&
           to.h == static_cast<float>(h) && Whole(to.x) && Whole(to.y);
}

int CopyUnscaled(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                 const SDL_FRect& to) {
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    SDL_RendererInfo info;
    if (!texture || SDL_GetTextureScaleMode(texture, &mode) != 0 || mode == SDL_ScaleModeNearest ||
        SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) ||
        !LandsUnscaled(renderer, texture, source, to)) {
        return SDL_RenderCopyF(renderer, texture, source, &to);
    }
    // SDL applies a scale mode to the texture at once: what it has queued is drawn first, and
    // this copy before the mode is put back.
    SDL_RenderFlush(renderer);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    const int result = SDL_RenderCopyF(renderer, texture, source, &to);
    SDL_RenderFlush(renderer);
    SDL_SetTextureScaleMode(texture, mode);
    return result;
}

struct GlFrameCopy::Gl {
    void (*getIntegerv)(unsigned, int*) = nullptr;
    unsigned char (*isEnabled)(unsigned) = nullptr;
    void (*enable)(unsigned) = nullptr;
    void (*disable)(unsigned) = nullptr;
    void (*genFramebuffers)(int, unsigned*) = nullptr;
    void (*deleteFramebuffers)(int, const unsigned*) = nullptr;
    void (*bindFramebuffer)(unsigned, unsigned) = nullptr;
    void (*framebufferTexture2d)(unsigned, unsigned, unsigned, unsigned, int) = nullptr;
    unsigned (*checkFramebufferStatus)(unsigned) = nullptr;
    void (*blitFramebuffer)(int, int, int, int, int, int, int, int, unsigned, unsigned) = nullptr;

    bool Load() {
        return Find(getIntegerv, "glGetIntegerv") && Find(isEnabled, "glIsEnabled") &&
               Find(enable, "glEnable") && Find(disable, "glDisable") &&
               Find(genFramebuffers, "glGenFramebuffers") &&
               Find(deleteFramebuffers, "glDeleteFramebuffers") &&
               Find(bindFramebuffer, "glBindFramebuffer") &&
               Find(framebufferTexture2d, "glFramebufferTexture2D") &&
               Find(checkFramebufferStatus, "glCheckFramebufferStatus") &&
               Find(blitFramebuffer, "glBlitFramebuffer");
    }
    // The framebuffer read from, to be put back after a blit.
    unsigned ReadBinding() const {
        int bound = 0;
        getIntegerv(kReadFramebufferBinding, &bound);
        return static_cast<unsigned>(bound);
    }
};

GlFrameCopy::GlFrameCopy(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 ||
        std::strcmp(info.name, "opengl") != 0) {
        return;
    }
    // SDL's textures are then exactly their size, and framebuffers can be read and blitted.
    if (!SDL_GL_ExtensionSupported("GL_ARB_texture_non_power_of_two") ||
        !SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) {
        return;
    }
    gl_ = new Gl;
    ready_ = gl_->Load();
}

GlFrameCopy::~GlFrameCopy() {
    Release();
    delete gl_;
}

void GlFrameCopy::Release() {
    if (framebuffer_ != 0) {
        SDL_RenderFlush(renderer_);
        if (texture_ && SDL_GL_BindTexture(texture_, nullptr, nullptr) == 0) {
            gl_->deleteFramebuffers(1, &framebuffer_);
            SDL_GL_UnbindTexture(texture_);
        }
    }
    framebuffer_ = 0;
    texture_ = nullptr;
}

bool GlFrameCopy::Adopt(SDL_Texture* texture, int w, int h) {
    Release();
    if (!ready_ || !texture || w <= 0 || h <= 0) return false;
    if (!GiveBgraStorage(renderer_, texture, w, h)) return false;
    if (SDL_GL_BindTexture(texture, nullptr, nullptr) != 0) return false;
    int name = 0;
    gl_->getIntegerv(kTextureBinding2d, &name);
    bool ok = name != 0;
    if (ok) {
        const unsigned before = gl_->ReadBinding();
        gl_->genFramebuffers(1, &framebuffer_);
        gl_->bindFramebuffer(kReadFramebuffer, framebuffer_);
        gl_->framebufferTexture2d(kReadFramebuffer, kColorAttachment0, kTexture2d,
                                  static_cast<unsigned>(name), 0);
        ok = gl_->checkFramebufferStatus(kReadFramebuffer) == kFramebufferComplete;
        gl_->bindFramebuffer(kReadFramebuffer, before);
        if (!ok) {
            gl_->deleteFramebuffers(1, &framebuffer_);
            framebuffer_ = 0;
        }
    }
    SDL_GL_UnbindTexture(texture);
    if (!ok) return false;
    texture_ = texture;
    width_ = w;
    height_ = h;
    return true;
}

bool GlFrameCopy::IntoWindow(int& w, int& h) const {
    if (!ready_ || SDL_GetRenderTarget(renderer_) != nullptr) return false;
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer_, &viewport);
    return scaleX == 1 && scaleY == 1 && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 &&
           viewport.x == 0 && viewport.y == 0 && viewport.w == w && viewport.h == h;
}

bool GlFrameCopy::Covers(const SDL_Rect& box) const {
    int outW = 0, outH = 0;
    return IntoWindow(outW, outH) && box.x == 0 && box.y == 0 && box.w == outW && box.h == outH;
}

bool GlFrameCopy::CopyRows(const SDL_Rect& dst, int top, int bottom) {
    if (framebuffer_ == 0 || dst.w != width_ || dst.h != height_) return false;
    if (top < 0 || bottom > height_ || top >= bottom) return false;
    int outW = 0, outH = 0;
    if (!IntoWindow(outW, outH)) return false;
    if (dst.x < 0 || dst.y < 0 || dst.x + dst.w > outW || dst.y + dst.h > outH) return false;
    // What SDL has queued (the clear) goes first.
    SDL_RenderFlush(renderer_);
    if (SDL_GL_BindTexture(texture_, nullptr, nullptr) != 0) return false;
    int drawing = -1;
    gl_->getIntegerv(kDrawFramebufferBinding, &drawing);
    const bool ok = drawing == 0;
    if (ok) {
        const bool scissor = gl_->isEnabled(kScissorTest) != 0;
        if (scissor) gl_->disable(kScissorTest);
        const unsigned before = gl_->ReadBinding();
        gl_->bindFramebuffer(kReadFramebuffer, framebuffer_);
        // The window's rows count up from its bottom, the texture's from its first row, which
        // is the top of the picture: the source is read bottom to top, so that each row lands
        // where SDL would draw it, and the rows are copied in the order they lie in memory.
        const int low = outH - dst.y - bottom, high = outH - dst.y - top;
        gl_->blitFramebuffer(0, bottom, width_, top, dst.x, low, dst.x + dst.w, high,
                             kColorBufferBit, kNearest);
        gl_->bindFramebuffer(kReadFramebuffer, before);
        if (scissor) gl_->enable(kScissorTest);
    }
    SDL_GL_UnbindTexture(texture_);
    return ok;
}

}  // namespace taxi::sdl
