#pragma once

// Registers every component type the game's content uses (framework and game).
void RegisterGameComponents();
