#pragma once

// A fetch as game code holds it: begun through the world's download facility, looked at once
// per frame, cancelled when it is destroyed.
//
//   www = Fetch::Begin(GetWorld(), url);
//   do co_await NextFrame{}; while (!www->IsDone());
//   if (www->Error().empty()) Use(www->Text());
//
// An address without a scheme names a file in the content folder (the scene list's folder).
// Every fetch that cannot go ahead (a bad address, no network, no download facility) ends
// with an error text, as a failed one does. The trace gets "fetch" (url) when a fetch begins
// and "fetched" (url, and error or bytes) the first time it is seen complete; the url is the
// address as the scene wrote it.

#include <memory>
#include <string>
#include <string_view>

#include "engine/Downloader.h"

namespace taxi {

struct Services;
class World;

class Fetch {
public:
    // Within the world's limits (Services::fetchLimits), or within `limits`.
    static std::unique_ptr<Fetch> Begin(World& world, std::string_view address);
    static std::unique_ptr<Fetch> Begin(World& world, std::string_view address,
                                        const FetchLimits& limits);
    ~Fetch();
    Fetch(const Fetch&) = delete;
    Fetch& operator=(const Fetch&) = delete;

    // Looks at the fetch: true once it has ended.
    bool IsDone();
    // Empty after a successful fetch, else why it failed (never empty then).
    const std::string& Error() const { return error_; }
    // The body of a successful fetch.
    const std::string& Text() const { return text_; }
    const std::string& Address() const { return address_; }

private:
    Fetch(World& world, std::string address);

    World& world_;
    std::string address_;
    std::unique_ptr<Download> download_;
    bool done_ = false;
    // Whether the trace has heard of the end.
    bool reported_ = false;
    std::string error_;
    std::string text_;
};

}  // namespace taxi
