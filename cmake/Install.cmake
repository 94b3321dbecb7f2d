# What `cmake --install` puts where (the Debian package, debian/, installs the same).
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
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
