#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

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

// The studio's collector as tools/collector starts it: clickhouse-server on loopback behind
// nginx, which terminates TLS (the game sends over https only) and lets through only the
// uploader's two requests. Its files are in a temporary folder. Start and Stop may be called
// again (same ports, same data); the destructor stops both.
class ClickHouseCollector {
public:
    static bool Available() { return HaveProgram("clickhouse-server") && HaveProgram("nginx"); }

    // With more than one replica: a ReplicatedMergeTree table on each, ZooKeeper beside them
    // and a Distributed `analytics` over them.
    explicit ClickHouseCollector(int replicas = 1) : replicas_(replicas) {
        try {
            Start();
        } catch (...) {
            Tool("down");  // whatever did start ends with the failed test
            throw;
        }
    }
    ~ClickHouseCollector() { Stop(); }

    // Starts whatever is not running (a replica that went down comes back).
    void Start() {
        auto r = Tool("up");
        for (const auto& line : Lines(r.out)) {
            if (line.rfind("url ", 0) == 0) url_ = line.substr(4);
            if (line.rfind("ca ", 0) == 0) ca_ = line.substr(3);
        }
        if (r.exitCode != 0 || url_.empty() || ca_.empty())
            throw std::runtime_error("tools/collector up failed: " + r.out + r.err + r.startError);
        auto state = nlohmann::json::parse(ReadText(dir_ / "collector.json"));
        tcpPort_ = state["tcp_port"].get<int>();
        httpPort_ = state["http_port"].get<int>();
        nodePorts_.clear();
        for (auto& node : state["nodes"]) nodePorts_.push_back(node["tcp_port"].get<int>());
    }
    // Replica 0, 1, … dies at once (SIGKILL), as a crashed server would.
    void KillReplica(int index) {
        auto state = nlohmann::json::parse(ReadText(dir_ / "collector.json"));
        auto pid = state["pids"]["clickhouse-" + std::to_string(index + 1)].get<int>();
        kill(pid, SIGKILL);
        // Gone (or a zombie nobody reaps) before anything asks whether it runs.
        auto stat = "/proc/" + std::to_string(pid) + "/stat";
        for (int i = 0; i < 500; ++i) {
            std::string text = ReadText(stat);
            auto end = text.rfind(')');
            if (text.empty() || (end != std::string::npos && text.substr(end + 2, 1) == "Z")) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void Stop() {
        if (!url_.empty()) Tool("down");
    }

    // The answer of clickhouse-client as the collector's administrator (tab-separated), or
    // "" on failure; on replica 0, 1, ….
    std::string Query(const std::string& sql, int replica = 0) const {
        return Client("admin", sql, replica).out;
    }
    // The whole result, for statements expected to fail.
    ProcessResult Client(const std::string& user, const std::string& sql, int replica = 0) const {
        ProcessOptions o;
        int port = replica < static_cast<int>(nodePorts_.size()) ? nodePorts_[replica] : tcpPort_;
        o.args = {"--host",  "127.0.0.1", "--port",     std::to_string(port),
                  "--user",  user,        "--password", Password(user),
                  "--query", sql};
        o.timeoutSeconds = 30;
        auto r = Run("clickhouse-client", o);
        if (r.exitCode != 0) r.out.clear();
        return r;
    }
    std::string Password(const std::string& user) const {
        auto text = ReadText(dir_ / "secrets" / user);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        return text;
    }
    // The collector URL the game sends to.
    std::string Url() const { return url_; }
    std::string CaBundle() const { return ca_; }
    int HttpPort() const { return httpPort_; }
    const std::filesystem::path& Dir() const { return dir_.Path(); }

private:
    ProcessResult Tool(const std::string& verb) const {
        ProcessOptions o;
        o.args = {verb, dir_.Path().string()};
        if (verb == "up") o.args.insert(o.args.end(), {"--replicas", std::to_string(replicas_)});
        o.timeoutSeconds = 120;
        return Run(std::string(TEST_SUPPORT_DIR) + "/../../tools/collector", o);
    }

    int replicas_;
    TempDir dir_;
    std::string url_, ca_;
    std::vector<int> nodePorts_;
    int tcpPort_ = 0, httpPort_ = 0;
};

}  // namespace testsupport
