# Writes FOLDER/qx.html from TEMPLATE, with the sizes of the qx.js and qx.wasm
# beside it filled in: the page shows the bytes loaded of their total from
# its first moment, whatever the server says about the files.
file(SIZE "${FOLDER}/qx.js" QX_JS_BYTES)
file(SIZE "${FOLDER}/qx.wasm" QX_WASM_BYTES)
configure_file("${TEMPLATE}" "${FOLDER}/qx.html" @ONLY)
