# The install layout: the programs into bin/, their manual pages into
# section 1, the installer's message file under share/officemail/. Every
# destination is relative, so --prefix and DESTDIR both work.
set(OM_PROGRAMS packsack opensack replymemo bagsweep commdrv msgcomp pcdemo)

foreach(program IN LISTS OM_PROGRAMS)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

# The installer joins the installed programs once its target exists.
if(TARGET installer)
  install(TARGETS installer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/man/installer.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

if(OM_MESSAGE_FILE)
  install(FILES ${OM_MESSAGE_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/officemail)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
