# The updater's skin: pictures rendered from SVG at build time, its style sheet, its fonts and
# its window icon, gathered as resource triples for kelo_add_resources.
#
#   kelo_render_picture(<resource name> <svg file>)
#       Renders the SVG at 1x into ${KELO_SKIN_DIR}/<resource name> and at 2x into
#       ${KELO_SKIN_DIR}/<stem>@2x<ext> (one custom command each) and adds both as PICTURE
#       resources to the skin. An SVG written by a custom command must come from the same
#       directory.
#   kelo_add_skin_resource(<type> <name> <file>)
#       Adds one more resource (style sheet, font, icon) to the skin.
#   kelo_add_skin_resources(<target> [RESOURCES ...] [LARGE ...])
#       Embeds the whole skin and the given further resources into <target> (one call of
#       kelo_add_resources, which can be made only once per target) and makes the target wait
#       for the rendered pictures.
#
# The skin's triples are kept in the global property KELO_SKIN_RESOURCES; the target that
# renders everything is vtr_skin.

find_program(KELO_RSVG_CONVERT rsvg-convert)
if(NOT KELO_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the skin; run scripts/install-deps")
endif()

set(KELO_SKIN_DIR ${CMAKE_BINARY_DIR}/resources/skin/pictures CACHE INTERNAL "Rendered skin pictures")
define_property(GLOBAL PROPERTY KELO_SKIN_RESOURCES
  BRIEF_DOCS "Resource triples (type, name, file) of the updater's skin"
  FULL_DOCS "Filled by kelo_render_picture and kelo_add_skin_resource")
define_property(GLOBAL PROPERTY KELO_SKIN_FILES
  BRIEF_DOCS "Files of the skin made at build time" FULL_DOCS "Outputs of the picture commands")

function(kelo_add_skin_resource type name file)
  set_property(GLOBAL APPEND PROPERTY KELO_SKIN_RESOURCES ${type} ${name} ${file})
endfunction()

function(kelo_render_picture name svg)
  get_filename_component(stem ${name} NAME_WLE)
  get_filename_component(extension ${name} LAST_EXT)
  set(single ${KELO_SKIN_DIR}/${name})
  set(double ${KELO_SKIN_DIR}/${stem}@2x${extension})
  foreach(scale 1 2)
    if(scale EQUAL 1)
      set(output ${single})
    else()
      set(output ${double})
    endif()
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KELO_SKIN_DIR}
      COMMAND ${KELO_RSVG_CONVERT} --zoom ${scale} --format png --output ${output} ${svg}
      DEPENDS ${svg}
      COMMENT "Rendering ${name} at ${scale}x"
      VERBATIM)
  endforeach()
  # The executable keeps resource names in upper case; look-ups ignore case.
  string(TOUPPER ${name} upper_name)
  string(TOUPPER ${stem}@2x${extension} upper_double)
  kelo_add_skin_resource(PICTURE ${upper_name} ${single})
  kelo_add_skin_resource(PICTURE ${upper_double} ${double})
  set_property(GLOBAL APPEND PROPERTY KELO_SKIN_FILES ${single} ${double})
endfunction()

function(kelo_add_skin_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "RESOURCES;LARGE")
  get_property(skin GLOBAL PROPERTY KELO_SKIN_RESOURCES)
  if(NOT skin)
    message(FATAL_ERROR "kelo_add_skin_resources(${target}): the skin is not defined yet")
  endif()
  set(large "")
  if(arg_LARGE)
    set(large LARGE ${arg_LARGE})
  endif()
  kelo_add_resources(${target} RESOURCES ${skin} ${arg_RESOURCES} ${large})
  add_dependencies(${target} vtr_skin)
endfunction()
