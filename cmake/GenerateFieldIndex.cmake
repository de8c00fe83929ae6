# cmake -DTABLES=<config/tables> -DOUT=<Field_Index.h> -DLIST_OUT=<Field_Index_List.h> -P GenerateFieldIndex.cmake
#
# Reads the seven field-definition tables and writes one constant per row: the row is
# the field index. A constant is named after the field: every character other than a
# letter, a digit or "_" becomes "_", and a name starting with a digit gets a leading
# "_" ("Format/String" -> Format_String, "Channel(s)" -> Channel_s_).
# LIST_OUT receives the same constants as an X-macro list, so that checks can walk them.

cmake_minimum_required(VERSION 3.20)

set(_kinds General Video Audio Text Chapters Image Menu)

# CMake lists are ";"-separated, and the tables are too: cells are read with the
# separator swapped for a control character that no table holds.
string(ASCII 1 _sep)

set(_header "// Generated from config/tables/Builtin_Fields_<Kind>.txt by cmake/GenerateFieldIndex.cmake: do not edit.
// The field index of every field of the seven stream kinds: its row in the kind's
// field-definition table.
#pragma once

#include <cstddef>
")
set(_list "// Generated from config/tables/Builtin_Fields_<Kind>.txt by cmake/GenerateFieldIndex.cmake: do not edit.
// QUORVINTA_FIELD_INDEX_LIST(X) expands X(Kind, Constant, \"Field name\") once per field,
// in table order; Kind is the stream kind's name, Constant the name in Field_<Kind>.
#pragma once

#include \"config/Field_Index.h\"

#define QUORVINTA_FIELD_INDEX_LIST(X)")
set(_counts "")

foreach(_kind ${_kinds})
  set(_file ${TABLES}/Builtin_Fields_${_kind}.txt)
  file(READ ${_file} _text)
  if(_text MATCHES "[][\\\\\r]")
    message(FATAL_ERROR "${_file}: brackets, backslashes and carriage returns are not expected in a field table")
  endif()
  if(NOT _text MATCHES "\n$")
    message(FATAL_ERROR "${_file}: the last row must end with a line feed")
  endif()
  string(REGEX REPLACE "\n$" "" _text "${_text}")
  string(REPLACE ";" "${_sep}" _text "${_text}")
  string(REPLACE "\n" ";" _rows "${_text}")

  string(APPEND _header "\nnamespace QuorvintaLib::Field_${_kind} {\n")
  set(_seen "")
  set(_index 0)
  foreach(_row IN LISTS _rows)
    string(FIND "${_row}" "${_sep}" _end)
    if(_end EQUAL -1)
      set(_name "${_row}")
    else()
      string(SUBSTRING "${_row}" 0 ${_end} _name)
    endif()
    if(_name STREQUAL "")
      math(EXPR _line "${_index} + 1")
      message(FATAL_ERROR "${_file}:${_line}: a field row without a name")
    endif()
    string(MAKE_C_IDENTIFIER "${_name}" _id)
    if("${_id}" IN_LIST _seen)
      message(FATAL_ERROR "${_file}: \"${_name}\" gives the constant name ${_id} a second time")
    endif()
    list(APPEND _seen "${_id}")
    if(_id STREQUAL _name)
      string(APPEND _header "constexpr std::size_t ${_id} = ${_index};\n")
    else()
      string(APPEND _header "constexpr std::size_t ${_id} = ${_index}; // \"${_name}\"\n")
    endif()
    string(APPEND _list " \\\n    X(${_kind}, ${_id}, \"${_name}\")")
    math(EXPR _index "${_index} + 1")
  endforeach()
  string(APPEND _header "} // namespace QuorvintaLib::Field_${_kind}\n")
  string(APPEND _counts "constexpr std::size_t ${_kind} = ${_index};\n")
endforeach()

string(APPEND _header "
// Rows of each field-definition table.
namespace QuorvintaLib::Field_Table_Rows {
${_counts}} // namespace QuorvintaLib::Field_Table_Rows
")
string(APPEND _list "\n")

file(WRITE ${OUT} "${_header}")
file(WRITE ${LIST_OUT} "${_list}")
