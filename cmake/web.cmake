# The web page: qx.html, qx.js and qx.wasm, in QX_WEB_OUTPUT_DIR.
set(QX_WEB_OUTPUT_DIR "${PROJECT_BINARY_DIR}/page" CACHE PATH "Where the web page is written")

set_target_properties(qx PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${QX_WEB_OUTPUT_DIR}")
target_link_options(qx PRIVATE
  -sENVIRONMENT=web
  # No -sEXIT_RUNTIME: the runtime is not torn down when Esc ends the game,
  # since the toolkit's teardown would shrink the canvas and wipe the last
  # frame, which the page keeps. The exit code still reaches its onExit.
)

# The page is the project's own, not the compiler's: it loads qx.js and
# qx.wasm itself, to show their progress and to say in a player's words what
# failed. It is written from share/web/qx.html with the two files' sizes.
set(QX_WEB_PAGE "${QX_WEB_OUTPUT_DIR}/qx.html")
add_custom_command(
  OUTPUT "${QX_WEB_PAGE}"
  COMMAND "${CMAKE_COMMAND}" "-DTEMPLATE=${PROJECT_SOURCE_DIR}/share/web/qx.html" "-DFOLDER=${QX_WEB_OUTPUT_DIR}"
          -P "${PROJECT_SOURCE_DIR}/cmake/web_page.cmake"
  DEPENDS qx "${PROJECT_SOURCE_DIR}/share/web/qx.html" "${PROJECT_SOURCE_DIR}/cmake/web_page.cmake"
  COMMENT "Writing the web page"
  VERBATIM)
add_custom_target(qx_page ALL DEPENDS "${QX_WEB_PAGE}")
