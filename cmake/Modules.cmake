# The engine, its backends and the framework modules as one library each. A module compiles
# against an include tree of its own, made in the build folder from links to its headers, and
# sees the trees of the modules it links: a header of a module it may not use is simply not
# there, so a wrong-way include fails to compile. The files stay where they are.
#   gf_module(<target> ROOT <folder> [HEADERS <globs>] [SOURCES <globs>] [EXCLUDE <regex>]
#             [DEPS <targets>] [PRIVATE_DEPS <targets>])
# <target> gets the alias gf::<target> and is exported for find_package(GameFramework) unless
# NO_INSTALL is given. ROOT globs are relative to the checkout; EXCLUDE drops matching paths.
include(GNUInstallDirs)
set(GF_INCLUDE_TREES "${CMAKE_BINARY_DIR}/module-include")
set(GF_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/GameFramework")
set_property(GLOBAL PROPERTY GF_EXPORTED_MODULES "")

# Links <tree>/<relative path> to every header, and drops links no header stands behind.
function(_gf_link_tree tree)
  set(wanted)
  foreach(header ${ARGN})
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${header}")
    set(link "${tree}/${rel}")
    list(APPEND wanted "${link}")
    if(NOT IS_SYMLINK "${link}")
      get_filename_component(dir "${link}" DIRECTORY)
      file(MAKE_DIRECTORY "${dir}")
      file(CREATE_LINK "${header}" "${link}" SYMBOLIC)
    endif()
  endforeach()
  file(GLOB_RECURSE present LIST_DIRECTORIES false "${tree}/*")
  foreach(link ${present})
    if(NOT link IN_LIST wanted)
      file(REMOVE "${link}")
    endif()
  endforeach()
endfunction()

function(gf_module target)
  cmake_parse_arguments(M "NO_INSTALL" "" "HEADERS;SOURCES;EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  set(headers)
  set(sources)
  foreach(glob ${M_HEADERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${glob}")
    list(APPEND headers ${found})
  endforeach()
  foreach(glob ${M_SOURCES})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${glob}")
    list(APPEND sources ${found})
  endforeach()
  foreach(regex ${M_EXCLUDE})
    list(FILTER headers EXCLUDE REGEX "${regex}")
    list(FILTER sources EXCLUDE REGEX "${regex}")
  endforeach()
  list(SORT headers)
  list(SORT sources)

  set(tree "${GF_INCLUDE_TREES}/${target}")
  _gf_link_tree("${tree}" ${headers})
  add_library(${target} STATIC ${sources})
  add_library(gf::${target} ALIAS ${target})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${tree}>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  # One precompiled header for the modules: they compile with the same options, and most are
  # a few files each, where a header of their own would cost more than it saves. SDL's flags
  # define _REENTRANT, which that header was not made with: its users make their own.
  if(GETAWAY_PCH AND NOT target STREQUAL "engine" AND NOT "PkgConfig::SDL2" IN_LIST M_DEPS)
    target_precompile_headers(${target} REUSE_FROM engine)
  else()
    getaway_precompile(${target})
  endif()
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${target})
  if(NOT M_NO_INSTALL)
    set_property(GLOBAL APPEND PROPERTY GF_EXPORTED_MODULES ${target})
    install(TARGETS ${target} EXPORT GameFrameworkTargets COMPONENT Development
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    foreach(header ${headers})
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${header}")
      get_filename_component(dir "${rel}" DIRECTORY)
      install(FILES "${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${dir}" COMPONENT Development)
    endforeach()
  endif()
endfunction()

# The package a project outside this tree finds with find_package(GameFramework): the
# libraries, their headers (include/engine/..., include/framework/...) and this configuration,
# installed as the component Development (`cmake --install BUILD --component Development`).
function(gf_install_package)
  include(CMakePackageConfigHelpers)
  if(TARGET engine_desktop)
    set(GF_PACKAGE_DESKTOP ON)
  else()
    set(GF_PACKAGE_DESKTOP OFF)
  endif()
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/GameFrameworkConfig.cmake.in
                                ${CMAKE_BINARY_DIR}/GameFrameworkConfig.cmake
                                INSTALL_DESTINATION ${GF_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/GameFrameworkConfigVersion.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(EXPORT GameFrameworkTargets NAMESPACE gf:: DESTINATION ${GF_INSTALL_CMAKEDIR}
          COMPONENT Development)
  install(FILES ${CMAKE_BINARY_DIR}/GameFrameworkConfig.cmake
                ${CMAKE_BINARY_DIR}/GameFrameworkConfigVersion.cmake
          DESTINATION ${GF_INSTALL_CMAKEDIR} COMPONENT Development)
endfunction()
