# Writes the page into FOLDER beside the qx.js and qx.wasm already there, from
# the sources in SOURCE_DIR: qx.html with its security policy, POLICY; its
# style, qx.css, as written; and its loader, qx-loader.js, with the two
# files' sizes filled in, so that the page shows the bytes loaded of their
# total from its first moment, whatever the server says about the files.
# With CLOSURE, the JavaScript optimiser's command, the loader goes out
# optimised as qx.js is, its messages kept word for word and only its own
# names shortened.
#   cmake -DSOURCE_DIR=... -DFOLDER=... -DPOLICY=... [-DCLOSURE=...] -P web_page.cmake
set(QX_WEB_POLICY "${POLICY}")
configure_file("${SOURCE_DIR}/qx.html" "${FOLDER}/qx.html" @ONLY)
configure_file("${SOURCE_DIR}/qx.css" "${FOLDER}/qx.css" COPYONLY)

file(SIZE "${FOLDER}/qx.js" QX_JS_BYTES)
file(SIZE "${FOLDER}/qx.wasm" QX_WASM_BYTES)
if(NOT CLOSURE)
  configure_file("${SOURCE_DIR}/qx-loader.js" "${FOLDER}/qx-loader.js" @ONLY)
  return()
endif()
configure_file("${SOURCE_DIR}/qx-loader.js" "${FOLDER}/qx-loader.full.js" @ONLY)
execute_process(
  COMMAND "${CLOSURE}" --compilation_level SIMPLE --language_out ECMASCRIPT_2015
          --js "${FOLDER}/qx-loader.full.js" --js_output_file "${FOLDER}/qx-loader.js"
  RESULT_VARIABLE failed)
file(REMOVE "${FOLDER}/qx-loader.full.js")
if(failed)
  message(FATAL_ERROR "The JavaScript optimiser failed on the page's loader")
endif()
