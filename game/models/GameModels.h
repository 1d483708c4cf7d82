#pragma once

// Adds the game's models to the engine's mesh library: the villain, the hostage and the
// officers (posed by the pose sets of the same names), the getaway car, its door, the
// pickups and the street's props. Safe to call more than once.
void RegisterGameModels();
