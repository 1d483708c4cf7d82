/*
 * Turns the server's JSON answer and the save file into catalogue entries, and writes entries back
 * to the save. Parsing is all or nothing: an answer is built in a local object and handed over
 * only when every entry is good. CarryCounters then brings the local click and show counts into
 * the new entries. The save has no keys, so WriteSave and ReadSave must keep the same field order.
 */
#include "framework/cross_promotion/HelvixCatalogue.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/content/JsonParse.h"
#include "framework/core/Internal/GameSave.h"

namespace Helvix {

// These long names differ from the short keys ParseConfigAnswer reads, such as "gName", so a new
// field needs a line in both. The click and show counters are not read here.
void AdData::Read(engine::FieldReader& r) {
    r.Optional("gameName", gameName);
    r.Optional("gameId", gameId);
    r.Optional("gameStoreSuffix", gameStoreSuffix);
    r.Optional("adId", adId);
    r.Optional("probability", probability);
}

// Accepts a single path component only: "a/b.mp4" and ".." are refused, "..mp4" passes.
bool IsValidFileName(std::string_view name) {
    if (name.empty() || name.size() > MAX_FILE_NAME_BYTES || name == "." || name == "..")
        return false;
    // As unsigned char, UTF-8 bytes from 0x80 up are large values and pass; as signed ones they
    // would fall below 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

// The tag is sent back as a header, where a line break would end the header early. An empty tag
// passes.
bool IsValidEntityTag(std::string_view tag) {
    for (unsigned char c : tag)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

namespace {
bool TakeString(const engine::Json& obj, const char* key, std::optional<std::string>& out,
                std::string& error) {
    auto it = obj.find(key);
    // A missing key succeeds and leaves out unset, so the caller can tell it from an empty text. A
    // JSON null is refused as not a string.
    if (it == obj.end()) return true;
    if (!it->is_string()) {
        error = std::string("\"") + key + "\" is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool TakeProbability(const engine::Json& v, int32_t& out, std::string& error) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    if (v.is_number_integer()) {
        // Unsigned values above the int64 range come back as int64 wrapped; ask for it signed
        // only when it fits.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(hi)) {
            error = "\"prob\" is out of range";
            return false;
        }
        int64_t n = v.get<int64_t>();
        if (n < lo || n > hi) {
            error = "\"prob\" is out of range";
            return false;
        }
        out = static_cast<int32_t>(n);
        return true;
    }
    // Numbers with a fraction are not integer texts either.
    std::string text = v.is_string() ? v.get<std::string>() : v.is_number() ? v.dump() : "";
    if (!v.is_string() && !v.is_number()) {
        error = "\"prob\" is neither a number nor a text";
        return false;
    }
    int32_t n = 0;
    // The whole text must be consumed: "3" gives 3, while 2.5 stops at the point and is refused,
    // as are " 3", "+3" and numbers beyond 32 bits.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        error = "\"prob\" \"" + text + "\" is not an integer";
        return false;
    }
    out = n;
    return true;
}
}  // namespace

bool ParseConfigAnswer(std::string_view body, ConfigAnswer& out, std::string& error) {
    std::string why;
    std::optional<engine::Json> parsed = engine::ParseJson(body, why);
    if (!parsed || !parsed->is_object()) {
        error = "the answer is not a JSON object" + (parsed ? "" : " (" + why + ")");
        return false;
    }
    const engine::Json& j = *parsed;
    ConfigAnswer a;
    if (!TakeString(j, "str", a.storePath, error) || !TakeString(j, "dl", a.downloadPath, error))
        return false;
    if (auto it = j.find("ads"); it != j.end()) {
        if (!it->is_array()) {
            error = "\"ads\" is not an array";
            return false;
        }
        std::vector<AdData> ads;
        ads.reserve(std::min(it->size(), MAX_ENTRIES));
        // Holds the full length of the array, so RefreshData can tell that entries were cut off.
        a.adsListed = it->size();
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& e = (*it)[i];
            std::string where = "\"ads\" entry " + std::to_string(i) + ": ";
            if (!e.is_object()) {
                error = where + "not an object";
                return false;
            }
            AdData d;
            std::optional<std::string> s;
            struct Key {
                const char* name;
                std::string* field;
            } keys[] = {{"adId", &d.adId},
                        {"gName", &d.gameName},
                        {"gId", &d.gameId},
                        {"strSuff", &d.gameStoreSuffix}};
            for (auto& k : keys) {
                // The optional is reused for every key; without the reset a missing key would take
                // over what the previous one left behind.
                s.reset();
                if (!TakeString(e, k.name, s, error)) {
                    error = where + error;
                    return false;
                }
                if (s) *k.field = std::move(*s);
            }
            // A missing "prob" keeps the default of AdData.
            if (auto p = e.find("prob");
                p != e.end() && !TakeProbability(*p, d.probability, error)) {
                error = where + error;
                return false;
            }
            // Entries past the limit are still checked before being dropped, so a bad one among
            // them rejects the whole answer.
            if (ads.size() < MAX_ENTRIES) ads.push_back(std::move(d));
        }
        a.ads = std::move(ads);
    }
    out = std::move(a);
    return true;
}

// Matches by gameId, not adId: a game clicked and shown 4 times keeps both values when its video
// changes. If several old entries share the game, the first one counts.
void CarryCounters(const std::vector<AdData>& old, std::vector<AdData>& fresh) {
    for (auto& f : fresh) {
        f.clicked = false;
        f.showCount = 0;
        for (const auto& o : old)
            if (o.gameId == f.gameId) {
                f.clicked = o.clicked;
                f.showCount = o.showCount;
                break;
            }
    }
}

void WriteSave(GameSave& save, const SaveState& s) {
    save.WriteString(s.storePath);
    save.WriteString(s.downloadPath);
    save.WriteString(s.eTag);
    save.WriteBool(s.hasReceivedConfigFromServer);
    // The count comes before the entries because ReadSave uses it to know how many to read.
    save.WriteInt(static_cast<int32_t>(s.ads.size()));
    for (const auto& a : s.ads) {
        save.WriteString(a.adId);
        save.WriteInt(a.probability);
        save.WriteString(a.gameName);
        save.WriteString(a.gameId);
        save.WriteString(a.gameStoreSuffix);
        save.WriteBool(a.clicked);
        save.WriteInt(a.showCount);
    }
}

void ReadSave(GameSave& save, SaveState& s) {
    s.storePath = save.ReadString("");
    s.downloadPath = save.ReadString("");
    s.eTag = save.ReadString("");
    // A damaged tag is dropped, which makes the next catalogue request unconditional.
    if (!IsValidEntityTag(s.eTag)) s.eTag.clear();
    s.hasReceivedConfigFromServer = save.ReadBool(false);
    // A negative count reads no entries, because the loop condition fails at once.
    int32_t count = save.ReadInt(0);
    s.ads.clear();
    // A count beyond what is left is a damaged file: no entries are made up for it.
    for (int32_t i = 0; i < count && save.Remaining() > 0 && s.ads.size() < MAX_ENTRIES; ++i) {
        AdData a;
        a.adId = save.ReadString("");
        a.probability = save.ReadInt(1);
        a.gameName = save.ReadString("");
        a.gameId = save.ReadString("");
        a.gameStoreSuffix = save.ReadString("");
        a.clicked = save.ReadBool(false);
        a.showCount = save.ReadInt(0);
        s.ads.push_back(std::move(a));
    }
}

}  // namespace Helvix
