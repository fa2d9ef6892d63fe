# Makes the three installation diskettes (run by the build with cmake -P;
# the variables come from disks/CMakeLists.txt):
#   disk1: the lists, the setup file, the move list, the read-me, the
#          archives of the installation directory and its MAN directory
#   disk2: the first piece of the item MAILTOOL
#   disk3: the second piece, and the tag of the last disk
# Every diskette carries the message file and the unpack and finishing
# programs. Text files get DOS line ends. The build stops when a diskette
# would not fit on a 1.44 MB diskette (unless FIT_CHECK is OFF, for the
# sanitizer builds, whose programs are too large).

set(kDiskBytes 1457664)   # 2847 clusters of 512 bytes
set(kCluster 512)
set(kMtime "1991-03-05 12:00:00")

set(stage ${OUT}/stage)
file(REMOVE_RECURSE ${OUT}/disk1 ${OUT}/disk2 ${OUT}/disk3 ${stage})
foreach(d disk1 disk2 disk3 stage/dir stage/man stage/data stage/item/K7MAIL/TRIP)
  file(MAKE_DIRECTORY ${OUT}/${d})
endforeach()

# A text file with CR LF line ends.
function(dos_text from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()

# A program without its symbols, executable.
function(program from to)
  if(STRIP)
    execute_process(COMMAND ${STRIP} -o ${to} ${from} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot strip ${from}")
    endif()
  else()
    file(COPY_FILE ${from} ${to})
  endif()
  file(CHMOD ${to} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                               WORLD_READ WORLD_EXECUTE)
endfunction()

# A gzip-compressed tar archive of `members` (relative to `dir`).
function(archive to dir)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${to} --format=gnutar "--mtime=${kMtime}" -- ${ARGN}
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make the archive ${to}")
  endif()
endfunction()

# The sample data: an envelope list, its body and a mailbag made from them.
dos_text(${SET}/sample/ENV.LST ${stage}/data/ENV.LST)
dos_text(${SET}/sample/BODY.TXT ${stage}/data/BODY.TXT)
execute_process(COMMAND ${PACKSACK} SAMPLE ENV.LST SAMPLE.BAG WORKING_DIRECTORY ${stage}/data RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "packsack could not make the sample mailbag")
endif()
file(REMOVE ${stage}/data/packsack.log)
archive(${stage}/dir/DATA.K7A ${stage}/data ENV.LST BODY.TXT SAMPLE.BAG)

# The installation directory (it carries the data archive that the move
# list takes to the data drive) and its manual pages.
dos_text(${SET}/README.TXT ${stage}/dir/README.TXT)
archive(${stage}/DIR.K7A ${stage}/dir README.TXT DATA.K7A)
foreach(page packsack opensack replymemo bagsweep)
  string(TOUPPER ${page} name)
  string(SUBSTRING ${name} 0 8 name)
  file(COPY_FILE ${MAN}/${page}.1 ${stage}/man/${name}.1)
endforeach()
archive(${stage}/MAN.K7A ${stage}/man PACKSACK.1 OPENSACK.1 REPLYMEM.1 BAGSWEEP.1)

# The item MAILTOOL, unpacked into the root of the program drive: the start
# program, the conversion program and the tools directory.
set(item ${stage}/item)
dos_text(${SET}/K7MAIL.BAT ${item}/K7MAIL.BAT)
program(${K7CONV} ${item}/K7CONV.EXE)
program(${PACKSACK} ${item}/K7MAIL/PACKSACK.EXE)
program(${OPENSACK} ${item}/K7MAIL/OPENSACK.EXE)
program(${REPLYMEMO} ${item}/K7MAIL/REPLYMEM.EXE)
program(${BAGSWEEP} ${item}/K7MAIL/BAGSWEEP.EXE)
dos_text(${SET}/CONTENTS.TXT ${item}/K7MAIL/CONTENTS.TXT)
dos_text(${SET}/sample/ENV.LST ${item}/K7MAIL/TRIP/ENV.LST)
dos_text(${SET}/sample/BODY.TXT ${item}/K7MAIL/TRIP/BODY.TXT)
archive(${stage}/MAILTOOL.K7A ${item} K7MAIL.BAT K7CONV.EXE K7MAIL)

# Split the item's archive into two plain pieces.
execute_process(COMMAND split -n 2 -d -a 1 MAILTOOL.K7A MAILTOOL.PIECE
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot split MAILTOOL.K7A")
endif()

# The diskettes.
program(${K7UNPACK} ${stage}/K7UNPACK.EXE)
program(${K7FINISH} ${stage}/K7FINISH.EXE)
foreach(n 1 2 3)
  set(disk ${OUT}/disk${n})
  file(COPY_FILE ${MESSAGES} ${disk}/K7SVCMSG.ENC)
  file(COPY_FILE ${SET}/K7LINE.TBL ${disk}/K7LINE.TBL)
  file(COPY ${stage}/K7UNPACK.EXE ${stage}/K7FINISH.EXE DESTINATION ${disk})
  dos_text(${SET}/INSTALL.LST ${disk}/INSTALL.LST)
  if(n EQUAL 3)
    file(WRITE ${disk}/K7DISK${n}.END "Mail tools, installation disk ${n} of 3 (the last)\r\n")
  else()
    file(WRITE ${disk}/K7DISK${n}.TAG "Mail tools, installation disk ${n} of 3\r\n")
  endif()
endforeach()
foreach(f K7ITEMS.LST K7MOVE.LST K7SETUP.DAT K7READ.ME)
  dos_text(${SET}/${f} ${OUT}/disk1/${f})
endforeach()
file(COPY_FILE ${stage}/DIR.K7A ${OUT}/disk1/%DIR.K7A)
file(MAKE_DIRECTORY ${OUT}/disk1/%DIR)
file(COPY_FILE ${stage}/MAN.K7A ${OUT}/disk1/%DIR/MAN.K7A)
file(COPY_FILE ${stage}/MAILTOOL.PIECE0 ${OUT}/disk2/MAILTOOL.K7A)
file(COPY_FILE ${stage}/MAILTOOL.PIECE1 ${OUT}/disk3/MAILTOOL.K7A)

# Each diskette must fit: every file takes whole clusters, every
# subdirectory at least one.
foreach(n 1 2 3)
  set(disk ${OUT}/disk${n})
  file(GLOB_RECURSE files LIST_DIRECTORIES true ${disk}/*)
  set(used 0)
  foreach(f ${files})
    if(IS_DIRECTORY ${f})
      math(EXPR used "${used} + ${kCluster}")
    else()
      file(SIZE ${f} size)
      math(EXPR used "${used} + (${size} + ${kCluster} - 1) / ${kCluster} * ${kCluster}")
    endif()
  endforeach()
  if(used GREATER kDiskBytes AND NOT FIT_CHECK)
    message(STATUS "disk${n}: ${used} bytes, more than a 1.44 MB diskette holds (not checked in this build)")
  elseif(used GREATER kDiskBytes)
    message(FATAL_ERROR "disk${n} needs ${used} bytes, more than the ${kDiskBytes} of a 1.44 MB diskette")
  else()
    message(STATUS "disk${n}: ${used} of ${kDiskBytes} bytes")
  endif()
endforeach()
file(WRITE ${OUT}/disk-set.stamp "")
