#pragma once

// The download facility the platform provides: it fetches the text at an address in the
// background and is looked at once per frame. Game code goes through Fetch (Fetch.h), which
// resolves addresses relative to the content folder and reports to the trace.

#include <cstddef>
#include <memory>
#include <string>

namespace taxi {

// How long a fetch may take and how much it may bring. The defaults suit a small settings
// list; tests shorten the times.
struct FetchLimits {
    // Seconds to establish the connection.
    double connectSeconds = 10;
    // Seconds for the whole fetch, redirects included.
    double totalSeconds = 30;
    // A fetch slower than lowSpeedBytes a second for lowSpeedSeconds in a row fails.
    long lowSpeedBytes = 16;
    double lowSpeedSeconds = 10;
    // The largest body accepted, in bytes; a longer one fails the fetch.
    size_t maxBytes = 1 << 20;
    // Redirects followed at most, each to http or https only.
    long maxRedirects = 5;
};

// One fetch under way. Destroying it cancels the fetch; nothing calls back afterwards.
class Download {
public:
    virtual ~Download() = default;
    // True once the fetch has ended, well or not; Error() and Body() are final from then on.
    virtual bool Poll() = 0;
    // Empty when the fetch succeeded; otherwise says why it failed, never empty.
    virtual const std::string& Error() const = 0;
    virtual const std::string& Body() const = 0;
};

class Downloader {
public:
    virtual ~Downloader() = default;
    // Begins fetching an absolute address (http, https or file). Never blocks for the network.
    virtual std::unique_ptr<Download> Begin(const std::string& url, const FetchLimits& limits) = 0;
};

}  // namespace taxi
