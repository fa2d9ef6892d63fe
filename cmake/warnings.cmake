# Warning policy shared by every target: the same strict set on g++ and clang.
function(om_set_warnings target)
  target_compile_options(${target} INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    -Wformat=2)
  if(OM_WERROR)
    target_compile_options(${target} INTERFACE -Werror)
  endif()
endfunction()
