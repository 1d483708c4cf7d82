# The browser build: Debian's emscripten (emcc) as the compiler, WebAssembly as the target.
# Its compiler needs Debian's JavaScript modules (acorn) on Node's search path; the compile
# and link commands get it through their launcher.
set(GETAWAY_EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "Where emscripten is installed")
set(ENV{NODE_PATH} "/usr/share/nodejs")
include("${GETAWAY_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
set(GETAWAY_WEB ON CACHE BOOL "Build for the browser" FORCE)
