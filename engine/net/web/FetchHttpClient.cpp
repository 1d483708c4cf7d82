/*
 * Passes HTTPS requests to the page's script and hands the answers out in Poll. Send gives the
 * page an id and keeps the request under it in requests_; the page later calls
 * engine_web_fetch_done with that id, which builds the response and finds the client through
 * g_client. Answer then moves the request to finished_ for the next Poll. Nothing is locked, so
 * all of this has to run on one thread.
 */
#include "engine/net/web/FetchHttpClient.h"

#include <deque>
#include <map>
#include <string>

#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

#include "engine/storage/DataPaths.h"

extern "C" {
// `headersJson` points into a local string of Send, so it is valid just during the call. Times are
// in milliseconds.
void engine_web_fetch(int id, const char* url, int post, const char* headersJson, const char* body,
                       int bodyBytes, double maxBytes, double connectMs, double totalMs);
void engine_web_fetch_cancel(int id);
}

namespace engine {

namespace {
class FetchHttpClient;
// The page's answer carries an id but no object pointer, so the exported function finds the client
// here.
FetchHttpClient* g_client = nullptr;

class FetchHttpClient : public HttpClient {
public:
    FetchHttpClient() { g_client = this; }
    ~FetchHttpClient() override {
        for (auto& [id, r] : requests_) engine_web_fetch_cancel(static_cast<int>(id));
        // A newer client may have taken the pointer already and must keep it.
        if (g_client == this) g_client = nullptr;
    }

    uint64_t Send(HttpRequest request, Callback done) override {
        const uint64_t id = nextId_++;
        if (!IsHttpsUrl(request.url)) {
            HttpResponse r;
            r.error = "only https:// URLs are fetched";
            // Queued and not called here, because a callback must not run inside Send.
            finished_.push_back({std::move(done), std::move(r), id});
            return id;
        }
        nlohmann::json headers = nlohmann::json::array();
        // An array of pairs, such as [["accept","text/html"]], keeps order and repeated names,
        // which a JSON object would not.
        for (auto& [name, value] : request.headers) headers.push_back({name, value});
        const std::string headerText = headers.dump();
        engine_web_fetch(static_cast<int>(id), request.url.c_str(), request.post ? 1 : 0,
                          headerText.c_str(), request.body.data(),
                          static_cast<int>(request.body.size()),
                          static_cast<double>(request.maxBytes),
                          request.connectTimeoutSeconds * 1000, request.totalTimeoutSeconds * 1000);
        requests_[id] = {std::move(request), std::move(done)};
        return id;
    }

    // An id is in one of the two lists at most. The page is told only while the request is still
    // waiting for its answer.
    void Cancel(uint64_t id) override {
        if (requests_.erase(id)) engine_web_fetch_cancel(static_cast<int>(id));
        for (auto it = finished_.begin(); it != finished_.end(); ++it)
            if (it->id == id) {
                finished_.erase(it);
                break;
            }
    }

    void Poll() override {
        // Taken out first, so a callback that sends a request changes finished_ and not the list
        // being walked; what it adds waits for the next Poll.
        auto ready = std::move(finished_);
        finished_.clear();
        for (auto& f : ready)
            if (f.done) f.done(std::move(f.response));
    }

    size_t InFlight() const override { return requests_.size() + finished_.size(); }

    // Ends the wait for one id: a 200 body goes to its file if asked, and the callback is queued
    // for Poll.
    void Answer(uint64_t id, HttpResponse response) {
        auto it = requests_.find(id);
        if (it == requests_.end()) return;  // cancelled meanwhile
        Pending p = std::move(it->second);
        requests_.erase(it);
        if (response.Answered() && response.status == 200 && !p.request.saveTo.empty()) {
            // Complete bodies only reach the file: written beside it, then renamed.
            std::string why;
            if (!WriteFileAtomic(p.request.saveTo, response.body, &why)) {
                // A failed save counts as no answer, so the caller never sees 200 without the
                // file.
                response.status = 0;
                response.error = "the body could not be saved (" + why + ")";
            }
            response.body.clear();
        }
        finished_.push_back({std::move(p.done), std::move(response), id});
    }

private:
    struct Pending {
        HttpRequest request;
        Callback done;
    };
    struct Finished {
        Callback done;
        HttpResponse response;
        uint64_t id;
    };
    std::map<uint64_t, Pending> requests_;
    std::deque<Finished> finished_;
    uint64_t nextId_ = 1;
};
}  // namespace

std::unique_ptr<HttpClient> CreateFetchHttpClient() {
    return std::make_unique<FetchHttpClient>();
}

}  // namespace engine

// The page's answer to engine_web_fetch: status 0 with `error` when no complete answer came.
extern "C" EMSCRIPTEN_KEEPALIVE void engine_web_fetch_done(int id, int status, const char* body,
                                                            int bodyBytes, const char* headers,
                                                            const char* error, const char* url) {
    // An answer may still come after the client is destroyed.
    if (!engine::g_client) return;
    engine::HttpResponse r;
    r.status = status;
    // Copied by length, since a body may contain zero bytes.
    if (body && bodyBytes > 0) r.body.assign(body, static_cast<size_t>(bodyBytes));
    r.bodyBytes = r.body.size();
    r.error = error ? error : "";
    r.effectiveUrl = url ? url : "";
    // "name\nvalue\n" pairs, names in lower case.
    std::string text = headers ? headers : "";
    size_t i = 0;
    // For "a\n1\nb\n2\n" the first turn finds line ends at 1 and 3, stores "a" with "1" and goes
    // on at 4. A last pair without its line end is dropped.
    while (i < text.size()) {
        size_t a = text.find('\n', i);
        if (a == std::string::npos) break;
        size_t b = text.find('\n', a + 1);
        if (b == std::string::npos) break;
        r.headers.emplace_back(text.substr(i, a - i), text.substr(a + 1, b - a - 1));
        i = b + 1;
    }
    engine::g_client->Answer(static_cast<uint64_t>(id), std::move(r));
}
