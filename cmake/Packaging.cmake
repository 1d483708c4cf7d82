# What a player installs: the game on PATH, its content under share/getaway, a desktop entry,
# icons, AppStream metadata, a manual page and the Debian files lintian asks for.
include(GNUInstallDirs)

# Debian keeps games in /usr/games, which is on every user's PATH.
install(TARGETS getaway RUNTIME DESTINATION games)
# The notification service's tool starts the game that sits next to it.
install(TARGETS getaway-notify RUNTIME DESTINATION games)
# The video decoder, opened from ../<libdir>/gameframework/modules beside the game's folder.
if(TARGET engine_video_ffmpeg)
  install(TARGETS engine_video_ffmpeg LIBRARY DESTINATION ${GF_MODULE_DIR})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/getaway/content)
# The build's check of the level templates, beside them (installed copies keep their times).
if(NOT CMAKE_CROSSCOMPILING)
  install(FILES ${GETAWAY_TEMPLATE_STAMP} DESTINATION ${CMAKE_INSTALL_DATADIR}/getaway/content/Resources/Levels)
  install(DIRECTORY ${GETAWAY_BUILT_SOUNDS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/getaway/content/Sounds
          FILES_MATCHING PATTERN "*.clip")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/com.quorvel.getaway.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/${size}x${size}/com.quorvel.getaway.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Dated by the commit built, so the same tree packs the same files on any day.
include(${CMAKE_CURRENT_LIST_DIR}/GitVersion.cmake)
getaway_commit_date(GETAWAY_RELEASE_DATE ${CMAKE_SOURCE_DIR} "%cs")
getaway_commit_date(_changelog_date ${CMAKE_SOURCE_DIR} "%cD")
if(NOT GETAWAY_RELEASE_DATE)
  string(TIMESTAMP GETAWAY_RELEASE_DATE "%Y-%m-%d" UTC)
  string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/com.quorvel.getaway.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/com.quorvel.getaway.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/com.quorvel.getaway.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian keeps manual pages and the changelog compressed, without timestamps.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(_changelog "${CMAKE_BINARY_DIR}/packaging/changelog")
file(WRITE ${_changelog}
     "getaway (${GETAWAY_VERSION}) unstable; urgency=medium\n\n"
     "  * Build ${GETAWAY_VERSION}.\n\n"
     " -- Quorvel Games <getaway@quorvel.invalid>  ${_changelog_date}\n")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/getaway.6.gz ${CMAKE_BINARY_DIR}/packaging/getaway-notify.6.gz
         ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_SOURCE_DIR}/packaging/getaway.6 > packaging/getaway.6.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_SOURCE_DIR}/packaging/getaway-notify.6
          > packaging/getaway-notify.6.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${_changelog} > packaging/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/getaway.6 ${CMAKE_SOURCE_DIR}/packaging/getaway-notify.6
          ${_changelog}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
add_custom_target(packaging_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/getaway.6.gz
                                             ${CMAKE_BINARY_DIR}/packaging/getaway-notify.6.gz
                                             ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/getaway.6.gz
              ${CMAKE_BINARY_DIR}/packaging/getaway-notify.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/getaway)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME getaway)
set(CPACK_PACKAGE_VERSION "${GETAWAY_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quorvel Games")
set(CPACK_PACKAGE_CONTACT "Quorvel Games <getaway@quorvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual 3D level game: stare down the police")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "In each level a villain holding a hostage walks a fixed path through a street.\n\
The player only turns him: police officers in range must be faced or they\n\
fire, and the getaway car waits at the end of the street.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time, not linked: the text font, Mesa's drivers for the window and libnotify
# for notifications on the desktop (without it they are only recorded).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libnotify4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_INSTALL_DIRECTORY getaway)
# Only what a player needs: no tests, tools or benchmarks.
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)
