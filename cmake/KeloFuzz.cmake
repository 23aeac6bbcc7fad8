# libFuzzer targets. The fuzz preset compiles the whole tree with coverage instrumentation and the
# address and undefined-behaviour sanitizers (-fsanitize=fuzzer-no-link), so a fuzz target links
# the library targets themselves and reaches their code; only the target adds libFuzzer's main.
#
#   kelo_add_fuzzer(NAME SOURCES file... LIBRARIES target... [CORPUS folder])
#
# Does nothing unless KELO_FUZZ is on. Every fuzzer is listed, with its seed corpus, in
# <build>/fuzzers.txt for scripts/fuzz, and built by the `fuzzers` target.
if(KELO_FUZZ AND NOT TARGET fuzzers)
  add_custom_target(fuzzers)
  set_property(GLOBAL PROPERTY KELO_FUZZERS "")
endif()

function(kelo_add_fuzzer name)
  if(NOT KELO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "CORPUS" "SOURCES;LIBRARIES")
  add_executable(${name} ${FUZZ_SOURCES})
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES} Kelo::Warnings)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  set_property(GLOBAL APPEND PROPERTY KELO_FUZZERS "$<TARGET_FILE:${name}>\t${FUZZ_CORPUS}")
endfunction()

# Called once at the end of the top-level list, when every fuzzer is known.
function(kelo_write_fuzzer_list)
  if(NOT KELO_FUZZ)
    return()
  endif()
  get_property(fuzzers GLOBAL PROPERTY KELO_FUZZERS)
  list(JOIN fuzzers "\n" lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${lines}\n")
endfunction()
