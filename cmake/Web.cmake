# The browser build (preset web): the same engine, framework and game compiled by emcc, with
# the backends of engine/*/web/ and the GL renderer on WebGL2, linked into a site folder.

set(GETAWAY_WEB_FONT_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "Where the DejaVu fonts are")
set(GETAWAY_WEB_SHIMS "${CMAKE_SOURCE_DIR}/engine/platform/web/include")
# Only the header-only libraries' own folders from the system, never /usr/include itself.
set(GETAWAY_WEB_HEADERS "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${GETAWAY_WEB_HEADERS}/GL")
foreach(link nlohmann stb GL/glcorearb.h)
  if(NOT EXISTS "${GETAWAY_WEB_HEADERS}/${link}")
    file(CREATE_LINK "/usr/include/${link}" "${GETAWAY_WEB_HEADERS}/${link}" SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${GETAWAY_WEB_HEADERS}")
# No thread is ever started: work that runs on a worker elsewhere runs on the main thread.
add_library(Threads::Threads INTERFACE IMPORTED)

# Exceptions as the desktop has them; WebAssembly tail calls for the routines' symmetric
# transfer, and for nothing else: clang 14 turns a call that passes a struct by value (its
# copy on the caller's stack) into a tail call that frees that stack first, so the callee
# reads a clobbered copy (a tween's SetPosition(Vec3) left the mover where he stood). The
# routines' transfers are required tail calls and stay. Then the shims (coroutines in std,
# floating-point from_chars, malloc_trim).
add_compile_options(-fexceptions -mtail-call -fno-optimize-sibling-calls
                    -Wno-deprecated-experimental-coroutine)
include_directories(BEFORE SYSTEM "${GETAWAY_WEB_SHIMS}")
add_link_options(-fexceptions -mtail-call)

# emcc runs Node at link time and needs Debian's JavaScript modules on its path.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# Linked into the program itself, so they stand in for the C library's at any link order.
set(GETAWAY_WEB_PROGRAM_SOURCES "${CMAKE_SOURCE_DIR}/engine/platform/web/NoProcesses.cpp")

# The web backends, one module per folder like the desktop's: the GL renderer on WebGL2
# (without the desktop's offscreen EGL context), fetch, the IndexedDB storage, video through
# the browser's video element, notifications, and engine_web, the bootstrap that puts them
# together (canvas, input, page lifecycle, Web Audio, vibration, frames run by the page) with
# the page's JavaScript.
function(getaway_web_backends)
  gf_module(engine_render_gl HEADERS engine/render/gl/*.h SOURCES engine/render/gl/*.cpp
            EXCLUDE "/OffscreenSurface\\.cpp$" DEPS engine NO_INSTALL)
  target_include_directories(engine_render_gl SYSTEM PUBLIC "${GETAWAY_WEB_HEADERS}")
  gf_module(engine_net_web HEADERS engine/net/web/*.h SOURCES engine/net/web/*.cpp DEPS engine
            NO_INSTALL)
  gf_module(engine_storage_web HEADERS engine/storage/web/*.h SOURCES engine/storage/web/*.cpp
            DEPS engine NO_INSTALL)
  gf_module(engine_media_web HEADERS engine/media/web/*.h SOURCES engine/media/web/*.cpp
            DEPS engine NO_INSTALL)
  gf_module(engine_services_web HEADERS engine/services/web/*.h
            SOURCES engine/services/web/*.cpp DEPS engine NO_INSTALL)
  gf_module(engine_web HEADERS engine/platform/web/*.h SOURCES engine/platform/web/*.cpp
            EXCLUDE "/NoProcesses\\.cpp$"
            DEPS engine_render_gl engine_net_web engine_storage_web engine_media_web
                 engine_services_web NO_INSTALL)
  target_compile_definitions(engine_web PUBLIC GETAWAY_HAS_WEB=1)
  file(GLOB js CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*/web/*.js)
  foreach(file ${js})
    target_link_options(engine_web INTERFACE "SHELL:--js-library ${file}")
  endforeach()
  set_property(TARGET engine_web APPEND PROPERTY INTERFACE_LINK_DEPENDS ${js})
  target_link_options(engine_web INTERFACE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lidbfs.js
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
    -sENVIRONMENT=web -sEXIT_RUNTIME=0
    "-sEXPORTED_RUNTIME_METHODS=[\"FS\",\"IDBFS\",\"ENV\",\"callMain\",\"addRunDependency\",\"removeRunDependency\"]"
    "-sEXPORTED_FUNCTIONS=[\"_main\",\"_malloc\",\"_free\"]"
    -sINVOKE_RUN=0)
endfunction()

# Links `target` into the site folder: the page, the script, the module, the content package,
# and gzip copies of what compresses well.
function(getaway_web_site target)
  set(site "${CMAKE_BINARY_DIR}/site")
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${site}")
  target_link_libraries(${target} PRIVATE engine_web)
  target_sources(${target} PRIVATE ${GETAWAY_WEB_PROGRAM_SOURCES})
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${GETAWAY_CONTENT_DIR}/*")
  target_link_options(${target} PRIVATE "SHELL:--preload-file ${GETAWAY_CONTENT_DIR}@/content")
  # The fonts the labels use, from the system's DejaVu package as on the desktop.
  foreach(font DejaVuSans DejaVuSans-Bold)
    target_link_options(${target} PRIVATE
      "SHELL:--preload-file ${GETAWAY_WEB_FONT_DIR}/${font}.ttf@/fonts/${font}.ttf")
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${content_files})
  file(GLOB page_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/apps/getaway/web/*")
  # A changed page file alone relinks, so the copy below runs again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${page_files})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${page_files} "${site}/"
    COMMAND python3 "${CMAKE_SOURCE_DIR}/tools/compress_site" "${site}"
    VERBATIM)
endfunction()
