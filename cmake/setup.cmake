# The Windows setup program, made by CPack's NSIS generator (`cpack -G NSIS`
# in the MinGW build folder, or scripts/package-windows) with the script in
# cmake/setup/NSIS.template.in: a per-user installation that needs no
# administrator rights, into a folder the client may write to.
find_program(ZORVANI_MINGW_STRIP x86_64-w64-mingw32-strip)
if(ZORVANI_MINGW_STRIP)
  # Players need no debugging information; the host's strip cannot read these programs.
  set(CMAKE_STRIP ${ZORVANI_MINGW_STRIP})
  set(CPACK_STRIP_FILES ON)
endif()

# The licence page shows the text with Windows line ends.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE ZV_LICENSE_TEXT)
string(REPLACE "\n" "\r\n" ZV_LICENSE_TEXT "${ZV_LICENSE_TEXT}")
file(WRITE ${CMAKE_BINARY_DIR}/setup/LICENSE.txt "${ZV_LICENSE_TEXT}")

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME "Zorvani Client")
set(CPACK_PACKAGE_VENDOR Fennwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Zorvani Client")
set(CPACK_PACKAGE_FILE_NAME "zorvani-client-${PROJECT_VERSION}-setup")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/setup/LICENSE.txt)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/src/resources/zorvani_logo.ico)
# CPack looks for its NSIS script here before its own.
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/setup)
include(CPack)
