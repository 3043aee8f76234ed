// Box2D times every step, and every island of bodies in it, for a profile (b2World::GetProfile)
// that nothing here reads. Its timer reads the system clock each time: about 216,000 reads
// in the five levels of `taxi sim --autoplay`, which on a virtual machine's clock take a fifth
// of the whole run. `taxi` gives the library a timer that reads no clock instead: the library
// calls its timer through the dynamic linker, which finds these definitions in the program
// first. The profile then reads 0 ms; nothing the library simulates depends on it.

#include <box2d/b2_timer.h>

b2Timer::b2Timer() {
    Reset();
}

void b2Timer::Reset() {
#if defined(__linux__) || defined(__APPLE__)
    m_start_sec = 0;
    m_start_usec = 0;
#endif
}

float b2Timer::GetMilliseconds() const {
    return 0.0f;
}
