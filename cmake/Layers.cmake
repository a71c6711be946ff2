# One library for each folder of src/, in the order of src/layers.txt. Each links the one before
# it, and tools/check_layers verifies that nothing includes from a later one.
set(layer_list ${PROJECT_SOURCE_DIR}/src/layers.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${layer_list})
file(STRINGS ${layer_list} layers)

set(below reva_common)
set(reva_layer_libraries)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS src/${layer}/*.cpp)
  # What needs the window toolkit is built by Desktop.cmake.
  list(FILTER sources EXCLUDE REGEX
    "/src/(app/(main|run)\\.cpp$|desktop/wx/|system/processes/(minder|watcher)_main\\.cpp$)")
  if(APPLE)
    list(FILTER sources EXCLUDE REGEX "/secret_service\\.cpp$")
  endif()
  if(NOT sources)
    continue()
  endif()
  add_library(reva_${layer} STATIC ${sources})
  target_link_libraries(reva_${layer} PUBLIC ${below})
  reva_use_precompiled_headers(reva_${layer})
  set(below reva_${layer})
  list(APPEND reva_layer_libraries reva_${layer})
endforeach()

target_link_libraries(reva_base PRIVATE ${CCTZ} ICU::uc OpenSSL::Crypto spdlog::spdlog)
target_link_libraries(reva_system PRIVATE CURL::libcurl)
# The minder of each program that dies with the desk, and the watcher that ends them when the desk
# is killed: small programs of their own, made of what they run alone and linked whole where the
# system allows it, so that they start without loading a library. They are built without the
# sanitizers, which can follow neither a process that shares the minder's memory nor a program
# linked whole. The desk carries both in its own program, so that a release is one file and its
# helpers are always of its own build.
set(small_program_sources src/system/processes/ending.cpp src/system/processes/held.cpp
  src/system/processes/marked.cpp src/system/processes/new_process.cpp
  src/system/processes/status.cpp)
add_executable(vellacord-mind src/system/processes/minder_main.cpp
  src/system/processes/minder_program.cpp src/system/processes/minder.cpp
  ${small_program_sources})
add_executable(vellacord-watch src/system/processes/watcher_main.cpp
  src/system/processes/watcher_program.cpp ${small_program_sources})
foreach(program vellacord-mind vellacord-watch)
  target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${program} PRIVATE -fno-sanitize=all)
  target_link_options(${program} PRIVATE -fno-sanitize=all)
  if(NOT APPLE)
    target_link_options(${program} PRIVATE -static)
  endif()
endforeach()
set(own_programs)
foreach(program vellacord-mind vellacord-watch)
  list(APPEND own_programs ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${program}${CMAKE_EXECUTABLE_SUFFIX})
endforeach()
reva_embed(reva_system own_program_files ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${own_programs})
add_dependencies(reva_system vellacord-mind vellacord-watch)
if(NOT APPLE)
  pkg_check_modules(SECRET REQUIRED libsecret-1)
  target_include_directories(reva_platform SYSTEM PRIVATE ${SECRET_INCLUDE_DIRS})
  target_link_libraries(reva_platform PRIVATE ${SECRET_LINK_LIBRARIES})
endif()
target_link_libraries(reva_storage PRIVATE SQLite::SQLite3)
target_link_libraries(reva_shell PRIVATE OpenSSL::Crypto)
target_link_libraries(reva_desktop PRIVATE PkgConfig::BROTLI PkgConfig::HTTPLIB)
# The HTTP library is compiled with settings of its own.
set_target_properties(reva_desktop PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)

file(GLOB_RECURSE content CONFIGURE_DEPENDS prompts/* resources/* seed/* src/*.sql)
# The video template kit is built in from the files that VideoTemplates.cmake makes of these. The
# pinned package lists of HyperFrames and of the desk's own Node are built in, so that an update
# replaces them with it.
list(FILTER content EXCLUDE REGEX "/resources/video-templates/")
# The first migration's checksum also covers its column list and the text of its procedure.
list(APPEND content
  ${PROJECT_SOURCE_DIR}/src/storage/migrations/001_legacy_columns.json
  ${PROJECT_SOURCE_DIR}/src/storage/migrations/legacy_v1.cpp)
reva_embed(reva_base content_files ${PROJECT_SOURCE_DIR} ${content})
