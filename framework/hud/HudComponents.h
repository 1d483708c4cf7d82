#pragma once

// The HUD widgets and the flying-gem effects, by their content type names.
void RegisterHudComponents();
