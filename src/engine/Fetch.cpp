/*
 * Starts a download and follows it to its end, tracing both. Begin settles the address and either
 * hands it to the downloader or marks the fetch done with an error. IsDone polls a running
 * download, takes over its result and reports the end, by the same path for refused and finished
 * fetches.
 */
#include "engine/Fetch.h"

#include "engine/Address.h"
#include "engine/SceneFile.h"
#include "engine/World.h"

namespace taxi {

Fetch::Fetch(World& world, std::string address) : world_(world), address_(std::move(address)) {}

Fetch::~Fetch() = default;

std::unique_ptr<Fetch> Fetch::Begin(World& world, std::string_view address) {
    const FetchLimits limits = world.Services().fetchLimits;
    return Begin(world, address, limits);
}

std::unique_ptr<Fetch> Fetch::Begin(World& world, std::string_view address,
                                    const FetchLimits& limits) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Fetch> fetch(new Fetch(world, std::string(address)));
    Services& services = world.Services();
    // Emitted before the checks below, so that a refused fetch also has its beginning in the
    // trace.
    services.Emit("fetch", {{"url", fetch->address_}});

    std::string error;
    std::optional<std::string> absolute;
    if (!AddressScheme(address).empty()) {
        absolute = std::string(address);
    } else if (!world.Scenes()) {
        error = "a relative address needs a content folder, and this world has none";
    } else {
        absolute = ResolveContentAddress(address, world.Scenes()->Directory(), error);
    }
    if (!absolute) {
        fetch->error_ = "cannot fetch " + fetch->address_ + ": " + error;
        fetch->done_ = true;
    } else if (!services.platform.networkReachable) {
        fetch->error_ = "the network is unreachable";
        fetch->done_ = true;
    } else if (!services.downloader) {
        fetch->error_ = "this platform has no download facility";
        fetch->done_ = true;
    } else {
        fetch->download_ = services.downloader->Begin(*absolute, limits);
    }
    return fetch;
}

bool Fetch::IsDone() {
    if (reported_) return true;
    if (!done_) {
        if (!download_ || !download_->Poll()) return false;
        done_ = true;
        // Error and body are taken into the fetch's own strings before the download is released.
        error_ = download_->Error();
        text_ = download_->Body();
        download_.reset();
    }
    // A fetch refused in Begin first gets here when it is looked at, so its "fetched" event waits
    // for that call. The flag keeps later calls from emitting it again.
    reported_ = true;
    if (error_.empty()) {
        world_.Services().Emit("fetched",
                               {{"url", address_}, {"bytes", static_cast<long>(text_.size())}});
    } else {
        world_.Services().Emit("fetched", {{"url", address_}, {"error", error_}});
    }
    return true;
}

}  // namespace taxi
