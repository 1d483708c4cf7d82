#pragma once

// Registers the UI toolkit's components (animated elements, layout and image widgets).
void RegisterUiToolkitComponents();
