#pragma once

#include <string>
#include <vector>

#include "engine/ParseNumber.h"

namespace taxi {

// Walks a command's arguments one at a time for the commands that open a window (`play`,
// `edit`): the option at hand, its value, and the options they share, each refused with
// the same line for the same fault. Every reader returns false with `error` set.
class OptionReader {
public:
    OptionReader(const std::vector<std::string>& args, std::string& error)
        : args_(args), error_(error) {}

    // Steps to the next argument; false once they are all read.
    bool Next() { return ++at_ < args_.size(); }
    const std::string& Arg() const { return args_[at_]; }

    // The argument after the option ("--x needs a value" when there is none).
    bool Value(std::string& value);
    // The same into a path, or an optional one.
    template <class T>
    bool Value(T& into) {
        std::string value;
        if (!Value(value)) return false;
        into = value;
        return true;
    }

    // A number that `valid` accepts, else `fault`.
    template <class T, class Valid>
    bool Number(T& number, Valid valid, const char* fault) {
        std::string value;
        if (!Value(value)) return false;
        T read{};
        if (!ParseNumber(value, read) || !valid(read)) return Fail(fault);
        number = read;
        return true;
    }

    // `--window WxH`: each side at least its least and at most 16384 pixels; `example` is
    // the size the message suggests.
    bool WindowSize(int& width, int& height, int leastWidth, int leastHeight, const char* example);
    // `--frames N`, N > 0.
    bool Frames(long& frames);
    // `--scene N`, N >= 0.
    bool Scene(int& scene);
    // `--renderer auto|software|opengl`.
    bool Renderer(std::string& renderer);

    // "unknown option X" for the argument at hand.
    bool Unknown() { return Fail("unknown option " + Arg()); }
    bool Fail(std::string message);

private:
    const std::vector<std::string>& args_;
    std::string& error_;
    size_t at_ = static_cast<size_t>(-1);
};

}  // namespace taxi
