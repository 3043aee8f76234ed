/*
 * Reads option values for the argument walk, moving the shared position at_ on by one for each
 * value taken. The caller's variable is written only once the value has passed its checks, and
 * refusals go through Fail, whose false can be returned directly.
 */
#include "app/OptionReader.h"

namespace taxi {

bool OptionReader::Value(std::string& value) {
    if (at_ + 1 >= args_.size()) return Fail(Arg() + " needs a value");
    value = args_[++at_];
    return true;
}

bool OptionReader::WindowSize(int& width, int& height, int leastWidth, int leastHeight,
                              const char* example) {
    constexpr int kMost = 16384;
    // Copied now, because Value moves on and Arg() would then give the size instead of the option.
    const std::string option = Arg();
    std::string v;
    if (!Value(v)) return false;
    const size_t x = v.find('x');
    int w = 0, h = 0;
    // For "720x1280" x is 3, giving 720 and 1280. The npos test must come first, since npos + 1
    // wraps to 0.
    if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
        !ParseNumber(v.substr(x + 1), h) || w < leastWidth || h < leastHeight || w > kMost ||
        h > kMost) {
        // Equal minimums print as one number: 64 and 64 give "64 to 16384 pixels a side".
        const std::string least = leastWidth == leastHeight ? std::to_string(leastWidth)
                                                            : std::to_string(leastWidth) + "x" +
                                                                  std::to_string(leastHeight);
        return Fail(option + " needs a size such as " + example + " (" + least + " to " +
                    std::to_string(kMost) + " pixels a side)");
    }
    width = w;
    height = h;
    return true;
}

bool OptionReader::Frames(long& frames) {
    return Number(
        frames, [](long n) { return n > 0; }, "--frames needs a positive number of frames");
}

bool OptionReader::Scene(int& scene) {
    return Number(
        scene, [](int n) { return n >= 0; }, "--scene needs a scene number");
}

bool OptionReader::Renderer(std::string& renderer) {
    std::string v;
    if (!Value(v)) return false;
    if (v != "auto" && v != "software" && v != "opengl") {
        return Fail("--renderer is auto, software or opengl, not " + v);
    }
    renderer = v;
    return true;
}

bool OptionReader::Fail(std::string message) {
    error_ = std::move(message);
    return false;
}

}  // namespace taxi
