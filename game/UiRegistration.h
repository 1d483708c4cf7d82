#pragma once

// Registers the UI toolkit, the menus and the game's UI manager.
void RegisterUiComponents();
