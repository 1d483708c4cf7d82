#pragma once

// Placeholder until the game's UI manager lands: no UI ever refuses the start or takes the
// pointer or the back button. The menus work replaces this file.
class UiManager {
public:
    static inline UiManager* instance = nullptr;
    bool CanStartGame() { return true; }
    bool HandleBackButtonPress() { return false; }
    static bool IsPointerOverSceneObject() { return false; }
};
