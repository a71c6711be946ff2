# The desktop program: the interface, packed and embedded, and the only code that uses the toolkit.
set(REVA_UPDATE_ORIGIN "" CACHE STRING "Where updates are published, such as https://example.org")
set(REVA_UPDATE_KEY "" CACHE STRING "The public key from tools/release; without it, no updates")

find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview core base)
find_program(NPM npm REQUIRED)

set(ui ${PROJECT_SOURCE_DIR}/ui)
set(interface_pack ${PROJECT_BINARY_DIR}/interface.pack)
file(GLOB_RECURSE interface_sources CONFIGURE_DEPENDS ${ui}/src/* ${ui}/scripts/* ${ui}/static/*)
list(FILTER interface_sources EXCLUDE REGEX "/static/fonts/|/generated\\.ts$|\\.test\\.ts$")
add_custom_command(
  OUTPUT ${interface_pack}
  COMMAND ${NPM} run --silent build -- --logLevel warn
  COMMAND ${NPM} run --silent pack -- ${interface_pack}
  DEPENDS ${interface_sources} ${interface_types}
          ${ui}/package-lock.json ${ui}/svelte.config.js ${ui}/vite.config.ts
  WORKING_DIRECTORY ${ui}
  COMMENT "Building the interface")

add_library(reva_interface OBJECT)
target_link_libraries(reva_interface PRIVATE reva_common)
reva_embed(reva_interface interface_files ${PROJECT_BINARY_DIR} ${interface_pack})
add_dependencies(reva_interface types)

file(GLOB toolkit_sources CONFIGURE_DEPENDS src/desktop/wx/*.cpp)
list(FILTER toolkit_sources EXCLUDE REGEX "/native_")
add_library(reva_windows STATIC src/app/run.cpp ${toolkit_sources} $<TARGET_OBJECTS:reva_interface>)

add_library(reva_toolkit INTERFACE)
target_include_directories(reva_toolkit SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(reva_toolkit INTERFACE ${wxWidgets_DEFINITIONS})
target_link_libraries(reva_toolkit INTERFACE reva_common ${wxWidgets_LIBRARIES})

# Compiled on Linux too, though unused there, so that it cannot rot.
add_library(reva_native_plain OBJECT src/desktop/wx/native_plain.cpp)
target_link_libraries(reva_native_plain PRIVATE reva_toolkit)
add_dependencies(reva_windows reva_native_plain)

target_link_libraries(reva_windows PUBLIC reva_app PRIVATE reva_toolkit)
if(APPLE)
  target_link_libraries(reva_windows PRIVATE reva_native_plain)
else()
  # It must be the WebKit that wxWidgets was built with: two of them cannot share a process.
  execute_process(COMMAND ${wxWidgets_CONFIG_EXECUTABLE} --release OUTPUT_VARIABLE wx_release
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_library(WX_WEBVIEW wx_gtk3u_webview-${wx_release} REQUIRED)
  file(STRINGS ${WX_WEBVIEW} webkit_library REGEX "^libwebkit2gtk-" LIMIT_COUNT 1)
  string(REGEX MATCH "webkit2gtk-[0-9]+\\.[0-9]+" webkit ${webkit_library})
  pkg_check_modules(NATIVE REQUIRED IMPORTED_TARGET ${webkit} gtk+-3.0 x11)
  # GLib's module library asks for every symbol of the program to be exported, for interface
  # files that name their handlers. The desk has none, and the loader would page in and search
  # a table of all of the desk's own functions at every start.
  get_target_property(native_options PkgConfig::NATIVE INTERFACE_LINK_OPTIONS)
  list(REMOVE_ITEM native_options -Wl,--export-dynamic)
  set_target_properties(PkgConfig::NATIVE PROPERTIES INTERFACE_LINK_OPTIONS "${native_options}")
  target_sources(reva_windows PRIVATE src/desktop/wx/native_gtk.cpp)
  target_link_libraries(reva_windows PRIVATE PkgConfig::NATIVE)
endif()

add_executable(vellacord-desk src/app/main.cpp)
add_dependencies(vellacord-desk vellacord-mind vellacord-watch)
# At every start the loader looks up each symbol in the libraries in the order that the program
# names them, and the web engine's libraries ask for tens of thousands of the toolkit's. Named
# first, those are found before the desk's own libraries are searched: about 5 ms sooner.
target_link_libraries(vellacord-desk PRIVATE reva_windows reva_toolkit reva_desk)
if(NOT APPLE)
  target_link_libraries(vellacord-desk PRIVATE PkgConfig::NATIVE)
endif()
target_compile_definitions(vellacord-desk PRIVATE
  REVA_UPDATE_ORIGIN="${REVA_UPDATE_ORIGIN}" REVA_UPDATE_KEY="${REVA_UPDATE_KEY}")
