#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

class VillainController;
class PoliceController;
class GemController;
class KeyController;

// The root component of every level template: reaches the villain, the officers, the
// pickups and the getaway car.
class Level : public engine::Component {
public:
    // Child holding the extra gems that a level shows only when played as a bonus level.
    static constexpr const char* BONUS_CHILD = "Bonus";

    void Read(engine::FieldReader& r) override;

    VillainController* Villain() const;
    // A new list, in hierarchy order.
    std::vector<PoliceController*> Polices() const;
    std::vector<GemController*> Gems() const;
    std::vector<KeyController*> Keys() const;
    // Shows or hides the bonus gems.
    void SetBonus(bool bonus);
    // Empty when the level can be played; otherwise what is missing.
    std::string Validate() const;

    // Where the template stands in the difficulty curve: a hard level, one of the easier
    // levels after it, or neither.
    enum class Curve : int32_t { NORMAL = 0, HARD = 1, RELIEF = 2 };
    static const char* CurveName(Curve c);

    engine::Ref<engine::SceneObject> car;
    Curve curve = Curve::NORMAL;
    // The look of the street (content/Config/LevelSettings.json); empty for the default.
    std::string setting;
};
