#pragma once

#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"

class Level;

// Where the shop's skins show on this game's models: the villain's outfit is the paint of his
// model, the getaway car's is the paint of its body and door.
namespace GameSkins {
constexpr const char* OUTFIT_KIND = "outfit";
constexpr const char* PAINT_KIND = "paint";

// The worn colour of a kind; `fallback` when no skin manager runs.
engine::Color Worn(const char* kind, engine::Color fallback);
// Paints the models of `level` (its villain and car) with the skins worn now.
void ApplyTo(Level* level);
// The same for a villain model or a car built outside a level (the shop's preview).
void PaintVillain(engine::SceneObject* model, engine::Color c);
void PaintCar(engine::SceneObject* car, engine::Color c);
}  // namespace GameSkins
