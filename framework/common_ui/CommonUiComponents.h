#pragma once

// Registers the shared menus and the handlers their buttons bind to by name.
void RegisterCommonUiComponents();
