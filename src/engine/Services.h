#pragma once

// The services a world hands out to its components and to the platform: the preferences
// store, the shared random generator, the trace that log lines and other observable events
// go to, facts about the device and the master volume. The platform plugs in what it provides
// before the first frame; the world owns none of what the pointers point at.
//
// Engine interfaces that the platform implements (ad networks, a downloader, a store opener)
// belong here as well, each a pointer to its abstract class, null where the platform has none.

#include <string>
#include <string_view>

#include "engine/Downloader.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Random.h"

namespace taxi {

class FirstAdNetwork;
class Prefs;
class SecondAdNetwork;
class StoreOpener;

// Facts about the device that the game may ask for.
struct PlatformInfo {
    bool networkReachable = true;
    // The application's reverse-domain id; the runner fills it in from the build.
    std::string packageId;
};

struct Services {
    // The preferences store; null when the world has none.
    Prefs* prefs = nullptr;
    // Receives log lines and every other event a person or a test could observe; null
    // drops them.
    EventSink* trace = nullptr;
    Random random;
    PlatformInfo platform;
    // The advertising networks (AdNetworks.h); null where the platform has none.
    FirstAdNetwork* firstAdNetwork = nullptr;
    SecondAdNetwork* secondAdNetwork = nullptr;
    // Fetches texts in the background (Fetch.h); null where the platform has none.
    Downloader* downloader = nullptr;
    // The limits of a fetch that names none of its own.
    FetchLimits fetchLimits;
    // Opens store and web pages (StoreOpener.h); null where the platform has none.
    StoreOpener* storeOpener = nullptr;

    bool HasStore() const { return prefs != nullptr; }
    // The preferences store; throws std::logic_error when there is none.
    Prefs& Store() const;

    void Emit(std::string_view event, Json fields) const;
    // The same, field by field: what a frame reports comes this way, so that writing it
    // to the trace makes nothing on the heap.
    void EmitFields(std::string_view event, std::initializer_list<EventField> fields) const;
    // Whether events go anywhere: callers check it before building an event's fields, so
    // that a game without a trace (the window) makes no paths and JSON it would throw away.
    bool Tracing() const { return trace != nullptr; }
    void LogInfo(std::string_view line) const;
    void LogError(std::string_view line) const;

    // From 0 (silent) to 1; the mixer scales every sound by it.
    float MasterVolume() const { return masterVolume_; }
    // Clamps to [0, 1] and reports the new value as a "volume" event.
    void SetMasterVolume(float volume);

private:
    float masterVolume_ = 1;
};

}  // namespace taxi
