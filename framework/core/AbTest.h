#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "framework/core/SingleInstance.h"

class GameSave;

// Assigns each installation a variant in up to three tests, keeps it in "test.bin", tags
// first-start players with the analytics custom dimensions and reports the assignment once.
class AbTest : public SingleInstance<AbTest> {
public:
    struct Test {
        struct Value {
            std::string variant;
            int probability = 0;
            int id = 0;
        };
        std::string key;
        std::vector<Value> values;
        int defaultIndexForNonParticipants = -1;
        int overrideIndex = -1;  // validated, not used for assignment
        bool isActive = false;
        bool isInitialized = false;

        // Marks the test initialised and sets isActive from the validity rules.
        void Init();
        bool IsActive() const { return isActive; }
        bool HasVariant(const std::string& variant) const;
        // The id of the first value with that variant; 0 when inactive or not found.
        int GetVariantId(const std::string& variant) const;
        // Weighted by probability; the default variant when the weights sum to 0 or less or
        // any weight is negative.
        std::string GetRandomVariant() const;
        // The variant at defaultIndexForNonParticipants, or the first one when that is -1.
        std::string GetDefaultVariant() const;
        bool IsDefaultIndexValid() const;
        // Empty when valid, else the reason.
        std::string CheckValidity() const;
    };

    struct SavedValue {
        std::string variant;
        bool newUser = false;
    };

    static constexpr int SAVE_FILE_VERSION = 1;
    static constexpr const char* SAVE_FILE_NAME = "test.bin";
    static constexpr int TEST_COUNT = 3;

    static inline bool initialized = false;
    static inline bool initializedFirstTime = false;

    // "config": the name of the AbTestConfig asset (content/Config).
    void Read(engine::FieldReader& r) override;
    void OnCreated() override;
    void OnFirstRun() override;

    // Loads or creates the assignment and applies the custom dimensions.
    void Initialize();
    std::optional<std::string> GetVariant(const std::string& key) const;

    // The three tests of an AbTestConfig asset; throws engine::ContentError naming the file,
    // the field and the reason (a duplicate key names both tests).
    static std::array<Test, TEST_COUNT> ReadConfig(const std::string& assetName);
    // test.bin contents (versions 0 and 1), in file order; later repeats of a key replace
    // the value but keep the first position.
    using SavedValues = std::vector<std::pair<std::string, SavedValue>>;
    static SavedValues ReadSave(GameSave& save);

    std::array<Test, TEST_COUNT> tests;
    SavedValues savedValues;  // insertion order is the file order

private:
    void Load();
    void Apply();
    void Report();
    void Save() const;
    SavedValue* Find(const std::string& key);
    void Assign(const std::string& key, SavedValue value);

    std::string configName_ = "AbTestConfig";
};
