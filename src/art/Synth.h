#pragma once

// The game's sounds, synthesised at start-up: short, soft and cheerful.
//   engine   a low hum that loops seamlessly (its pitch follows its volume when played)
//   crash    a soft crunch with a thump
//   pickup   a two-note chime
//   door     a car door's thud
//   success  a cash register's ring, then a rising jingle
//   cash     the register alone
//   click    a soft tick for controls
//   horn     a friendly two-tone honk
//   jingle   the promotion video's tune, about four seconds
// Any other name gives a short soft blip.

#include <string>
#include <string_view>
#include <vector>

namespace taxi::art {

struct Clip {
    std::vector<float> samples;  // mono, -1..1
    int sampleRate = 44100;
    bool loops = false;  // made to repeat without a seam
    bool known = false;
};

Clip SynthesiseClip(std::string_view name, int sampleRate);
std::vector<std::string> ClipNames();

}  // namespace taxi::art
