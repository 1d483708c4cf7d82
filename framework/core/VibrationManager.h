#pragma once

// Placeholder until the vibration work lands: feels nothing. The desktop client work
// replaces this file.
class VibrationManager {
public:
    static void Win() {}
    static void Fail() {}
    static void Tick() {}
};
