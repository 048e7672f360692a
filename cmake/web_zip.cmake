# Packs the page in PAGE_DIR into ZIP for game portals: index.html at its
# root beside the files it loads, all by relative paths, with the manifest
# and the worker written for that name and the notices and the bill of
# materials (qx.spdx.json) of the code inside qx.js and qx.wasm; every entry
# dated SOURCE_DATE_EPOCH and of mode 0644, so that the same sources give
# the same bytes.
#   cmake -DPAGE_DIR=... -DZIP=... [-DSOURCE_DIR=share/web] -P web_zip.cmake
include("${CMAKE_CURRENT_LIST_DIR}/web_files.cmake")
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "SOURCE_DATE_EPOCH gives the zip's dates; scripts/web.sh sets it")
endif()
find_program(QX_ZIP zip REQUIRED)
find_program(QX_TOUCH touch REQUIRED)

string(RANDOM LENGTH 12 suffix)
set(staging "${ZIP}.staging-${suffix}")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}")
set(names "")
foreach(name ${QX_WEB_FILES})
  if(name STREQUAL "qx.html")
    file(COPY_FILE "${PAGE_DIR}/qx.html" "${staging}/index.html")
    list(APPEND names index.html)
  elseif(name STREQUAL "qx.webmanifest" OR name STREQUAL "qx-sw.js")
    # Written below for index.html.
    list(APPEND names "${name}")
  else()
    file(COPY_FILE "${PAGE_DIR}/${name}" "${staging}/${name}")
    list(APPEND names "${name}")
  endif()
endforeach()
foreach(name IN ITEMS THIRD-PARTY-NOTICES.txt qx.spdx.json)
  file(COPY_FILE "${PAGE_DIR}/${name}" "${staging}/${name}")
  list(APPEND names ${name})
endforeach()
set(offline_args "-DPAGE_DIR=${staging}" -DPAGE=index.html)
if(SOURCE_DIR)
  list(APPEND offline_args "-DSOURCE_DIR=${SOURCE_DIR}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" ${offline_args} -P "${CMAKE_CURRENT_LIST_DIR}/web_offline.cmake"
                COMMAND_ERROR_IS_FATAL ANY)

foreach(name ${names})
  file(CHMOD "${staging}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND "${QX_TOUCH}" -d "@$ENV{SOURCE_DATE_EPOCH}" "${staging}/${name}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(REMOVE "${ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC "${QX_ZIP}" -q -X -D "${ZIP}" ${names}
                WORKING_DIRECTORY "${staging}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${staging}")
