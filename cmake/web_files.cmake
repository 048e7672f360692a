# The web page's files, named once for the build, the service worker, the
# portal's zip and the tests.
#   QX_WEB_PAGE_FILES  what the page loads, the page first: the service
#                      worker keeps these for playing offline;
#   QX_WEB_FILES       everything that goes out with it.
# With -DPRINT=ON as a script (cmake -DPRINT=ON -P web_files.cmake) it prints
# QX_WEB_FILES, one name a line.
set(QX_WEB_PAGE_FILES qx.html qx.css qx-loader.js qx.js qx.wasm qx.webmanifest qx-192.png qx-512.png
    qx-maskable-512.png)
set(QX_WEB_FILES ${QX_WEB_PAGE_FILES} qx-sw.js qx-narrow.png qx-wide.png)
if(PRINT)
  foreach(name ${QX_WEB_FILES})
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${name}")
  endforeach()
endif()
