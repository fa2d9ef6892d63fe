# The install layout: the programs into bin/, their manual pages into
# section 1, the installer's message file and diskettes under
# share/officemail/, the README and the documents it links to under
# share/doc/officemail/.
# Every destination is relative, so --prefix and DESTDIR both work.
# The installer joins the installed programs once its target exists.
set(OM_PROGRAMS packsack opensack replymemo bagsweep commdrv msgcomp pcdemo installer)

# Manual pages get the project's version in their title line and are
# installed compressed, as man expects them on a Debian system; gzip -n
# keeps the file the same from one build to the next.
set(OM_MAN_BUILT)
foreach(program IN LISTS OM_PROGRAMS)
  if(TARGET ${program})
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    om_versioned_page(${PROJECT_SOURCE_DIR}/man/${program}.1 ${page})
    set(packed ${page}.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND gzip -9 -n -c ${page} > ${packed}
      DEPENDS ${page}
      VERBATIM)
    list(APPEND OM_MAN_BUILT ${packed})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${OM_MAN_BUILT})

if(OM_MESSAGE_FILE)
  install(FILES ${OM_MESSAGE_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/officemail)
endif()

# The installation diskettes that the installer runs on, as the build
# made them (their unpack programs are executables).
if(TARGET disk_set)
  foreach(disk disk1 disk2 disk3)
    install(DIRECTORY ${OM_DISK_SET_DIR}/${disk} USE_SOURCE_PERMISSIONS
      DESTINATION ${CMAKE_INSTALL_DATADIR}/officemail/disks)
  endforeach()
endif()

# The README with the documents it links to, so that its links also work
# in the installed copy.
file(GLOB OM_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${OM_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/disks/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/disks)
install(FILES ${PROJECT_SOURCE_DIR}/bench/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/bench)
