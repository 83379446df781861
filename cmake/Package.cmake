# The Debian package: `cpack -G DEB` in the build folder. It holds what the install rules
# put under /usr, plus what a Debian package carries: the copyright, the changelog and
# a manual page. Its dependencies come from the libraries the program links
# (dpkg-shlibdeps, from dpkg-dev).
set(SONGTAO_MAINTAINER "songtao maintainers <maintainers@users.noreply.c-seed-bf472c82.example>"
  CACHE STRING "Maintainer named in the Debian package")
# Where docs/screenshots is published: software centres fetch the screenshots from there.
set(SONGTAO_SCREENSHOT_BASE "https://songtao.example/docs/screenshots"
  CACHE STRING "Web address of the published docs/screenshots folder")
set(SONGTAO_RELEASE_DATE "2026-12-16" CACHE STRING "Date of this release (YYYY-MM-DD)")

# The changelog's date is the release's, not the build's.
execute_process(COMMAND date -u -R -d "${SONGTAO_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE SONGTAO_RELEASE_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)

set(package_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${SONGTAO_APP_ID}.metainfo.xml.in
  ${package_dir}/${SONGTAO_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${package_dir}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${package_dir}/changelog @ONLY)

# Debian keeps manual pages and changelogs compressed, without a time stamp inside.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${package_dir}/songtao.1.gz ${package_dir}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/songtao.1 > ${package_dir}/songtao.1.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${package_dir}/changelog > ${package_dir}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/songtao.1 ${package_dir}/changelog
  VERBATIM)
add_custom_target(songtao-package-docs ALL DEPENDS ${package_dir}/songtao.1.gz ${package_dir}/changelog.gz)

install(FILES ${package_dir}/${SONGTAO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${package_dir}/songtao.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_dir}/copyright ${package_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME songtao)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SONGTAO_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack indents the lines after the first itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "listener for Chinese audio novels and live radio
Songtao Audio (松涛有声) browses the audio novels and storytelling of an
audio-book catalogue site by category and page and plays a book's episodes
one after another. It also plays live radio from a built-in directory of
stations, searches the catalogue, keeps favourite books and downloads whole
books as package files. It has a tray icon and global hotkeys.")
# Installed into a staging folder through DESTDIR, so that CMAKE_INSTALL_PREFIX stays
# /usr for the paths the install rules write into the menu entry.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
include(CPack)
