#pragma once

#include <string>

#include "engine/core/Component.h"

// Hands the challenges manager the text of each challenge's box, one line per challenge,
// from a configuration asset (content/Config/ChallengeDescriptions.json).
class ChallengeDescriptions : public engine::Component {
public:
    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;

    std::string asset = "ChallengeDescriptions";
};
