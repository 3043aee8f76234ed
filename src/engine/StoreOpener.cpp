/*
 * Passes a page address from game code to the platform's opener, and turns each failure into one
 * error line and a false result.
 */
#include "engine/StoreOpener.h"

#include "engine/Address.h"
#include "engine/World.h"

namespace taxi {

namespace {

// How much of a refused address an error line repeats.
constexpr size_t kShownAddressBytes = 120;

}  // namespace

bool OpenStorePage(World& world, std::string_view address) {
    Services& services = world.Services();
    const std::string problem = StoreAddressProblem(address);
    if (!problem.empty()) {
        std::string shown(address.substr(0, kShownAddressBytes));
        for (char& c : shown) {
            // The cast keeps bytes from 0x80 up, negative in a signed char, from being replaced as
            // control bytes.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        }
        services.LogError("store page not opened, " + problem + ": " + shown);
        return false;
    }
    if (!services.storeOpener) {
        services.LogError("store page not opened, this platform opens no pages: " +
                          std::string(address));
        return false;
    }
    // Emitted before the call, so the trace shows the attempt even when Open fails.
    services.Emit("open", {{"url", address}});
    std::string error;
    if (!services.storeOpener->Open(std::string(address), error)) {
        services.LogError("store page not opened: " + error);
        return false;
    }
    return true;
}

}  // namespace taxi
