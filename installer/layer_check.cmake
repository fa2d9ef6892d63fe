# The check of the installer's floors, run as a script:
#
#   cmake -DMODE=includes -DLAYERS=layers.txt -DROOT=installer -P layer_check.cmake
#   cmake -DMODE=symbols -DLAYERS=layers.txt -DNM=nm -DARCHIVES=archives.txt -P layer_check.cmake
#   cmake -DMODE=state -DNM=nm -DARCHIVES=archives.txt -P layer_check.cmake
#
# LAYERS is the module table, one line per module, lowest first: its name,
# then the modules it uses. A module may reach the modules it uses and,
# through them, the ones those use; nothing else. ARCHIVES names the
# modules' libraries, one line "module=path" each.
#
# includes: every folder below ROOT is a module of the table, and every
#   include line "installer/<folder>/..." of a module's files names itself
#   or a module it may reach.
# symbols: every installer symbol that a module's library takes from
#   another module's library is one of a module it may reach.
# state: no module's library holds writable data of its own (function
#   statics, file globals) beyond constants (kName) and the one pointer to
#   the current program; the program's state lives in the Program object.
# Each mode lists every fault it finds and fails when there is one.

cmake_minimum_required(VERSION 3.25)

# reach_<module>: the modules it may reach.
function(read_layers)
  file(STRINGS "${LAYERS}" lines)
  set(known "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "[ \t]+" ";" words "${line}")
    list(POP_FRONT words module)
    set(reach "")
    foreach(used IN LISTS words)
      if(NOT used IN_LIST known)
        message(FATAL_ERROR "module ${module} uses ${used}, which is not a module listed before it")
      endif()
      list(APPEND reach ${used} ${reach_${used}})
    endforeach()
    list(REMOVE_DUPLICATES reach)
    set(reach_${module} "${reach}")
    set(reach_${module} "${reach}" PARENT_SCOPE)
    list(APPEND known ${module})
  endforeach()
  set(modules "${known}" PARENT_SCOPE)
endfunction()

function(check_includes)
  set(faults "")
  file(GLOB folders LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${ROOT}/${folder}" AND NOT folder IN_LIST modules)
      list(APPEND faults "folder ${folder} is no module of the table")
    endif()
  endforeach()
  foreach(module IN LISTS modules)
    file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${module}/*.h" "${ROOT}/${module}/*.cpp")
    foreach(file IN LISTS files)
      file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"installer/")
      foreach(include IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"installer/([^/\"]+)/.*$" "\\1" target "${include}")
        if(NOT target STREQUAL module AND NOT target IN_LIST reach_${module})
          string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${include}")
          list(APPEND faults "${file} includes ${header}, but ${module} does not use ${target}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  report("${faults}")
endfunction()

# raw_<module> and shown_<module>: the lines `nm` gives with `option` for
# the module's library, mangled and demangled, in the same order.
function(list_symbols module path option)
  execute_process(COMMAND "${NM}" -p ${option} "${path}" OUTPUT_VARIABLE raw RESULT_VARIABLE status)
  execute_process(COMMAND "${NM}" -p -C ${option} "${path}" OUTPUT_VARIABLE shown)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} cannot read ${path}")
  endif()
  string(REPLACE "\n" ";" raw "${raw}")
  string(REPLACE "\n" ";" shown "${shown}")
  set(raw_${module} "${raw}" PARENT_SCOPE)
  set(shown_${module} "${shown}" PARENT_SCOPE)
endfunction()

# names: the modules of ARCHIVES; path_<module>: the path of its library.
function(read_archives)
  set(names "")
  file(STRINGS "${ARCHIVES}" entries)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "=.*$" "" module "${entry}")
    string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
    list(APPEND names ${module})
    set(path_${module} "${path}" PARENT_SCOPE)
  endforeach()
  set(names "${names}" PARENT_SCOPE)
endfunction()

function(check_symbols)
  read_archives()
  # Who defines each installer symbol (strong definitions only: inline
  # functions and templates are defined wherever they are used).
  foreach(module IN LISTS names)
    list_symbols(${module} "${path_${module}}" "--defined-only")
    foreach(line IN LISTS raw_${module})
      if(line MATCHES " [TDBR] (_Z[A-Z]*N[A-Z]*9installer[^ ]*)$")
        set(owner_${CMAKE_MATCH_1} ${module})
      endif()
    endforeach()
  endforeach()
  set(faults "")
  foreach(module IN LISTS names)
    list_symbols(${module} "${path_${module}}" "--undefined-only")
    set(i 0)
    foreach(line IN LISTS raw_${module})
      set(owner "")
      if(line MATCHES " U (_Z[A-Z]*N[A-Z]*9installer[^ ]*)$")
        set(owner "${owner_${CMAKE_MATCH_1}}")
      endif()
      if(owner AND NOT owner STREQUAL module AND NOT owner IN_LIST reach_${module})
        list(GET shown_${module} ${i} shown)
        string(REGEX REPLACE "^.* U " "" shown "${shown}")
        list(APPEND faults "${module} calls ${owner}: ${shown}")
      endif()
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
  report("${faults}")
endfunction()

function(check_state)
  read_archives()
  set(faults "")
  foreach(module IN LISTS names)
    list_symbols(${module} "${path_${module}}" "--defined-only")
    foreach(line IN LISTS shown_${module})
      if(NOT line MATCHES "^[0-9a-fA-F]* [bBdD] (.*installer::.*)$")
        continue()
      endif()
      set(name "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "^.*::" "" last "${name}")
      if(name MATCHES "^(typeinfo|vtable) " OR last MATCHES "^k[A-Z]"
         OR name STREQUAL "installer::(anonymous namespace)::current")
        continue()
      endif()
      list(APPEND faults "${module} keeps state of its own: ${name}")
    endforeach()
  endforeach()
  report("${faults}")
endfunction()

function(report faults)
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "the installer's floors are broken:\n  ${text}")
  endif()
endfunction()

if(MODE STREQUAL "state")
  check_state()
else()
  read_layers()
  if(MODE STREQUAL "includes")
    check_includes()
  elseif(MODE STREQUAL "symbols")
    check_symbols()
  else()
    message(FATAL_ERROR "MODE is includes, symbols or state")
  endif()
endif()
