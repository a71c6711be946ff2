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

# A setting is declared in the file that writes it, with the check its writer makes, and a restore
# knows it by that declaration alone: so a program that links the desk's layers links every file
# of them, also those that it never calls, or an archive of its own desk would hold settings it
# does not know. reva_check_whole_links refuses a program that does not.
add_library(reva_desk INTERFACE)
target_link_libraries(reva_desk INTERFACE reva_app)
set(whole_layers)
foreach(library IN LISTS reva_layer_libraries)
  if(APPLE)
    list(APPEND whole_layers -Wl,-force_load,$<TARGET_FILE:${library}>)
  else()
    list(APPEND whole_layers $<TARGET_FILE:${library}>)
  endif()
endforeach()
list(JOIN whole_layers " " whole_layers)
if(APPLE)
  target_link_options(reva_desk INTERFACE "SHELL:${whole_layers}")
else()
  target_link_options(reva_desk INTERFACE
    "SHELL:-Wl,--whole-archive ${whole_layers} -Wl,--no-whole-archive")
endif()

# Fails the configure step where a program links a layer that holds settings, but not reva_desk.
function(reva_check_whole_links)
  set(programs)
  foreach(folder IN ITEMS ${PROJECT_SOURCE_DIR} ${ARGN})
    get_directory_property(targets DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL EXECUTABLE)
        list(APPEND programs ${target})
      endif()
    endforeach()
  endforeach()
  foreach(program IN LISTS programs)
    set(whole FALSE)
    set(layered FALSE)
    set(seen)
    set(pending ${program})
    while(pending)
      list(POP_FRONT pending target)
      if(target IN_LIST seen OR NOT TARGET ${target})
        continue()
      endif()
      list(APPEND seen ${target})
      if(target STREQUAL reva_desk)
        set(whole TRUE)
      elseif(target IN_LIST reva_layer_libraries AND NOT target MATCHES "^reva_(base|system)$")
        set(layered TRUE)
      endif()
      get_target_property(type ${target} TYPE)
      set(linked)
      if(NOT type STREQUAL INTERFACE_LIBRARY)
        get_target_property(linked ${target} LINK_LIBRARIES)
      endif()
      get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
      foreach(list_of IN ITEMS linked interface)
        if(${list_of})
          list(APPEND pending ${${list_of}})
        endif()
      endforeach()
    endwhile()
    if(layered AND NOT whole)
      message(FATAL_ERROR "${program} links the desk's layers but not every file of them: link it "
        "with reva_desk, so that it holds every setting's declaration")
    endif()
  endforeach()
endfunction()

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
