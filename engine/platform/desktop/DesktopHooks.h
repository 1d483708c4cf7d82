#pragma once

namespace engine {

// Plugs the desktop client into the application before it starts: the window with drawing,
// input, sound, vibration and the log console; offscreen drawing for headless screenshots;
// the `screenshot` script action; the HTTP client (also for headless runs); the text metrics the UI lays labels out with.
void InstallDesktopHooks();

}  // namespace engine
