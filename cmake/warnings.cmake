# Warning policy shared by every target: the same strict set on g++ and clang.
function(om_set_warnings target)
  target_compile_options(${target} INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    -Wformat=2)
  # g++ 12 at -O3 reports string concatenations of libstdc++ as overlapping
  # copies (a false positive of its own headers), which would stop the
  # optimised release build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} INTERFACE -Wno-restrict)
  endif()
  if(OM_WERROR)
    target_compile_options(${target} INTERFACE -Werror)
  endif()
endfunction()
