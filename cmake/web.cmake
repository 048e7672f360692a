# The web page: qx.html, qx.js and qx.wasm, in QX_WEB_OUTPUT_DIR.
set(QX_WEB_OUTPUT_DIR "${PROJECT_BINARY_DIR}/page" CACHE PATH "Where the web page is written")
set(QX_WEB_SHELL "${PROJECT_SOURCE_DIR}/share/web/qx.html")

set_target_properties(qx PROPERTIES SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${QX_WEB_OUTPUT_DIR}")
set_property(TARGET qx APPEND PROPERTY LINK_DEPENDS "${QX_WEB_SHELL}")
target_link_options(qx PRIVATE
  "--shell-file=${QX_WEB_SHELL}"
  -sENVIRONMENT=web
  # No -sEXIT_RUNTIME: the runtime is not torn down when Esc ends the game,
  # since the toolkit's teardown would shrink the canvas and wipe the last
  # frame, which the page keeps. The exit code still reaches its onExit.
  # The page stays as written; the compiler's HTML minifier is not needed
  # (and fails in the distribution's emscripten).
  -sMINIFY_HTML=0
)
