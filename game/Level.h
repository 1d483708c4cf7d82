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

    engine::Ref<engine::SceneObject> car;
    // The look of the street (content/Config/LevelSettings.json); empty for the default.
    std::string setting;
};
