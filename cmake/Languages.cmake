# The languages the game ships: languages.json, read once here. It gives
#   TOVALO_LANGUAGES            the localization's names, in the table's order
#                               (the web app bundles i18n/<name>.json for each)
#   TOVALO_LANGUAGE_TABLE_DIR   the folder of the generated ShippedLanguages.inc,
#                               the same table for the game and the content checker
set(_table ${PROJECT_SOURCE_DIR}/languages.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_table})
file(READ ${_table} _json)
string(JSON _count ERROR_VARIABLE _error LENGTH "${_json}")
if(_error OR _count EQUAL 0)
  message(FATAL_ERROR "languages.json: not a list of languages (${_error})")
endif()

# A value goes into a C++ string literal as it is: no quote, backslash or line break.
function(_tovalo_language_field out index)
  string(JSON _value ERROR_VARIABLE _error GET "${_json}" ${index} ${ARGN})
  if(_error OR _value STREQUAL "")
    message(FATAL_ERROR "languages.json: language ${index} has no \"${ARGN}\"")
  endif()
  if(_value MATCHES "[\"\\\\\n]")
    message(FATAL_ERROR "languages.json: language ${index}: \"${ARGN}\" holds a quote, a backslash or a line break")
  endif()
  set(${out} "${_value}" PARENT_SCOPE)
endfunction()

set(TOVALO_LANGUAGES "")
set(_rows "")
math(EXPR _last "${_count} - 1")
foreach(_i RANGE ${_last})
  foreach(_field name code native culture flag)
    _tovalo_language_field(_${_field} ${_i} ${_field})
  endforeach()
  string(JSON _tags ERROR_VARIABLE _error LENGTH "${_json}" ${_i} browser)
  if(_error OR _tags EQUAL 0)
    message(FATAL_ERROR "languages.json: ${_name} has no \"browser\" language codes")
  endif()
  set(_browser "")
  math(EXPR _tag_last "${_tags} - 1")
  foreach(_t RANGE ${_tag_last})
    _tovalo_language_field(_tag ${_i} browser ${_t})
    list(APPEND _browser ${_tag})
  endforeach()
  list(JOIN _browser " " _browser)
  if(_name IN_LIST TOVALO_LANGUAGES)
    message(FATAL_ERROR "languages.json: ${_name} is listed twice")
  endif()
  list(APPEND TOVALO_LANGUAGES ${_name})
  string(APPEND _rows "    {\"${_name}\", \"${_code}\", \"${_native}\", \"${_culture}\", \"${_flag}\", \"${_browser}\"},\n")
endforeach()

set(TOVALO_LANGUAGE_TABLE_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${TOVALO_LANGUAGE_TABLE_DIR}/ShippedLanguages.inc
     CONTENT "// Made by cmake/Languages.cmake from languages.json; edit that file instead.\n${_rows}"
     @ONLY)
