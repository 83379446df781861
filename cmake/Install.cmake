# Installing. By default for one desktop user, under ~/.local: the program and its
# sites.ini into lib/songtao, with a bin/songtao link, a menu entry and the icons. The
# program keeps the user's files beside itself while its folder is writable, and in the
# user's data folder (~/.local/share/songtao) when not, as after an install into /usr;
# cmake/Package.cmake builds the Debian package from the same rules.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)

# Not the multiarch library folder: the program has a folder of its own.
set(SONGTAO_PROGRAM_DIR "lib/songtao")
# The name desktops know the program by: its menu entry, icon and AppStream metadata are
# named after it, and the program gives it as its desktop file name and MPRIS DesktopEntry.
# The executable, the data folder and the bus name stay "songtao".
set(SONGTAO_APP_ID "io.github.songtao.Songtao")
file(RELATIVE_PATH SONGTAO_LINK_TARGET "/${CMAKE_INSTALL_BINDIR}" "/${SONGTAO_PROGRAM_DIR}/songtao")

configure_file(${CMAKE_SOURCE_DIR}/packaging/sites.ini.in ${CMAKE_BINARY_DIR}/packaging/sites.ini @ONLY)

install(TARGETS songtao RUNTIME DESTINATION ${SONGTAO_PROGRAM_DIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/sites.ini DESTINATION ${SONGTAO_PROGRAM_DIR})
# The menu entry names the program by the prefix it is installed to, known only then.
install(CODE "
  set(SONGTAO_PROGRAM_PATH \"\${CMAKE_INSTALL_PREFIX}/${SONGTAO_PROGRAM_DIR}/songtao\")
  set(SONGTAO_APP_ID \"${SONGTAO_APP_ID}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/packaging/${SONGTAO_APP_ID}.desktop.in\"
    \"${CMAKE_BINARY_DIR}/packaging/${SONGTAO_APP_ID}.desktop\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/packaging/${SONGTAO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon in the sizes desktops ask for, scaled from the tray icon at build time.
set(SONGTAO_ICON ${CMAKE_SOURCE_DIR}/resources/pictures/tray.png)
find_program(MAGICK_CONVERT convert REQUIRED)
set(icon_files)
foreach(size 16 24 32 48 64 128 256)
  set(icon ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/${SONGTAO_APP_ID}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}
    # No time stamps or file names inside, so that two builds give the same bytes.
    COMMAND ${MAGICK_CONVERT} ${SONGTAO_ICON} -filter Lanczos -resize ${size}x${size} -strip
            -define png:exclude-chunks=date,time PNG32:${icon}
    DEPENDS ${SONGTAO_ICON}
    VERBATIM)
  list(APPEND icon_files ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(songtao-icons ALL DEPENDS ${icon_files})
# An earlier install named the menu entry, the icons and the metadata "songtao": they go,
# so that the menu does not list the program twice.
set(earlier_names ${CMAKE_INSTALL_DATADIR}/applications/songtao.desktop
  ${CMAKE_INSTALL_DATADIR}/metainfo/songtao.metainfo.xml)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND earlier_names ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps/songtao.png)
endforeach()
install(CODE "
  foreach(name ${earlier_names})
    set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${name}\")
    if(EXISTS \"\${file}\" OR IS_SYMLINK \"\${file}\")
      file(REMOVE \"\${file}\")
      message(STATUS \"Removing: \${file}\")
    endif()
  endforeach()
")
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/songtao\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"${SONGTAO_LINK_TARGET}\" \"\${link}\" SYMBOLIC)
  message(STATUS \"Installing: \${link} -> ${SONGTAO_LINK_TARGET}\")
")

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
