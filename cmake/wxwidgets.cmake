# wxWidgets as per-target dependencies instead of flags for the whole tree:
# zv_wx_base (wxBase) for the libraries and tools, zv_wx_core (wxCore and
# wxBase) for the window. Whatever links neither (the IPC core, engine-sim)
# gets no wx include path, so a wx header slipping in there fails the build.
#
# In the MinGW build the static wxMSW that scripts/wxmsw made is used through
# its own wx-config (ZORVANI_WXMSW). That wx-config adds -mwindows to every
# link line; only the client is a GUI-subsystem program, so it is dropped here
# and add_executable(... WIN32 ...) adds it back where it belongs.

if(CMAKE_CROSSCOMPILING AND WIN32)
  if(NOT ZORVANI_WXMSW OR NOT EXISTS ${ZORVANI_WXMSW}/bin/wx-config)
    message(FATAL_ERROR "the Windows build needs -DZORVANI_WXMSW=<folder printed by scripts/wxmsw>")
  endif()
  set(wxWidgets_CONFIG_EXECUTABLE ${ZORVANI_WXMSW}/bin/wx-config CACHE FILEPATH "" FORCE)
endif()

function(zv_wx_target name)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
  set(libs ${wxWidgets_LIBRARIES})
  list(REMOVE_ITEM libs -mwindows -Wl,--subsystem,windows)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${libs})
  target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS}
                             $<$<CONFIG:Debug>:${wxWidgets_DEFINITIONS_DEBUG}>)
  # Compiler options only for C++: the resource compiler takes the includes
  # and definitions (wx.rc needs them) but none of g++'s options.
  target_compile_options(${name} INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:${wxWidgets_CXX_FLAGS}>")
endfunction()
