/*
 * Finds a level's parts by searching the hierarchy below its root on each call, so nothing is
 * cached and the results follow the tree as it stands. The car is the exception, a reference read
 * from the template. LevelGenerator calls Validate on a freshly built level before it applies the
 * setting and the bonus gems.
 */
#include "game/Level.h"

#include "engine/content/Content.h"
#include "game/CarDoor.h"
#include "game/GemController.h"
#include "game/HostageController.h"
#include "game/KeyController.h"
#include "game/PoliceController.h"
#include "game/VillainController.h"

void Level::Read(engine::FieldReader& r) {
    r.OptionalRef("car", car);
    r.OptionalEnum("curve", curve,
                   {{"normal", Curve::NORMAL}, {"hard", Curve::HARD}, {"relief", Curve::RELIEF}});
    r.Optional("setting", setting);
}

const char* Level::CurveName(Curve c) {
    switch (c) {
        case Curve::HARD:
            return "hard";
        case Curve::RELIEF:
            return "relief";
        default:
            return "normal";
    }
}

VillainController* Level::Villain() const {
    return Obj()->GetComponentInChildren<VillainController>(true);
}

std::vector<PoliceController*> Level::Polices() const {
    return Obj()->GetComponentsInChildren<PoliceController>();
}

std::vector<GemController*> Level::Gems() const {
    return Obj()->GetComponentsInChildren<GemController>();
}

std::vector<KeyController*> Level::Keys() const {
    return Obj()->GetComponentsInChildren<KeyController>();
}

void Level::SetBonus(bool bonus) {
    // A level without this child is left as it is, for either value.
    if (auto* extra = Obj()->FindOrNull(BONUS_CHILD)) extra->SetActive(bonus);
}

std::string Level::Validate() const {
    // Collects every gap instead of stopping at the first: with neither car nor villain the result
    // is "the Level component's car, a VillainController".
    std::string missing;
    auto need = [&missing](bool ok, const char* what) {
        if (ok) return;
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    need(static_cast<bool>(car), "the Level component's car");
    // The parts inside the car are checked only when there is one, so a missing car is reported
    // once and not also as a missing point and door. The villain below is treated the same way.
    if (car) {
        need(car->FindOrNull("FinalPoint") != nullptr, "a child \"FinalPoint\" of the car");
        need(car->GetComponentInChildren<CarDoor>(true) != nullptr, "a CarDoor in the car");
    }
    VillainController* villain = Villain();
    need(villain != nullptr, "a VillainController");
    if (villain) {
        engine::SceneObject* v = villain->Obj();
        engine::SceneObject* points = v->FindOrNull("Points");
        need(points && points->ChildCount() > 0, "path points (children of \"Points\")");
        need(v->FindOrNull("Danger/Fill") != nullptr, "the danger gauge \"Danger/Fill\"");
        need(v->FindOrNull("Range") != nullptr, "the range indicator \"Range\"");
        need(v->GetComponentInChildren<HostageController>(true) != nullptr,
             "a HostageController below the villain");
    }
    return missing;
}
