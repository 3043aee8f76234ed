#pragma once

#include <memory>
#include <string>

#include "engine/Downloader.h"

namespace taxi::web {

// Downloads with the browser's fetch. Begin and Poll never wait: the page's script fetches,
// and each Poll looks at where it has got. Only http and https addresses are fetched; the
// browser follows redirects (to http or https only). The whole time and the body's size are
// bounded by the fetch's FetchLimits (the size also while the body arrives, whatever length
// the server announced); a body slower than the low speed for its seconds fails. Every
// failure, an HTTP status of 400 or more included, has an error text. Destroying a Download
// aborts its fetch.
class FetchDownloader : public Downloader {
public:
    std::unique_ptr<Download> Begin(const std::string& url, const FetchLimits& limits) override;
};

}  // namespace taxi::web
