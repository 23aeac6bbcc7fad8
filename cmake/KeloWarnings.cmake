# Warning set shared by every target of the project.
add_library(kelo_warnings INTERFACE)
target_compile_options(kelo_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wnon-virtual-dtor -Wsuggest-override>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
if(KELO_WERROR)
  target_compile_options(kelo_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX,C>:-Werror>)
endif()
add_library(Kelo::Warnings ALIAS kelo_warnings)
