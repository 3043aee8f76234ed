/*
 * Records a frame's polygons, blits, copies and rectangles as a list of operations, then runs the
 * whole list once per thread, each thread's canvas letting it write only its own bands of rows.
 * Begin() opens a frame, the drawing calls append to the list or fall back to SDL, Sync() draws
 * and empties it, and End() syncs and lets go of the target. The list and its corners are shared
 * by the threads without a lock, so nothing may be appended while a replay runs.
 */
#include "platform/sdl/DeferredPixels.h"

#include "platform/sdl/GlFrameCopy.h"

namespace taxi::sdl {

namespace {
// Room kept for a busy frame's things, so that steady frames allocate nothing.
constexpr size_t kOps = 2048;
constexpr size_t kCorners = 8192;
}  // namespace

DeferredPixels::DeferredPixels(render::RowWorkers& workers)
    : workers_(workers), replay_([this](int part) { Replay(part); }) {
    ops_.reserve(kOps);
    vertices_.reserve(kCorners);
}

void DeferredPixels::Begin(SDL_Renderer* renderer, SDL_Surface* target, int bandFrom,
                           const std::function<void(int)>* rows) {
    // A frame still open is drawn into its old target before the fields below are overwritten.
    End();
    renderer_ = renderer;
    target_ = target;
    whole_ = WholeCanvas(target);
    bandFrom_ = bandFrom;
    rows_ = rows;
    rowsOwed_ = rows != nullptr;
    if (rows) workers_.Start(*rows);
}

SoftwareCanvas DeferredPixels::Canvas(const SoftwareCanvas& from, int part) const {
    SoftwareCanvas c = from;
    c.parts = workers_.Threads();
    c.part = part;
    c.bandRows = render::RowWorkers::kBandRows;
    c.bandFrom = bandFrom_;
    return c;
}

// The op keeps an index, not a pointer, because vertices_ may move as it grows: after a polygon of
// 4 corners, a triangle gets first 4 and count 3.
void DeferredPixels::AddCorners(Op& op, const SDL_Vertex* corners, int count) {
    op.first = static_cast<int>(vertices_.size());
    op.count = count;
    vertices_.insert(vertices_.end(), corners, corners + count);
}

bool DeferredPixels::Fill(const SoftwareCanvas& canvas, const SDL_Vertex* corners, int count,
                          bool& blending) {
    // Tried on no rows: whether it can be filled, and the blending it leaves.
    SoftwareCanvas test = canvas;
    test.parts = 0;
    Op op;
    // Saved before the trial, which may change `blending` for the caller; the replay has to start
    // from the value the polygon came with.
    op.blending = blending;
    if (!FillPolygon(test, corners, count, blending)) return false;
    op.kind = Op::Kind::Fill;
    op.canvas = canvas;
    AddCorners(op, corners, count);
    ops_.push_back(op);
    return true;
}

bool DeferredPixels::Blit(const SoftwareCanvas& canvas, const SoftwareTexture& texture,
                          const SDL_Vertex* corners, int count) {
    SoftwareCanvas test = canvas;
    test.parts = 0;
    if (!BlitPolygon(test, texture, corners, count)) return false;
    Op op;
    op.kind = Op::Kind::Blit;
    op.canvas = canvas;
    op.texture = texture;
    AddCorners(op, corners, count);
    ops_.push_back(op);
    return true;
}

void DeferredPixels::CopyPicture(SDL_Texture* texture, const SDL_Rect* source,
                                 const SDL_FRect& to) {
    Op op;
    switch (PlanCopy(renderer_, target_, texture, source, to, op.copy)) {
        case DrawPlan::Nothing:
            return;
        case DrawPlan::Job:
            op.kind = Op::Kind::Copy;
            ops_.push_back(op);
            return;
        case DrawPlan::Refused:
            // SDL draws this one itself, so everything gathered earlier has to reach the target
            // first.
            Sync();
            CopyUnscaled(renderer_, texture, source, to);
            return;
    }
}

void DeferredPixels::FillRect(const SDL_FRect& rect, SDL_Color colour) {
    Op op;
    switch (PlanFill(renderer_, target_, rect, colour, op.rect)) {
        case DrawPlan::Nothing:
            return;
        case DrawPlan::Job:
            op.kind = Op::Kind::Rect;
            ops_.push_back(op);
            return;
        case DrawPlan::Refused:
            Sync();
            SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
            SDL_RenderFillRectF(renderer_, &rect);
            return;
    }
}

// Runs on several threads at once and so only reads members. Polygons use the canvas stored with
// them, copies and rectangles the whole target.
void DeferredPixels::Replay(int part) const {
    const SoftwareCanvas whole = Canvas(whole_, part);
    for (const Op& op : ops_) {
        switch (op.kind) {
            case Op::Kind::Fill: {
                // FillPolygon() writes to this, so each thread needs its own copy.
                bool blending = op.blending;
                FillPolygon(Canvas(op.canvas, part), vertices_.data() + op.first, op.count,
                            blending);
                break;
            }
            case Op::Kind::Blit:
                BlitPolygon(Canvas(op.canvas, part), op.texture, vertices_.data() + op.first,
                            op.count);
                break;
            case Op::Kind::Copy:
                RunCopy(op.copy, whole);
                break;
            case Op::Kind::Rect:
                RunFill(op.rect, whole);
                break;
        }
    }
}

void DeferredPixels::Sync() {
    if (!target_ || (!rowsOwed_ && ops_.empty())) return;
    // What SDL was given since the last time is drawn before what was gathered after it. (The
    // rows still being painted were started after anything SDL drew.)
    if (!ops_.empty()) {
        SDL_RenderFlush(renderer_);
        workers_.Start(replay_);
    }
    // The caller is part 0. Its rows come before its replay, since the gathered things lie over
    // them.
    if (rowsOwed_) {
        (*rows_)(0);
        rowsOwed_ = false;
    }
    Replay(0);
    // The other threads read both lists until this returns; clearing them sooner would pull the
    // data from under them.
    workers_.Finish();
    ops_.clear();
    vertices_.clear();
}

void DeferredPixels::End() {
    Sync();
    workers_.Finish();
    // Active() is false from here on, so a GeometryBatch fills its polygons at once instead of
    // gathering them.
    target_ = nullptr;
    rows_ = nullptr;
}

}  // namespace taxi::sdl
