#pragma once

// The game's sound effects, made by the engine's synthesiser: "gem-pickup", "win",
// "confetti-burst", "footstep", "gunshot", "danger-warning", "fail", "close-call", "door-slam",
// "car-engine", "music" (the engine itself has "click").
void RegisterGameSounds();
