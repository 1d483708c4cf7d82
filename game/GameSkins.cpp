/*
 * Takes the colours of the equipped skins from the skin manager and writes them to the renderers
 * of a level's villain and car. ApplyTo does both for a level, while the two paint functions
 * accept a model and colour directly. Absent objects and renderers are passed over silently.
 */
#include "game/GameSkins.h"

#include <cstdio>
#include <string>

#include "engine/log/Log.h"
#include "engine/render/RenderComponents.h"
#include "framework/progression/SkinManager.h"
#include "game/Level.h"
#include "game/VillainController.h"

namespace GameSkins {

// The fallback serves both when there is no manager and when nothing of this kind is equipped.
engine::Color Worn(const char* kind, engine::Color fallback) {
    const SkinCatalogue::Skin* s =
        SkinManager::instance ? SkinManager::instance->Equipped(kind) : nullptr;
    return s ? s->color : fallback;
}

namespace {
void Paint(engine::SceneObject* parent, const char* path, engine::Color c) {
    engine::SceneObject* o = parent ? parent->FindOrNull(path) : nullptr;
    if (auto* r = o ? o->GetComponent<engine::MeshRenderer>() : nullptr) r->SetColor(c);
}
std::string ColourOf(engine::SceneObject* parent, const char* path) {
    // An empty path means the parent itself, as for the villain's model.
    engine::SceneObject* o = parent && *path ? parent->FindOrNull(path) : parent;
    auto* r = o ? o->GetComponent<engine::MeshRenderer>() : nullptr;
    if (!r) return "none";
    const engine::Color c = r->GetMaterial().color;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f,%.2f,%.2f", c.r, c.g, c.b);
    return buf;
}
}  // namespace

void PaintVillain(engine::SceneObject* model, engine::Color c) {
    if (auto* r = model ? model->GetComponent<engine::MeshRenderer>() : nullptr) r->SetColor(c);
}

void PaintCar(engine::SceneObject* car, engine::Color c) {
    Paint(car, "Body", c);
    // The door panel is a separate object and has to be painted along with the body to match it.
    Paint(car, "Door/Panel", c);
}

void ApplyTo(Level* level) {
    if (!level || !SkinManager::instance) return;
    engine::SceneObject* villain =
        level->Villain() ? level->Villain()->Obj()->FindOrNull("Model") : nullptr;
    // With nothing equipped, a default colour is painted, so an earlier skin's colour does not
    // linger.
    PaintVillain(villain, Worn(OUTFIT_KIND, {}));
    PaintCar(level->car.Get(), Worn(PAINT_KIND, {}));
    if (engine::Trace::Enabled())
        // What the models carry now, read back from their renderers.
        engine::Trace::Line("skins villain " + ColourOf(villain, "") + " car " +
                            ColourOf(level->car.Get(), "Body") + " door " +
                            ColourOf(level->car.Get(), "Door/Panel"));
}

}  // namespace GameSkins
