/*
 * Runs a private clickhouse-server, and an nginx that terminates TLS in front of it, as child
 * processes working in one temporary folder. The constructor writes the certificate and
 * configuration files, spawns nginx, then calls Start, which polls through Query until the
 * database answers. Requests to Url reach nginx on the TLS port and go on as plain HTTP to the
 * server's HTTP port, while Query bypasses nginx and uses the TCP port. Ports and data folder stay
 * the same across Stop and Start, so a restarted server finds its earlier tables at the same
 * address.
 */
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/GameRun.h"
#include "support/HttpsServer.h"
#include "support/Process.h"

namespace testsupport {

// A free loopback port (closed again; the server binds it right after).
inline int FreeLoopbackPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to choose an unused port; getsockname below overwrites this field
    // with the one it chose.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (s >= 0) close(s);
        throw std::runtime_error("no free loopback port");
    }
    close(s);
    return ntohs(a.sin_port);
}

// Needs a shell because "command -v" is a shell builtin; it exits with 0 when the name is found.
// The name becomes part of the shell text, so pass a plain program name. If sh itself cannot
// start, exitCode stays -1 and the answer is false.
inline bool HaveProgram(const char* name) {
    ProcessOptions o;
    o.args = {"-c", std::string("command -v ") + name};
    return Run("sh", o).exitCode == 0;
}

// clickhouse-server on loopback with its data, configuration and logs in a temporary
// folder, behind nginx terminating TLS with a certificate made here (the game sends over
// https only). Start and Stop may be called again; the destructor stops both.
class ClickHouseCollector {
public:
    static bool Available() { return HaveProgram("clickhouse-server") && HaveProgram("nginx"); }

    ClickHouseCollector() {
        MakeLoopbackCertificate(dir_.Path());
        // The ports are chosen before any configuration is written because their numbers go into
        // the text: HTTP for nginx's proxy, TCP for clickhouse-client, TLS for the game.
        httpPort_ = FreeLoopbackPort();
        tcpPort_ = FreeLoopbackPort();
        tlsPort_ = FreeLoopbackPort();
        const std::string d = dir_.Path().string();
        // WriteText creates only the parent of the file it writes, so the folders that the
        // configuration merely names are made here.
        for (auto sub : {"data", "tmp", "log", "user_files", "format_schemas", "nginx"})
            std::filesystem::create_directories(dir_ / sub);
        // Every path points into the temporary folder, so the server touches no installed
        // configuration or data. The two cache sizes are 64 MiB each (64 * 1024 * 1024 =
        // 67108864).
        WriteText(dir_ / "config.xml",
                  "<?xml version=\"1.0\"?>\n<yandex>\n"
                  "  <logger><level>warning</level><log>" +
                      d + "/log/server.log</log><errorlog>" + d +
                      "/log/error.log</errorlog><console>0</console></logger>\n"
                      "  <http_port>" +
                      std::to_string(httpPort_) +
                      "</http_port>\n"
                      "  <tcp_port>" +
                      std::to_string(tcpPort_) +
                      "</tcp_port>\n"
                      "  <listen_host>127.0.0.1</listen_host>\n"
                      "  <path>" +
                      d + "/data/</path>\n  <tmp_path>" + d +
                      "/tmp/</tmp_path>\n"
                      "  <user_files_path>" +
                      d +
                      "/user_files/</user_files_path>\n"
                      "  <format_schema_path>" +
                      d +
                      "/format_schemas/</format_schema_path>\n"
                      "  <users_config>" +
                      d +
                      "/users.xml</users_config>\n"
                      "  <default_profile>default</default_profile>\n"
                      "  <default_database>default</default_database>\n"
                      "  <mark_cache_size>67108864</mark_cache_size>\n"
                      "  <uncompressed_cache_size>67108864</uncompressed_cache_size>\n</yandex>\n");
        WriteText(dir_ / "users.xml",
                  "<?xml version=\"1.0\"?>\n<yandex>\n  <profiles><default></default></profiles>\n"
                  "  <users><default><password></password><networks><ip>127.0.0.1</ip></networks>"
                  "<profile>default</profile><quota>default</quota></default></users>\n"
                  "  <quotas><default></default></quotas>\n</yandex>\n");
        // "daemon off" keeps nginx as the process that was spawned, so the destructor's signal
        // reaches it. The temp paths are set one by one because the built-in defaults may lie in
        // folders the test user cannot write.
        WriteText(
            dir_ / "nginx.conf",
            "worker_processes 1;\ndaemon off;\npid " + d + "/nginx/nginx.pid;\nerror_log " + d +
                "/log/nginx.log warn;\nevents { worker_connections 64; }\nhttp {\n"
                "  access_log off;\n  client_body_temp_path " +
                d +
                "/nginx/body;\n"
                "  proxy_temp_path " +
                d + "/nginx/proxy;\n  fastcgi_temp_path " + d + "/nginx/fcgi;\n  uwsgi_temp_path " +
                d + "/nginx/uwsgi;\n  scgi_temp_path " + d +
                "/nginx/scgi;\n  server {\n    listen 127.0.0.1:" + std::to_string(tlsPort_) +
                " ssl;\n    ssl_certificate " + d + "/cert.pem;\n    ssl_certificate_key " + d +
                "/key.pem;\n"
                "    client_max_body_size 8m;\n    location / { proxy_pass http://127.0.0.1:" +
                std::to_string(httpPort_) + "; }\n  }\n}\n");
        ProcessOptions n;
        n.args = {"-p", d + "/nginx", "-c", d + "/nginx.conf"};
        // nginx may start before the database, as it connects to it only when a request arrives.
        // It also keeps running across Stop, so requests sent meanwhile get a gateway error from
        // nginx instead of a refused connection.
        nginx_ = Process::Spawn("nginx", n);
        Start();
    }
    ~ClickHouseCollector() {
        Stop();
        // If nginx outlives the five seconds, the Process destructor ends it with SIGKILL.
        if (nginx_) nginx_->Kill(SIGTERM), nginx_->Wait(5);
    }

    void Start() {
        ProcessOptions o;
        o.args = {"--config-file=" + (dir_ / "config.xml").string()};
        o.workingDir = dir_.Path();
        // Call Stop before starting again: the new server is spawned before this assignment
        // destroys the old Process, so both would want the same ports and data folder.
        server_ = Process::Spawn("clickhouse-server", o);
        // Up to 300 tries with 100 ms between them give the server at least 30 seconds. A ready
        // server answers "1" and a line break, hence the test for a leading "1"; a failed query
        // gives "" and is tried again. A server that has exited ends the loop early.
        for (int i = 0; i < 300; ++i) {
            if (Query("SELECT 1").rfind("1", 0) == 0) return;
            if (!server_->Running()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        throw std::runtime_error("clickhouse-server did not start: " +
                                 ReadText(dir_ / "log/error.log"));
    }
    // SIGTERM gives the server up to 20 seconds to shut down in order before SIGKILL. Clearing
    // server_ makes a second Stop, such as the destructor's, return at once.
    void Stop() {
        if (!server_) return;
        server_->Kill(SIGTERM);
        if (!server_->Wait(20)) server_->Kill(SIGKILL), server_->Wait(5);
        server_.reset();
    }

    // The answer of clickhouse-client (tab-separated), or "" on failure.
    std::string Query(const std::string& sql) const {
        // A query that runs over 30 seconds is killed, which leaves exitCode at -1 and so also
        // returns "". A statement that succeeds without output looks the same to the caller.
        ProcessOptions o;
        o.args = {"--host", "127.0.0.1", "--port", std::to_string(tcpPort_), "--query", sql};
        o.timeoutSeconds = 30;
        auto r = Run("clickhouse-client", o);
        return r.exitCode == 0 ? r.out : "";
    }
    // The collector URL the game sends to.
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(tlsPort_) + "/"; }
    std::string CaBundle() const { return (dir_ / "cert.pem").string(); }

private:
    // Declared before the processes so that it is destroyed after them: the folder is removed only
    // once both programs are gone.
    TempDir dir_;
    int httpPort_ = 0, tcpPort_ = 0, tlsPort_ = 0;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> nginx_;
};

}  // namespace testsupport
