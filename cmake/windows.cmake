# qx.exe as a Windows program ships: its resources (icon, version, manifest)
# compiled by the toolchain's windres, the game's code hardened as the
# toolchain can, and the executable stripped and linked without a time stamp,
# so that the same sources give the same bytes.
enable_language(RC)

set(QX_WINDOWS_SHARE "${PROJECT_SOURCE_DIR}/share/windows")

# The version as Windows writes it, four numbers: 1.0 is 1,0,0,0 and 1.0.0.0.
set(qx_version_numbers "")
foreach(part IN ITEMS MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND qx_version_numbers 0)
  else()
    list(APPEND qx_version_numbers ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN qx_version_numbers "," QX_RC_VERSION_COMMAS)
list(JOIN qx_version_numbers "." QX_RC_VERSION_DOTS)

# The shared facts split values at spaces; the publisher is one name.
list(JOIN QX_PUBLISHER " " QX_PUBLISHER)

# The copyright line, as the licence states it.
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" QX_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)

set(QX_RC_ICON "${QX_WINDOWS_SHARE}/qx.ico")
set(QX_RC_MANIFEST "${QX_WINDOWS_SHARE}/qx.manifest")
configure_file("${QX_WINDOWS_SHARE}/qx.rc.in" "${PROJECT_BINARY_DIR}/qx.rc" @ONLY)
target_sources(qx PRIVATE "${PROJECT_BINARY_DIR}/qx.rc")
# windres writes no list of the files a script pulls in.
set_source_files_properties("${PROJECT_BINARY_DIR}/qx.rc" PROPERTIES
                            OBJECT_DEPENDS "${QX_RC_ICON};${QX_RC_MANIFEST}")

# Stripped, with no time stamp, and aware of Remote Desktop's sessions
# (TERMINAL_SERVER_AWARE: Windows gives it no compatibility shims there).
target_link_options(qx PRIVATE -s -Wl,--no-insert-timestamp -Wl,--tsaware)
# The link map, which says what every static library gave the program (the
# notices' test reads it); it goes beside qx.exe and changes none of its bytes.
target_link_options(qx PRIVATE "-Wl,-Map=${PROJECT_BINARY_DIR}/qx.map")

# Stack canaries in every function with an array or an address taken, and
# the C library's checked forms of the string and memory functions where a
# size is known; both are served by the compiler's libssp, linked static
# with the rest. Fortification needs the optimiser, which every build type
# but Debug has. ASLR (with high-entropy addresses) and DEP are the linker's
# defaults for this target; Control Flow Guard this compiler cannot give.
target_compile_options(qx_options INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong>"
                       "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-D_FORTIFY_SOURCE=2>")
target_link_options(qx PRIVATE -fstack-protector-strong)

# The portable zip and the installer, with the same version numbers.
include("${CMAKE_CURRENT_LIST_DIR}/windows_dist.cmake")
