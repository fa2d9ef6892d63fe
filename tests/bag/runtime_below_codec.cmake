# Fails when a file of the tools' runtime includes a header of the codec:
# the codec is built on the runtime, never the other way round.
#   cmake -DRUNTIME=<bag/runtime> -P runtime_below_codec.cmake
file(GLOB sources ${RUNTIME}/*.h ${RUNTIME}/*.cpp)
set(upward "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^#include \"bag/codec/")
  foreach(line ${lines})
    list(APPEND upward "${source}: ${line}")
  endforeach()
endforeach()
if(upward)
  list(JOIN upward "\n" text)
  message(FATAL_ERROR "the runtime includes the codec:\n${text}")
endif()
