# cmake -DIN=<file> -DOUT=<cpp> -DNAME=<name> -P EmbedFile.cmake
# The table's bytes, and the same text as UTF-16 code units: the tables are plain
# ASCII, so each byte is one unit, and look-ups can view the units where they are.
file(READ ${IN} _hex HEX)
string(LENGTH "${_hex}" _len)
math(EXPR _size "${_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
if(_bytes MATCHES "0x[89a-f]")
  message(FATAL_ERROR "${IN}: a built-in table is plain ASCII")
endif()
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" _bytes "${_bytes}")
file(WRITE ${OUT} "// Generated from config/tables/${NAME}.txt: do not edit.
#include <cstddef>
namespace QuorvintaLib::Embedded {
extern const unsigned char Table_${NAME}[];
extern const char16_t Table_${NAME}_Units[];
extern const std::size_t Table_${NAME}_Size;
const unsigned char Table_${NAME}[] = {
${_bytes}0x00};
const char16_t Table_${NAME}_Units[] = {
${_bytes}0x00};
const std::size_t Table_${NAME}_Size = ${_size};
} // namespace QuorvintaLib::Embedded
")
