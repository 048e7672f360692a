# Writes the service worker into PAGE_DIR from TEMPLATE, with the build's
# name: the start of the SHA-256 of everything it keeps, so that any change
# of those bytes makes a new worker with a new cache, and the same bytes the
# same worker.
#   cmake -DPAGE_DIR=... -DTEMPLATE=.../qx-sw.js [-DPAGE=index.html] -P web_offline.cmake
if(NOT PAGE)
  set(PAGE qx.html)
endif()
set(digests "")
foreach(name ${PAGE} qx.js qx.wasm qx.webmanifest qx-192.png qx-512.png)
  file(SHA256 "${PAGE_DIR}/${name}" digest)
  string(APPEND digests "${digest} ${name}\n")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING "${build}" 0 16 QX_BUILD)
configure_file("${TEMPLATE}" "${PAGE_DIR}/qx-sw.js" @ONLY)
