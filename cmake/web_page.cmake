# Writes FOLDER/qx.html from TEMPLATE, with the sizes of the qx.js and qx.wasm
# beside it filled in: the page shows the bytes loaded of their total from
# its first moment, whatever the server says about the files.
file(SIZE "${FOLDER}/qx.js" QX_JS_BYTES)
file(SIZE "${FOLDER}/qx.wasm" QX_WASM_BYTES)
file(READ "${TEMPLATE}" page)
string(CONFIGURE "${page}" page @ONLY)
# With CLOSURE, the JavaScript optimiser's command, the page's script goes out
# optimised as qx.js is, its messages kept word for word and only its own
# names shortened: a quarter of its bytes.
if(CLOSURE)
  string(FIND "${page}" "<script>\n" begin)
  string(FIND "${page}" "</script>" end)
  math(EXPR begin "${begin} + 9")
  math(EXPR length "${end} - ${begin}")
  string(SUBSTRING "${page}" ${begin} ${length} script)
  string(SUBSTRING "${page}" 0 ${begin} before)
  string(SUBSTRING "${page}" ${end} -1 after)
  file(WRITE "${FOLDER}/qx-page-script.js" "${script}")
  execute_process(
    COMMAND "${CLOSURE}" --compilation_level SIMPLE --language_out ECMASCRIPT_2015
            --js "${FOLDER}/qx-page-script.js" --js_output_file "${FOLDER}/qx-page-script.min.js"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The JavaScript optimiser failed on the page's script")
  endif()
  file(READ "${FOLDER}/qx-page-script.min.js" script)
  file(REMOVE "${FOLDER}/qx-page-script.js" "${FOLDER}/qx-page-script.min.js")
  set(page "${before}${script}${after}")
endif()
# The page goes out without the comments and the indentation that are there
# for whoever reads its source: a third of its bytes. Its style's comments,
# the indentation of every line, then the lines that are a comment alone.
string(REGEX REPLACE "/\\*[^*]*\\*+([^/*][^*]*\\*+)*/" "" page "${page}")
string(REGEX REPLACE "\n[ \t]+" "\n" page "${page}")
string(REGEX REPLACE "\n//[^\n]*" "" page "${page}")
string(REGEX REPLACE "\n\n+" "\n" page "${page}")
# No line breaks between tags.
string(REPLACE ">\n<" "><" page "${page}")
# The style without the spaces around its punctuation.
string(FIND "${page}" "<style>" begin)
string(FIND "${page}" "</style>" end)
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${page}" ${begin} ${length} style)
string(SUBSTRING "${page}" 0 ${begin} before)
string(SUBSTRING "${page}" ${end} -1 after)
string(REGEX REPLACE "[ \n]*([{};:,])[ \n]*" "\\1" style "${style}")
string(REPLACE ";}" "}" style "${style}")
set(page "${before}${style}${after}")
file(WRITE "${FOLDER}/qx.html" "${page}")
