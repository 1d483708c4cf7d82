/*
 * Loads the description lines from the named asset and passes them to the ChallengesManager as
 * text entries, which must already exist when this component first runs.
 */
#include "game/ChallengeDescriptions.h"

#include <memory>
#include <vector>

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "framework/progression/ChallengesManager.h"

void ChallengeDescriptions::Read(engine::FieldReader& r) {
    r.Optional("asset", asset);
}

void ChallengeDescriptions::OnFirstRun() {
    if (!ChallengesManager::instance) {
        engine::Log::Error("ChallengeDescriptions: no ChallengesManager to give the texts to");
        return;
    }
    std::vector<std::string> lines;
    try {
        engine::Assets::Read(
            asset, [&lines](engine::FieldReader& r) { r.Required("descriptions", lines); });
    } catch (const engine::ContentError& e) {
        engine::ReportFatalContentError(e.Line());
        // The manager is given data only after the whole read succeeds, so a content error leaves
        // what it holds untouched.
        return;
    }
    std::vector<std::shared_ptr<ChallengeData>> data;
    // Empty lines get an entry too, so each text keeps its position in the list.
    for (auto& line : lines) data.push_back(std::make_shared<TextChallengeData>(line));
    // A list of another length is reported there and kept.
    ChallengesManager::instance->SetChallengesData(std::move(data));
}
