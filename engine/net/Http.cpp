#include "engine/net/Http.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "http";

using SteadyClock = std::chrono::steady_clock;

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Without an asynchronous resolver a name lookup runs inside poll() and stalls the frame.
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (!(info->features & CURL_VERSION_ASYNCHDNS)) {
            Log::warn(kTag, "libcurl resolves names synchronously; a slow DNS will stall frames");
        }
    });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

// Tells curl to stop the transfer (a write error), whatever the size of the chunk offered.
#ifdef CURL_WRITEFUNC_ERROR
constexpr size_t kAbortTransfer = CURL_WRITEFUNC_ERROR;
#else
constexpr size_t kAbortTransfer = 0xFFFFFFFF;
#endif

struct Http::Transfer {
    RequestId id = 0;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool inMulti = false;

    // Limits: the total time-out as a moment, checked on every chunk and every poll, so a
    // server that keeps sending cannot outrun it; the bytes a body may have after decoding.
    SteadyClock::time_point deadline = SteadyClock::time_point::max();
    std::chrono::milliseconds timeout{0};
    std::uint64_t limit = 0;
    std::uint64_t accepted = 0;
    bool overLimit = false;
    bool overTime = false;
    // Paused by the body callback when the poll's time was up; resumed by the next poll.
    bool paused = false;
    int chunksThisPoll = 0;
    const SteadyClock::time_point* budgetEnd = nullptr;
    curl_slist* headerList = nullptr;
    std::string requestBody;  // curl reads it in place, so it lives as long as the transfer
    char errorText[CURL_ERROR_SIZE] = {};

    Done done;
    Progress progress;
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    bool progressChanged = false;

    HttpResponse response;

    // downloadToFile only
    std::filesystem::path target;
    std::filesystem::path partial;
    std::FILE* file = nullptr;
    bool fileFailed = false;

    ~Transfer() {
        if (inMulti) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
        discardPartial();
    }

    void discardPartial() {
        if (file) std::fclose(file);
        file = nullptr;
        if (!partial.empty()) {
            std::error_code ec;
            std::filesystem::remove(partial, ec);
            partial.clear();
        }
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t bytes = size * count;
        const SteadyClock::time_point now = SteadyClock::now();
        if (now >= t->deadline) {
            t->overTime = true;
            return kAbortTransfer;
        }
        if (bytes > t->limit - t->accepted) {
            t->overLimit = true;
            return kAbortTransfer;
        }
        // curl keeps the chunk and offers it again once resumed.
        if (t->chunksThisPoll > 0 && t->budgetEnd && now >= *t->budgetEnd) {
            t->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        ++t->chunksThisPoll;
        if (!t->file) {
            t->response.body.append(data, bytes);
        } else if (std::fwrite(data, 1, bytes, t->file) != bytes) {
            t->fileFailed = true;
            return kAbortTransfer;
        }
        t->accepted += bytes;
        return bytes;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t bytes = size * count;
        std::string_view line(data, bytes);
        // A new status line starts another response (a redirect, or 100 Continue); only the
        // headers of the last one describe the body we return.
        if (line.rfind("HTTP/", 0) == 0) {
            t->response.headers.clear();
            return bytes;
        }
        size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            t->response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                             std::string(trim(line.substr(colon + 1))));
        }
        return bytes;
    }

    static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        if (SteadyClock::now() >= t->deadline) {
            t->overTime = true;
            return 1;  // aborts the transfer
        }
        auto now = static_cast<std::uint64_t>(dlNow);
        auto all = static_cast<std::uint64_t>(dlTotal);
        if (now != t->received || all != t->total) {
            t->received = now;
            t->total = all;
            t->progressChanged = true;
        }
        return 0;
    }
};

Http::Http() : Http(Config{}) {}

Http::Http(Config config) : config_(std::move(config)) {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) Log::error(kTag, "curl_multi_init failed; every request will fail");
}

Http::~Http() {
    transfers_.clear();  // before the multi handle they are attached to
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

Http::RequestId Http::get(std::string url, Done done, HttpHeaders headers, Progress progress) {
    return send(HttpRequest{HttpMethod::Get, std::move(url), std::move(headers), {}, {}}, std::move(done),
                std::move(progress));
}

Http::RequestId Http::post(std::string url, std::string body, Done done, HttpHeaders headers) {
    return send(HttpRequest{HttpMethod::Post, std::move(url), std::move(headers), std::move(body), {}},
                std::move(done));
}

Http::RequestId Http::put(std::string url, std::string body, Done done, HttpHeaders headers) {
    return send(HttpRequest{HttpMethod::Put, std::move(url), std::move(headers), std::move(body), {}},
                std::move(done));
}

Http::RequestId Http::send(HttpRequest request, Done done, Progress progress) {
    auto transfer = std::make_unique<Transfer>();
    transfer->done = std::move(done);
    transfer->progress = std::move(progress);
    transfer->requestBody = std::move(request.body);
    Transfer& t = adopt(std::move(transfer));
    launch(t, request);
    return t.id;
}

Http::RequestId Http::downloadToFile(std::string url, std::filesystem::path path, Progress progress, Done done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->done = std::move(done);
    transfer->progress = std::move(progress);
    transfer->target = std::move(path);
    Transfer& t = adopt(std::move(transfer));

    std::error_code ec;
    if (t.target.has_parent_path()) std::filesystem::create_directories(t.target.parent_path(), ec);
    // Same directory as the target, so the final rename cannot cross file systems.
    std::filesystem::path partial = t.target;
    partial += ".part-" + std::to_string(t.id);
    t.file = std::fopen(partial.c_str(), "wb");
    if (!t.file) {
        std::string why = std::error_code(errno, std::generic_category()).message();
        failLater(t, "cannot write " + partial.string() + ": " + why);
        return t.id;
    }
    t.partial = std::move(partial);
    launch(t, HttpRequest{HttpMethod::Get, std::move(url), {}, {}, {}});
    return t.id;
}

Http::Transfer& Http::adopt(std::unique_ptr<Transfer> transfer) {
    Transfer& t = *transfer;
    t.id = nextId_++;
    t.multi = static_cast<CURLM*>(multi_);
    transfers_.emplace(t.id, std::move(transfer));
    return t;
}

void Http::launch(Transfer& t, const HttpRequest& request) {
    t.easy = multi_ ? curl_easy_init() : nullptr;
    if (!t.easy) {
        failLater(t, "cannot start a transfer");
        return;
    }
    // curl copies header lines verbatim; a line break in one would smuggle in another header.
    for (const auto& [name, value] : request.headers) {
        if ((name + value).find_first_of("\r\n") != std::string::npos || name.empty()) {
            failLater(t, "invalid header " + name);
            return;
        }
    }
    CURL* e = t.easy;
    t.timeout = request.totalTimeout.value_or(config_.totalTimeout);
    t.deadline = SteadyClock::now() + t.timeout;
    t.limit = t.file ? config_.maxDownloadBytes : config_.maxBodyBytes;
    t.budgetEnd = &budgetEnd_;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<char*>(&t));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    // Signals would be the only way to time out a synchronous resolver, and they are not safe
    // with the engine's other threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config_.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(t.timeout.count()));
    // A declared length over the limit fails before any byte is taken.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limit));
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(config_.maxRedirects));
    // A server (or a redirect) must not be able to point us at file:// or other schemes.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_USERAGENT, config_.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    switch (request.method) {
    case HttpMethod::Get: curl_easy_setopt(e, CURLOPT_HTTPGET, 1L); break;
    case HttpMethod::Put: curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT"); [[fallthrough]];
    case HttpMethod::Post:
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.requestBody.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.requestBody.size()));
        break;
    }

    // "Expect: 100-continue" would hold larger bodies back for a round trip many servers skip.
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    bool typed = false;
    for (const auto& [name, value] : request.headers) {
        typed = typed || sameHeaderName(name, "Content-Type");
        // curl drops a header written "Name:" with nothing after it; "Name;" sends it empty.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    // curl would label any body as a form; bytes of unknown kind are octet-stream.
    if (request.method != HttpMethod::Get && !typed) {
        t.headerList = curl_slist_append(t.headerList, "Content-Type: application/octet-stream");
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

    CURLMcode added = curl_multi_add_handle(t.multi, e);
    if (added != CURLM_OK) {
        failLater(t, curl_multi_strerror(added));
        return;
    }
    t.inMulti = true;
}

void Http::failLater(Transfer& transfer, std::string error) {
    transfer.response.status = 0;
    transfer.response.error = std::move(error);
    transfer.discardPartial();
    Log::warn(kTag, "request " + std::to_string(transfer.id) + " failed: " + transfer.response.error);
    finished_.push_back(transfer.id);
}

void Http::finish(Transfer& t, int curlResult) {
    curl_multi_remove_handle(t.multi, t.easy);
    t.inMulti = false;
    auto result = static_cast<CURLcode>(curlResult);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    HttpResponse& r = t.response;

    if (result != CURLE_OK) {
        // A status line that came before a time-out or a cut connection is no answer.
        r.status = 0;
        r.timedOut = t.overTime || result == CURLE_OPERATION_TIMEDOUT;
        if (t.overLimit || result == CURLE_FILESIZE_EXCEEDED) {
            r.error = std::string(t.file ? "download" : "response body") + " larger than the limit of " +
                      std::to_string(t.limit) + " bytes";
            Log::warn(kTag, "request " + std::to_string(t.id) + " failed: " + r.error);
        } else if (t.overTime) {
            r.error = "timed out after " + std::to_string(t.timeout.count()) + " ms";
        } else {
            r.error = t.fileFailed ? "cannot write " + t.partial.string()
                      : t.errorText[0] ? std::string(t.errorText)
                                       : std::string(curl_easy_strerror(result));
        }
        std::string().swap(r.body);  // what came before the failure is no answer either
        t.discardPartial();
        finished_.push_back(t.id);
        return;
    }
    r.status = static_cast<int>(status);
    finished_.push_back(t.id);
}

void Http::placeDownload(Transfer& t) {
    if (!t.file) return;
    HttpResponse& r = t.response;
    bool flushed = std::fflush(t.file) == 0;
    flushed = std::fclose(t.file) == 0 && flushed;
    t.file = nullptr;
    if (!flushed) {
        r.error = "cannot write " + t.partial.string();
    } else if (r.status >= 200 && r.status < 300) {
        std::error_code ec;
        std::filesystem::rename(t.partial, t.target, ec);
        if (ec) {
            r.error = "cannot move download to " + t.target.string() + ": " + ec.message();
        } else {
            t.partial.clear();
        }
    }
    t.discardPartial();
}

void Http::poll() {
    // A callback that polls again would deliver out of order; the outer poll finishes the work.
    if (polling_ || !multi_) {
        if (!multi_) deliverCompletions();
        return;
    }
    polling_ = true;
    auto* multi = static_cast<CURLM*>(multi_);
    budgetEnd_ = SteadyClock::now() + config_.pollBudget;
    resumePaused();
    int running = 0;
    // Never waits: it moves what the sockets hold now, and the body callback pauses a transfer
    // once this poll's time is up.
    CURLMcode rc = curl_multi_perform(multi, &running);
    if (rc != CURLM_OK) Log::error(kTag, std::string("curl_multi_perform: ") + curl_multi_strerror(rc));

    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* owner = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
        // finish() detaches the handle, which ends msg's lifetime: read the result first.
        int result = msg->data.result;
        if (owner) finish(*reinterpret_cast<Transfer*>(owner), result);
    }
    expireOverdue();

    deliverProgress();
    deliverCompletions();
    polling_ = false;
}

void Http::resumePaused() {
    for (const auto& [id, t] : transfers_) {
        t->chunksThisPoll = 0;
        if (!t->paused || !t->inMulti) continue;
        t->paused = false;
        // May hand curl's held chunk to the body callback at once, within this poll's budget.
        CURLcode rc = curl_easy_pause(t->easy, CURLPAUSE_CONT);
        if (rc != CURLE_OK && !t->overLimit && !t->overTime) {
            Log::warn(kTag, "request " + std::to_string(id) + ": resuming failed: " + curl_easy_strerror(rc));
        }
    }
}

// curl checks its time-out only while it runs a transfer; a paused one, or one whose server
// keeps a poll busy, is ended here.
void Http::expireOverdue() {
    const SteadyClock::time_point now = SteadyClock::now();
    for (const auto& [id, t] : transfers_) {
        if (!t->inMulti || now < t->deadline) continue;
        curl_multi_remove_handle(t->multi, t->easy);
        t->inMulti = false;
        t->paused = false;
        HttpResponse& r = t->response;
        r.status = 0;
        r.timedOut = true;
        r.error = "timed out after " + std::to_string(t->timeout.count()) + " ms";
        std::string().swap(r.body);
        t->discardPartial();
        finished_.push_back(id);
    }
}

void Http::deliverProgress() {
    std::vector<RequestId> changed;
    for (const auto& [id, t] : transfers_) {
        if (t->progressChanged && t->progress) changed.push_back(id);
    }
    for (RequestId id : changed) {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;  // cancelled by an earlier callback
        Transfer& t = *it->second;
        t.progressChanged = false;
        // A copy, because the callback may cancel its own request and so destroy t.progress.
        Progress report = t.progress;
        report(t.received, t.total);
    }
}

void Http::deliverCompletions() {
    std::vector<RequestId> ready;
    ready.swap(finished_);
    for (RequestId id : ready) {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        // Only now, so a cancel from a progress callback in this same poll still leaves the
        // target untouched.
        placeDownload(*t);
        if (t->done) t->done(std::move(t->response));
    }
}

void Http::waitForActivity(int ms) {
    if (!finished_.empty() || !multi_) return;
    bool active = false;
    for (const auto& [id, t] : transfers_) {
        if (t->paused) return;  // only poll() moves it on
        active = active || t->inMulti;
    }
    if (!active) return;
    int fds = 0;
    curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, ms, &fds);
}

bool Http::cancel(RequestId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return false;
    transfers_.erase(it);
    return true;
}

}  // namespace engine
