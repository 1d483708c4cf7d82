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
# transfer; the shims first (coroutines in std, floating-point from_chars, malloc_trim).
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
include_directories(BEFORE SYSTEM "${GETAWAY_WEB_SHIMS}")
add_link_options(-fexceptions -mtail-call)

# emcc runs Node at link time and needs Debian's JavaScript modules on its path.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

file(GLOB_RECURSE GETAWAY_WEB_SOURCES CONFIGURE_DEPENDS engine/*/web/*.cpp engine/render/gl/*.cpp)
# The headless screenshots' offscreen EGL context is the desktop's.
list(FILTER GETAWAY_WEB_SOURCES EXCLUDE REGEX "/OffscreenSurface\\.cpp$")
# Linked into the program itself, so they stand in for the C library's at any link order.
set(GETAWAY_WEB_PROGRAM_SOURCES "${CMAKE_SOURCE_DIR}/engine/platform/web/NoProcesses.cpp")
list(REMOVE_ITEM GETAWAY_WEB_SOURCES ${GETAWAY_WEB_PROGRAM_SOURCES})
file(GLOB GETAWAY_WEB_JS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*/web/*.js)

# The web backends: canvas and WebGL2, input, page lifecycle, IndexedDB storage, Web Audio,
# fetch, the video element, notifications and vibration.
function(getaway_web_backends)
  add_library(engine_web STATIC ${GETAWAY_WEB_SOURCES})
  target_link_libraries(engine_web PUBLIC engine)
  target_include_directories(engine_web PRIVATE "${GETAWAY_WEB_HEADERS}")
  target_compile_definitions(engine_web PUBLIC GETAWAY_HAS_WEB=1)
  foreach(js ${GETAWAY_WEB_JS})
    target_link_options(engine_web INTERFACE "SHELL:--js-library ${js}")
  endforeach()
  set_property(TARGET engine_web APPEND PROPERTY INTERFACE_LINK_DEPENDS ${GETAWAY_WEB_JS})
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
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${page_files} "${site}/"
    COMMAND python3 "${CMAKE_SOURCE_DIR}/tools/compress_site" "${site}"
    VERBATIM)
endfunction()
getaway_web_backends()
