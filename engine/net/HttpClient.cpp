/*
 * Keeps the process-wide HTTP client in a replaceable slot, beside the header lookup, URL check
 * and percent-encoding used around it. Until a client is installed, and again after a null
 * install, a fallback queues each request and answers it with an error at the next Poll, so
 * callers see the same asynchronous order as with a network.
 */
#include "engine/net/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <deque>

namespace engine {

namespace {
// Answers each request with an error at the next Poll.
class NoNetworkClient : public HttpClient {
public:
    uint64_t Send(HttpRequest, Callback done) override {
        pending_.emplace_back(++lastId_, std::move(done));
        return lastId_;
    }
    void Cancel(uint64_t id) override {
        std::erase_if(pending_, [id](const auto& p) { return p.first == id; });
    }
    void Poll() override {
        if (pending_.empty()) return;  // every frame: nothing allocated when idle
        // The queue is moved out first because a callback may call Send, and appending to pending_
        // would invalidate the iterators of this loop.
        auto ready = std::move(pending_);
        pending_.clear();
        for (auto& [id, cb] : ready) {
            HttpResponse r;
            r.error = "this build has no HTTP client";
            if (cb) cb(std::move(r));
        }
    }
    size_t InFlight() const override { return pending_.size(); }

private:
    uint64_t lastId_ = 0;
    std::deque<std::pair<uint64_t, Callback>> pending_;
};

std::unique_ptr<HttpClient>& Installed() {
    static std::unique_ptr<HttpClient> client = std::make_unique<NoNetworkClient>();
    return client;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

std::string HttpResponse::Header(const std::string& name) const {
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
        if (EqualNoCase(it->first, name)) return it->second;
    return {};
}

HttpClient& HttpClient::Get() {
    return *Installed();
}

void HttpClient::Install(std::unique_ptr<HttpClient> client) {
    // The former client is destroyed here, so a reference kept from Get dangles afterwards.
    Installed() = client ? std::move(client) : std::make_unique<NoNetworkClient>();
}

HttpSettings& HttpClient::Settings() {
    static HttpSettings settings;
    return settings;
}

bool HttpClient::IsHttpsUrl(const std::string& url) {
    return url.size() > 8 && EqualNoCase(url.substr(0, 8), "https://");
}

std::string HttpClient::Encode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The two halves of the byte index HEX: '/' is 0x2F and becomes "%2F", and a two-byte
            // UTF-8 character becomes two such groups.
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

}  // namespace engine
