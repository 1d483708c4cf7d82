/*
 * Runs the skin shop: a catalogue read from content says which skins exist, and a save file says
 * which are owned and which one is worn per kind. Loading filters the saved ids through the
 * catalogue, so the catalogue has to be read before the save is applied. Buying goes through the
 * gem manager by event, then ends in the same equip step as a plain change of skin, which writes
 * the file and calls the change callback.
 */
#include "framework/progression/SkinManager.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "framework/core/Analytics.h"
#include "framework/core/DebugConsole.h"
#include "framework/core/EventManager.h"
#include "framework/progression/GemManager.h"
#include "framework/progression/SaveFile.h"

namespace {
// Each entry of the list `field` read by `read` with a reader naming the entry.
template <class Read>
void ReadList(engine::FieldReader& r, const char* field, Read read) {
    if (!r.Has(field)) r.Fail(field, "missing required field");
    const engine::Json& list = r.Raw(field);
    if (!list.is_array()) r.Fail(field, "expected a list of objects");
    for (size_t i = 0; i < list.size(); ++i) {
        // The index becomes part of the name, so an error in the third skin is reported under
        // skins[2].
        const std::string item = std::string(field) + "[" + std::to_string(i) + "]";
        if (!list[i].is_object()) r.Fail(item.c_str(), "expected an object");
        engine::FieldReader er(list[i], r.File(), r.ObjectPath() + "/" + item, nullptr);
        read(er);
    }
}
}  // namespace

void SkinCatalogue::Read(engine::FieldReader& r) {
    // Emptied first, or a second read would find its own ids and reject them as repeated.
    kinds.clear();
    skins.clear();
    r.Optional("extraGems", extraGems);
    if (extraGems < 0) r.Fail("extraGems", "must not be negative");
    ReadList(r, "kinds", [this](engine::FieldReader& k) {
        Kind kind;
        k.Required("id", kind.id);
        k.Optional("title", kind.title);
        if (kind.id.empty() || FindKind(kind.id)) k.Fail("id", "empty or repeated kind");
        kinds.push_back(kind);
    });
    ReadList(r, "skins", [this](engine::FieldReader& s) {
        Skin skin;
        s.Required("id", skin.id);
        s.Required("kind", skin.kind);
        s.Optional("title", skin.title);
        s.Required("price", skin.price);
        s.Required("color", skin.color);
        if (skin.id.empty() || Find(skin.id)) s.Fail("id", "empty or repeated skin");
        // The kinds are complete by now, whatever the order of the two lists in the file. Nothing
        // is added to `kinds` while skins are read, so a pointer into it stays valid.
        Kind* kind = nullptr;
        for (Kind& k : kinds)
            if (k.id == skin.kind) kind = &k;
        if (!kind) s.Fail("kind", "no kind \"" + skin.kind + "\" in \"kinds\"");
        if (skin.price < 0) s.Fail("price", "must not be negative");
        // The first free skin listed for a kind becomes its default: with prices 50, 0, 0 the
        // second one is taken.
        if (skin.price == 0 && kind->defaultSkin.empty()) kind->defaultSkin = skin.id;
        skins.push_back(skin);
    });
    // Apply hands out each kind's default without checking it, so a kind that lacks one is refused
    // here.
    for (const Kind& k : kinds)
        if (k.defaultSkin.empty())
            r.Fail("skins", "kind \"" + k.id + "\" has no free skin to start with");
}

// The result points into `skins`, so it must not be kept across another read of the catalogue.
// Null means an unknown id.
const SkinCatalogue::Skin* SkinCatalogue::Find(const std::string& id) const {
    for (const Skin& s : skins)
        if (s.id == id) return &s;
    return nullptr;
}

const SkinCatalogue::Kind* SkinCatalogue::FindKind(const std::string& id) const {
    for (const Kind& k : kinds)
        if (k.id == id) return &k;
    return nullptr;
}

void SkinManager::Read(engine::FieldReader& r) {
    r.Optional("config", asset_);
    try {
        catalogue_ = engine::Assets::LoadAs<SkinCatalogue>(asset_);
    } catch (const engine::ContentError& e) {
        r.Fail("config", e.Line());
    }
}

void SkinManager::OnFirstRun() {
    // Read at once rather than as a step of the loading queue: each step costs frames, and
    // the first game scene would start later.
    Load();
    // The command joins the console's listing after the console's own ones.
    EventManager::instance->AddListener<Events::Core::Init>(this, [this] {
        // Should Init be raised again, the flag keeps the command from being added twice.
        if (!commandAdded_) AddCommand();
        commandAdded_ = true;
    });
}

void SkinManager::AddCommand() {
    DebugConsole::AddCommand(
        "giveskin", "Gives and equips skin number N of the shop",
        std::function<void(int)>([](int n) {
            auto* m = instance;
            // Skin numbers start at 1, so 1 gives skins[0] and the list size is the last valid
            // number; 0 has to be refused because n - 1 is used as the index.
            if (!m || n < 1 || static_cast<size_t>(n) > m->catalogue_.skins.size()) {
                engine::Log::Error("giveskin: no skin number " + std::to_string(n));
                return;
            }
            const std::string id = m->catalogue_.skins[n - 1].id;
            if (!m->IsOwned(id)) m->owned_.push_back(id);
            m->Equip(id);
        }),
        "progression");
}

// The layout is a count and that many ids, then a count and that many kind and id pairs, and has
// to match WriteRecords. Counts are clamped before they drive a loop, and a failed read stops the
// loop early.
SkinManager::SavedSkins SkinManager::ReadRecords(GameSave& save) {
    SavedSkins out;
    const int32_t owned = std::clamp(save.ReadInt(0), 0, MAX_RECORDS);
    for (int32_t i = 0; i < owned && !save.Failed(); ++i) out.owned.push_back(save.ReadString(""));
    const int32_t equipped = std::clamp(save.ReadInt(0), 0, MAX_RECORDS);
    for (int32_t i = 0; i < equipped && !save.Failed(); ++i) {
        // Read into locals because C++ does not fix the order in which function arguments are
        // evaluated, and the kind comes first in the file.
        std::string kind = save.ReadString("");
        std::string id = save.ReadString("");
        out.equipped.emplace_back(std::move(kind), std::move(id));
    }
    // A failed read gives empty records instead of the part read so far, and Apply turns those
    // into the free skins.
    if (save.Failed()) out = {};
    return out;
}

void SkinManager::WriteRecords(GameSave& save, const SavedSkins& saved) {
    save.WriteInt(static_cast<int32_t>(saved.owned.size()));
    for (const std::string& id : saved.owned) save.WriteString(id);
    save.WriteInt(static_cast<int32_t>(saved.equipped.size()));
    for (const auto& [kind, id] : saved.equipped) {
        save.WriteString(kind);
        save.WriteString(id);
    }
}

void SkinManager::Load() {
    ProgressionSave::LoadOrInit(
        SAVE_FILE_NAME, SAVE_FILE_VERSION, [this](GameSave& save) { Apply(ReadRecords(save)); },
        [this] {
            // Applied before saving, so the first file already holds the free skin of each kind.
            Apply({});
            Save();
        });
    Changed();
}

// Only what the catalogue still sells is kept; every kind owns and wears its free skin unless
// the file says it wears another skin it owns.
void SkinManager::Apply(const SavedSkins& saved) {
    owned_.clear();
    equipped_.clear();
    for (const auto& k : catalogue_.kinds) owned_.push_back(k.defaultSkin);
    // The free skins are in the list already, so the IsOwned test drops them here along with ids
    // the file repeats.
    for (const std::string& id : saved.owned)
        if (catalogue_.Find(id) && !IsOwned(id)) owned_.push_back(id);
    for (const auto& k : catalogue_.kinds) {
        // Needs the finished owned list, hence a second pass over the kinds. A record is ignored
        // when its skin is gone from the catalogue, belongs to another kind or is not owned; if
        // several fit, the last one wins.
        std::string wear = k.defaultSkin;
        for (const auto& [kind, id] : saved.equipped) {
            const SkinCatalogue::Skin* s = catalogue_.Find(id);
            if (kind == k.id && s && s->kind == k.id && IsOwned(id)) wear = id;
        }
        equipped_.emplace_back(k.id, wear);
    }
}

void SkinManager::Save() {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    WriteRecords(save, {owned_, equipped_});
    save.Save(SAVE_FILE_NAME);
}

void SkinManager::Changed() {
    if (onEquippedChanged) onEquippedChanged();
}

bool SkinManager::IsOwned(const std::string& id) const {
    return std::find(owned_.begin(), owned_.end(), id) != owned_.end();
}

const SkinCatalogue::Skin* SkinManager::Equipped(const std::string& kind) const {
    for (const auto& [k, id] : equipped_)
        if (k == kind) return catalogue_.Find(id);
    return nullptr;
}

bool SkinManager::IsEquipped(const std::string& id) const {
    const SkinCatalogue::Skin* s = catalogue_.Find(id);
    // Both pointers come from the same catalogue, so comparing addresses compares skins.
    return s && Equipped(s->kind) == s;
}

int32_t SkinManager::MissingGems(const std::string& id) const {
    const SkinCatalogue::Skin* s = catalogue_.Find(id);
    if (!s || IsOwned(id)) return 0;
    const int32_t have = GemManager::instance ? GemManager::instance->GetGemCount() : 0;
    // A price of 100 with 30 gems in hand gives 70, and with 150 gems gives 0. Unknown and owned
    // skins give 0 as well, so 0 alone does not mean the skin can be bought.
    return std::max(0, s->price - have);
}

SkinManager::BuyResult SkinManager::Buy(const std::string& id) {
    const SkinCatalogue::Skin* s = catalogue_.Find(id);
    if (!s || !GemManager::instance) return BuyResult::UNKNOWN;
    if (IsOwned(id)) return BuyResult::ALREADY_OWNED;
    GemManager& gems = *GemManager::instance;
    if (gems.GetGemCount() < s->price) return BuyResult::NOT_ENOUGH_GEMS;
    // The outcome of the spend event is judged by the count: from 100 gems and a price of 40,
    // anything but 60 afterwards stops the purchase. This needs the gem manager to handle the
    // event before Call returns.
    const int32_t before = gems.GetGemCount();
    if (s->price > 0) EventManager::instance->Call(Events::Progression::SpendGems(s->price));
    // The gem manager is the one owner of the count: only what it took is a purchase.
    if (gems.GetGemCount() != before - s->price) {
        engine::Log::Error("Skin \"" + id + "\" not bought: the gems were not spent");
        return BuyResult::NOT_ENOUGH_GEMS;
    }
    if (s->price > 0) Analytics::OnSpendGems(s->price, Analytics::GemSink::SKIN);
    // Ownership comes first because Equip refuses a skin that is not owned. Equip also saves, so
    // the purchase and the new look go out in one write.
    owned_.push_back(id);
    Equip(id);
    return BuyResult::BOUGHT;
}

bool SkinManager::Equip(const std::string& id) {
    const SkinCatalogue::Skin* s = catalogue_.Find(id);
    if (!s || !IsOwned(id)) return false;
    // Apply leaves one entry per kind, so this swaps the worn skin in place and never adds an
    // entry.
    for (auto& [kind, worn] : equipped_)
        if (kind == s->kind) worn = id;
    Save();
    Changed();
    return true;
}
