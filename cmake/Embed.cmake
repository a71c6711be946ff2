# Builds files into `target` and defines `std::span<const embedded::File> embedded::<function>()`,
# which lists them by their path below `root`. The assembler reads them, so size costs no time.
function(reva_embed target function root)
  set(files ${ARGN})
  list(SORT files)
  set(index 0)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH path ${root} ${file})
    set(symbol reva_${function}_${index})
    string(APPEND data "EMBED(${symbol}, \"${file}\")\n")
    string(APPEND entries "      {\"${path}\", {${symbol}, ${symbol}_end}},\n")
    math(EXPR index "${index} + 1")
  endforeach()

  set(source ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/embedded.cpp.in ${source} @ONLY)
  target_sources(${target} PRIVATE ${source})
  # ccache cannot see the files that the assembler reads, and would hand back their old content.
  # It leaves alone a compilation that saves its temporary files.
  set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS -save-temps=obj
    OBJECT_DEPENDS "${files}" SKIP_PRECOMPILE_HEADERS ON)
endfunction()
