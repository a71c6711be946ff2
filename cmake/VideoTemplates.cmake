# The video template kit, built into the desk's own program, which writes it out where a take needs
# it: its pages, stylesheet and diagram script from resources/, its fonts and the Mermaid script
# from the interface's packages. They are made in the build folder first, for the program to carry.
set(kit_source ${PROJECT_SOURCE_DIR}/resources/video-templates)
set(kit ${PROJECT_BINARY_DIR}/resources/video-templates)
set(packages ${PROJECT_SOURCE_DIR}/ui/node_modules)

file(GLOB kit_files CONFIGURE_DEPENDS ${kit_source}/*)
set(kit_fonts
  @fontsource-variable/fraunces/files/fraunces-latin-standard-normal.woff2
  @fontsource-variable/fraunces/files/fraunces-latin-ext-standard-normal.woff2
  @fontsource-variable/inter/files/inter-latin-wght-normal.woff2
  @fontsource-variable/inter/files/inter-latin-ext-wght-normal.woff2
  @fontsource-variable/jetbrains-mono/files/jetbrains-mono-latin-wght-normal.woff2
  @fontsource-variable/jetbrains-mono/files/jetbrains-mono-latin-ext-wght-normal.woff2)

# A frame page gets the kit's motion script written into it; every other file is copied.
set(motion ${kit_source}/motion.js)
list(REMOVE_ITEM kit_files ${motion})
set(kit_outputs)
foreach(file IN LISTS kit_files)
  get_filename_component(name ${file} NAME)
  if(name MATCHES "\\.html$" AND NOT name STREQUAL "index.html")
    add_custom_command(OUTPUT ${kit}/${name}
      COMMAND ${CMAKE_COMMAND} -Dpage=${file} -Dmotion=${motion} -Dout=${kit}/${name}
        -P ${PROJECT_SOURCE_DIR}/cmake/FramePage.cmake
      DEPENDS ${file} ${motion} ${PROJECT_SOURCE_DIR}/cmake/FramePage.cmake)
  else()
    add_custom_command(OUTPUT ${kit}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${kit}/${name} DEPENDS ${file})
  endif()
  list(APPEND kit_outputs ${kit}/${name})
endforeach()
foreach(font IN LISTS kit_fonts)
  get_filename_component(name ${font} NAME)
  add_custom_command(OUTPUT ${kit}/fonts/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${packages}/${font} ${kit}/fonts/${name}
    DEPENDS ${packages}/${font})
  list(APPEND kit_outputs ${kit}/fonts/${name})
endforeach()
add_custom_command(OUTPUT ${kit}/vendor/mermaid.min.js
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${packages}/mermaid/dist/mermaid.min.js
    ${kit}/vendor/mermaid.min.js
  DEPENDS ${packages}/mermaid/dist/mermaid.min.js)
list(APPEND kit_outputs ${kit}/vendor/mermaid.min.js)
add_custom_target(video_templates ALL DEPENDS ${kit_outputs})
reva_embed(reva_video video_kit_files ${kit} ${kit_outputs})
add_dependencies(reva_video video_templates)
