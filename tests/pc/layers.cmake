# The order of the virtual PC's folders, checked on their includes:
#
#   programs/            the programs that run on the virtual PC
#   runner, toolbox      what a program calls (pc/)
#   frontend/            the terminal and the script
#   shell/               the command interpreter and its batch runner
#   dos/                 DOS, its drives and resident programs
#   bios/                video, keyboard, mouse and system services
#   machine/             memory, interrupts, ports, clock, the Pc itself
#
# A file may include the headers of its own folder and of those below it,
# not of those above. The Pc (machine/machine.h, machine/machine.cpp) builds
# every part of the core and so includes them all; two calls go up by
# design and are listed in kAllowed.
#
#   cmake -DPC_DIR=<source>/pc -P layers.cmake

if(NOT PC_DIR)
  message(FATAL_ERROR "layers.cmake: give -DPC_DIR=<the pc folder>")
endif()

set(kRanks machine bios dos shell frontend top programs)

# The rank of a path below pc/ ("dos/dos.h", "runner.cpp").
function(layer_of relative out)
  if(relative MATCHES "^([a-z]+)/")
    set(name ${CMAKE_MATCH_1})
  else()
    set(name top)
  endif()
  list(FIND kRanks ${name} rank)
  if(rank LESS 0)
    message(SEND_ERROR "layers.cmake: pc/${relative} lies in no known folder")
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# File, then the header it may include although it lies above.
set(kAllowed
  # Program execution (interrupt 21h, 4Bh) runs the command interpreter.
  "dos/dos_console.cpp|shell/command.h"
  # The multitasker's shadow buffer is a block of DOS memory.
  "bios/video.cpp|dos/dos.h")

list(FIND kRanks shell kShellRank)
file(GLOB_RECURSE sources RELATIVE ${PC_DIR} ${PC_DIR}/*.h ${PC_DIR}/*.cpp)
set(count 0)
foreach(file IN LISTS sources)
  layer_of(${file} own)
  if(file MATCHES "^machine/machine\\.(h|cpp)$")
    set(own ${kShellRank})
  endif()
  file(STRINGS ${PC_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"pc/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE ".*\"pc/([^\"]+)\".*" "\\1" header "${line}")
    layer_of(${header} rank)
    list(FIND kAllowed "${file}|${header}" allowed)
    if(rank GREATER own AND allowed LESS 0)
      message(SEND_ERROR "pc/${file} includes pc/${header}, which lies above it")
    endif()
  endforeach()
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "layers.cmake: no sources below ${PC_DIR}")
endif()
