# Sets a CMake variable for each NAME="value" line of cmake/project.env, a
# list where the value has several items.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/project.env" qx_project_lines REGEX "^QX_[A-Z_]+=\"[^\"]*\"$")
foreach(qx_line IN LISTS qx_project_lines)
  string(REGEX MATCH "^(QX_[A-Z_]+)=\"([^\"]*)\"$" qx_match "${qx_line}")
  separate_arguments(qx_value UNIX_COMMAND "${CMAKE_MATCH_2}")
  set(${CMAKE_MATCH_1} ${qx_value})
endforeach()
