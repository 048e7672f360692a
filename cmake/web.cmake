# The web page, in QX_WEB_OUTPUT_DIR: qx.html, qx.js and qx.wasm, with what
# makes it installable and playable offline: the manifest, its icons and the
# service worker, named for the build.
set(QX_WEB_OUTPUT_DIR "${PROJECT_BINARY_DIR}/page" CACHE PATH "Where the web page is written")
set(QX_WEB_DEVICES "${PROJECT_SOURCE_DIR}/share/web/devices.js")
# The JavaScript optimiser (the npm package google-closure-compiler, which the
# web script installs under build/); without it the page is built unoptimised.
set(QX_CLOSURE_COMPILER "" CACHE FILEPATH "The closure compiler's command")

# What the game's page and the bare page of the benchmark share: the
# toolkit's start-up and the same code size and start-up options.
function(qx_web_page target)
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    # No file system: the page reads no file, and its standard streams are
    # the console either way.
    -sFILESYSTEM=0
    -sMALLOC=emmalloc
    # WebGL extensions are switched on when the game asks for them, not all
    # at start-up: it asks for none.
    -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
    # Every browser with WebAssembly decodes text itself.
    -sTEXTDECODER=2
  )
  if(CMAKE_BUILD_TYPE MATCHES "Release|MinSizeRel")
    # Optimised for size, the whole program at once: its speed is the
    # browser's drawing, not its own code. The game throws nothing: without
    # exceptions the run-time library's string checks abort at once instead
    # of formatting a message, which needs no printf.
    target_compile_options(${target} PRIVATE -flto -fno-exceptions)
    target_link_options(${target} PRIVATE -Oz -flto)
    if(QX_CLOSURE_COMPILER)
      target_link_options(${target} PRIVATE --closure=1)
      set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK
                   "${CMAKE_COMMAND} -E env EM_CLOSURE_COMPILER=${QX_CLOSURE_COMPILER}")
    endif()
  endif()
endfunction()

set_target_properties(qx PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${QX_WEB_OUTPUT_DIR}")
set_property(TARGET qx APPEND PROPERTY LINK_DEPENDS "${QX_WEB_DEVICES}")
qx_web_page(qx)
target_link_options(qx PRIVATE
  # The page's own code for screens, touch, gamepads and going offline, run
  # before the game starts and optimised with it.
  "--pre-js=${QX_WEB_DEVICES}"
  # What the page gives the runtime on its Module object, and nothing else
  # is looked for.
  -sINCOMING_MODULE_JS_API=[canvas,noExitRuntime,print,printErr,preMainLoop,postMainLoop,onExit,onAbort,instantiateWasm]
  # No -sEXIT_RUNTIME: the runtime is not torn down when Esc ends the game,
  # since the toolkit's teardown would shrink the canvas and wipe the last
  # frame, which the page keeps. The exit code still reaches its onExit.
)
if(CMAKE_BUILD_TYPE MATCHES "Release|MinSizeRel")
  # The library is compiled for the same link-time optimisation.
  target_compile_options(qx_game PRIVATE -flto -fno-exceptions)
endif()

# The page is the project's own, not the compiler's: it loads qx.js and
# qx.wasm itself, to show their progress and to say in a player's words what
# failed. It is written from share/web/qx.html with the two files' sizes.
set(QX_WEB_PAGE "${QX_WEB_OUTPUT_DIR}/qx.html")
add_custom_command(
  OUTPUT "${QX_WEB_PAGE}"
  COMMAND "${CMAKE_COMMAND}" "-DTEMPLATE=${PROJECT_SOURCE_DIR}/share/web/qx.html" "-DFOLDER=${QX_WEB_OUTPUT_DIR}"
          "-DCLOSURE=${QX_CLOSURE_COMPILER}" -P "${PROJECT_SOURCE_DIR}/cmake/web_page.cmake"
  DEPENDS qx "${PROJECT_SOURCE_DIR}/share/web/qx.html" "${PROJECT_SOURCE_DIR}/cmake/web_page.cmake"
  COMMENT "Writing the web page"
  VERBATIM)

# The manifest, its icons and the service worker, whose cache is named for
# the bytes of everything it keeps.
set(QX_WEB_STATIC
  "${PROJECT_SOURCE_DIR}/share/web/qx.webmanifest"
  "${PROJECT_SOURCE_DIR}/share/web/icons/qx-192.png"
  "${PROJECT_SOURCE_DIR}/share/web/icons/qx-512.png"
)
set(QX_WEB_WORKER "${QX_WEB_OUTPUT_DIR}/qx-sw.js")
add_custom_command(
  OUTPUT "${QX_WEB_WORKER}"
  COMMAND "${CMAKE_COMMAND}" -E copy ${QX_WEB_STATIC} "${QX_WEB_OUTPUT_DIR}"
  COMMAND "${CMAKE_COMMAND}" "-DPAGE_DIR=${QX_WEB_OUTPUT_DIR}" "-DTEMPLATE=${PROJECT_SOURCE_DIR}/share/web/qx-sw.js"
          -P "${PROJECT_SOURCE_DIR}/cmake/web_offline.cmake"
  DEPENDS qx "${QX_WEB_PAGE}" ${QX_WEB_STATIC} "${PROJECT_SOURCE_DIR}/share/web/qx-sw.js"
          "${PROJECT_SOURCE_DIR}/cmake/web_offline.cmake"
  COMMENT "Writing the service worker"
  VERBATIM)
add_custom_target(qx_page ALL DEPENDS "${QX_WEB_PAGE}" "${QX_WEB_WORKER}")
# The licence notices of the code the compiler links into qx.js and qx.wasm.
configure_file("${PROJECT_SOURCE_DIR}/share/notices/web.txt" "${QX_WEB_OUTPUT_DIR}/THIRD-PARTY-NOTICES.txt" COPYONLY)

# The benchmark's floor: a page with the same toolkit and options whose
# display callback only clears and swaps. Built only when asked for.
add_executable(qx_bare_page EXCLUDE_FROM_ALL bench/web/bare_page.cpp)
target_link_libraries(qx_bare_page PRIVATE qx_toolkit)
target_include_directories(qx_bare_page PRIVATE "${PROJECT_SOURCE_DIR}/src")
set_target_properties(qx_bare_page PROPERTIES SUFFIX ".html" OUTPUT_NAME bare
                      RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bare-page")
set_property(TARGET qx_bare_page APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/bench/web/bare.html")
qx_web_page(qx_bare_page)
target_link_options(qx_bare_page PRIVATE "--shell-file=${PROJECT_SOURCE_DIR}/bench/web/bare.html"
                    # The bare page is the compiler's, as written.
                    -sMINIFY_HTML=0)
