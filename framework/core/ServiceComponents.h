#pragma once

// Registers sound, vibration, sharing, screenshot and debug-shortcut components, and wires
// the log console and the shortcut listing into the debug console.
void RegisterServiceComponents();
