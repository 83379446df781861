# Installing for one desktop user. The program keeps its own files (data.ini,
# config.ini, up.ini, config/) in the folder it runs from, so that folder must stay
# writable by its user: by default everything goes under ~/.local, the program and its
# sites.ini into lib/songtao, with a bin/songtao link, a menu entry and the icon.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)

set(SONGTAO_PROGRAM_DIR "${CMAKE_INSTALL_LIBDIR}/songtao")
file(RELATIVE_PATH SONGTAO_LINK_TARGET "/${CMAKE_INSTALL_BINDIR}" "/${SONGTAO_PROGRAM_DIR}/songtao")

configure_file(${CMAKE_SOURCE_DIR}/packaging/sites.ini.in ${CMAKE_BINARY_DIR}/packaging/sites.ini @ONLY)

install(TARGETS songtao RUNTIME DESTINATION ${SONGTAO_PROGRAM_DIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/sites.ini DESTINATION ${SONGTAO_PROGRAM_DIR})
# The menu entry names the program by the prefix it is installed to, known only then.
install(CODE "
  set(SONGTAO_PROGRAM_PATH \"\${CMAKE_INSTALL_PREFIX}/${SONGTAO_PROGRAM_DIR}/songtao\")
  configure_file(\"${CMAKE_SOURCE_DIR}/packaging/songtao.desktop.in\"
    \"${CMAKE_BINARY_DIR}/packaging/songtao.desktop\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/packaging/songtao.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/pictures/tray.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps RENAME songtao.png)
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/songtao\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"${SONGTAO_LINK_TARGET}\" \"\${link}\" SYMBOLIC)
  message(STATUS \"Installing: \${link} -> ${SONGTAO_LINK_TARGET}\")
")
