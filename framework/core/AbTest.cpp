/*
 * Puts the player into one variant of each active A/B test, keeps that choice in a save file and
 * passes it to analytics. Read loads the configuration, and OnCreated checks the tests, which must
 * happen before OnFirstRun because the later steps skip inactive ones. OnFirstRun then restores or
 * draws the assignments in Load and sets analytics dimensions in Apply. Report waits for the Init
 * event and sends the assignments of a first start. The newUser mark separates players who were
 * drawn on their first start from those who already had a save file.
 */
#include "framework/core/AbTest.h"

#include <algorithm>
#include <cstdio>

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "engine/services/AnalyticsSdk.h"
#include "framework/core/Analytics.h"
#include "framework/core/EventManager.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/Utils/DRandom.h"

namespace {
// Pads to two digits: 7 becomes "07" and 20 stays "20".
std::string TwoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Configuration mistakes are for the developer: they go to the trace, not the player's log.
void DeveloperError(const std::string& text) {
    if (engine::Trace::Enabled()) engine::Trace::Line("abtest " + text);
}

constexpr const char* TEST_FIELDS[AbTest::TEST_COUNT] = {"test1", "test2", "test3"};
}  // namespace

// ---- one test

std::string AbTest::Test::CheckValidity() const {
    if (key.empty()) return "Key not defined!";
    if (values.empty()) return "Values not defined!";
    for (auto& v : values)
        if (v.id < 1 || v.id > 20) return "Id must be between 1 and 20!";
    for (size_t i = 0; i < values.size(); ++i)
        for (size_t j = i + 1; j < values.size(); ++j)
            if (values[i].id == values[j].id) return "Same id is not allowed!";
    const int n = static_cast<int>(values.size());
    // -1 means that no index is set. With three values, -1 to 2 is accepted.
    if (defaultIndexForNonParticipants < -1 || defaultIndexForNonParticipants >= n)
        return "Default index is not valid!";
    if (overrideIndex < -1 || overrideIndex >= n) return "Override index is not valid!";
    for (auto& v : values)
        if (v.variant.empty()) return "Variant must not be empty!";
    return "";
}

void AbTest::Test::Init() {
    isInitialized = true;
    std::string why = CheckValidity();
    // The result of the check replaces the isActive value read from the configuration.
    isActive = why.empty();
    // An unused slot (no key, no values) is simply off.
    if (!isActive && !(key.empty() && values.empty()))
        DeveloperError("test \"" + key + "\" inactive: " + why);
}

bool AbTest::Test::HasVariant(const std::string& variant) const {
    return std::any_of(values.begin(), values.end(),
                       [&](const Value& v) { return v.variant == variant; });
}

// Valid ids start at 1, so 0 stands for not found. An inactive test gives 0 for any variant.
int AbTest::Test::GetVariantId(const std::string& variant) const {
    if (isActive)
        for (auto& v : values)
            if (v.variant == variant) return v.id;
    DeveloperError("test \"" + key + "\": Variant id not found!");
    return 0;
}

bool AbTest::Test::IsDefaultIndexValid() const {
    return defaultIndexForNonParticipants >= 0 &&
           defaultIndexForNonParticipants < static_cast<int>(values.size());
}

// Without a valid default index the first value is used, so a test with values still yields a
// variant.
std::string AbTest::Test::GetDefaultVariant() const {
    if (IsDefaultIndexValid())
        return values[static_cast<size_t>(defaultIndexForNonParticipants)].variant;
    return values.empty() ? "" : values.front().variant;
}

// The weights are collected in the order of the values, so the index drawn also picks the matching
// value. Probabilities left out of the configuration count as 0.
std::string AbTest::Test::GetRandomVariant() const {
    std::vector<int> weights;
    for (auto& v : values) {
        // A negative weight would shift every other variant's share: the test falls back.
        if (v.probability < 0) return GetDefaultVariant();
        weights.push_back(v.probability);
    }
    int i = Utils::DRandom::Index(weights);
    if (i < 0) return GetDefaultVariant();  // weights sum to 0
    return values[static_cast<size_t>(i)].variant;
}

// ---- configuration

std::array<AbTest::Test, AbTest::TEST_COUNT> AbTest::ReadConfig(const std::string& assetName) {
    std::array<Test, TEST_COUNT> out;
    const std::string file = engine::Assets::FileLabel(assetName);
    engine::Json j = engine::Assets::Load(assetName);
    auto fail = [&](const std::string& field, const std::string& why) {
        throw engine::ContentError(file, assetName, field, why);
    };
    for (int t = 0; t < TEST_COUNT; ++t) {
        const char* name = TEST_FIELDS[t];
        // A test that is not in the asset stays an empty slot, which Init treats as switched off
        // without a message.
        if (!j.contains(name)) continue;
        const engine::Json& tj = j[name];
        if (!tj.is_object()) fail(name, "expected an object");
        Test& test = out[static_cast<size_t>(t)];
        try {
            test.key = tj.value("key", std::string());
            test.defaultIndexForNonParticipants = tj.value("defaultIndexForNonParticipants", -1);
            test.overrideIndex = tj.value("overrideIndex", -1);
            test.isActive = tj.value("isActive", false);
            test.isInitialized = tj.value("isInitialized", false);
            if (tj.contains("values")) {
                if (!tj["values"].is_array())
                    fail(std::string(name) + ".values", "expected an array");
                for (auto& vj : tj["values"]) {
                    if (!vj.is_object()) fail(std::string(name) + ".values", "expected objects");
                    // A missing variant or id becomes "" or 0; CheckValidity later refuses both,
                    // which turns the whole test off.
                    test.values.push_back({vj.value("variant", std::string()),
                                           vj.value("probability", 0), vj.value("id", 0)});
                }
            }
        } catch (const engine::Json::exception& e) {
            // A field of the wrong type makes the JSON library throw; it is turned into a content
            // error that names the test.
            fail(name, std::string("wrong type: ") + e.what());
        }
    }
    // Two tests of one key would share one saved assignment.
    for (int a = 0; a < TEST_COUNT; ++a)
        for (int b = a + 1; b < TEST_COUNT; ++b) {
            const std::string& key = out[static_cast<size_t>(a)].key;
            // Unused slots all have an empty key and must not count as duplicates.
            if (!key.empty() && key == out[static_cast<size_t>(b)].key)
                fail(std::string(TEST_FIELDS[a]) + ", " + TEST_FIELDS[b],
                     "the tests share the key \"" + key + "\"");
        }
    return out;
}

void AbTest::Read(engine::FieldReader& r) {
    r.Optional("config", configName_);
    tests = ReadConfig(configName_);
}

// ---- component

void AbTest::OnCreated() {
    for (auto& test : tests) test.Init();
}

void AbTest::OnFirstRun() {
    // The listener is added first and Initialize runs right after it, so the assignments are ready
    // when Init arrives.
    EventManager::instance->AddListener<Events::Core::Init>(this, [this] { Report(); });
    // At boot, before the first game scene starts, so a first start is reported then; it
    // only reads one small file, so it takes no step of the loading queue.
    Initialize();
}

void AbTest::Initialize() {
    initialized = true;
    Load();
    Apply();
}

AbTest::SavedValue* AbTest::Find(const std::string& key) {
    for (auto& [k, v] : savedValues)
        if (k == key) return &v;
    return nullptr;
}

// Overwrites an existing entry instead of adding a second one, which keeps one assignment per key
// for the lookups that stop at the first match.
void AbTest::Assign(const std::string& key, SavedValue value) {
    if (SavedValue* v = Find(key))
        *v = std::move(value);
    else
        savedValues.emplace_back(key, std::move(value));
}

std::optional<std::string> AbTest::GetVariant(const std::string& key) const {
    for (auto& [k, v] : savedValues)
        if (k == key) return v.variant;
    return std::nullopt;
}

// Reads the fields in the order Save writes them: the count, then key, variant and newUser for
// each entry. Without a reader the result is empty, and Load then assigns the active tests anew as
// for an existing player.
AbTest::SavedValues AbTest::ReadSave(GameSave& save) {
    SavedValues out;
    if (!save.HasReader()) return out;
    const int32_t version = save.GetVersion();
    // Version 0 has one more string ahead of the count. It is read and dropped so that the count
    // is read from the right place.
    if (version == 0) save.ReadString("");
    int32_t count = save.ReadInt(0);
    // Each entry takes at least three bytes: a damaged count cannot run on for long.
    if (count < 0 || static_cast<size_t>(count) > save.Remaining()) count = 0;
    for (int32_t i = 0; i < count && save.Remaining() > 0; ++i) {
        std::string key = save.ReadString("");
        SavedValue value;
        value.variant = save.ReadString("");
        // Entries of version 0 carry no such mark. They count as existing players, so Apply sets
        // no dimension for them.
        value.newUser = version >= 1 ? save.ReadBool(false) : false;
        // Skipped only after its fields were read, so the next entry starts at the right place.
        // When a key occurs twice, the later entry wins.
        if (key.empty()) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](auto& e) { return e.first == key; });
        if (it != out.end())
            it->second = std::move(value);
        else
            out.emplace_back(std::move(key), std::move(value));
    }
    return out;
}

void AbTest::Load() {
    savedValues.clear();
    // No file means a first start: active tests draw a random variant and mark the player as new.
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        for (auto& test : tests)
            if (test.IsActive()) {
                Assign(test.key, {test.GetRandomVariant(), true});
                initializedFirstTime = true;
            }
        // Written even when no test is active. The file's presence is what makes the next start
        // count as an existing player, also for tests added later.
        Save();
        return;
    }
    GameSave save(GameSave::Type::READ, -1);
    save.Load(SAVE_FILE_NAME);
    savedValues = ReadSave(save);
    bool changed = false;
    for (auto& test : tests) {
        if (!test.IsActive()) continue;
        const SavedValue* saved = Find(test.key);
        // A saved choice is kept as long as the test still offers that variant. If the variant was
        // removed or the test is new, the player is assigned below.
        if (saved && test.HasVariant(saved->variant)) continue;
        // With a default index of 0, existing players get the first variant; with -1 they are
        // drawn at random. Either way they are marked as not new, which keeps them out of the
        // dimensions set by Apply.
        std::string variant = test.defaultIndexForNonParticipants != -1 ? test.GetDefaultVariant()
                                                                        : test.GetRandomVariant();
        Assign(test.key, {variant, false});
        changed = true;
    }
    if (changed) Save();
}

void AbTest::Save() const {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    save.WriteInt(static_cast<int32_t>(savedValues.size()));
    for (auto& [key, value] : savedValues) {
        save.WriteString(key);
        save.WriteString(value.variant);
        save.WriteBool(value.newUser);
    }
    save.Save(SAVE_FILE_NAME);
}

void AbTest::Apply() {
    for (int i = 0; i < TEST_COUNT; ++i) {
        const Test& test = tests[static_cast<size_t>(i)];
        if (!test.IsActive()) continue;
        auto it = std::find_if(savedValues.begin(), savedValues.end(),
                               [&](auto& e) { return e.first == test.key; });
        // Existing players are left out, so the groups hold those who had their variant from the
        // first start.
        if (it == savedValues.end() || !it->second.newUser || !test.HasVariant(it->second.variant))
            continue;
        // The dimension number follows the slot, counted from 1: id 7 in "test2" sets dimension 2
        // to "Group_07". Moving a test to another slot also moves its dimension.
        engine::AnalyticsSdk::Get().SetCustomDimension(
            i + 1, "Group_" + TwoDigits(test.GetVariantId(it->second.variant)));
    }
}

void AbTest::Report() {
    if (!initializedFirstTime) return;
    for (int i = 0; i < TEST_COUNT; ++i) {
        const Test& test = tests[static_cast<size_t>(i)];
        if (!test.IsActive()) continue;
        auto variant = GetVariant(test.key);
        if (!variant) continue;
        // The slot counts from 0 here. For key "speed" in "test1" with variant "fast" of id 3, the
        // two texts are "00_speed" and "03_fast".
        Analytics::SendCustomEvent("ABTest", TwoDigits(i) + "_" + test.key,
                                   TwoDigits(test.GetVariantId(*variant)) + "_" + *variant, 1);
    }
    // A further Init event in the same run then sends nothing.
    initializedFirstTime = false;
}
