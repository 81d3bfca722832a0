# What `cmake --install` puts on a machine, and the Debian package made from it
# (`cpack -G DEB` in the build folder). Only the programs players and add-on
# authors run: the tests, their helpers and the benchmarks stay in the build.
include(GNUInstallDirs)

set(ZV_PROGRAMS engine-sim)
if(NOT ZORVANI_CORE_ONLY)
  list(APPEND ZV_PROGRAMS caos cos-preview)
  if(ZORVANI_GUI)
    list(APPEND ZV_PROGRAMS zorvani-client)
  endif()
endif()

# The add-on that players get with the client: its COS and data files, copied
# into the client's source folder ("files") when it is installed or first started.
set(ZORVANI_ADDON_FILES "${PROJECT_SOURCE_DIR}/demo/client/files" CACHE PATH
    "The folder of add-on files the packages ship (the setup program's files\\, the Debian package's /usr/share/zorvani-client/files)")

if(WIN32)
  # The setup program's folder holds the programs side by side, with the
  # add-on's source folder and the file list the client keeps beside them.
  install(TARGETS ${ZV_PROGRAMS} RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install(DIRECTORY ${ZORVANI_ADDON_FILES}/ DESTINATION files)
  include(${CMAKE_CURRENT_LIST_DIR}/setup.cmake)
  return()
endif()
install(TARGETS ${ZV_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop's side (menu entry, icons, software centres, manual pages) is for
# freedesktop systems.
if(NOT UNIX OR APPLE)
  return()
endif()

set(ZV_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/zorvani-client)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${ZV_DOCDIR})
# The README's links lead here.
install(FILES ${PROJECT_SOURCE_DIR}/docs/design.md ${PROJECT_SOURCE_DIR}/docs/testing.md
        DESTINATION ${ZV_DOCDIR}/docs)
set(ZORVANI_PACKAGE_CONTACT "Fennwick <collective@zorvani.example.org>" CACHE STRING
    "The maintainer named in the Debian package")
# The licence as Debian's machine-readable copyright file has it: the text
# after the copyright line, each line indented, a blank line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE ZV_LICENSE)
string(FIND "${ZV_LICENSE}" "Permission is hereby granted" ZV_LICENSE_START)
string(SUBSTRING "${ZV_LICENSE}" ${ZV_LICENSE_START} -1 ZV_LICENSE)
string(STRIP "${ZV_LICENSE}" ZV_LICENSE)
string(REGEX REPLACE "\n\n" "\n.\n" ZV_LICENSE "${ZV_LICENSE}")
string(REGEX REPLACE "\n" "\n " ZV_LICENSE_PARAGRAPHS " ${ZV_LICENSE}")
if(NOT ZORVANI_ABOUT_SITE)
  set(ZORVANI_ABOUT_SITE "http://zorvani.example.org")
endif()
configure_file(${PROJECT_SOURCE_DIR}/data/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${ZV_DOCDIR})
if(ZORVANI_GUI AND NOT ZORVANI_CORE_ONLY)
  # Found by the client beside its bin/ folder, and copied into the player's
  # source folder on the first start.
  install(DIRECTORY ${ZORVANI_ADDON_FILES}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zorvani-client/files)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/engine-sim/README.md DESTINATION ${ZV_DOCDIR}
        RENAME engine-sim.md)

# Manual pages go compressed, as Debian's policy has them.
set(ZV_MAN_PAGES caos cos-preview engine-sim)
set(ZV_MAN_OUTPUTS)
foreach(page ${ZV_MAN_PAGES})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 > ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1
    COMMENT "Compressing the manual page ${page}(1)"
    VERBATIM)
  list(APPEND ZV_MAN_OUTPUTS ${out})
endforeach()
add_custom_target(man-pages ALL DEPENDS ${ZV_MAN_OUTPUTS})
install(FILES ${ZV_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Whatever builds the programs (scripts/demo builds only them) builds what
# their installation needs, so `cmake --install` works after any such build.
foreach(program ${ZV_PROGRAMS})
  add_dependencies(${program} man-pages)
endforeach()

if(ZORVANI_GUI AND NOT ZORVANI_CORE_ONLY)
  install(FILES ${PROJECT_SOURCE_DIR}/data/zorvani-client.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The icons are drawn by scripts/make-pictures.py and committed with the other pictures.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/icons/hicolor
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  # The metainfo's links lead to the site the About dialog names.
  configure_file(${PROJECT_SOURCE_DIR}/data/org.example.zorvani.client.metainfo.xml.in
                 ${CMAKE_CURRENT_BINARY_DIR}/org.example.zorvani.client.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/org.example.zorvani.client.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

set(CPACK_PACKAGE_NAME zorvani-client)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Fennwick)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Zorvani add-on installer and world tool for Docking Station")
set(CPACK_PACKAGE_DESCRIPTION
    "The Zorvani Client installs the Zorvani add-on's files into the game's folders,\n"
    "watches the running game through the engine's CAOS interface, assimilates a\n"
    "world, sweeps it clean, updates its scripts, lists its drones and checks them\n"
    "for the virus. With the command-line tools caos, cos-preview and engine-sim,\n"
    "a stand-in for the game's engine.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${ZORVANI_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are read from the programs' shared libraries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Players need no debugging information.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
