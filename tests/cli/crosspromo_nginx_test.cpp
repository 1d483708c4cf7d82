// The studio's side served by real nginx: the catalogue as a static file with entity tags
// and the videos beside it, asked for by the real game over HTTPS on the loopback address.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include "cli/crosspromo_support.h"
#include "support/HttpsServer.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {
// Runs the game twice against one nginx process and checks requests, downloaded videos and save
// file together. The Nginx class writes its certificate, configuration and logs under a single
// folder and serves what the test puts in its www folder. The test reads the access log to learn
// what the game asked for, and Writer builds the save bytes expected after the first launch. The
// second launch reuses the same data folder and server, so it depends on the entity tag the first
// one stored.
const char* NGINX = "/usr/sbin/nginx";

// Binds to port 0, so the kernel picks an unused port, and reads that port back with getsockname.
// The socket is closed before returning because nginx has to bind the same port itself.
int FreeLoopbackPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// nginx in the foreground with everything under `dir`; stopped by the destructor.
class Nginx {
public:
    // The port must be chosen before the configuration text is built, since the listen line
    // contains it. With "daemon off" the spawned process is the nginx master itself, so the
    // destructor's signals reach it directly.
    explicit Nginx(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir_);
        MakeLoopbackCertificate(dir_);
        port_ = FreeLoopbackPort();
        fs::create_directories(dir_ / "tmp");
        fs::create_directories(dir_ / "www" / "helvix");
        const std::string d = dir_.string();
        // The same server block as docs/cross-promotion.md, on a loopback port.
        WriteText(dir_ / "nginx.conf", R"(daemon off;
worker_processes 1;
pid )" + d + R"(/nginx.pid;
error_log )" + d + R"(/error.log;
events {}
http {
    log_format helvix escape=none '$request_method $request_uri $status $http_if_none_match';
    access_log )" + d + R"(/access.log helvix;
    client_body_temp_path )" + d + R"(/tmp;
    proxy_temp_path )" + d + R"(/tmp;
    fastcgi_temp_path )" + d + R"(/tmp;
    uwsgi_temp_path )" + d + R"(/tmp;
    scgi_temp_path )" + d + R"(/tmp;
    types { application/json json; video/mp4 mp4; }
    server {
        listen 127.0.0.1:)" + std::to_string(port_) +
                                           R"( ssl;
        ssl_certificate )" + d + R"(/cert.pem;
        ssl_certificate_key )" + d + R"(/key.pem;
        root )" + d + R"(/www;
        location = /configs {
            default_type application/json;
            add_header Cache-Control "no-cache";
            try_files /helvix/catalogue.json =404;
        }
        location /helvix/ {
            add_header Cache-Control "public, max-age=86400";
        }
    }
}
)");
        ProcessOptions o;
        o.args = {
            "-p", d, "-c", (dir_ / "nginx.conf").string(), "-e", (dir_ / "error.log").string()};
        process_ = Process::Spawn(NGINX, o);
        // The pid file is the sign that nginx has started. The wait lasts at most 200 × 25 ms = 5
        // s and ends early if the process exits, for example on a configuration error; the error
        // log then goes into the exception.
        for (int i = 0; i < 200 && !fs::exists(dir_ / "nginx.pid"); ++i) {
            if (!process_->Running()) break;
            usleep(25000);
        }
        if (!fs::exists(dir_ / "nginx.pid"))
            throw std::runtime_error("nginx did not start: " + ReadText(dir_ / "error.log"));
    }
    ~Nginx() {
        // SIGQUIT asks nginx for a graceful stop; SIGKILL follows only if it is still running
        // after the wait.
        process_->Kill(SIGQUIT);
        if (!process_->Wait(10)) process_->Kill(SIGKILL);
    }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    fs::path Www() const { return dir_ / "www"; }
    // The server's own certificate doubles as the trust root handed to the game.
    std::string CaBundle() const { return (dir_ / "cert.pem").string(); }
    // "METHOD URI STATUS IF-NONE-MATCH" per request.
    std::vector<std::string> Log() const { return Lines(ReadText(dir_ / "access.log")); }

private:
    fs::path dir_;
    int port_ = 0;
    std::unique_ptr<Process> process_;
};

// helvix.bin written the way the save file is laid out.
struct Writer {
    std::string bytes;
    void Int(int32_t v) {
        // Little-endian, low byte first: 2 becomes 02 00 00 00. The unsigned cast keeps the shifts
        // free of sign extension for negative values.
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    }
    void Bool(bool v) { bytes += static_cast<char>(v ? 1 : 0); }
    // The length goes first, in groups of seven bits, lowest group first, with the high bit set
    // while more follow: 300 becomes AC 02. The do-while still writes one zero byte for an empty
    // string.
    void Text(const std::string& s) {
        uint32_t n = static_cast<uint32_t>(s.size());
        do {
            uint8_t b = n & 0x7f;
            n >>= 7;
            bytes += static_cast<char>(n ? b | 0x80 : b);
        } while (n);
        bytes += s;
    }
};
}  // namespace

TEST(CrossPromoNginx, FirstLaunchDownloadsSecondIsToldNothingChanged) {
    ASSERT_TRUE(fs::exists(NGINX)) << "nginx is missing: run tools/deps.sh";
    // Declared before nginx so that it is destroyed after it: the server stops before its folder
    // is removed.
    TempDir tmp;
    Nginx nginx(tmp / "nginx");
    const std::string content = std::string(GETAWAY_CONTENT) + "/StreamingAssets/Helvix/";
    // Shipped videos under names the game does not ship, so both have to be downloaded.
    fs::copy_file(content + "rooftop_run.mp4", nginx.Www() / "helvix" / "night_drive.mp4");
    fs::copy_file(content + "harbor_heist.mp4", nginx.Www() / "helvix" / "sky_hop.mp4");
    const std::string dl = nginx.Url("/helvix/");
    WriteText(nginx.Www() / "helvix" / "catalogue.json",
              R"({"str": "https://play.google.com/store/apps/details?id=", "dl": ")" + dl +
                  R"(", "ads": [
  {"adId": "night_drive.mp4", "prob": 3, "gName": "Night Drive", "gId": "com.quorvel.nightdrive", "strSuff": "com.quorvel.nightdrive"},
  {"adId": "sky_hop.mp4", "prob": "2", "gName": "Sky Hop", "gId": "com.quorvel.skyhop", "strSuff": "com.quorvel.skyhop"}]})");
    const fs::path data = tmp / "data";
    // The ad itself stays off, so no showing changes the counters between launches.
    const std::vector<std::string> noAd = {"--config", "AppConfig.crossPromotion=false"};

    auto r = RunCrossPromo(data, nginx.Url("/configs"), nginx.CaBundle(), 5, "", noAd);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto log = nginx.Log();
    ASSERT_EQ(log.size(), 3u) << ReadText(tmp / "nginx" / "error.log");
    // The line ends in a space because a first launch has no tag to send, which leaves the last
    // log field empty.
    EXPECT_EQ(log[0], "GET /configs" + ConfigQuery() + " 200 ");
    EXPECT_EQ(log[1], "GET /helvix/night_drive.mp4 200 ");  // the higher weight first
    EXPECT_EQ(log[2], "GET /helvix/sky_hop.mp4 200 ");
    for (const char* v : {"night_drive.mp4", "sky_hop.mp4"})
        EXPECT_EQ(ReadText(data / "Helvix" / v), ReadText(nginx.Www() / "helvix" / v)) << v;

    const std::string saved = ReadText(data / "Saves" / "helvix.bin");
    // The tag is nginx's own choice, so it is read from the save instead of being written here;
    // the 304 of the second launch confirms it.
    const std::string tag = HelvixFile::Parse(saved).eTag;
    EXPECT_EQ(tag.front(), '"');
    Writer w;
    w.Int(2);
    w.Text("https://play.google.com/store/apps/details?id=");
    w.Text(dl);
    w.Text(tag);
    w.Bool(true);
    // The number of entries, which follow in catalogue order. The second one's weight arrived as
    // the string "2" and must be stored as the integer 2.
    w.Int(2);
    for (auto [id, prob, name, game] :
         {std::tuple{"night_drive.mp4", 3, "Night Drive", "com.quorvel.nightdrive"},
          std::tuple{"sky_hop.mp4", 2, "Sky Hop", "com.quorvel.skyhop"}}) {
        w.Text(id);
        w.Int(prob);
        w.Text(name);
        w.Text(game);
        w.Text(game);
        w.Bool(false);
        w.Int(0);
    }
    EXPECT_EQ(saved, w.bytes);

    r = RunCrossPromo(data, nginx.Url("/configs"), nginx.CaBundle(), 5, "", noAd);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    log = nginx.Log();
    // The log continues across launches, so four lines mean one new request: the videos already on
    // disk are not fetched again.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3], "GET /configs" + ConfigQuery() + " 304 " + tag);
    EXPECT_EQ(ReadText(data / "Saves" / "helvix.bin"), saved);
}
