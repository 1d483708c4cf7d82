#pragma once

// Registers every component type the game's content uses (framework and game), and the
// game's models and pose sets.
void RegisterGameComponents();
