#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Content.h"

class GameSave;

// The catalogue of the studio's other games: its entries, the configuration server's
// answer and the "helvix.bin" records, without any disk or network access.
namespace Helvix {

// One advertised game.
struct AdData {
    std::string gameName;
    std::string gameId;
    std::string gameStoreSuffix;
    std::string adId;
    int32_t probability = 1;
    bool clicked = false;
    int32_t showCount = 0;
    bool installed = false;      // not saved
    bool adFileExisted = false;  // not saved

    void Read(engine::FieldReader& r);
};

// Longest name accepted for a video file.
constexpr size_t MAX_FILE_NAME_BYTES = 128;
// Entries kept from an answer or a save file: the studio lists a handful of games; what
// follows the first hundred is dropped.
constexpr size_t MAX_ENTRIES = 100;

// A plain file name: not empty, at most 128 bytes, no folder separator, not "." or "..", no
// NUL or other control character. Names from the server or the save file are checked with
// this before they come near a disk call.
bool IsValidFileName(std::string_view name);
// An entity tag that can go back into a request header: no line breaks, no control bytes.
bool IsValidEntityTag(std::string_view tag);

// The parts of a 200 answer that were present.
struct ConfigAnswer {
    std::optional<std::string> storePath;     // "str"
    std::optional<std::string> downloadPath;  // "dl"
    std::optional<std::vector<AdData>> ads;   // "ads", in answer order, counters unset
    size_t adsListed = 0;  // entries the answer listed; only the first MAX_ENTRIES are kept
};

// False with a reason when the body cannot be applied: not a JSON object (or nested deeper
// than 64 levels), a key of the wrong type, a "prob" that is not an int32. Every entry is
// checked; the first MAX_ENTRIES are kept.
bool ParseConfigAnswer(std::string_view body, ConfigAnswer& out, std::string& error);

// The new catalogue takes `clicked` and `showCount` from the first old entry of the same
// gameId.
void CarryCounters(const std::vector<AdData>& old, std::vector<AdData>& fresh);

// Everything "helvix.bin" keeps.
struct SaveState {
    std::string storePath;
    std::string downloadPath;
    std::string eTag;
    bool hasReceivedConfigFromServer = false;
    std::vector<AdData> ads;
};

void WriteSave(GameSave& save, const SaveState& state);
// Reads the records after the version; stops at the end of the data even when the count
// says more, and after MAX_ENTRIES. An entity tag that could not be sent again is dropped.
void ReadSave(GameSave& save, SaveState& state);

}  // namespace Helvix
