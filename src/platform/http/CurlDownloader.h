#pragma once

#include <memory>
#include <string>
#include <thread>

#include "engine/Downloader.h"

namespace taxi::http {

// Downloads with libcurl on one worker thread of its own; Begin and Poll never wait for it.
// Only http, https and file addresses are fetched, redirects go to http or https only (never
// to a file), at most FetchLimits::maxRedirects of them; TLS certificates and host names are
// verified; the connect time, the whole time, a low speed and the body's size are bounded by
// the fetch's FetchLimits (the size also while the body arrives, whatever length the server
// announced). Every failure, an HTTP status of 400 or more included, has an error text.
//
// Destroying a Download cancels its transfer; destroying the downloader ends every transfer
// and joins the worker.
class CurlDownloader : public Downloader {
public:
    CurlDownloader();
    ~CurlDownloader() override;
    CurlDownloader(const CurlDownloader&) = delete;
    CurlDownloader& operator=(const CurlDownloader&) = delete;

    std::unique_ptr<Download> Begin(const std::string& url, const FetchLimits& limits) override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
    std::thread worker_;
};

// A CurlDownloader, or null (with the reason on standard error) when libcurl cannot be
// loaded: then network addresses fail like any unreachable one.
std::unique_ptr<Downloader> MakeCurlDownloader();

}  // namespace taxi::http
