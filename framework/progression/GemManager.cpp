/*
 * Changes the gem count in answer to AddGems and SpendGems events and announces accepted changes
 * with GemCountChanged. The console commands raise those same events instead of writing the count.
 * Gems added one at a time stay in memory until a save, at the latest when the level is won or
 * failed, so savedGemCount_ can trail gemCount during play.
 */
#include "framework/progression/GemManager.h"

#include <cstdlib>

#include "framework/core/DebugConsole.h"
#include "framework/core/DebugShortcuts.h"
#include "framework/core/EventManager.h"
#include "framework/progression/SaveFile.h"

using namespace Events::Progression;
using ProgressionSave::ClampToInt32;

void GemManager::OnFirstRun() {
    auto* bus = EventManager::instance;
    bus->AddListener<AddGems>(
        this, std::function<void(const AddGems&)>([this](const AddGems& e) { OnAddGems(e); }));
    bus->AddListener<SpendGems>(this, std::function<void(const SpendGems&)>(
                                          [this](const SpendGems& e) { OnSpendGems(e); }));
    bus->AddListener<Start>(this, [this] { OnStart(); });
    bus->AddListener<Win>(this, [this] { OnWin(); });
    bus->AddListener<Fail>(this, [this] { OnFail(); });
    // Asking creates the bus's list of the event now, not at the first gem picked up in play.
    bus->ListenerCount<GemCountChanged>();
    ProgressionSave::QueueInit(this, "GemManager");
}

void GemManager::Init() {
    DebugConsole::AddCommand("setgems", "Sets the number of gems",
                             std::function<void(int)>([](int n) { SetGemsCommand(n); }),
                             "progression");
    DebugConsole::AddCommand("addgems", "Adds the desired amount of gems",
                             std::function<void(int)>([](int n) { AddGemsCommand(n); }),
                             "progression");
    DebugConsole::AddCommand("spendgems", "Spends the desired amount of gems",
                             std::function<void(int)>([](int n) { SpendGemsCommand(n); }),
                             "progression");
    DebugShortcuts::Add(engine::Key::G, "addgems 1000", std::string("spendgems 1000"));
    Load();
}

void GemManager::Load() {
    ProgressionSave::LoadOrInit(
        SAVE_FILE_NAME, SAVE_FILE_VERSION,
        [this](GameSave& save) {
            gemCount = save.ReadInt(0);
            if (gemCount < 0) gemCount = 0;
        },
        [this] {
            gemCount = 0;
            Save();
        });
    // Loading from an existing file does not pass through Save, so the mirror is set here.
    savedGemCount_ = gemCount;
    loaded_ = true;
}

void GemManager::Save() {
    ProgressionSave::SaveInts(SAVE_FILE_NAME, SAVE_FILE_VERSION, gemCount);
    savedGemCount_ = gemCount;
}

void GemManager::SaveAndAnnounce() {
    // Saving first lets listeners to the event see an up-to-date GetSavedGemCount.
    Save();
    EventManager::instance->Call(GemCountChanged(gemCount));
}

void GemManager::OnAddGems(const AddGems& e) {
    // Nothing to add: no gem was picked up either.
    if (e.count <= 0) return;
    // The sum is made in 64 bits, so 2147483647 + 5 is clamped instead of overflowing.
    gemCount = ClampToInt32(int64_t{gemCount} + e.count);
    // Save writes the whole count, earlier single gems included: with 10 saved and 3 picked up
    // singly, adding 5 writes 18. Such larger amounts are not part of the level's collected count.
    if (e.count > 1)
        Save();
    else
        ++currentLevelGemsCollected;  // saved at the end of the level
    EventManager::instance->Call(GemCountChanged(gemCount));
}

void GemManager::OnSpendGems(const SpendGems& e) {
    // A cost above the balance is refused whole, without an event; a negative one would otherwise
    // add gems.
    if (e.count < 0 || gemCount < e.count) return;
    gemCount -= e.count;
    SaveAndAnnounce();
}

// Turns the target into a difference: with 50 owned, 20 spends 30 and 80 adds 30. A negative
// target counts as 0.
void GemManager::SetGemsCommand(int32_t n) {
    if (!instance) return;
    const int32_t target = n < 0 ? 0 : n;
    const int32_t owned = instance->gemCount;
    if (target > owned)
        AddGemsCommand(target - owned);
    else if (target < owned)
        SpendGemsCommand(owned - target);
}

void GemManager::AddGemsCommand(int32_t n) {
    if (n == 0) return;
    // |INT32_MIN| does not fit in 32 bits.
    const int32_t amount = ClampToInt32(std::llabs(int64_t{n}));
    EventManager::instance->Call(AddGems(amount));
    if (amount >= 2)
        EventManager::instance->Call(Events::UI::AddGemParticlesWorld({100, 100, 0}, 20));
}

void GemManager::SpendGemsCommand(int32_t n) {
    if (!instance) return;
    // Asking for more than is owned spends everything, where OnSpendGems would refuse: with 30
    // owned, 100 becomes 30.
    const int64_t smaller = n < instance->gemCount ? n : instance->gemCount;
    EventManager::instance->Call(SpendGems(ClampToInt32(std::llabs(smaller))));
}
