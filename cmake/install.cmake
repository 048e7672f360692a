# What an install puts where: the game and what ships beside it, and none of
# the tests, benchmarks or their helpers. debian/ packages this install.

set(QX_SHARE "${PROJECT_SOURCE_DIR}/share")

install(TARGETS qx RUNTIME DESTINATION "${QX_INSTALL_GAMESDIR}")
install(FILES "${QX_SHARE}/applications/${QX_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${QX_SHARE}/metainfo/${QX_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${QX_SHARE}/icons/${QX_APP_ID}.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach(size IN LISTS QX_ICON_SIZES)
  install(FILES "${QX_SHARE}/icons/${size}x${size}/${QX_APP_ID}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

# The window's own icon, for a desktop that shows it without the desktop
# entry (_NET_WM_ICON): its pixels made at build time from the icon's images
# in share/, the Windows icon's bitmaps for the small sizes and the PNGs for
# the large, both made from the SVG by scripts/icons.sh.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(qx_icon_sources "${QX_SHARE}/windows/qx.ico")
foreach(size IN LISTS QX_ICON_SIZES)
  list(APPEND qx_icon_sources "${QX_SHARE}/icons/${size}x${size}/${QX_APP_ID}.png")
endforeach()
set(qx_window_icon "${PROJECT_BINARY_DIR}/window_icon.cpp")
add_custom_command(OUTPUT "${qx_window_icon}"
                   COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/cmake/window_icon.py" "${qx_window_icon}"
                           ${qx_icon_sources}
                   DEPENDS "${PROJECT_SOURCE_DIR}/cmake/window_icon.py" ${qx_icon_sources}
                   COMMENT "Making the window's icon" VERBATIM)
target_sources(qx_game PRIVATE "${qx_window_icon}")

# The manual page and the changelog go in gzipped, as the distribution keeps
# them; -n leaves the name and time out, so that the same text gives the same
# bytes.
find_program(QX_GZIP gzip REQUIRED)
function(qx_gzipped source output)
  add_custom_command(OUTPUT "${output}" COMMAND "${QX_GZIP}" -9n -c "${source}" > "${output}"
                     DEPENDS "${source}" VERBATIM)
endfunction()
# The manual page names the version being built.
configure_file("${QX_SHARE}/man/qx.6.in" "${PROJECT_BINARY_DIR}/qx.6" @ONLY)
qx_gzipped("${PROJECT_BINARY_DIR}/qx.6" "${PROJECT_BINARY_DIR}/qx.6.gz")
qx_gzipped("${QX_SHARE}/doc/changelog" "${PROJECT_BINARY_DIR}/changelog.gz")
add_custom_target(qx_gzipped_docs ALL DEPENDS "${PROJECT_BINARY_DIR}/qx.6.gz" "${PROJECT_BINARY_DIR}/changelog.gz")
install(FILES "${PROJECT_BINARY_DIR}/qx.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" "${QX_SHARE}/doc/copyright"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

