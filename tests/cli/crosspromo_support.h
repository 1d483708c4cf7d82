/*
 * Runs the game headless against a chosen configuration address and reads back what it left on
 * disk, so cross-promotion tests can check the results. A test first calls RunCrossPromo, then
 * hands the same data folder to the readers. These decode the binary save, filter the analytics
 * log, or capture a whole folder for comparison. They share no state beyond that folder, so it has
 * to outlive the run.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/HttpClient.h"
#include "getaway_version.h"
#include "support/GameRun.h"

namespace testsupport {

// "helvix.bin" as it lies on disk: version, then the records in their order.
struct HelvixFile {
    struct Entry {
        std::string adId;
        int32_t probability = 0;
        std::string gameName, gameId, gameStoreSuffix;
        bool clicked = false;
        int32_t showCount = 0;
    };
    bool ok = false;
    int32_t version = 0;
    std::string storePath, downloadPath, eTag;
    bool hasReceivedConfigFromServer = false;
    std::vector<Entry> ads;

    // Reads every field through one cursor and one sticky failure flag. After the first short read
    // all later reads give zero, false or empty text, so fields need no checks of their own. Test
    // `ok` before trusting the rest.
    static HelvixFile Parse(const std::string& bytes) {
        HelvixFile f;
        size_t pos = 0;
        bool bad = false;
        // Returns the start of the n bytes just consumed, pointing into `bytes`. Taking zero bytes
        // succeeds, so an empty text is not mistaken for a failure.
        auto take = [&](size_t n) -> const char* {
            if (bad || pos + n > bytes.size()) {
                bad = true;
                return nullptr;
            }
            pos += n;
            return bytes.data() + pos - n;
        };
        // Lowest byte first: 01 02 00 00 gives 0x0201 = 513. The cast to uint8_t keeps bytes of
        // 0x80 and above from sign-extending over the others.
        auto i32 = [&]() -> int32_t {
            const char* p = take(4);
            if (!p) return 0;
            uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
            return static_cast<int32_t>(v);
        };
        auto boolean = [&]() -> bool {
            const char* p = take(1);
            return p && *p != 0;
        };
        // The length comes first, seven bits per byte with the lowest group first, and a set high
        // bit means another byte follows. AC 02 gives 44 + (2 << 7) = 300 bytes.
        auto text = [&]() -> std::string {
            uint32_t len = 0;
            for (int shift = 0; shift < 35; shift += 7) {
                const char* p = take(1);
                if (!p) return {};
                len |= static_cast<uint32_t>(*p & 0x7f) << shift;
                if (!(*p & 0x80)) break;
            }
            const char* p = take(len);
            return p ? std::string(p, len) : std::string();
        };
        f.version = i32();
        f.storePath = text();
        f.downloadPath = text();
        f.eTag = text();
        f.hasReceivedConfigFromServer = boolean();
        int32_t n = i32();
        // A negative count reads no records, and `bad` stops an oversized count once the data runs
        // out. The record that ran short is still appended.
        for (int32_t i = 0; i < n && !bad; ++i) {
            Entry e;
            e.adId = text();
            e.probability = i32();
            e.gameName = text();
            e.gameId = text();
            e.gameStoreSuffix = text();
            e.clicked = boolean();
            e.showCount = i32();
            f.ads.push_back(e);
        }
        // Leftover bytes also count as failure, so a field added to the format shows up here.
        f.ok = !bad && pos == bytes.size();
        return f;
    }
    static HelvixFile Read(const std::filesystem::path& dataDir) {
        return Parse(ReadText(dataDir / "Saves" / "helvix.bin"));
    }
};

// Every file below `dir` with its bytes (paths relative to it).
// The query of the configuration request: the application's id and the build's version.
inline std::string ConfigQuery() {
    return "?app=com.quorvel.getaway&ver=" + engine::HttpClient::Encode(GETAWAY_VERSION) +
           "&plt=GooglePlay";
}

// Sorted keys make two snapshots comparable with ==, whatever order the folder is walked in.
// Folders get a marker entry, so a newly created empty one shows as a difference. A missing `dir`
// gives the same empty map as an empty one.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) return out;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
        out[std::filesystem::relative(e.path(), dir).string()] =
            e.is_regular_file() ? ReadText(e.path()) : std::string("<dir>");
    return out;
}

// A malformed line makes parse throw, so it is not silently skipped.
inline std::vector<nlohmann::json> JsonLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    for (auto& l : Lines(ReadText(file))) out.push_back(nlohmann::json::parse(l));
    return out;
}

// The analytics lines whose id starts with `prefix` ("Helvix:").
inline std::vector<nlohmann::json> DesignEvents(const std::filesystem::path& dataDir,
                                                const std::string& prefix) {
    std::vector<nlohmann::json> out;
    // rfind with position 0 can match only at the start of the id.
    for (auto& j : JsonLines(dataDir / "analytics.jsonl"))
        if (j.value("kind", "") == "design" && j.value("id", "").rfind(prefix, 0) == 0)
            out.push_back(j);
    return out;
}

inline std::vector<std::string> ErrorMessages(const std::filesystem::path& dataDir) {
    std::vector<std::string> out;
    // An error without a message still adds an empty string, so the size remains the number of
    // errors.
    for (auto& j : JsonLines(dataDir / "analytics.jsonl"))
        if (j.value("kind", "") == "error") out.push_back(j.value("message", ""));
    return out;
}

// The game headless with cross-promotion pointed at `configUrl` and trusting `caBundle`;
// short network timeouts so a silent server costs seconds, not minutes.
inline ProcessResult RunCrossPromo(const std::filesystem::path& dataDir,
                                   const std::string& configUrl, const std::string& caBundle,
                                   double seconds, const std::string& script = "",
                                   std::vector<std::string> extra = {}) {
    ProcessOptions o;
    o.args = {"--headless",
              "--data-dir",
              dataDir.string(),
              "--seed",
              "1",
              "--run-for",
              std::to_string(seconds),
              "--config",
              "HelvixConfig.configUrl=" + configUrl,
              "--config",
              "Network.caBundle=" + caBundle,
              "--config",
              "HelvixConfig.configTimeoutSeconds=2",
              "--config",
              "HelvixConfig.downloadTimeoutSeconds=2"};
    // The script goes beside the data folder, which keeps it out of a Snapshot of that folder.
    // Runs whose data folders share a parent overwrite the same script.txt.
    if (!script.empty()) {
        WriteText(dataDir.parent_path() / "script.txt", script);
        o.args.push_back("--script");
        o.args.push_back((dataDir.parent_path() / "script.txt").string());
    }
    for (auto& a : extra) o.args.push_back(a);
    o.timeoutSeconds = 120;
    return Run(GETAWAY_BIN, o);
}

}  // namespace testsupport
