# make deb: the installed tree as a Debian package, fmnoise_VERSION_ARCH.deb, made by CPack,
# with the copyright file and changelog Debian's policy asks for, and the dependencies that
# dpkg-shlibdeps finds for the libraries the binary links.
set(FMNOISE_MAINTAINER "The fmnoise developers <maintainers@fmnoise.invalid>")

include(GNUInstallDirs)
set(doc ${CMAKE_INSTALL_DATADIR}/doc/fmnoise)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/package/copyright
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/copyright DESTINATION ${doc})
# A native package's changelog, compressed as policy asks (-n: no name or time inside, so that
# the package is reproducible).
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/package/changelog
               @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/package/changelog > ${PROJECT_BINARY_DIR}/package/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/package/changelog)
add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/package/changelog.gz DESTINATION ${doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fmnoise)
set(CPACK_PACKAGE_VENDOR "The fmnoise developers")
set(CPACK_PACKAGE_CONTACT "${FMNOISE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "demonstration of the YM3812 (OPL2) FM chip")
# Lines shorter than 80 characters, as Debian's tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A small demonstration program of the YM3812 (OPL2) FM chip in the manner of\n"
  "1989: a noise made by rewriting a voice's frequency on every pass of a main\n"
  "loop, falling objects in VGA mode 13h, and a page that teaches how to program\n"
  "the chip. It runs on an emulated PC of its own, in a window with sound, in a\n"
  "terminal or headless, and records WAV, FLAC, Ogg, VGM, DRO, PNG, video and a\n"
  "machine trace. Its inspector shows the chip's registers and sound.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)  # --video runs it
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
