#pragma once

// The game's particle kinds: "money" (bills from the bag), "muzzle" (a shot's sparks) and
// "confetti" (the win); the engine itself has "sparkle" and "rain".
void RegisterGameParticles();
