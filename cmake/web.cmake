# The web page, in QX_WEB_OUTPUT_DIR: qx.html with its style and loader, qx.js
# and qx.wasm, with what makes it installable and playable offline: the
# manifest, its icons and screenshots and the service worker, named for the
# build. cmake/web_files.cmake names them all.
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
# The linker names every input it takes, archive members among them, in
# qx-link.txt, which the tests hold the bill of materials against.
find_program(QX_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
target_link_options(qx PRIVATE -Wl,--trace)
set_property(TARGET qx APPEND_STRING PROPERTY RULE_LAUNCH_LINK
             " ${QX_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/link_trace.py ${PROJECT_BINARY_DIR}/qx-link.txt")
target_link_options(qx PRIVATE
  # The page's devices (the canvas's buffer, touch, gamepads, full screen),
  # run before the game starts and optimised with it.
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

include("${CMAKE_CURRENT_LIST_DIR}/web_files.cmake")

# The security policy the page carries: only its own files, its WebAssembly
# compiled, and scripts given only through the page's one Trusted Types
# policy, which makes the service worker's address. A site's own stricter
# header still holds beside it. It comes in two parts: the page's markup
# carries what names no source (QX_WEB_POLICY); the loader, the page's first
# script, adds the sources (QX_WEB_SOURCE_POLICY) before it fetches anything,
# with 'self' written as the page's own address in a frame sandboxed without
# the same origin, where WebKit would match 'self' against the frame's origin
# of its own and refuse the page's own files.
set(QX_WEB_POLICY "base-uri 'none'; form-action 'none'; require-trusted-types-for 'script'; trusted-types qx")
set(QX_WEB_SOURCE_POLICY "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; \
img-src 'self'; connect-src 'self'; worker-src 'self'; manifest-src 'self'")

# The page is the project's own, not the compiler's: it loads qx.js and
# qx.wasm itself, to show their progress and to say in a player's words what
# failed. It is written from share/web/ with the two files' sizes.
set(QX_WEB_SOURCES "${PROJECT_SOURCE_DIR}/share/web")
set(QX_WEB_PAGE "${QX_WEB_OUTPUT_DIR}/qx.html")
add_custom_command(
  OUTPUT "${QX_WEB_PAGE}" "${QX_WEB_OUTPUT_DIR}/qx.css" "${QX_WEB_OUTPUT_DIR}/qx-loader.js"
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${QX_WEB_SOURCES}" "-DFOLDER=${QX_WEB_OUTPUT_DIR}"
          "-DPOLICY=${QX_WEB_POLICY}" "-DSOURCE_POLICY=${QX_WEB_SOURCE_POLICY}" "-DCLOSURE=${QX_CLOSURE_COMPILER}"
          "-DKEY_CODES=${PROJECT_SOURCE_DIR}/src/platform/key_codes.h"
          -P "${PROJECT_SOURCE_DIR}/cmake/web_page.cmake"
  DEPENDS qx "${QX_WEB_SOURCES}/qx.html" "${QX_WEB_SOURCES}/qx.css" "${QX_WEB_SOURCES}/qx-loader.js"
          "${PROJECT_SOURCE_DIR}/cmake/web_page.cmake" "${PROJECT_SOURCE_DIR}/src/platform/key_codes.h"
  COMMENT "Writing the web page"
  VERBATIM)

# The icons and screenshots as they are; the manifest and the service
# worker, whose cache is named for the bytes of everything it keeps.
# The images among the page's files: the icons in share/web/icons/, the
# screenshots in share/web/screenshots/.
set(QX_WEB_IMAGES "")
foreach(name ${QX_WEB_FILES})
  if(name MATCHES "\\.png$")
    if(EXISTS "${QX_WEB_SOURCES}/icons/${name}")
      list(APPEND QX_WEB_IMAGES "${QX_WEB_SOURCES}/icons/${name}")
    else()
      list(APPEND QX_WEB_IMAGES "${QX_WEB_SOURCES}/screenshots/${name}")
    endif()
  endif()
endforeach()
set(QX_WEB_WORKER "${QX_WEB_OUTPUT_DIR}/qx-sw.js")
add_custom_command(
  OUTPUT "${QX_WEB_WORKER}" "${QX_WEB_OUTPUT_DIR}/qx.webmanifest"
  COMMAND "${CMAKE_COMMAND}" -E copy ${QX_WEB_IMAGES} "${QX_WEB_OUTPUT_DIR}"
  COMMAND "${CMAKE_COMMAND}" "-DPAGE_DIR=${QX_WEB_OUTPUT_DIR}" "-DSOURCE_DIR=${QX_WEB_SOURCES}"
          -P "${PROJECT_SOURCE_DIR}/cmake/web_offline.cmake"
  DEPENDS qx "${QX_WEB_PAGE}" ${QX_WEB_IMAGES} "${QX_WEB_SOURCES}/qx-sw.js" "${QX_WEB_SOURCES}/qx.webmanifest"
          "${PROJECT_SOURCE_DIR}/cmake/web_offline.cmake" "${PROJECT_SOURCE_DIR}/cmake/web_files.cmake"
  COMMENT "Writing the manifest and the service worker"
  VERBATIM)
add_custom_target(qx_page ALL DEPENDS "${QX_WEB_PAGE}" "${QX_WEB_WORKER}")
# The licence notices of the code the compiler links into qx.js and qx.wasm
# and their bill of materials (SPDX), both from share/notices/web.json with
# the compiler's version as dpkg has it, dated SOURCE_DATE_EPOCH.
set(qx_notices_facts "${PROJECT_SOURCE_DIR}/share/notices/web.json")
file(GLOB qx_notices_texts CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/share/notices/web/*.txt")
set(QX_WEB_NOTICES "${QX_WEB_OUTPUT_DIR}/THIRD-PARTY-NOTICES.txt" "${QX_WEB_OUTPUT_DIR}/qx.spdx.json")
add_custom_command(
  OUTPUT ${QX_WEB_NOTICES}
  COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}" "${QX_PYTHON}"
          "${PROJECT_SOURCE_DIR}/cmake/notices.py" "${qx_notices_facts}" ${QX_WEB_NOTICES}
          "--version=${PROJECT_VERSION}" "--licence=${PROJECT_SOURCE_DIR}/LICENSE"
  DEPENDS "${qx_notices_facts}" ${qx_notices_texts} "${PROJECT_SOURCE_DIR}/cmake/notices.py"
          "${PROJECT_SOURCE_DIR}/LICENSE" /var/lib/dpkg/status
  COMMENT "Writing the notices and the bill of materials of the page"
  VERBATIM)
add_custom_target(qx_web_notices ALL DEPENDS ${QX_WEB_NOTICES})

# The portal's zip (cmake/web_zip.cmake), made when asked for: the target
# qx_web_zip, remade when any file it holds changes.
set(QX_WEB_ZIP "${QX_WEB_OUTPUT_DIR}/qx-${PROJECT_VERSION}-web.zip")
add_custom_command(
  OUTPUT "${QX_WEB_ZIP}"
  COMMAND "${CMAKE_COMMAND}" "-DPAGE_DIR=${QX_WEB_OUTPUT_DIR}" "-DZIP=${QX_WEB_ZIP}" "-DSOURCE_DIR=${QX_WEB_SOURCES}"
          -P "${PROJECT_SOURCE_DIR}/cmake/web_zip.cmake"
  DEPENDS qx "${QX_WEB_PAGE}" "${QX_WEB_WORKER}" ${QX_WEB_NOTICES} ${QX_WEB_IMAGES}
          "${QX_WEB_SOURCES}/qx-sw.js" "${QX_WEB_SOURCES}/qx.webmanifest" "${PROJECT_SOURCE_DIR}/cmake/web_zip.cmake"
          "${PROJECT_SOURCE_DIR}/cmake/web_offline.cmake" "${PROJECT_SOURCE_DIR}/cmake/web_files.cmake"
  COMMENT "Packing the page for game portals"
  VERBATIM)
add_custom_target(qx_web_zip DEPENDS "${QX_WEB_ZIP}")

# The benchmark's pages, built with qx_web_page as the game's page is.
include("${PROJECT_SOURCE_DIR}/cmake/web_bench.cmake")
