#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/Services.h"
#include "engine/math/Math.h"
#include "framework/core/SingleInstance.h"

class GameSave;

// What a skins shop sells, read from a configuration asset: the kinds (one model each) and
// the skins of each kind with their prices in gems and their colours. Each kind has one free
// skin, owned from the start and worn until another is equipped.
struct SkinCatalogue {
    struct Kind {
        std::string id, title;
        std::string defaultSkin;  // the kind's first free skin
    };
    struct Skin {
        std::string id, kind, title;
        int32_t price = 0;
        engine::Color color;
    };
    std::vector<Kind> kinds;
    std::vector<Skin> skins;
    // Gems a watched rewarded ad in the shop pays.
    int32_t extraGems = 0;

    void Read(engine::FieldReader& r);
    const Skin* Find(const std::string& id) const;
    const Kind* FindKind(const std::string& id) const;
};

// The skins the player owns and wears, kept in "skins.bin". Buying spends gems through the
// gem manager and reports the gem sink; the catalogue comes from content.
class SkinManager : public SingleInstance<SkinManager> {
public:
    static constexpr const char* SAVE_FILE_NAME = "skins.bin";
    static constexpr int32_t SAVE_FILE_VERSION = 0;
    // More records than any catalogue holds: a count beyond it is not read.
    static constexpr int32_t MAX_RECORDS = 256;

    enum class BuyResult { BOUGHT, ALREADY_OWNED, NOT_ENOUGH_GEMS, UNKNOWN };

    // "skins.bin" after its version word: the owned ids (a count, then each), then the
    // equipped skin of each kind (a count, then kind and id).
    struct SavedSkins {
        std::vector<std::string> owned;
        std::vector<std::pair<std::string, std::string>> equipped;
    };
    static SavedSkins ReadRecords(GameSave& save);
    static void WriteRecords(GameSave& save, const SavedSkins& saved);

    void Read(engine::FieldReader& r) override;
    // Reads "skins.bin".
    void OnFirstRun() override;

    const SkinCatalogue& Catalogue() const { return catalogue_; }
    bool IsOwned(const std::string& id) const;
    // The skin the kind wears now; null for a kind the catalogue lacks.
    const SkinCatalogue::Skin* Equipped(const std::string& kind) const;
    bool IsEquipped(const std::string& id) const;
    // Gems still missing to buy the skin (0 when it can be bought or is owned).
    int32_t MissingGems(const std::string& id) const;
    // Spends the price, keeps the skin and wears it. Nothing is spent or sent unless bought.
    BuyResult Buy(const std::string& id);
    // Wears an owned skin; false for one not owned.
    bool Equip(const std::string& id);

    // Runs after every change of what is worn (the game repaints its models).
    static inline engine::PerWorld<std::function<void()>> onEquippedChanged;

private:
    void Load();
    void Save();
    void AddCommand();
    void Apply(const SavedSkins& saved);
    void Changed();

    std::string asset_ = "SkinsConfig";
    bool commandAdded_ = false;
    SkinCatalogue catalogue_;
    std::vector<std::string> owned_;
    std::vector<std::pair<std::string, std::string>> equipped_;  // kind, skin
};
