# cmake -DIN=<file> -DOUT=<cpp> -DNAME=<name> -P EmbedFile.cmake
file(READ ${IN} _hex HEX)
string(LENGTH "${_hex}" _len)
math(EXPR _size "${_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" _bytes "${_bytes}")
file(WRITE ${OUT} "// Generated from config/tables/${NAME}.txt: do not edit.
#include <cstddef>
namespace QuorvintaLib::Embedded {
extern const unsigned char Table_${NAME}[];
extern const std::size_t Table_${NAME}_Size;
const unsigned char Table_${NAME}[] = {
${_bytes}0x00};
const std::size_t Table_${NAME}_Size = ${_size};
} // namespace QuorvintaLib::Embedded
")
