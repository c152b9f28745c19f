#pragma once
// Asynchronous HTTP for the frame loop. Nothing here blocks and no thread is started: transfers
// advance inside poll(), which the engine calls once per frame, and every callback (progress and
// completion) runs from poll() on the thread that calls it, in the frame the event is noticed.
// Callbacks may start or cancel requests; they must not destroy the Http object.
//
// A hostile or broken server cannot take the game down with it: a body is held to a size
// (decoded, so a small compressed body cannot unpack into gigabytes), the total time-out holds
// from the first byte to the last whatever the server sends, and one poll() moves data for at
// most about pollBudget before it leaves the rest to the next frame.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Settings.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

namespace engine {

inline constexpr IntSetting kHttpMaxBodyBytes{
    .key = "http.max_body_bytes", .fallback = 16 << 20, .min = 1024, .max = std::int64_t{1} << 32,
    .meaning = "largest response body kept in memory, after decoding, bytes"};
inline constexpr IntSetting kHttpMaxDownloadBytes{
    .key = "http.max_download_bytes", .fallback = std::int64_t{512} << 20, .min = 1024, .max = std::int64_t{1} << 40,
    .meaning = "largest file a download may write, after decoding, bytes"};

class Http {
public:
    struct Config {
        std::chrono::milliseconds connectTimeout{10'000};
        // A server that accepts but never answers ends as a network failure after this.
        std::chrono::milliseconds totalTimeout{30'000};
        std::string userAgent = "ShopLink";
        int maxRedirects = 5;
        // A larger body fails the request (status 0, error set) and is not kept.
        std::uint64_t maxBodyBytes = static_cast<std::uint64_t>(kHttpMaxBodyBytes.fallback);
        std::uint64_t maxDownloadBytes = static_cast<std::uint64_t>(kHttpMaxDownloadBytes.fallback);
        // Data moved per poll() stops once this has passed (each transfer still gets one chunk).
        std::chrono::microseconds pollBudget{3'000};
    };

    // Never 0, never reused within one Http.
    using RequestId = std::uint64_t;
    using Done = std::function<void(HttpResponse)>;
    // total is 0 while the size is unknown.
    using Progress = std::function<void(std::uint64_t received, std::uint64_t total)>;

    Http();
    explicit Http(Config config);
    // Drops unfinished requests without calling them back.
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    RequestId get(std::string url, Done done, HttpHeaders headers = {}, Progress progress = {});
    RequestId post(std::string url, std::string body, Done done, HttpHeaders headers = {});
    RequestId put(std::string url, std::string body, Done done, HttpHeaders headers = {});
    RequestId send(HttpRequest request, Done done, Progress progress = {});

    // Streams the body to a temporary file beside path and renames it over path only on a 2xx
    // answer, so path never holds a partial or error body. The response carries no body.
    RequestId downloadToFile(std::string url, std::filesystem::path path, Progress progress, Done done);

    // The request's callbacks are never called after this (the usual reason to cancel is that
    // their owner is going away). False if the id is unknown or already completed.
    bool cancel(RequestId id);

    void poll();
    // Blocks until a transfer has something for poll() or ms pass. For tests and tools only:
    // the frame loop must not wait here.
    void waitForActivity(int ms);

    std::size_t pending() const { return transfers_.size(); }
    const Config& config() const { return config_; }

private:
    struct Transfer;

    Transfer& adopt(std::unique_ptr<Transfer> transfer);
    void launch(Transfer& transfer, const HttpRequest& request);
    void finish(Transfer& transfer, int curlResult);
    void failLater(Transfer& transfer, std::string error);
    void resumePaused();
    void expireOverdue();
    void placeDownload(Transfer& transfer);
    void deliverProgress();
    void deliverCompletions();

    Config config_;
    void* multi_ = nullptr;  // CURLM*, kept out of this header
    RequestId nextId_ = 1;
    std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
    std::vector<RequestId> finished_;  // completed, in order, awaiting their callback
    bool polling_ = false;
    // When the current poll() stops moving data; transfers read it in their body callback.
    std::chrono::steady_clock::time_point budgetEnd_{};
};

}  // namespace engine
