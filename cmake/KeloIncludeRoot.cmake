# Each library's public include root holds nothing but its own folder, reached through a symbolic
# link of the same name, so a header of a library it does not link is not found and a layering
# mistake fails to compile. Includes keep their "folder/Header.h" spelling.
#
#   kelo_include_root(<target> <folder>)   # folder relative to the source root, e.g. tools/cli-support
function(kelo_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
