# The web benchmark's two pages beside the game's, each with the same toolkit
# and every compile and link option the game's page is built with
# (qx_web_page), and each loaded by the same minimal page of the compiler's
# (bench/web/shell.html). Built only when asked for (scripts/web.sh --bench).
#   qx_reference_page  the game's own drawing calls per frame and nothing else;
#   qx_bare_page       the floor: a frame that only clears and swaps.
function(qx_web_bench_page target name)
  add_executable(${target} EXCLUDE_FROM_ALL ${ARGN})
  target_link_libraries(${target} PRIVATE qx_options qx_toolkit)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/bench")
  set_target_properties(${target} PROPERTIES SUFFIX ".html" OUTPUT_NAME ${name}
                        RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${name}-page")
  set(shell "${PROJECT_SOURCE_DIR}/bench/web/shell.html")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${shell}")
  qx_web_page(${target})
  target_link_options(${target} PRIVATE "--shell-file=${shell}"
                      # The page is the compiler's, as written.
                      -sMINIFY_HTML=0
                      # It gives the runtime its canvas and nothing else.
                      -sINCOMING_MODULE_JS_API=[canvas])
endfunction()

# The reference draws with the web build's own sphere and camera, as the game
# does, so that both send the emulation the same calls.
qx_web_bench_page(qx_reference_page reference bench/web/reference_page.cpp src/platform/web_gl_gaps.cpp)
qx_web_bench_page(qx_bare_page bare bench/web/bare_page.cpp)
