// The curl client against a real HTTPS server on the loopback address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/net/desktop/CurlHttpClient.h"
#include "support/HttpsServer.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {
// The server is made once for the suite and shared by its tests, while each test gets its own
// client and temporary folder. Work goes from Send to the server, and the answer comes back
// through a callback that runs inside Poll, so a test that stops polling gets nothing.
class HttpClientTest : public ::testing::Test {
protected:
    // The server outlives single tests, so its request log keeps growing. Tests that count
    // requests take the size beforehand and compare the difference.
    static void SetUpTestSuite() { server_ = new HttpsTestServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // Settings are shared by the whole process, not held per client, which is why TearDown
        // clears the bundle again: a later test must not inherit trust in this server.
        engine::HttpClient::Settings().caBundle = server_->CaBundle();
        client_ = engine::CreateCurlHttpClient();
    }
    void TearDown() override { engine::HttpClient::Settings().caBundle.clear(); }

    // Sends and polls until the answer arrives (or 20 s pass).
    engine::HttpResponse Fetch(engine::HttpRequest req) {
        std::optional<engine::HttpResponse> got;
        client_->Send(std::move(req), [&](engine::HttpResponse r) { got = std::move(r); });
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Nothing arrives without Poll, so the wait has to call it. The short sleep keeps the loop
        // from spinning, and the deadline turns a lost answer into a failed test instead of a
        // hang.
        while (!got && std::chrono::steady_clock::now() < until) {
            client_->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!got) ADD_FAILURE() << "no answer for " << req.url;
        return got.value_or(engine::HttpResponse{});
    }
    engine::HttpResponse Get(const std::string& path, size_t maxBytes = 1u << 20) {
        engine::HttpRequest req;
        req.url = server_->Url(path);
        req.maxBytes = maxBytes;
        // Three seconds is well inside Fetch's 20, so a server that stalls ends in the client's
        // own timeout and gives an error the test can examine.
        req.totalTimeoutSeconds = 3;
        return Fetch(std::move(req));
    }

    static HttpsTestServer* server_;
    std::unique_ptr<engine::HttpClient> client_;
    TempDir tmp_;
};
HttpsTestServer* HttpClientTest::server_ = nullptr;
}  // namespace

TEST_F(HttpClientTest, AnswersStatusBodyAndHeadersOnThePollingThread) {
    WriteText(server_->Root() / "cat.json", "{\"ads\":[]}");
    std::thread::id caller = std::this_thread::get_id(), ran;
    std::optional<engine::HttpResponse> got;
    engine::HttpRequest req;
    req.url = server_->Url("/cat.json");
    client_->Send(req, [&](engine::HttpResponse r) {
        ran = std::this_thread::get_id();
        got = std::move(r);
    });
    // Send may only queue the request. Callers can rely on their callback not running before Send
    // has returned.
    EXPECT_FALSE(got) << "answered from Send";
    EXPECT_EQ(client_->InFlight(), 1u);
    while (!got) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client_->Poll();
    }
    EXPECT_EQ(ran, caller);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "{\"ads\":[]}");
    EXPECT_FALSE(got->Header("ETag").empty());
    EXPECT_EQ(client_->InFlight(), 0u);

    // An HTTP error code is still an answer: the status is passed on and error stays empty. Status
    // 0 with an error text is kept for requests that got no usable answer.
    for (int code : {404, 500, 204}) {
        auto r = Get("/x/status/" + std::to_string(code));
        EXPECT_EQ(r.status, code);
        EXPECT_TRUE(r.error.empty()) << r.error;
    }
}

TEST_F(HttpClientTest, SendsHeadersAndRefusesOnesWithLineBreaks) {
    engine::HttpRequest req;
    req.url = server_->Url("/x/echo");
    req.headers = {{"If-None-Match", "\"abc\""}};
    auto r = Fetch(req);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(nlohmann::json::parse(r.body).value("if-none-match", ""), "\"abc\"");

    // The count is taken before the bad header is tried, so an unchanged count proves the refusal
    // happened before anything was sent.
    size_t before = server_->Requests().size();
    req.headers = {{"If-None-Match", "\"a\"\r\nX-Evil: 1"}};
    r = Fetch(req);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("line break"), std::string::npos) << r.error;
    EXPECT_EQ(server_->Requests().size(), before) << "the request went out";
}

TEST_F(HttpClientTest, HttpsOnlyAlsoForRedirectsAtMostThree) {
    size_t before = server_->Requests().size();
    struct Case {
        std::string url;
        long status;
        // Text the error must contain. An empty string is found at position 0 of any text, so for
        // the successful case this checks nothing. "rotocol" leaves out the first letter to match
        // either capitalisation.
        std::string why;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(server_->Port()) + "/x/echo", 0, "https://"},
        {"file:///etc/passwd", 0, "https://"},
        {server_->Url("/x/redirect?to=http://127.0.0.1:1/x"), 0, "rotocol"},
        {server_->Url("/x/redirect?to=file:///etc/passwd"), 0, "rotocol"},
        {server_->Url("/x/hops?n=3"), 200, ""},
        {server_->Url("/x/hops?n=4"), 0, "redirect"},
    };
    for (auto& c : cases) {
        engine::HttpRequest req;
        req.url = c.url;
        auto r = Fetch(req);
        EXPECT_EQ(r.status, c.status) << c.url << ": " << r.error;
        EXPECT_NE(r.error.find(c.why), std::string::npos) << c.url << ": " << r.error;
    }
    // Refused addresses never reach a server; the https ones were asked once per hop.
    EXPECT_EQ(server_->Requests().size() - before, 2u + 4u + 4u);
}

TEST_F(HttpClientTest, ServerCertificateIsAlwaysVerified) {
    // The client already exists here, so this works only because the bundle is read after
    // creation, when a request is made.
    engine::HttpClient::Settings().caBundle.clear();  // the system's CAs do not know ours
    auto r = Get("/x/echo");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
    // The name in the certificate must match too.
    engine::HttpClient::Settings().caBundle = server_->CaBundle();
    engine::HttpRequest req;
    req.url = "https://127.0.0.2:" + std::to_string(server_->Port()) + "/x/echo";
    EXPECT_EQ(Fetch(req).status, 0);
}

// A failure while the body is arriving discards everything: status is 0 and the body empty, even
// though a status line may already have been received. Callers therefore never see a partial body.
TEST_F(HttpClientTest, BadBodiesAreNetworkErrors) {
    struct Case {
        const char* path;
        size_t cap;
        const char* why;
    } cases[] = {
        {"/x/big?bytes=2000", 1000, "longer than"},      // announced too long
        {"/x/slow?bytes=40&ms=100", 10, "longer than"},  // grows too long while reading
        {"/x/cut?bytes=1000", 1u << 20, ""},             // shorter than announced
        {"/x/stall?s=10", 1u << 20, ""},                 // stops sending: total timeout
        {"/x/slow?bytes=100&ms=50", 1u << 20, ""},       // too slow for the total timeout
    };
    for (auto& c : cases) {
        auto start = std::chrono::steady_clock::now();
        auto r = Get(c.path, c.cap);
        EXPECT_EQ(r.status, 0) << c.path;
        EXPECT_TRUE(r.body.empty()) << c.path;
        EXPECT_NE(r.error.find(c.why), std::string::npos) << c.path << ": " << r.error;
        // Get allows 3 s in total, so 8 s leaves room for a slow machine yet is still shorter than
        // the 10 s stall. Waiting for the server to finish would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << c.path;
    }
    // The limit is inclusive: 1000 bytes with a cap of 1000 is accepted.
    EXPECT_EQ(Get("/x/big?bytes=1000", 1000).status, 200);
}

TEST_F(HttpClientTest, SavedBodiesAppearOnlyWhenComplete) {
    WriteText(server_->Root() / "v.bin", std::string(5000, 'v'));
    engine::HttpRequest req;
    req.url = server_->Url("/v.bin");
    req.saveTo = tmp_ / "v.bin";
    auto r = Fetch(req);
    ASSERT_EQ(r.status, 200) << r.error;
    // The size is reported even though the body went to a file.
    EXPECT_EQ(r.bodyBytes, 5000u);
    EXPECT_EQ(ReadText(tmp_ / "v.bin"), std::string(5000, 'v'));

    for (const char* path : {"/x/cut?bytes=4000", "/x/stall?s=10", "/x/big?bytes=3000"}) {
        req.url = server_->Url(path);
        req.saveTo = tmp_ / "cut.bin";
        req.maxBytes = 2000;
        req.totalTimeoutSeconds = 2;
        r = Fetch(req);
        EXPECT_EQ(r.status, 0) << path;
        EXPECT_FALSE(fs::exists(tmp_ / "cut.bin")) << path;
        // The body is collected under the ".part" name, and a failed download must remove that as
        // well.
        EXPECT_FALSE(fs::exists(tmp_ / "cut.bin.part")) << path;
    }
    // A 404 body is an answer, never the file.
    req.url = server_->Url("/x/status/404");
    // The request still carries saveTo from the loop, so this shows that the status decides where
    // the body goes: an error page lands in body, not on disk.
    r = Fetch(req);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "status 404");
    EXPECT_FALSE(fs::exists(tmp_ / "cut.bin"));
}

TEST_F(HttpClientTest, CancelledRequestsAreNeverAnswered) {
    bool called = false;
    engine::HttpRequest req;
    req.url = server_->Url("/x/slow?bytes=5&ms=100");
    auto id = client_->Send(req, [&](engine::HttpResponse) { called = true; });
    client_->Cancel(id);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // A cancelled request may stay in flight for a while, so polling goes on until the client has
    // let go of it, for 2 s at most.
    while (std::chrono::steady_clock::now() < until && client_->InFlight() > 0) {
        client_->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(called);
    EXPECT_EQ(client_->InFlight(), 0u);
    // Destroying the client with a request running neither hangs nor answers it.
    client_->Send(req, [&](engine::HttpResponse) { called = true; });
    // The callback refers to a local variable, so the client has to be destroyed before the test
    // returns.
    client_.reset();
    EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, OnTheVirtualClockTheNextPollAnswersHoweverSlowTheServer) {
    client_->SetDeterministic(true);
    int answered = 0;
    engine::HttpRequest slow, fast;
    slow.url = server_->Url("/x/slow?bytes=5&ms=100");
    fast.url = server_->Url("/x/echo");
    client_->Send(slow, [&](engine::HttpResponse r) { answered += r.status == 200; });
    client_->Send(fast, [&](engine::HttpResponse r) { answered += r.status == 200; });
    // In deterministic mode one Poll blocks until everything in flight is answered, so real
    // network speed cannot change which frame sees the answer.
    client_->Poll();
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(client_->InFlight(), 0u);
    client_->Poll();  // nothing in flight: returns at once
}

// A server that goes silent costs its request's timeout in game time too: the answer says
// which timeout ran out, and the client names the game-clock time by which it had.
TEST_F(HttpClientTest, OnTheVirtualClockATimeoutIsGameTimeToo) {
    client_->SetDeterministic(true);
    // A listener that never accepts: the connection waits for a handshake that never comes.
    int mute = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(mute, 0);
    // Zeroing the address leaves the port at 0, which lets the system choose a free one.
    // getsockname below reads the chosen port back into the same structure.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(mute, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(mute, 4), 0);
    ASSERT_EQ(getsockname(mute, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    struct Case {
        std::string url;
        double stall;          // 0: none
        double timedOutAfter;  // connect timeout 1 s, total 1.5 s (15 s with a stall timeout)
    };
    const Case cases[] = {
        {server_->Url("/x/stall?s=10"), 0, 1.5},
        {server_->Url("/x/stall?s=20"), 1, 1.0},
        {"https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/", 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<engine::HttpResponse> got;
        engine::HttpRequest req;
        req.url = c.url;
        req.connectTimeoutSeconds = 1;
        // With a stall timeout under test the total is raised to 15 s, so that the 1 s stall limit
        // runs out first. Otherwise the 1.5 s total decides, unless the 1 s connect limit comes
        // earlier, as it does for the mute listener, where the TLS handshake counts as connecting.
        req.totalTimeoutSeconds = c.stall > 0 ? 15 : 1.5;
        req.stallTimeoutSeconds = c.stall;
        client_->Send(req, [&](engine::HttpResponse r) { got = std::move(r); });
        client_->Poll();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status, 0);
        EXPECT_TRUE(got->timedOut) << got->error;
        // The exact comparison holds because the configured limit is reported, not the measured
        // time.
        EXPECT_EQ(got->timeoutSeconds, c.timedOutAfter);
        // Sent at 0: without a World there is no game clock yet.
        EXPECT_EQ(client_->TakeClockTarget(), c.timedOutAfter);
        // Reading the target resets it to 0, so the same timeout cannot move the game clock twice.
        EXPECT_EQ(client_->TakeClockTarget(), 0.0) << "taken once";
    }
    close(mute);

    // An answer in time moves nothing.
    std::optional<engine::HttpResponse> got;
    engine::HttpRequest req;
    req.url = server_->Url("/x/echo");
    client_->Send(req, [&](engine::HttpResponse r) { got = std::move(r); });
    client_->Poll();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->timedOut);
    EXPECT_EQ(client_->TakeClockTarget(), 0.0);
}
