#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct HttpRequest {
    std::string url;  // https:// only; anything else fails without a connection
    std::vector<std::pair<std::string, std::string>> headers;
    // Bodies longer than this fail (checked against Content-Length and while reading).
    size_t maxBytes = 1u << 20;
    double connectTimeoutSeconds = 10;
    double totalTimeoutSeconds = 30;
    // When above 0: the request ends once no byte has come for this long (whole seconds).
    double stallTimeoutSeconds = 0;
    // When set, a 200 body goes to this file instead of memory: written beside it under a
    // temporary name and renamed into place only once complete; nothing is left otherwise.
    std::filesystem::path saveTo;
    // When set, the request is a POST of these bytes; otherwise a GET.
    bool post = false;
    std::string body;
};

struct HttpResponse {
    // 0 when no complete HTTP answer arrived (no connection, timeout, body cut short or too
    // long, refused redirect, certificate not trusted); `error` then says why.
    long status = 0;
    std::string body;  // empty for a body saved to `saveTo`
    size_t bodyBytes = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string error;
    std::string effectiveUrl;  // after redirects
    // No answer within the request's connect or total timeout; `timeoutSeconds` is the one
    // that ran out.
    bool timedOut = false;
    double timeoutSeconds = 0;

    bool Answered() const { return status != 0; }
    // The last header of that name (case-insensitive); empty when absent.
    std::string Header(const std::string& name) const;
};

// Network settings shared by every request of the process.
struct HttpSettings {
    // Certificates to trust instead of the system's (tests trust their own server this way).
    // Verification itself is never switched off.
    std::string caBundle;
};

// The platform's HTTP client. Requests run on a worker; finished answers are handed to the
// main thread by Poll, called once per frame, so callbacks never run on another thread.
class HttpClient {
public:
    using Callback = std::function<void(HttpResponse)>;
    virtual ~HttpClient() = default;

    // Returns an id for Cancel; the callback runs from a later Poll (never from Send).
    virtual uint64_t Send(HttpRequest request, Callback done) = 0;
    // The callback of a request not yet delivered never runs.
    virtual void Cancel(uint64_t id) = 0;
    virtual void Poll() = 0;
    virtual size_t InFlight() const = 0;
    // Virtual-clock runs: Poll waits until every request sent so far has ended, so each
    // answer arrives in the frame after its request however long the network takes.
    virtual void SetDeterministic(bool on) { deterministic_ = on; }
    bool Deterministic() const { return deterministic_; }
    // Virtual-clock runs: a request that timed out cost its timeout in game time too. The
    // game-clock time (Time::RealTimeSinceStartup) by which the answers Poll delivered had
    // timed out, measured from their Send; 0 when none did. Cleared by the call.
    double TakeClockTarget() {
        double t = clockTarget_;
        clockTarget_ = 0;
        return t;
    }

    // The process's client: the one installed by the platform layer, or one that answers
    // every request with an error (builds without a network backend).
    static HttpClient& Get();
    static void Install(std::unique_ptr<HttpClient> client);
    static HttpSettings& Settings();

    // True for an absolute https:// URL (scheme compared without case).
    static bool IsHttpsUrl(const std::string& url);
    // Percent-encodes everything but unreserved characters, for a query value or path part.
    static std::string Encode(std::string_view text);

protected:
    // For Poll in deterministic mode: a timed-out answer to a request sent at `sentAt`.
    void NoteTimedOut(double sentAt, const HttpResponse& r) {
        if (deterministic_ && r.timedOut && sentAt + r.timeoutSeconds > clockTarget_)
            clockTarget_ = sentAt + r.timeoutSeconds;
    }
    bool deterministic_ = false;
    double clockTarget_ = 0;
};

}  // namespace engine
