/*
 * Records coloured lines and cubes in two lists for a reader to go through later. Each shape
 * stores its own copy of the current colour, so SetColor affects only what is drawn after it. The
 * order between a line and a cube is not kept.
 */
#pragma once

#include <vector>

#include "engine/Descriptor.h"
#include "engine/Math.h"

namespace taxi {

// What the editor's guides drew: lines and cubes, each in the colour that was current.
class Guides {
public:
    struct Line {
        Vec3 from, to;
        Color color;
    };
    struct Cube {
        Vec3 center;
        float size;
        Color color;
    };

    void SetColor(const Color& c) { color_ = c; }
    void DrawLine(const Vec3& from, const Vec3& to) { lines_.push_back({from, to, color_}); }
    void DrawCube(const Vec3& center, float size) { cubes_.push_back({center, size, color_}); }
    // The colour is reset too, so one set before clearing does not carry over to the next shapes.
    void Clear() {
        lines_.clear();
        cubes_.clear();
        color_ = Color{};
    }

    const std::vector<Line>& Lines() const { return lines_; }
    const std::vector<Cube>& Cubes() const { return cubes_; }

private:
    Color color_;
    std::vector<Line> lines_;
    std::vector<Cube> cubes_;
};

inline constexpr Color kRed{1, 0, 0, 1};
inline constexpr Color kYellow{1, 0.92f, 0.016f, 1};
inline constexpr Color kBlue{0, 0, 1, 1};
inline constexpr Color kGreen{0, 1, 0, 1};
inline constexpr Color kWhite{1, 1, 1, 1};

}  // namespace taxi
