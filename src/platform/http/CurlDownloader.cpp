/*
 * Fetches addresses on a single worker thread that owns the libcurl transfers, while the caller
 * only queues jobs and looks at a flag. Begin puts a Job into Core's incoming list and wakes the
 * worker; RunWorker configures it, drives it together with the others and publishes its outcome
 * through the done flag, which the returned handle polls. Dropping a handle early sets the job's
 * cancelled flag, and the worker then releases the transfer. Jobs and Core are held by shared
 * pointers, because handle, worker and downloader may let go of them in different orders. The
 * library is opened at run time, so InitialiseLibrary has to succeed before anything calls through
 * curl.
 */
#include "platform/http/CurlDownloader.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace taxi::http {

namespace {

// What the worker and the game's handle share of one transfer.
struct Job {
    // Filled in by Begin before the job is queued and only read afterwards, so these two need no
    // lock.
    std::string url;
    FetchLimits limits;
    std::atomic<bool> cancelled{false};
    // Set by the worker once error and body are final; the game reads them only then.
    std::atomic<bool> done{false};
    std::string error;
    std::string body;

    // The worker's own.
    CURL* easy = nullptr;
    // Tells Finish that WriteBody stopped the transfer over its size, which curl's result alone
    // would show as a plain write error.
    bool tooLarge = false;
    // curl writes its message here during the transfer, so the job has to outlive its easy handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Rounds up and stays at 1 or more, since curl takes a timeout of 0 as its default or as no limit:
// 0.0004 s gives 0.4 and then 1 ms. The upper bound of 1e9 fits a 32-bit long.
long Milliseconds(double seconds) {
    return static_cast<long>(std::clamp(std::ceil(seconds * 1000), 1.0, 1e9));
}

// Returning fewer bytes than were offered makes curl abort the transfer; that is how both a
// cancelled job and an oversized body end here. A body of exactly maxBytes still passes: with a
// limit of 1000 and 900 held, 100 more are taken and 101 are refused.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const size_t bytes = size * count;
    if (job->cancelled.load(std::memory_order_relaxed)) return 0;
    // The library's own size cap holds only when the server announces a length.
    if (job->body.size() + bytes > job->limits.maxBytes) {
        job->tooLarge = true;
        return 0;
    }
    job->body.append(data, bytes);
    return bytes;
}

// libcurl's functions, from the library opened at the first downloader: a run that fetches
// nothing never loads it, nor the thirty-odd libraries it brings (TLS, Kerberos, LDAP, ...).
struct CurlFunctions {
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_global_init) global_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_wakeup) multi_wakeup;
};
// Null until InitialiseLibrary has found all the functions and initialised the library.
const CurlFunctions* curl = nullptr;

template <typename Function>
void Load(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) throw std::runtime_error(std::string("libcurl has no ") + name);
}

void InitialiseLibrary() {
    static std::once_flag once;
    // When the lambda throws, the flag stays unset, so a later downloader tries again from the
    // start.
    std::call_once(once, [] {
        void* handle = nullptr;
        for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"}) {
            // The first name that opens wins. RTLD_LOCAL keeps the library's symbols from serving
            // other libraries loaded later.
            if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
        }
        if (!handle) throw std::runtime_error("libcurl cannot be loaded (libcurl.so.4)");
        static CurlFunctions loaded;
        Load(handle, "curl_easy_cleanup", loaded.easy_cleanup);
        Load(handle, "curl_easy_getinfo", loaded.easy_getinfo);
        Load(handle, "curl_easy_init", loaded.easy_init);
        Load(handle, "curl_easy_setopt", loaded.easy_setopt);
        Load(handle, "curl_easy_strerror", loaded.easy_strerror);
        Load(handle, "curl_global_init", loaded.global_init);
        Load(handle, "curl_multi_add_handle", loaded.multi_add_handle);
        Load(handle, "curl_multi_cleanup", loaded.multi_cleanup);
        Load(handle, "curl_multi_info_read", loaded.multi_info_read);
        Load(handle, "curl_multi_init", loaded.multi_init);
        Load(handle, "curl_multi_perform", loaded.multi_perform);
        Load(handle, "curl_multi_poll", loaded.multi_poll);
        Load(handle, "curl_multi_remove_handle", loaded.multi_remove_handle);
        Load(handle, "curl_multi_wakeup", loaded.multi_wakeup);
        if (loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("libcurl cannot be initialised");
        }
        curl = &loaded;
    });
}

}  // namespace

// Shared by the downloader, its worker and the handles given out, so a handle that outlives the
// downloader can still call Wake. The mutex guards incoming and stop; apart from wake-ups, multi
// is used by the worker alone while it runs.
struct CurlDownloader::Core {
    std::mutex mutex;
    std::vector<std::shared_ptr<Job>> incoming;
    bool stop = false;
    CURLM* multi = nullptr;

    Core() : multi(curl->multi_init()) {
        if (!multi) throw std::runtime_error("libcurl gives no transfer handle");
    }
    ~Core() { curl->multi_cleanup(multi); }
    // curl_multi_wakeup may be called from any thread. If no poll is waiting, the next one returns
    // at once, so a wake that comes while the worker is busy is not lost.
    void Wake() { curl->multi_wakeup(multi); }
};

namespace {

class CurlDownload : public Download {
public:
    CurlDownload(std::shared_ptr<Job> job, std::shared_ptr<CurlDownloader::Core> core)
        : job_(std::move(job)), core_(std::move(core)) {}
    // An unfinished job is only marked here, since its curl handles belong to the worker, whose
    // own pointer keeps the job alive until it has released them.
    ~CurlDownload() override {
        if (!job_->done.load(std::memory_order_acquire)) {
            job_->cancelled = true;
            core_->Wake();
        }
    }
    // The acquire pairs with the release store made once the outcome is final, so after true the
    // caller sees the complete error and body.
    bool Poll() override { return job_->done.load(std::memory_order_acquire); }
    const std::string& Error() const override { return job_->error; }
    const std::string& Body() const override { return job_->body; }

private:
    std::shared_ptr<Job> job_;
    std::shared_ptr<CurlDownloader::Core> core_;
};

bool Configure(Job& job) {
    CURL* e = curl->easy_init();
    if (!e) return false;
    // Stored before anything else can fail, so that Release can free the handle if adding it to
    // the multi handle fails.
    job.easy = e;
    const FetchLimits& l = job.limits;
    curl->easy_setopt(e, CURLOPT_URL, job.url.c_str());
    // Leads from a completion message back to its job in RunWorker.
    curl->easy_setopt(e, CURLOPT_PRIVATE, &job);
    curl->easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorBuffer);
    // Keeps curl from using signals for timeouts, which do not suit a process with several
    // threads. These options go through a variadic function that converts nothing, hence 1L and
    // not 1.
    curl->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easy_setopt(e, CURLOPT_MAXREDIRS, l.maxRedirects);
    curl->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(l.connectSeconds));
    curl->easy_setopt(e, CURLOPT_TIMEOUT_MS, Milliseconds(l.totalSeconds));
    curl->easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, l.lowSpeedBytes);
    // This option takes whole seconds, and 0 would switch the check off: 0.4 rounds to 0 and is
    // raised to 1.
    curl->easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                      std::max(1L, static_cast<long>(std::lround(l.lowSpeedSeconds))));
    curl->easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(l.maxBytes));
    curl->easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl->easy_setopt(e, CURLOPT_USERAGENT, "taxi-town");
    curl->easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteBody);
    curl->easy_setopt(e, CURLOPT_WRITEDATA, &job);
    return true;
}

void Finish(Job& job, CURLcode result) {
    // Tested before the result, so that the caller reads about the size and not about a failed
    // write.
    if (job.tooLarge) {
        job.error = "the body is larger than " + std::to_string(job.limits.maxBytes) + " bytes";
    } else if (result != CURLE_OK) {
        job.error = job.errorBuffer[0] ? job.errorBuffer : curl->easy_strerror(result);
        if (job.error.empty()) job.error = "the fetch failed";
    }
    // A failed fetch shows no partial body. The store to done comes last, because the game may
    // read both strings from then on.
    if (!job.error.empty()) job.body.clear();
    job.done.store(true, std::memory_order_release);
}

// The handle must leave the multi handle before it is cleaned up. A job without a handle is passed
// over, as is one already released.
void Release(CURLM* multi, Job& job) {
    if (!job.easy) return;
    curl->multi_remove_handle(multi, job.easy);
    curl->easy_cleanup(job.easy);
    job.easy = nullptr;
}

// Each round takes in new jobs, drops cancelled ones, moves the transfers on, finishes those that
// ended and then waits.
void RunWorker(const std::shared_ptr<CurlDownloader::Core>& core) {
    std::vector<std::shared_ptr<Job>> active;
    for (;;) {
        std::vector<std::shared_ptr<Job>> fresh;
        {
            std::lock_guard lock(core->mutex);
            if (core->stop) break;
            // Taking the whole list by a swap keeps the lock short, so Begin is not held up while
            // transfers are set up.
            fresh.swap(core->incoming);
        }
        for (auto& job : fresh) {
            if (job->cancelled) continue;
            if (!Configure(*job) || curl->multi_add_handle(core->multi, job->easy) != CURLM_OK) {
                Release(core->multi, *job);
                job->error = "libcurl cannot begin the transfer";
                job->done.store(true, std::memory_order_release);
                continue;
            }
            active.push_back(std::move(job));
        }
        std::erase_if(active, [&](const std::shared_ptr<Job>& job) {
            if (!job->cancelled) return false;
            Release(core->multi, *job);
            return true;
        });

        int running = 0;
        curl->multi_perform(core->multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl->multi_info_read(core->multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            Job* job = nullptr;
            curl->easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &job);
            // Copied now, because the message is no longer valid once Release has removed its
            // handle.
            const CURLcode result = message->data.result;
            auto it = std::find_if(active.begin(), active.end(),
                                   [&](const auto& j) { return j.get() == job; });
            if (it == active.end()) continue;
            // Keeps the job alive past the erase, as its download handle may already be gone.
            std::shared_ptr<Job> finished = *it;
            active.erase(it);
            Release(core->multi, *finished);
            Finish(*finished, result);
        }
        // Sleeps until a transfer has something to do, Wake is called or 250 ms have passed.
        curl->multi_poll(core->multi, nullptr, 0, 250, nullptr);
    }
    // Easy handles have to be gone before Core's destructor cleans up the multi handle.
    for (auto& job : active) Release(core->multi, *job);
}

}  // namespace

CurlDownloader::CurlDownloader() {
    // Comes first because Core's constructor already calls through curl. The thread starts last
    // and holds its own pointer to Core.
    InitialiseLibrary();
    core_ = std::make_shared<Core>();
    worker_ = std::thread([core = core_] { RunWorker(core); });
}

CurlDownloader::~CurlDownloader() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stop = true;
    }
    // Without the wake, the join could wait out the rest of a poll.
    core_->Wake();
    worker_.join();
}

std::unique_ptr<Download> CurlDownloader::Begin(const std::string& url, const FetchLimits& limits) {
    auto job = std::make_shared<Job>();
    job->url = url;
    job->limits = limits;
    {
        std::lock_guard lock(core_->mutex);
        // Queued before the wake, so the round that follows finds the job.
        core_->incoming.push_back(job);
    }
    core_->Wake();
    return std::make_unique<CurlDownload>(std::move(job), core_);
}

std::unique_ptr<Downloader> MakeCurlDownloader() {
    try {
        return std::make_unique<CurlDownloader>();
    } catch (const std::exception& e) {
        // Also reached when the worker thread cannot be started, as that error derives from
        // std::exception too.
        std::cerr << "no network downloads: " << e.what() << "\n";
        return nullptr;
    }
}

}  // namespace taxi::http
