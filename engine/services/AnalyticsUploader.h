#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

namespace engine {

struct HttpResponse;

struct AnalyticsUploadSettings {
    // The collector: an analytics database's HTTP interface taking
    // "INSERT INTO <table> FORMAT JSONEachRow" in the query string. https:// only; empty: off.
    std::string url;
    std::string table = "analytics";
    size_t batchLines = 200;
    size_t batchBytes = 256 * 1024;
    double intervalSeconds = 5;  // between batches once the outbox is empty
    double retrySeconds = 1;     // first wait after a failure, doubled up to maxRetrySeconds
    double maxRetrySeconds = 60;
    std::filesystem::path outbox;     // analytics.jsonl
    std::filesystem::path stateFile;  // install id and the acknowledged offset
};

// Where the uploader stands in the current outbox file. Rows carry offsets in the install's
// stream: byte 0 of the current outbox is `base`, so an outbox that was replaced or shrank
// starts a new segment whose offsets follow everything the collector holds.
struct AnalyticsOutboxMark {
    uint64_t base = 0;
    uint64_t inode = 0;  // of the outbox file; 0 when not known yet
    std::string tail;    // check of the acknowledged bytes just before the offset; "" unknown
};

// One batch of whole lines of the outbox, as collector rows.
struct AnalyticsBatch {
    uint64_t begin = 0, end = 0;  // byte range of the outbox file
    size_t lines = 0;
    std::string body;  // one JSON object per line
    // The file is not the one read so far (another inode, shorter than `begin`, or other
    // bytes before it): nothing was read.
    bool replaced = false;
    uint64_t inode = 0;
    std::string tail;  // the check of the bytes just before `end`
};

// Sends the new lines of the analytics outbox to the collector in the background. Each
// row carries the install id and the line's byte offset; the offset of the last
// acknowledged byte is written (atomically) only after the collector's answer. At start
// the collector is asked for the largest end offset it holds for this install, so a batch
// that landed just before a kill is not sent again. An outbox that was replaced or shrank
// goes out from its first line under a new segment.
class AnalyticsUploader {
public:
    static constexpr const char* STATE_FILE_NAME = "analytics_upload.json";
    // How long quitting or going to the background waits for the last lines.
    static constexpr double FLUSH_SECONDS = 2;

    // The World's uploader.
    static AnalyticsUploader& Get();
    AnalyticsUploader() = default;
    ~AnalyticsUploader();
    AnalyticsUploader(const AnalyticsUploader&) = delete;
    AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

    // False (logged) when the settings cannot work; the uploader then stays off.
    bool Start(AnalyticsUploadSettings settings);
    // Once per frame on the main thread; `now` in seconds.
    void Update(double now);
    void Stop();
    // Sends what the outbox holds now, waiting at most `seconds` of real time (the
    // answers come through the HTTP client's Poll, run here). For quitting and going to
    // the background.
    void Flush(double seconds);
    // While paused (the application in the background) nothing is sent.
    void SetPaused(bool paused);
    bool Running() const { return running_; }
    uint64_t AcknowledgedOffset() const { return offset_; }

    // Builds the rows of the whole lines in [begin, ...) of the outbox file within the
    // limits, offsets counted from `mark.base`. Lines that are not JSON objects still go
    // out, kind "invalid", with their text.
    static AnalyticsBatch ReadBatch(const std::filesystem::path& outbox, uint64_t begin,
                                    const AnalyticsOutboxMark& mark, const std::string& install,
                                    size_t maxLines, size_t maxBytes);
    // A table name the query may hold: letters, digits, '_' and one '.' between parts.
    static bool IsSafeTableName(const std::string& name);

private:
    enum class Phase { Idle, Resuming, Reading, Sending, Committing };
    void Fail(double now, const std::string& why);
    void OnResumeAnswer(const HttpResponse& response, double now);
    void OnInsertAnswer(const HttpResponse& response, double now);
    void StartSegment(double now);
    void Commit();
    void SendBatch();
    uint64_t Local() const { return offset_ - mark_.base; }
    std::string QueryUrl(const std::string& query) const;

    AnalyticsUploadSettings settings_;
    bool running_ = false;
    bool resumed_ = false;
    Phase phase_ = Phase::Idle;
    std::string install_;
    uint64_t offset_ = 0;  // acknowledged, in the install's stream
    uint64_t segment_ = 0;
    AnalyticsOutboxMark mark_;
    bool newSegment_ = false;
    bool caughtUp_ = false;
    bool retrying_ = false;  // batch_ failed and goes again unless the collector holds it
    bool paused_ = false;
    double nextAttempt_ = 0;
    double lastNow_ = 0;
    int failures_ = 0;
    uint64_t request_ = 0;
    std::future<AnalyticsBatch> reading_;
    std::future<bool> committing_;
    AnalyticsBatch batch_;
};

}  // namespace engine
