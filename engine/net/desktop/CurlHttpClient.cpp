/*
 * Runs HTTPS requests on one worker thread with curl's multi interface and hands the answers out
 * on the thread that calls Poll. Send queues a Transfer in incoming_, Loop starts it and keeps it
 * in running_, Finish moves it to finished_, and Poll runs its callback and frees it. The mutex
 * guards the queues, the counters and the cancelled ids; running_ and the easy handles belong to
 * the worker. Whoever holds the pointer at a given step owns the transfer, so it must not be
 * touched after it is passed on.
 */
#include "engine/net/desktop/CurlHttpClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <curl/curl.h>

#include "engine/core/World.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
// A long because curl_easy_setopt is variadic and reads this option as a long.
constexpr long MAX_REDIRECTS = 3;

// One request from Send to its callback. Curl keeps its address as the user pointer of the
// callbacks, so it lives on the heap and is never copied or moved.
struct Transfer {
    uint64_t id = 0;
    HttpRequest request;
    HttpClient::Callback done;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::FILE* file = nullptr;
    // Empty until the first body bytes are to be saved; Completed takes a non-empty path as the
    // sign that there is a file to rename.
    std::filesystem::path partPath;
    // This flag and the next record why OnBody stopped a transfer, since curl itself reports just
    // a write error.
    bool tooLong = false;
    bool fileFailed = false;
    long statusAtBody = -1;  // the status of the answer the body belongs to
    double sentAt = 0;       // the game's clock at Send

    ~Transfer() {
        if (file) std::fclose(file);
        ReleaseCurl();
    }
    // On the worker, the only thread that touches curl handles.
    void ReleaseCurl() {
        // Nulling both pointers makes a second call harmless: Finish releases them on the worker,
        // and the destructor, run later by Poll, finds nothing left to free.
        if (headerList) curl_slist_free_all(headerList);
        if (easy) curl_easy_cleanup(easy);
        headerList = nullptr;
        easy = nullptr;
    }
};

// Curl passes header lines with their line end, so "Content-Type: text/html\r\n" is stored as
// "content-type" and "text/html".
std::string Trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // The data has no terminating zero, hence the explicit length.
    std::string line(data, size * n);
    // A new status line starts the headers of the next answer (after a redirect).
    if (line.rfind("HTTP/", 0) == 0) {
        t->response.headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        t->response.headers.emplace_back(name, Trim(line.substr(colon + 1)));
    }
    // Any other count would make curl abort the transfer. Lines without a colon, such as the blank
    // one ending the headers, are accepted and ignored.
    return size * n;
}

// Called with each piece of the body as it arrives. Returning less than `len` tells curl to stop
// the transfer.
size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    // Tested before the piece is stored: with a limit of 1000 and 900 bytes received, 100 more are
    // taken and 101 abort. This also covers bodies that announce no length.
    if (t->response.bodyBytes + len > t->request.maxBytes) {
        t->tooLong = true;
        return 0;  // aborts the transfer
    }
    if (t->statusAtBody < 0) curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->statusAtBody);
    t->response.bodyBytes += len;
    if (!t->request.saveTo.empty() && t->statusAtBody == 200) {
        // Opened at the first bytes, so an empty body never gets here and Completed creates its
        // file instead.
        if (!t->file) {
            t->partPath = t->request.saveTo;
            t->partPath += ".part";
            t->file = std::fopen(t->partPath.c_str(), "wb");
            if (!t->file) {
                t->fileFailed = true;
                return 0;
            }
        }
        if (std::fwrite(data, 1, len, t->file) != len) {
            t->fileFailed = true;
            return 0;
        }
        return len;
    }
    // With `saveTo` set, an answer other than 200 still lands in memory, so an error page does not
    // become the saved file.
    t->response.body.append(data, len);
    return len;
}

class CurlHttpClient : public HttpClient {
public:
    CurlHttpClient() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
    }
    ~CurlHttpClient() override {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock that Loop takes to read it. The wakeup below then ends a wait in
            // curl_multi_poll that could last a second.
            stopping_ = true;
        }
        if (worker_.joinable()) {
            curl_multi_wakeup(multi_);
            worker_.join();
        }
        // The worker has ended, so its list can be used without the lock. Handles must leave the
        // multi handle before they are cleaned up, and the multi handle goes last. The callbacks
        // of these requests never run.
        for (auto* t : running_) {
            curl_multi_remove_handle(multi_, t->easy);
            Discard(t);
            delete t;
        }
        for (auto* t : incoming_) delete t;
        for (auto* t : finished_) delete t;
        curl_multi_cleanup(multi_);
    }

    uint64_t Send(HttpRequest request, Callback done) override {
        auto* t = new Transfer;
        t->request = std::move(request);
        t->done = std::move(done);
        // Without a World (the client's own tests) there is no game clock to advance.
        t->sentAt = World::Current() ? Time::RealTimeSinceStartup() : 0;
        std::lock_guard lock(mutex_);
        t->id = ++lastId_;
        // Counted until Poll takes the answer, even when the request fails or is cancelled; the
        // deterministic wait depends on it.
        ++inFlight_;
        incoming_.push_back(t);
        // The thread starts with the first request. Loop needs the mutex held here, so it cannot
        // look at the queue before Send is done.
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { Loop(); });
            } catch (const std::system_error& e) {
                // No thread: the request fails at the next Poll like any network error.
                incoming_.pop_back();
                t->response.error = std::string("no network thread: ") + e.what();
                finished_.push_back(t);
                return t->id;
            }
        }
        curl_multi_wakeup(multi_);
        return t->id;
    }

    // Just marks the id. The worker stops the transfer if it is running, and Poll erases the mark
    // and skips the callback.
    void Cancel(uint64_t id) override {
        std::lock_guard lock(mutex_);
        cancelled_.insert(id);
        curl_multi_wakeup(multi_);
    }

    void Poll() override {
        {
            std::unique_lock lock(mutex_);
            // With three requests in flight and one finished, this waits for the other two.
            // Waiting releases the mutex, which Finish needs to add them.
            if (deterministic_) done_.wait(lock, [this] { return finished_.size() == inFlight_; });
            // Every frame: nothing is allocated while no answer is waiting (the two lists
            // trade their storage, so answers allocate only when more arrive than ever before).
            if (finished_.empty()) return;
            ready_.swap(finished_);
        }
        // Emptied however the loop ends: a callback that throws must not leave handed-out
        // transfers behind for the next poll.
        struct Clear {
            std::vector<Transfer*>& list;
            ~Clear() { list.clear(); }
        } clear{ready_};
        // The lock is held for the bookkeeping and not during callbacks, so a callback may call
        // Send or Cancel. Cancelling a later answer of this same batch still works, as the mark is
        // looked up just before each one.
        for (auto* t : ready_) {
            bool cancelled;
            {
                std::lock_guard lock(mutex_);
                cancelled = cancelled_.erase(t->id) > 0;
                --inFlight_;
            }
            // Frees the transfer on each way out, including a callback that throws.
            std::unique_ptr<Transfer> owned(t);
            if (cancelled) continue;
            // Must come before the response is moved into the callback.
            NoteTimedOut(t->sentAt, t->response);
            if (t->done) t->done(std::move(t->response));
        }
    }

    size_t InFlight() const override {
        std::lock_guard lock(mutex_);
        return inFlight_;
    }

private:
    // Sets up the curl handle on the worker. A refused request goes straight to Finish without
    // entering running_, and its callback gets the error like that of a network failure.
    void Start(Transfer* t) {
        if (!IsHttpsUrl(t->request.url)) {
            t->response.error = "refused: not an https:// address";
            Finish(t);
            return;
        }
        t->easy = curl_easy_init();
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, t->request.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 makes curl require that the certificate names the host being contacted.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        const std::string& ca = Settings().caBundle;
        if (!ca.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
        // Curl wants whole milliseconds: 2.5 seconds become 2500.
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(t->request.connectTimeoutSeconds * 1000));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(t->request.totalTimeoutSeconds * 1000));
        if (t->request.stallTimeoutSeconds > 0) {
            // Fewer than 1 byte per second over the given time ends the request. Curl takes whole
            // seconds, so 2.3 is rounded up to 3.
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                             static_cast<long>(std::ceil(t->request.stallTimeoutSeconds)));
        }
        // Refuses at once when the announced length is too large; OnBody catches the rest.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(t->request.maxBytes));
        // Keeps curl from using signals for its timeouts, which is unsuitable in a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
        // Lets Loop get from a finished easy handle back to its transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, t);
        for (auto& [name, value] : t->request.headers) {
            // A value with a line break would smuggle in another header.
            if (value.find_first_of("\r\n") != std::string::npos ||
                name.find_first_of("\r\n:") != std::string::npos) {
                t->response.error = "refused: header " + name + " has a line break";
                Finish(t);
                return;
            }
            t->headerList = curl_slist_append(t->headerList, (name + ": " + value).c_str());
        }
        // Curl does not copy the list, so it stays with the transfer until ReleaseCurl.
        if (t->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
        if (t->request.post) {
            // The body lives in the transfer until it ends.
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // The explicit size lets the body contain zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t->request.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request.body.data());
        }
        // Nothing is sent yet; curl_multi_perform in Loop drives the transfer.
        curl_multi_add_handle(multi_, e);
        running_.push_back(t);
    }

    // Turns curl's result into the response. The status stays 0 unless the whole body arrived and,
    // when it is to be saved, the file is in place.
    void Completed(Transfer* t, CURLcode code) {
        curl_multi_remove_handle(multi_, t->easy);
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        char* url = nullptr;
        curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url);
        if (url) t->response.effectiveUrl = url;
        if (t->file) {
            // Closing flushes buffered bytes, so a full disk may show only here. It has to precede
            // the rename.
            if (std::fclose(t->file) != 0) t->fileFailed = true;
            t->file = nullptr;
        }
        if (code != CURLE_OK || t->fileFailed) {
            // The flags are checked before curl's code, whose text for a stop by OnBody would be a
            // general write error.
            if (t->tooLong || code == CURLE_FILESIZE_EXCEEDED)
                t->response.error =
                    "body longer than " + std::to_string(t->request.maxBytes) + " bytes";
            else if (t->fileFailed)
                t->response.error = "cannot write " + t->partPath.string();
            else
                t->response.error = curl_easy_strerror(code);
            if (code == CURLE_OPERATION_TIMEDOUT) {
                // Before the TLS handshake finished it was the connect timeout that ran out;
                // after it, the total one, or the stall one when that ended it sooner.
                // A reused connection has no handshake of its own, but reached the request.
                curl_off_t handshake = 0, ready = 0, took = 0;
                curl_easy_getinfo(t->easy, CURLINFO_APPCONNECT_TIME_T, &handshake);
                curl_easy_getinfo(t->easy, CURLINFO_PRETRANSFER_TIME_T, &ready);
                const bool connected = handshake > 0 || ready > 0;
                curl_easy_getinfo(t->easy, CURLINFO_TOTAL_TIME_T, &took);
                const HttpRequest& q = t->request;
                // Rounded as in Start, to report the time curl really applied.
                const double stall = std::ceil(q.stallTimeoutSeconds);
                // With a stall limit of 5 and a total of 30, a timeout at 12 s counts as a stall
                // and reports 5; one at 29.9 s is past 29.8 and reports 30.
                const bool stalled = stall > 0 && stall < q.totalTimeoutSeconds &&
                                     static_cast<double>(took) / 1e6 < q.totalTimeoutSeconds - 0.2;
                t->response.timedOut = true;
                t->response.timeoutSeconds =
                    !connected ? std::min(q.connectTimeoutSeconds, q.totalTimeoutSeconds)
                    : stalled  ? stall
                               : q.totalTimeoutSeconds;
            }
            t->response.body.clear();
            Discard(t);
        } else {
            // Answers such as 404 come this way too: to curl they are successful transfers.
            t->response.status = status;
            if (t->file == nullptr && !t->partPath.empty()) {
                std::error_code ec;
                // The temporary file is in the target's own folder, so the rename replaces an
                // older file in one step.
                std::filesystem::rename(t->partPath, t->request.saveTo, ec);
                if (ec) {
                    t->response.status = 0;
                    t->response.error =
                        "cannot move " + t->partPath.string() + " into place: " + ec.message();
                    Discard(t);
                }
            } else if (!t->request.saveTo.empty() && status == 200) {
                // An empty 200 body: the file is empty, but still complete.
                std::FILE* f = std::fopen(t->request.saveTo.c_str(), "wb");
                if (!f || std::fclose(f) != 0) {
                    t->response.status = 0;
                    t->response.error = "cannot write " + t->request.saveTo.string();
                }
            }
        }
        Finish(t);
    }

    // Closes and deletes the partial file, if there is one. A failed delete is ignored.
    void Discard(Transfer* t) {
        if (t->file) {
            std::fclose(t->file);
            t->file = nullptr;
        }
        if (!t->partPath.empty()) {
            std::error_code ec;
            std::filesystem::remove(t->partPath, ec);
        }
    }

    // Curl handles are released here, on the worker, before the transfer is handed over. After the
    // push Poll may delete it, so callers must not use it again.
    void Finish(Transfer* t) {
        std::erase(running_, t);
        t->ReleaseCurl();
        std::lock_guard lock(mutex_);
        finished_.push_back(t);
        done_.notify_all();
    }

    // Each turn takes new requests, stops cancelled ones, lets curl work, collects what ended and
    // sleeps. Cancelling before curl_multi_perform means a request cancelled before its first turn
    // opens no connection.
    void Loop() {
        std::vector<Transfer*> fresh, stopped;
        std::unordered_set<uint64_t> cancelled;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                fresh.swap(incoming_);
                // Copied only when there is something to cancel: an idle wake allocates nothing.
                if (!cancelled_.empty() || !cancelled.empty()) cancelled = cancelled_;
            }
            // Done outside the lock, so Send and Poll do not wait for the setup.
            for (auto* t : fresh) Start(t);
            fresh.clear();
            // Cancelled transfers stop at once; Poll drops them unseen.
            stopped.assign(running_.begin(), running_.end());
            // Walks a copy because Finish erases from running_.
            for (auto* t : stopped) {
                if (cancelled.count(t->id)) {
                    curl_multi_remove_handle(multi_, t->easy);
                    Discard(t);
                    t->response.error = "cancelled";
                    Finish(t);
                }
            }
            int active = 0;
            curl_multi_perform(multi_, &active);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
                // Copied before Completed removes the handle, which makes the message `m` invalid.
                CURLcode code = m->data.result;
                if (t) Completed(t, code);
            }
            // Sleeps until a socket is ready, a wakeup comes or a second has passed. A wakeup sent
            // before this call is not lost: it makes the call return at once.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    CURLM* multi_ = nullptr;
    mutable std::mutex mutex_;
    bool stopping_ = false;
    uint64_t lastId_ = 0;
    // Requests sent and not yet taken by Poll.
    size_t inFlight_ = 0;
    std::vector<Transfer*> incoming_;
    std::vector<Transfer*> finished_;
    std::vector<Transfer*> ready_;  // main thread only: the answers Poll hands out
    std::unordered_set<uint64_t> cancelled_;
    std::condition_variable done_;
    std::vector<Transfer*> running_;  // worker thread only
    std::thread worker_;
};
}  // namespace

std::unique_ptr<HttpClient> CreateCurlHttpClient() {
    return std::make_unique<CurlHttpClient>();
}

}  // namespace engine
