# The manual pages of man/ as the build installs them and puts on the
# diskettes. The pages read well as they stand (man -l man/packsack.1):
# their title line names the package as "officemail", and the built copy
# adds the version there. The copy is rewritten only when its text changes,
# so an unchanged page is not compressed or packed again.
function(om_versioned_page source page)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "\"officemail\" \"Office mail\"" "\"officemail ${PROJECT_VERSION}\" \"Office mail\""
    text "${text}")
  string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" text "${text}")
  set(old "")
  if(EXISTS ${page})
    file(READ ${page} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${page} "${text}")
  endif()
endfunction()
