# Writes the page into FOLDER beside the qx.js and qx.wasm already there, from
# the sources in SOURCE_DIR: qx.html with the part of its security policy
# that names no source, POLICY, and its loader with the part that does,
# SOURCE_POLICY (cmake/web.cmake says why); its
# style, qx.css, as written; and its loader, qx-loader.js, with the two
# files' sizes filled in, so that the page shows the bytes loaded of their
# total from its first moment, whatever the server says about the files.
# The loader also gets the game's key codes from KEY_CODES, the C++ header
# that defines them, so that the page and the game cannot disagree on them.
# With CLOSURE, the JavaScript optimiser's command, the loader goes out
# optimised as qx.js is, its messages kept word for word and only its own
# names shortened.
#   cmake -DSOURCE_DIR=... -DFOLDER=... -DPOLICY=... -DSOURCE_POLICY=... -DKEY_CODES=... [-DCLOSURE=...] -P web_page.cmake
set(QX_WEB_POLICY "${POLICY}")
set(QX_WEB_SOURCE_POLICY "${SOURCE_POLICY}")

# Each "inline constexpr TYPE kNameKey = CODE;" of the header as QX_KEY_NAME.
file(STRINGS "${KEY_CODES}" definitions REGEX "^inline constexpr [a-z ]+ k[A-Za-z]+Key = [0-9]+;")
foreach(definition IN LISTS definitions)
  string(REGEX REPLACE "^.* k([A-Za-z]+)Key = ([0-9]+);.*$" "\\1;\\2" name_and_code "${definition}")
  list(GET name_and_code 0 name)
  list(GET name_and_code 1 code)
  string(TOUPPER "${name}" name)
  set(QX_KEY_${name} ${code})
endforeach()
foreach(key ESCAPE SPACE LEFT UP RIGHT DOWN)
  if(NOT DEFINED QX_KEY_${key})
    message(FATAL_ERROR "${KEY_CODES} defines no code for the key ${key}")
  endif()
endforeach()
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
