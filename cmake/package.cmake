# The Debian package, made by `cpack -G DEB` in a build tree from what
# `cmake --install` installs. It always installs under /usr, whatever
# prefix the tree was configured for: the programs find their shipped data
# relative to their own place, and take /etc/officemail/ for their
# configuration when they lie in /usr/bin (support/data_files.h).
set(CPACK_PACKAGE_NAME officemail)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Command-line tools that build, unpack, answer and sweep the mailbag files of\n"
  "the office mail service byte for byte as the DOS programs did, a bridge that\n"
  "turns mailbags into Internet mail (mbox, Maildir, .eml) and back, the\n"
  "substitute resident communications driver, the message compiler, and the\n"
  "text-mode installer with a demo of the virtual PC that it runs on.")
set(OM_PACKAGE_MAINTAINER "Office mail maintainers <maintainers@officemail.example>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${OM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# The package's version is the project's, with the Debian revision of the
# newest entry of its changelog, which must be an entry for this version.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog OM_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT OM_CHANGELOG_TOP MATCHES "^officemail \\(([^)]+)-([0-9A-Za-z.+~]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: the first line gives no version: ${OM_CHANGELOG_TOP}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/debian/changelog: its newest entry is for ${CMAKE_MATCH_1}, "
    "not ${PROJECT_VERSION}: add an entry for this version")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the programs' libraries (libc, libstdc++, ncursesw,
# libarchive, and bagmail's GMime with GLib and libmagic, whose package
# brings the database of file types) into the Depends field, with the
# versions this machine built against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/")
include(CPack)
