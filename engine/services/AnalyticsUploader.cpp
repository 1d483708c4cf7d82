#include "engine/services/AnalyticsUploader.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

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

bool IsInstallId(const std::string& id) {
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c) != 0; });
}

bool WriteState(const std::filesystem::path& file, const std::string& install, uint64_t offset) {
    std::string error;
    nlohmann::json j = {{"install", install}, {"offset", offset}};
    if (WriteFileAtomic(file, j.dump() + "\n", &error)) return true;
    Warn("offset not written: " + error);
    return false;
}

nlohmann::json Row(const std::string& install, uint64_t offset, uint64_t end,
                   const std::string& line) {
    nlohmann::json row = {{"install", install}, {"offset", offset}, {"end", end}, {"line", line}};
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        row["kind"] = "invalid";
        return row;
    }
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
    settings.batchLines = std::max<size_t>(1, settings.batchLines);
    settings.batchBytes = std::clamp<size_t>(settings.batchBytes, 1024, MAX_LINE_BYTES);
    settings_ = std::move(settings);
    install_.clear();
    offset_ = 0;
    std::string text;
    std::error_code ec;
    if (std::filesystem::exists(settings_.stateFile, ec) && ReadFile(settings_.stateFile, text)) {
        auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_object() && j.value("install", std::string()).size() == 32 &&
            IsInstallId(j.value("install", std::string())) && j["offset"].is_number_unsigned()) {
            install_ = j["install"].get<std::string>();
            offset_ = j["offset"].get<uint64_t>();
        } else {
            Warn(settings_.stateFile.filename().string() + " is damaged; starting over");
        }
    }
    if (install_.empty()) {
        install_ = NewInstallId();
        offset_ = 0;
        if (!WriteState(settings_.stateFile, install_, offset_)) return false;
    }
    running_ = true;
    resumed_ = false;
    phase_ = Phase::Idle;
    failures_ = 0;
    nextAttempt_ = 0;
    return true;
}

void AnalyticsUploader::Stop() {
    if (request_) HttpClient::Get().Cancel(request_);
    request_ = 0;
    // A write under way finishes; its offset is the one on disk.
    if (committing_.valid()) committing_.wait();
    if (reading_.valid()) reading_.wait();
    running_ = false;
    phase_ = Phase::Idle;
}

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

AnalyticsBatch AnalyticsUploader::ReadBatch(const std::filesystem::path& outbox, uint64_t begin,
                                            const std::string& install, size_t maxLines,
                                            size_t maxBytes) {
    AnalyticsBatch batch;
    batch.begin = batch.end = begin;
    std::ifstream in(outbox, std::ios::binary);
    if (!in) return batch;
    in.seekg(static_cast<std::streamoff>(begin));
    if (!in) return batch;
    std::string line;
    uint64_t at = begin;
    while (batch.lines < maxLines && batch.body.size() < maxBytes) {
        line.clear();
        char c;
        bool complete = false;
        while (in.get(c)) {
            if (c == '\n') {
                complete = true;
                break;
            }
            if (line.size() <= MAX_LINE_BYTES) line.push_back(c);
        }
        // A line still being written waits for its newline.
        if (!complete) break;
        uint64_t next = in.tellg() < 0 ? at + line.size() + 1 : static_cast<uint64_t>(in.tellg());
        if (line.size() > MAX_LINE_BYTES) {
            Warn("line at byte " + std::to_string(at) + " is too long; skipped");
        } else {
            batch.body += Row(install, at, next, line).dump();
            batch.body += '\n';
            ++batch.lines;
        }
        at = next;
        batch.end = at;
    }
    return batch;
}

void AnalyticsUploader::Update(double now) {
    if (!running_) return;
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
            std::error_code ec;
            auto size = std::filesystem::file_size(settings_.outbox, ec);
            if (ec || size <= offset_) {
                nextAttempt_ = now + settings_.intervalSeconds;
                return;
            }
            phase_ = Phase::Reading;
            reading_ = engine::RunAsync(ReadBatch, settings_.outbox, offset_, install_,
                                        settings_.batchLines, settings_.batchBytes);
            return;
        }
        case Phase::Reading: {
            if (!Ready(reading_)) return;
            batch_ = reading_.get();
            if (batch_.end == batch_.begin) {
                phase_ = Phase::Idle;
                nextAttempt_ = now + settings_.intervalSeconds;
                return;
            }
            if (batch_.lines == 0) {  // only skipped lines: move past them
                phase_ = Phase::Committing;
                committing_ =
                    engine::RunAsync(WriteState, settings_.stateFile, install_, batch_.end);
                return;
            }
            phase_ = Phase::Sending;
            HttpRequest r;
            r.url = QueryUrl("INSERT INTO " + settings_.table + " FORMAT JSONEachRow");
            r.post = true;
            r.body = std::move(batch_.body);
            r.headers.emplace_back("Content-Type", "application/x-ndjson");
            r.maxBytes = 64 * 1024;
            request_ = HttpClient::Get().Send(std::move(r), [this](HttpResponse response) {
                request_ = 0;
                OnInsertAnswer(response, lastNow_);
            });
            return;
        }
        case Phase::Committing: {
            if (!Ready(committing_)) return;
            if (committing_.get()) {
                offset_ = batch_.end;
                phase_ = Phase::Idle;
                nextAttempt_ = now;  // more may be waiting
            } else {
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
        if (used != text.size()) throw std::invalid_argument(text);
    } catch (const std::exception&) {
        Fail(now, "collector gave an unreadable offset");
        return;
    }
    resumed_ = true;
    failures_ = 0;
    phase_ = Phase::Idle;
    if (held > offset_) {
        // A batch landed but its offset was never written (killed in between).
        offset_ = held;
        WriteState(settings_.stateFile, install_, offset_);
    }
}

void AnalyticsUploader::OnInsertAnswer(const HttpResponse& response, double now) {
    if (response.status != 200) {
        // The batch may still have landed (an answer lost on the way): ask again first.
        resumed_ = false;
        Fail(now, response.Answered()
                      ? "collector answered HTTP " + std::to_string(response.status) + ": " +
                            response.body.substr(0, 200)
                      : "collector unreachable (" + response.error + ")");
        return;
    }
    failures_ = 0;
    phase_ = Phase::Committing;
    committing_ = engine::RunAsync(WriteState, settings_.stateFile, install_, batch_.end);
}

}  // namespace engine
