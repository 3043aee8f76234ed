#pragma once

#include <functional>
#include <memory>

#include "engine/Downloader.h"

namespace taxi {

// The runner's download facility. A file address is read at once, when the fetch begins, so
// that a run of the bundled content is the same every time: its fetch is seen complete at
// the first look, on the next frame. Every other address goes to the network downloader,
// which is made by `network` at the first such fetch (a run that fetches only files starts no
// worker); without one it fails.
class HeadlessDownloader : public Downloader {
public:
    using NetworkFactory = std::function<std::unique_ptr<Downloader>()>;
    explicit HeadlessDownloader(NetworkFactory network = nullptr)
        : makeNetwork_(std::move(network)) {}
    explicit HeadlessDownloader(std::unique_ptr<Downloader> network)
        : network_(std::move(network)) {}

    std::unique_ptr<Download> Begin(const std::string& url, const FetchLimits& limits) override;

private:
    NetworkFactory makeNetwork_;
    std::unique_ptr<Downloader> network_;
};

// Reads the file of a file address within the limits: the whole body, or an error text.
// Only regular files are read, and none longer than limits.maxBytes.
bool ReadFileAddress(const std::string& url, const FetchLimits& limits, std::string& body,
                     std::string& error);

}  // namespace taxi
