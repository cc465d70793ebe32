# The Debian package (make deb: build/release/corefall_<version>_<arch>.deb), built by CPack from
# the install rules. Its dependencies are read off the programs' shared libraries by
# dpkg-shlibdeps (Debian's dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corefall)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hex puzzle game: turn the board and close the rings around the core")
set(CPACK_PACKAGE_DESCRIPTION "Shapes fall onto a round hex board around a core; move, turn and drop them,
turn the whole board, and close rings. A complete ring collapses and the board
compresses inwards. Includes corefall-sim, the headless level simulator.")
set(COREFALL_PACKAGE_CONTACT "corefall developers <corefall@localhost>" CACHE STRING
  "The Debian package's Maintainer field")
set(CPACK_PACKAGE_CONTACT "${COREFALL_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
