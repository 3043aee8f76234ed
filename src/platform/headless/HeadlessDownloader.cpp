#include "platform/headless/HeadlessDownloader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/Address.h"

namespace taxi {

namespace {

// A fetch whose end is known when it begins.
class EndedDownload : public Download {
public:
    EndedDownload(std::string error, std::string body)
        : error_(std::move(error)), body_(std::move(body)) {}
    bool Poll() override { return true; }
    const std::string& Error() const override { return error_; }
    const std::string& Body() const override { return body_; }

private:
    std::string error_;
    std::string body_;
};

}  // namespace

bool ReadFileAddress(const std::string& url, const FetchLimits& limits, std::string& body,
                     std::string& error) {
    const auto path = FileAddressPath(url);
    if (!path) {
        error = "not a file address of this machine: " + url;
        return false;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(*path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) {
        error = "cannot read " + path->string() + ": " +
                (ec ? ec.message() : std::string("not a regular file"));
        return false;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path->string();
        return false;
    }
    // In pieces, up to one byte past the cap (so that a longer file is told from one of
    // exactly the cap), rather than a buffer of the cap's size for a file of a few bytes.
    body.clear();
    char piece[16384];
    while (in && body.size() <= limits.maxBytes) {
        const size_t want = std::min(sizeof piece, limits.maxBytes + 1 - body.size());
        in.read(piece, static_cast<std::streamsize>(want));
        body.append(piece, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        error = "cannot read " + path->string();
        body.clear();
        return false;
    }
    if (body.size() > limits.maxBytes) {
        error = "the body is larger than " + std::to_string(limits.maxBytes) + " bytes";
        body.clear();
        return false;
    }
    return true;
}

std::unique_ptr<Download> HeadlessDownloader::Begin(const std::string& url,
                                                    const FetchLimits& limits) {
    if (AddressScheme(url) == "file") {
        std::string body, error;
        ReadFileAddress(url, limits, body, error);
        return std::make_unique<EndedDownload>(std::move(error), std::move(body));
    }
    if (!network_ && makeNetwork_) network_ = makeNetwork_();
    if (network_) return network_->Begin(url, limits);
    return std::make_unique<EndedDownload>("no network here for " + url, "");
}

}  // namespace taxi
