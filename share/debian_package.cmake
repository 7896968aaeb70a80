# make deb: the installed tree as a Debian package, fmnoise_VERSION_ARCH.deb, made by CPack,
# with the copyright file and changelog Debian's policy asks for, and the dependencies that
# dpkg-shlibdeps finds for the libraries the binary links.
#
# Two packages of one commit are the same bytes: the package's time (every file's, the
# archives', the changelog's date) is SOURCE_DATE_EPOCH, which is the packaged commit's time
# unless the environment sets it, and its maintainer is the commit's author. Outside a git
# checkout (a source tarball) the packager gives both: SOURCE_DATE_EPOCH in the environment and
# -DFMNOISE_MAINTAINER="Name <address>".
find_package(Git QUIET)
function(commit_field format out)
  if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=${format}
                    OUTPUT_VARIABLE field OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(${out} "${field}" PARENT_SCOPE)
  endif()
endfunction()
if(NOT FMNOISE_MAINTAINER)
  commit_field("%an <%ae>" FMNOISE_MAINTAINER)
endif()
set(package_time $ENV{SOURCE_DATE_EPOCH})
if(NOT package_time)
  commit_field(%ct package_time)
endif()
if(NOT FMNOISE_MAINTAINER OR NOT package_time)
  message(STATUS "make deb: outside a git checkout, give the package's maintainer "
                 "(-DFMNOISE_MAINTAINER=\"Name <address>\") and time (SOURCE_DATE_EPOCH)")
endif()
if(package_time)
  # The changelog's date, and CPack's time from a config file that it reads when it packages.
  set(ENV{SOURCE_DATE_EPOCH} ${package_time})
  string(TIMESTAMP FMNOISE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  unset(ENV{SOURCE_DATE_EPOCH})
  file(WRITE ${PROJECT_BINARY_DIR}/package/time.cmake
       "set(ENV{SOURCE_DATE_EPOCH} ${package_time})\n")
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package/time.cmake)
else()
  string(TIMESTAMP FMNOISE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()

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
