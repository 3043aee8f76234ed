#pragma once

// A surface with its software renderer, for comparing what our code writes into a software
// renderer's pixels with what SDL draws there itself. Every byte (the unused top byte of
// RGB888 too) starts from a repeatable sequence, so that a byte left alone and a byte
// written over are told apart.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ios>
#include <vector>

namespace taxi::testing {

struct SoftwareSurface {
    SoftwareSurface(Uint32 format, int size, uint32_t seed) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, format);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!surface) return;
        auto* bytes = static_cast<uint8_t*>(surface->pixels);
        for (int i = 0; i < surface->pitch * surface->h; ++i) {
            seed = seed * 1664525u + 1013904223u;
            bytes[i] = static_cast<uint8_t>(seed >> 24);
        }
    }
    ~SoftwareSurface() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    SoftwareSurface(const SoftwareSurface&) = delete;
    SoftwareSurface& operator=(const SoftwareSurface&) = delete;

    std::vector<uint8_t> Bytes() const {
        const auto* p = static_cast<const uint8_t*>(surface->pixels);
        return {p, p + static_cast<size_t>(surface->pitch) * surface->h};
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// Whether two surfaces of 32-bit pixels hold the same bytes; if not, how many pixels differ,
// and the first of them: its place, and its value in each.
inline ::testing::AssertionResult SameBytes(const SoftwareSurface& ours,
                                            const SoftwareSurface& sdl) {
    const std::vector<uint8_t> a = ours.Bytes(), b = sdl.Bytes();
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "the sizes differ";
    long differing = 0, first = -1;
    for (size_t i = 0; i + 4 <= a.size(); i += 4) {
        if (std::memcmp(&a[i], &b[i], 4) != 0) {
            if (first < 0) first = static_cast<long>(i / 4);
            ++differing;
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    uint32_t mine = 0, theirs = 0;
    std::memcpy(&mine, &a[static_cast<size_t>(first) * 4], 4);
    std::memcpy(&theirs, &b[static_cast<size_t>(first) * 4], 4);
    const long perRow = ours.surface->pitch / 4;
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << first % perRow << ", "
           << first / perRow << "): ours " << std::hex << mine << ", SDL's " << theirs;
}

}  // namespace taxi::testing
