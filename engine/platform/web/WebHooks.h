#pragma once

namespace engine {

// Plugs the browser into the application before it starts: the canvas with WebGL2 drawing,
// touch, mouse and keys, the page's visibility as pause and resume, the data folder kept in
// IndexedDB, Web Audio, fetch, vibration, the text metrics, and frames run by the page.
void InstallWebHooks();

}  // namespace engine
