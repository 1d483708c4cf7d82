#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BuildPaths.h"
#include "support/GameRun.h"
#include "support/Process.h"

namespace testsupport {

// A certificate for 127.0.0.1 and localhost, made with openssl in `dir`: cert.pem (also the
// CA bundle a client trusts) and key.pem.
inline void MakeLoopbackCertificate(const std::filesystem::path& dir) {
    ProcessOptions o;
    o.args = {"req",
              "-x509",
              "-newkey",
              "ec",
              "-pkeyopt",
              "ec_paramgen_curve:prime256v1",
              "-nodes",
              "-days",
              "1",
              "-subj",
              "/CN=127.0.0.1",
              "-addext",
              "subjectAltName=IP:127.0.0.1,DNS:localhost",
              "-keyout",
              (dir / "key.pem").string(),
              "-out",
              (dir / "cert.pem").string()};
    auto r = Run("openssl", o);
    if (r.exitCode != 0) throw std::runtime_error("openssl failed: " + r.err + r.startError);
}

// Waits for a file a server writes once it listens; its text is the port.
inline int WaitForPortFile(const std::filesystem::path& file, Process& server) {
    for (int i = 0; i < 200; ++i) {
        if (std::filesystem::exists(file)) return std::stoi(ReadText(file));
        if (!server.Running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    throw std::runtime_error("server did not start: " + server.Result().err);
}

// tests/support/https_server.py on a free loopback port, serving `root`, with its own
// certificate; stopped by the destructor.
class HttpsTestServer {
public:
    explicit HttpsTestServer(std::filesystem::path root = {}) {
        root_ = root.empty() ? dir_ / "root" : root;
        std::filesystem::create_directories(root_);
        MakeLoopbackCertificate(dir_.Path());
        ProcessOptions o;
        o.args = {std::string(TEST_SUPPORT_DIR) + "/https_server.py",
                  "--cert",
                  (dir_ / "cert.pem").string(),
                  "--key",
                  (dir_ / "key.pem").string(),
                  "--root",
                  root_.string(),
                  "--log",
                  (dir_ / "requests.jsonl").string(),
                  "--port-file",
                  (dir_ / "port").string()};
        server_ = Process::Spawn("python3", o);
        port_ = WaitForPortFile(dir_ / "port", *server_);
    }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Port() const { return port_; }
    std::string CaBundle() const { return (dir_ / "cert.pem").string(); }
    const std::filesystem::path& Root() const { return root_; }
    // Every request seen so far: {"method", "path", "headers"}.
    std::vector<nlohmann::json> Requests() const {
        std::vector<nlohmann::json> out;
        for (auto& l : Lines(ReadText(dir_ / "requests.jsonl")))
            out.push_back(nlohmann::json::parse(l));
        return out;
    }

private:
    TempDir dir_;
    std::filesystem::path root_;
    std::unique_ptr<Process> server_;
    int port_ = 0;
};

}  // namespace testsupport
