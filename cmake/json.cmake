# nlohmann-json, header only, as the target zv_json: the stand-in's scenarios,
# cos-preview's JSON and the tests that read it back. A cross build (MinGW-w64)
# looks only in its own root, where the header is not installed; the host's copy
# is platform-neutral, so it is copied into the build tree and used from there,
# without putting the host's /usr/include on the cross compiler's path.
add_library(zv_json INTERFACE)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3 QUIET)
endif()
if(nlohmann_json_FOUND)
  target_link_libraries(zv_json INTERFACE nlohmann_json::nlohmann_json)
else()
  find_path(ZV_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ZV_NLOHMANN_DIR)
    message(FATAL_ERROR "nlohmann-json not found (Debian: nlohmann-json3-dev)")
  endif()
  file(COPY ${ZV_NLOHMANN_DIR}/nlohmann DESTINATION ${PROJECT_BINARY_DIR}/third_party)
  target_include_directories(zv_json INTERFACE ${PROJECT_BINARY_DIR}/third_party)
endif()
