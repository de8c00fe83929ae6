# Every config/tables/<Name>.txt becomes a byte array compiled into the program,
# reachable by <Name> through config/Builtin_Table_Data.h.
set(QUORVINTA_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake)

function(quorvinta_embed_tables out_var)
  file(GLOB _tables CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/tables/*.txt)
  list(SORT _tables)
  set(_generated)
  set(_decls "")
  set(_rows "")
  foreach(_t ${_tables})
    get_filename_component(_n ${_t} NAME_WE)
    set(_cpp ${CMAKE_BINARY_DIR}/embedded_tables/${_n}.cpp)
    add_custom_command(OUTPUT ${_cpp}
      COMMAND ${CMAKE_COMMAND} -DIN=${_t} -DOUT=${_cpp} -DNAME=${_n} -P ${QUORVINTA_EMBED_SCRIPT}
      DEPENDS ${_t} ${QUORVINTA_EMBED_SCRIPT}
      COMMENT "Embedding table ${_n}")
    list(APPEND _generated ${_cpp})
    string(APPEND _decls "extern const unsigned char Table_${_n}[];\nextern const char16_t Table_${_n}_Units[];\nextern const std::size_t Table_${_n}_Size;\n")
    string(APPEND _rows "    {\"${_n}\", Table_${_n}, Table_${_n}_Units, Table_${_n}_Size},\n")
  endforeach()
  set(_index ${CMAKE_BINARY_DIR}/embedded_tables/Embedded_Index.cpp)
  file(WRITE ${_index}.in
"// Generated from config/tables: do not edit.
#include \"config/Builtin_Table_Data.h\"
#include <cstddef>

namespace QuorvintaLib::Embedded {
${_decls}
const Embedded_Table Embedded_Tables[] = {
${_rows}    {nullptr, nullptr, nullptr, 0},
};
} // namespace QuorvintaLib::Embedded
")
  configure_file(${_index}.in ${_index} COPYONLY)
  list(APPEND _generated ${_index})
  set(${out_var} ${_generated} PARENT_SCOPE)
endfunction()
