/*
 * Sends the lines of a growing local file to a collector over HTTPS as SQL inserts, and keeps on
 * disk how far it got. Update is a state machine moved on by repeated calls: it asks the collector
 * how far it holds this install, reads a batch in the background, posts it, stores the new offset
 * and starts again. After a batch the offset in memory moves only once the state file is written,
 * so after a kill in between the collector's own answer settles what goes next. Start must succeed
 * before Update does anything. When the file is replaced or cut short, a new segment begins whose
 * offsets carry on from the old ones.
 */
#include "engine/services/AnalyticsUploader.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "engine/core/Threads.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/DataPaths.h"

namespace engine {

namespace {
// A line longer than this cannot go out whole; it is skipped, said so.
constexpr size_t MAX_LINE_BYTES = 1u << 20;

void Warn(const std::string& text) {
    Log::Warning("Analytics upload: " + text);
}

// On the virtual clock a disk step must not end sooner or later with the machine's speed,
// as the HTTP client waits for its answers there: the run repeats exactly.
bool Ready(const auto& future) {
    if (!future.valid()) return false;
    if (HttpClient::Get().Deterministic()) future.wait();
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Four random words of eight hex digits each make the 32 characters that IsInstallId demands when
// the state file is read back.
std::string NewInstallId() {
    std::random_device device;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char buf[9];
        std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(device()));
        id += buf;
    }
    return id;
}

// The id is put between quotes into the SQL of the resume query, so nothing but hex digits may
// come in from the state file.
bool IsInstallId(const std::string& id) {
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c) != 0; });
}

// How many bytes before the acknowledged offset are checked to tell that the outbox is
// still the file read so far.
constexpr uint64_t TAIL_BYTES = 64;

// FNV-1a over the TAIL_BYTES (or fewer, at the start) before `end`; "" when unreadable.
std::string TailCheck(std::istream& in, uint64_t end) {
    // With end = 100 this hashes bytes 36 to 99; with end = 10 it hashes the ten bytes from 0.
    uint64_t from = end > TAIL_BYTES ? end - TAIL_BYTES : 0;
    std::string bytes(end - from, '\0');
    // The caller may have read to the end of the file, and a stream with its fail bit set would
    // refuse the seek.
    in.clear();
    in.seekg(static_cast<std::streamoff>(from));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return "";
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Returns 0 when the file cannot be examined, which the callers take as "no outbox"; size is then
// left as it was.
uint64_t Inode(const std::filesystem::path& file, uint64_t* size = nullptr) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return 0;
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return static_cast<uint64_t>(st.st_ino);
}

// What survives a restart. The offset counts across all segments, while mark.base is the offset at
// which the current file's byte 0 stands: with base 500 and offset 521, the next unsent byte is
// byte 21 of the file.
struct SavedState {
    std::string install;
    uint64_t offset = 0, segment = 0;
    AnalyticsOutboxMark mark;
};

bool WriteState(const std::filesystem::path& file, const SavedState& state) {
    std::string error;
    nlohmann::json j = {{"install", state.install},  {"offset", state.offset},
                        {"segment", state.segment},  {"base", state.mark.base},
                        {"inode", state.mark.inode}, {"tail", state.mark.tail}};
    if (WriteFileAtomic(file, j.dump() + "\n", &error)) return true;
    Warn("offset not written: " + error);
    return false;
}

// One table row for one outbox line. The raw line travels along with the columns taken from it,
// and a line that does not parse as a JSON object still makes a row, of kind "invalid". The end
// column is what the resume query later asks the maximum of, so it must be on the same scale as
// the saved offset.
nlohmann::json Row(const std::string& install, uint64_t offset, uint64_t end,
                   const std::string& line) {
    nlohmann::json row = {{"install", install}, {"offset", offset}, {"end", end}, {"line", line}};
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        row["kind"] = "invalid";
        return row;
    }
    // A missing key or one of another type gives an empty string here and 0 in the helper below,
    // so an odd event does not stop the batch.
    auto text = [&](const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto number = [&](const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    row["kind"] = text("kind");
    row["event"] = text("id");
    row["status"] = text("status");
    row["value"] = j.contains("amount") ? number("amount") : number("value");
    row["t"] = number("t");
    return row;
}
}  // namespace

AnalyticsUploader& AnalyticsUploader::Get() {
    return WorldServices().Get<AnalyticsUploader>();
}

AnalyticsUploader::~AnalyticsUploader() {
    Stop();
}

// The name goes into the SQL text unquoted, so only letters, digits and underscores pass, in one
// part or two joined by a dot, and no part may start with a digit. "stats.events" passes;
// ".events", "stats.", "a.b.c" and "a.1b" do not. The last return catches a trailing dot.
bool AnalyticsUploader::IsSafeTableName(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    bool partStart = true;
    int dots = 0;
    for (char c : name) {
        if (c == '.') {
            if (partStart || ++dots > 1) return false;
            partStart = true;
            continue;
        }
        bool ok = std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
                  (!partStart && std::isdigit(static_cast<unsigned char>(c)));
        if (!ok) return false;
        partStart = false;
    }
    return !partStart;
}

std::string AnalyticsUploader::QueryUrl(const std::string& query) const {
    std::string url = settings_.url;
    url += url.find('?') == std::string::npos ? "?" : "&";
    return url + "query=" + HttpClient::Encode(query);
}

// Stops any earlier run, checks the settings and loads the saved state. False means nothing will
// be sent, because running_ stays false and Update returns at once.
bool AnalyticsUploader::Start(AnalyticsUploadSettings settings) {
    Stop();
    if (settings.url.empty()) return false;
    if (!HttpClient::IsHttpsUrl(settings.url)) {
        Warn("the collector must be an https:// URL; not sending to \"" + settings.url + "\"");
        return false;
    }
    if (!IsSafeTableName(settings.table)) {
        Warn("\"" + settings.table + "\" is not a table name; not sending");
        return false;
    }
    // Zero lines or bytes per batch would make ReadBatch return nothing for ever, so both limits
    // get a floor.
    settings.batchLines = std::max<size_t>(1, settings.batchLines);
    settings.batchBytes = std::clamp<size_t>(settings.batchBytes, 1024, MAX_LINE_BYTES);
    settings_ = std::move(settings);
    install_.clear();
    offset_ = 0;
    segment_ = 0;
    mark_ = {};
    std::string text;
    std::error_code ec;
    if (std::filesystem::exists(settings_.stateFile, ec) && ReadFile(settings_.stateFile, text)) {
        auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_object() && j.value("install", std::string()).size() == 32 &&
            IsInstallId(j.value("install", std::string())) && j["offset"].is_number_unsigned()) {
            install_ = j["install"].get<std::string>();
            offset_ = j["offset"].get<uint64_t>();
            // Older files hold only the two above: one segment from byte 0.
            auto number = [&](const char* key) {
                auto it = j.find(key);
                return it != j.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
            };
            segment_ = number("segment");
            // The base may not lie past the offset, or the position within the file, offset minus
            // base, would wrap below zero.
            mark_.base = std::min(number("base"), offset_);
            mark_.inode = number("inode");
            auto tail = j.find("tail");
            mark_.tail = tail != j.end() && tail->is_string() ? tail->get<std::string>() : "";
        } else {
            Warn(settings_.stateFile.filename().string() + " is damaged; starting over");
        }
    }
    if (install_.empty()) {
        install_ = NewInstallId();
        offset_ = 0;
        // The new id must be on disk before any row carries it; otherwise the next start would
        // make another id and send the same lines again under it.
        if (!WriteState(settings_.stateFile, {install_, offset_, segment_, mark_})) return false;
    }
    running_ = true;
    resumed_ = false;
    newSegment_ = false;
    retrying_ = false;
    paused_ = false;
    phase_ = Phase::Idle;
    failures_ = 0;
    nextAttempt_ = 0;
    return true;
}

void AnalyticsUploader::Stop() {
    // The answer callbacks hold this object's pointer, so the request is cancelled before the
    // object can go away.
    if (request_) HttpClient::Get().Cancel(request_);
    request_ = 0;
    // A write under way finishes; its offset is the one on disk.
    if (committing_.valid()) committing_.wait();
    if (reading_.valid()) reading_.wait();
    running_ = false;
    phase_ = Phase::Idle;
}

// Goes back to Idle with a wait that doubles with each failure in a row. With retrySeconds 5 and
// maxRetrySeconds 60 the waits are 5, 10, 20, 40, then 60 from there on. Only the first and every
// tenth failure are logged.
void AnalyticsUploader::Fail(double now, const std::string& why) {
    ++failures_;
    double wait = settings_.retrySeconds;
    for (int i = 1; i < failures_ && wait < settings_.maxRetrySeconds; ++i) wait *= 2;
    wait = std::min(wait, settings_.maxRetrySeconds);
    if (failures_ == 1 || failures_ % 10 == 0)
        Warn(why + "; trying again in " + std::to_string(static_cast<int>(wait)) + " s");
    nextAttempt_ = now + wait;
    phase_ = Phase::Idle;
}

// Works from its arguments alone, as it runs in the background while the uploader waits in
// Phase::Reading. Positions here are bytes in the file; mark.base is added only for the rows. An
// empty result with begin equal to end means nothing complete could be read, and replaced means
// the file is not the one the mark describes.
AnalyticsBatch AnalyticsUploader::ReadBatch(const std::filesystem::path& outbox, uint64_t begin,
                                            const AnalyticsOutboxMark& mark,
                                            const std::string& install, size_t maxLines,
                                            size_t maxBytes) {
    AnalyticsBatch batch;
    batch.begin = batch.end = begin;
    uint64_t size = 0;
    batch.inode = Inode(outbox, &size);
    std::ifstream in(outbox, std::ios::binary);
    if (!in || batch.inode == 0) return batch;
    // Another file, or one cut shorter or rewritten below what went out: a new outbox.
    if ((mark.inode != 0 && batch.inode != mark.inode) || size < begin ||
        (!mark.tail.empty() && TailCheck(in, begin) != mark.tail)) {
        batch.replaced = true;
        return batch;
    }
    in.clear();
    in.seekg(static_cast<std::streamoff>(begin));
    if (!in) return batch;
    std::string line;
    uint64_t at = begin;
    // The byte limit is checked before each line, so the last row may carry the body past
    // maxBytes.
    while (batch.lines < maxLines && batch.body.size() < maxBytes) {
        line.clear();
        char c;
        bool complete = false;
        while (in.get(c)) {
            if (c == '\n') {
                complete = true;
                break;
            }
            // Stores at most one byte over the limit, enough to tell below that the line is too
            // long, while the loop still reads on to its newline without keeping the rest in
            // memory.
            if (line.size() <= MAX_LINE_BYTES) line.push_back(c);
        }
        // A line still being written waits for its newline.
        if (!complete) break;
        uint64_t next = in.tellg() < 0 ? at + line.size() + 1 : static_cast<uint64_t>(in.tellg());
        if (line.size() > MAX_LINE_BYTES) {
            Warn("line at byte " + std::to_string(at) + " is too long; skipped");
        } else {
            batch.body += Row(install, mark.base + at, mark.base + next, line).dump();
            batch.body += '\n';
            ++batch.lines;
        }
        // A skipped line moves the end too, or the same long line would be met again in every
        // batch. A 20-byte line at byte 100 puts the next one at 121, its newline counted.
        at = next;
        batch.end = at;
    }
    // Covers the bytes just before the batch's end, which is where the next read begins, so that
    // read can compare the same bytes.
    batch.tail = TailCheck(in, batch.end);
    return batch;
}

void AnalyticsUploader::StartSegment(double now) {
    // The collector is asked first, so the new segment follows whatever it holds.
    newSegment_ = true;
    retrying_ = false;  // a batch of the old file is not sent again in the new segment
    resumed_ = false;
    phase_ = Phase::Idle;
    nextAttempt_ = now;
}

void AnalyticsUploader::Update(double now) {
    if (!running_ || paused_) return;
    // The HTTP callbacks are given no time of their own and use this one for their retry waits.
    lastNow_ = now;
    switch (phase_) {
        case Phase::Idle: {
            if (now < nextAttempt_) return;
            if (!resumed_) {
                // What the collector already holds for this install wins over our offset.
                phase_ = Phase::Resuming;
                HttpRequest r;
                r.url = QueryUrl("SELECT max(end) FROM " + settings_.table + " WHERE install = '" +
                                 install_ + "' FORMAT TabSeparated");
                r.maxBytes = 256;
                request_ = HttpClient::Get().Send(std::move(r), [this](HttpResponse response) {
                    request_ = 0;
                    OnResumeAnswer(response, lastNow_);
                });
                return;
            }
            if (retrying_) {
                // After a failed insert the same rows go again, byte for byte, so that a
                // replicated table drops them as a block it already holds; what the
                // collector says it holds decides whether they are needed at all.
                retrying_ = false;
                // An unmoved position means the collector does not hold the batch, so it goes
                // again. Had a batch of bytes 100 to 300 landed, the answer would have moved the
                // position to 300, and a fresh batch is read from there.
                if (Local() == batch_.begin) {
                    SendBatch();
                    return;
                }
            }
            uint64_t size = 0;
            uint64_t inode = Inode(settings_.outbox, &size);
            // A cheap look at inode and size before a read is started; a file rewritten in place
            // at the same or a greater size is caught by the tail check in ReadBatch.
            if (inode != 0 && ((mark_.inode != 0 && inode != mark_.inode) || size < Local())) {
                StartSegment(now);
                return;
            }
            if (inode == 0 || size == Local()) {
                caughtUp_ = true;
                nextAttempt_ = now + settings_.intervalSeconds;
                return;
            }
            caughtUp_ = false;
            phase_ = Phase::Reading;
            reading_ = engine::RunAsync(ReadBatch, settings_.outbox, Local(), mark_,
                                  install_, settings_.batchLines, settings_.batchBytes);
            return;
        }
        case Phase::Reading: {
            if (!Ready(reading_)) return;
            batch_ = reading_.get();
            if (batch_.replaced) {
                StartSegment(now);
                return;
            }
            // The file has grown but holds no whole new line yet, or could not be read; try again
            // after the usual interval.
            if (batch_.end == batch_.begin) {
                phase_ = Phase::Idle;
                nextAttempt_ = now + settings_.intervalSeconds;
                return;
            }
            if (batch_.lines == 0) {  // only skipped lines: move past them
                Commit();
                return;
            }
            SendBatch();
            return;
        }
        case Phase::Committing: {
            if (!Ready(committing_)) return;
            if (committing_.get()) {
                // batch_.end is a position in the file, so the base turns it back into the offset
                // across segments.
                offset_ = mark_.base + batch_.end;
                mark_.inode = batch_.inode;
                mark_.tail = batch_.tail;
                phase_ = Phase::Idle;
                nextAttempt_ = now;  // more may be waiting
            } else {
                // The rows have landed but the file does not say so; asking the collector first
                // keeps them from being sent twice.
                resumed_ = false;  // the collector knows better than our file now
                Fail(now, "the offset could not be written");
            }
            return;
        }
        case Phase::Resuming:
        case Phase::Sending:
            return;  // waiting for the collector
    }
}

void AnalyticsUploader::OnResumeAnswer(const HttpResponse& response, double now) {
    if (response.status != 200) {
        Fail(now, response.Answered() ? "collector answered HTTP " + std::to_string(response.status)
                                      : "collector unreachable (" + response.error + ")");
        return;
    }
    std::string text = response.body;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    uint64_t held = 0;
    try {
        size_t used = 0;
        held = text.empty() ? 0 : std::stoull(text, &used);
        // stoull stops at the first character that is not a digit, so "12x" would pass as 12
        // without this check.
        if (used != text.size()) throw std::invalid_argument(text);
    } catch (const std::exception&) {
        Fail(now, "collector gave an unreadable offset");
        return;
    }
    resumed_ = true;
    failures_ = 0;
    phase_ = Phase::Idle;
    bool changed = false;
    // A smaller answer leaves the offset alone: skipped lines move it forward without leaving any
    // row at the collector.
    if (held > offset_) {
        // A batch landed but its offset was never written (killed in between); the bytes
        // before the new offset were not checked here.
        offset_ = held;
        mark_.tail.clear();
        changed = true;
    }
    if (newSegment_) {
        newSegment_ = false;
        ++segment_;
        // The new file's byte 0 takes the current offset: at offset 500, a first line of 20 bytes
        // and its newline goes out as 500 to 521. Inode 0 and an empty tail switch off the file
        // checks until the first batch of this file is committed. This comes after the held offset
        // is applied, so the segment cannot overlap rows already there.
        mark_ = {offset_, 0, ""};
        changed = true;
        Log::Info("Analytics upload: " + settings_.outbox.filename().string() +
                  " was replaced or cut short; its lines go out from the first (segment " +
                  std::to_string(segment_) + ")");
    }
    if (changed) WriteState(settings_.stateFile, {install_, offset_, segment_, mark_});
}

void AnalyticsUploader::SendBatch() {
    phase_ = Phase::Sending;
    HttpRequest r;
    r.url = QueryUrl("INSERT INTO " + settings_.table + " FORMAT JSONEachRow");
    r.post = true;
    r.body = batch_.body;  // kept for a retry
    r.headers.emplace_back("Content-Type", "application/x-ndjson");
    r.maxBytes = 64 * 1024;
    request_ = HttpClient::Get().Send(std::move(r), [this](HttpResponse response) {
        request_ = 0;
        OnInsertAnswer(response, lastNow_);
    });
}

void AnalyticsUploader::OnInsertAnswer(const HttpResponse& response, double now) {
    if (response.status != 200) {
        // The batch may still have landed (an answer lost on the way): ask again first.
        resumed_ = false;
        retrying_ = true;
        Fail(now, response.Answered()
                      ? "collector answered HTTP " + std::to_string(response.status) + ": " +
                            response.body.substr(0, 200)
                      : "collector unreachable (" + response.error + ")");
        return;
    }
    failures_ = 0;
    Commit();
}

// Writes the state as it will be after the batch, while the members keep their old values until
// Update sees that the write succeeded.
void AnalyticsUploader::Commit() {
    phase_ = Phase::Committing;
    AnalyticsOutboxMark next{mark_.base, batch_.inode, batch_.tail};
    committing_ = engine::RunAsync(WriteState, settings_.stateFile,
                             SavedState{install_, mark_.base + batch_.end, segment_, next});
}

// Drives Update and the HTTP client in a blocking loop for at most the given real time. It leaves
// early when the outbox is used up or when the next attempt lies beyond the limit; a step still
// under way at the limit is left for later Update calls.
void AnalyticsUploader::Flush(double seconds) {
    if (!running_ || paused_) return;
    // The interval between batches does not apply; a failure's wait still does.
    if (failures_ == 0) nextAttempt_ = 0;
    caughtUp_ = false;
    // The loop's clock carries on from the last time given to Update, so waits set earlier stay
    // comparable.
    const double start = lastNow_;
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (elapsed >= seconds) break;
        Update(start + elapsed);
        HttpClient::Get().Poll();
        if (phase_ == Phase::Idle && (caughtUp_ || nextAttempt_ > start + seconds)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!caughtUp_) Warn("lines still waiting at the end of " + std::to_string(seconds) + " s");
}

void AnalyticsUploader::SetPaused(bool paused) {
    // The flush must come before paused_ is set, because both Flush and Update return at once when
    // paused.
    if (paused && !paused_) Flush(FLUSH_SECONDS);
    paused_ = paused;
    // On resuming, the next Update may act immediately, even if a failure's wait was still
    // running.
    if (!paused) nextAttempt_ = 0;
}

}  // namespace engine
