# Writes the manifest and the service worker into PAGE_DIR for the page named
# PAGE (qx.html, or index.html in the portal's zip), from the templates in
# SOURCE_DIR. The worker is named for the build: the start of the SHA-256 of
# everything it keeps, so that any change of those bytes makes a new worker
# with a new cache, and the same bytes the same worker. The manifest comes
# first, since the worker keeps it.
#   cmake -DPAGE_DIR=... [-DSOURCE_DIR=share/web] [-DPAGE=index.html] -P web_offline.cmake
include("${CMAKE_CURRENT_LIST_DIR}/web_files.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/project.cmake")
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../share/web" ABSOLUTE)
endif()
if(NOT PAGE)
  set(PAGE qx.html)
endif()
set(QX_PAGE "${PAGE}")
configure_file("${SOURCE_DIR}/qx.webmanifest" "${PAGE_DIR}/qx.webmanifest" @ONLY)

set(files "")
foreach(name ${QX_WEB_PAGE_FILES})
  if(name STREQUAL "qx.html")
    set(name "${PAGE}")
  endif()
  list(APPEND files "${name}")
endforeach()
set(digests "")
foreach(name ${files})
  file(SHA256 "${PAGE_DIR}/${name}" digest)
  string(APPEND digests "${digest} ${name}\n")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING "${build}" 0 16 QX_BUILD)
list(JOIN files "\", \"" QX_FILES)
set(QX_FILES "\"${QX_FILES}\"")
configure_file("${SOURCE_DIR}/qx-sw.js" "${PAGE_DIR}/qx-sw.js" @ONLY)
