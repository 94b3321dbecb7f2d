# What `cmake --install` puts where, and the Debian package made of it (cpack -G DEB).
#
#   ${CMAKE_INSTALL_BINDIR}/brastelon                  the program (a distribution may say games)
#   ${CMAKE_INSTALL_DATADIR}/brastelon/wallpaper.jpg    the sample wallpaper
#   ${CMAKE_INSTALL_DATADIR}/applications/brastelon.desktop
#   ${CMAKE_INSTALL_DATADIR}/icons/hicolor/NxN/apps/brastelon.png   N = 32, 64, 128, 256
#   ${CMAKE_INSTALL_DATADIR}/metainfo/io.github.brastelon.brastelon.metainfo.xml
#   ${CMAKE_INSTALL_MANDIR}/man6/brastelon.6.gz
#   ${CMAKE_INSTALL_DOCDIR}/copyright                  the licence
#
# An installed program finds its data folder by the path from its own folder to
# ${CMAKE_INSTALL_DATADIR}/brastelon, fixed here, so the installed tree can be moved as a whole.
include(GNUInstallDirs)

file(RELATIVE_PATH BRASTELON_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/brastelon)
set(BRASTELON_FULL_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(BRASTELON_FULL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/brastelon)
set(BRASTELON_FULL_DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})
set(BRASTELON_VERSION ${PROJECT_VERSION})
# The program counts itself installed when it finds the sample wallpaper there.
target_compile_definitions(brastelon PRIVATE BRASTELON_DATA_FROM_BIN="${BRASTELON_DATA_FROM_BIN}")

# The manual page, with this build's folders and version, compressed as distributions ship it.
set(BRASTELON_MANUAL ${CMAKE_BINARY_DIR}/packaging/brastelon.6)
configure_file(${CMAKE_SOURCE_DIR}/packaging/brastelon.6 ${BRASTELON_MANUAL} @ONLY)
add_custom_command(
  OUTPUT ${BRASTELON_MANUAL}.gz
  COMMAND gzip -9 -n -c ${BRASTELON_MANUAL} > ${BRASTELON_MANUAL}.gz
  DEPENDS ${BRASTELON_MANUAL}
  COMMENT "Compressing the manual page")
add_custom_target(manual ALL DEPENDS ${BRASTELON_MANUAL}.gz)

install(TARGETS brastelon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/assets/wallpaper.jpg DESTINATION ${CMAKE_INSTALL_DATADIR}/brastelon)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/brastelon.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 32 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icon_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME brastelon.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/io.github.brastelon.brastelon.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${BRASTELON_MANUAL}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- the Debian package -------------------------------------------------------------------
set(BRASTELON_MAINTAINER "The Brastelon developers <maintainers@brastelon.invalid>"
    CACHE STRING "The Maintainer field of the Debian package: Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brastelon)
set(CPACK_PACKAGE_VENDOR "The Brastelon developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${BRASTELON_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen paddle-and-ball game for one or two players")
# The long description, wrapped as dpkg shows it; an empty line starts a paragraph.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Two paddles, one near each edge of the screen, return a ball to each other;"
  "a point goes to a player whenever the ball passes the other paddle, and the"
  "player who won the point serves next. Play against the computer, or share"
  "the keyboard with a friend."
  ""
  "The menus are worked with the mouse, the match with the keyboard or a"
  "joystick; any JPEG photo of your own can be shown behind the match. It runs"
  "full screen on X11 or Wayland, with or without a sound card."
  ""
  "Licence: MIT.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BRASTELON_MAINTAINER})
# The libraries' packages as dpkg-shlibdeps finds them in the program; the face of the text is
# built into the program, so no font package is needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
