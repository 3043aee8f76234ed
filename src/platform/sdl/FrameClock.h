#pragma once

#include <cstdint>

namespace taxi::sdl {

// Seconds of SDL's performance counter.
double Seconds(uint64_t ticks);

// Returns once the performance counter has reached `due` (in Seconds()). It sleeps until a
// short tail before it and spins only that tail: a sleep may wake a little late, but a spin
// over the last milliseconds of every frame keeps a core busy that, on a machine of two, the
// row workers, the sound or a software OpenGL driver's own threads could be using.
void WaitUntil(double due);

}  // namespace taxi::sdl
