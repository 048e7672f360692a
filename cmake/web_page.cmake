# Writes FOLDER/qx.html from TEMPLATE, with the sizes of the qx.js and qx.wasm
# beside it filled in: the page shows the bytes loaded of their total from
# its first moment, whatever the server says about the files.
file(SIZE "${FOLDER}/qx.js" QX_JS_BYTES)
file(SIZE "${FOLDER}/qx.wasm" QX_WASM_BYTES)
file(READ "${TEMPLATE}" page)
string(CONFIGURE "${page}" page @ONLY)
# The page goes out without the comments and the indentation that are there
# for whoever reads its source: a third of its bytes. Its style's comments,
# the indentation of every line, then the lines that are a comment alone.
string(REGEX REPLACE "/\\*[^*]*\\*+([^/*][^*]*\\*+)*/" "" page "${page}")
string(REGEX REPLACE "\n[ \t]+" "\n" page "${page}")
string(REGEX REPLACE "\n//[^\n]*" "" page "${page}")
string(REGEX REPLACE "\n\n+" "\n" page "${page}")
file(WRITE "${FOLDER}/qx.html" "${page}")
