# The install layout: the programs into bin/, their manual pages into
# section 1 and the overview page officemail(7), a bash completion for each
# program, the installer's message file under share/officemail/, the
# diskettes (which carry programs of this machine's architecture) under
# lib/officemail/, and the README with the documents it links to, the
# copyright and the package's changelog under share/doc/officemail/.
# Every destination is relative, so --prefix and DESTDIR both work.

# The programs, as build target=installed name. The four tools and the
# driver keep their names, which no other program of a Debian system uses;
# the programs with generic names are installed with the package's name in
# front, so that they cannot clash with another package's in the shared
# bin/. The build tree keeps the short names. bagmail, the bridge to
# Internet mail, is named like the tools.
set(OM_INSTALLED_PROGRAMS
  packsack=packsack opensack=opensack replymemo=replymemo bagsweep=bagsweep bagmail=bagmail commdrv=commdrv
  msgcomp=officemail-msgcomp pcdemo=officemail-pcdemo installer=officemail-installer)

# Manual pages get the project's version in their title line and are
# installed compressed, as man expects them on a Debian system; gzip -n
# keeps the file the same from one build to the next.
set(OM_MAN_BUILT)
function(om_install_page name section)
  set(page ${PROJECT_BINARY_DIR}/man/${name}.${section})
  om_versioned_page(${PROJECT_SOURCE_DIR}/man/${name}.${section} ${page})
  add_custom_command(OUTPUT ${page}.gz
    COMMAND gzip -9 -n -c ${page} > ${page}.gz
    DEPENDS ${page}
    VERBATIM)
  set(OM_MAN_BUILT ${OM_MAN_BUILT} ${page}.gz PARENT_SCOPE)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# A program under its installed name. install(TARGETS) cannot rename, so a
# renamed program is installed as a file and stripped as install(TARGETS)
# would strip it (cmake --install --strip, and the package).
function(om_install_program target name)
  if(name STREQUAL target)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  else()
    install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${name})
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\"
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
      endif()")
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/completions/${name}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endfunction()

foreach(pair IN LISTS OM_INSTALLED_PROGRAMS)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 target)
  list(GET pair 1 name)
  om_install_program(${target} ${name})
  om_install_page(${name} 1)
endforeach()
om_install_page(officemail 7)
add_custom_target(manual_pages ALL DEPENDS ${OM_MAN_BUILT})

install(FILES ${OM_MESSAGE_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/officemail)

# The installation diskettes that the installer runs on, as the build
# made them (their unpack programs are executables); support/CMakeLists.txt
# tells the programs the same place.
foreach(disk disk1 disk2 disk3)
  install(DIRECTORY ${OM_DISK_SET_DIR}/${disk} USE_SOURCE_PERMISSIONS
    DESTINATION lib/officemail/disks)
endforeach()

# The README with the documents it links to, so that its links also work
# in the installed copy; the copyright, and the package's changelog,
# compressed as Debian keeps it.
file(GLOB OM_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${OM_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
foreach(dir disks bench installer)
  install(FILES ${PROJECT_SOURCE_DIR}/${dir}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/${dir})
endforeach()
set(OM_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${OM_CHANGELOG}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${OM_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${OM_CHANGELOG})
install(FILES ${OM_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
