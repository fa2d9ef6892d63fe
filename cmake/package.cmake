# The Debian package, made by `cpack -G DEB` in a build tree from what
# `cmake --install` installs. The programs are compiled with the install
# prefix in them (for /etc/officemail/ and share/officemail/), so the
# package keeps the prefix the tree was configured with; configure with
# -DCMAKE_INSTALL_PREFIX=/usr for a package of the usual layout.
set(CPACK_PACKAGE_NAME officemail)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Command-line tools that build, unpack, answer and sweep the mailbag files of\n"
  "the office mail service byte for byte as the DOS programs did, the substitute\n"
  "resident communications driver, the message compiler, and the text-mode\n"
  "installer with a demo of the virtual PC that it runs on.")
set(CPACK_PACKAGE_CONTACT "Office mail maintainers <officemail@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the programs' libraries (libc, libstdc++, ncursesw)
# into the Depends field, with the versions this machine built against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/")
include(CPack)
