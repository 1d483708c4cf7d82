#pragma once

// What scripts and the debug console reach through the main UI manager: `click PATH`
// presses a shown button as a finger would, `dump-ui` lists the shown UI and the ad state,
// the console opens the log window; and the safe-area insets of content/Config/UiScreen.
void InstallUiScriptHooks();
