// Writer of the IBI frame-index document (see Ibi_Format.h): one encoded stream element
// per indexed stream, assembled behind the EBML header and handed out as Base64 text,
// deflated when that saves more than 100 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "parsers/disc/Frame_Index.h"
#include "util/WideText.h"

namespace QuorvintaLib {

// Writes `value` as an EBML variable-length number of the shortest length whose range
// leaves out that length's all-ones pattern (1 byte up to 126, ..., 8 bytes up to
// 2^56 - 2); a larger value is the single byte 0xFF. Answers the length (1 to 8); the
// bytes are written only when `buffer` is given, which must hold that length.
std::size_t Ebml_Number_Write(std::uint8_t* buffer, std::uint64_t value);

// Writes one element: coded id, coded payload size, payload. Answers its total length;
// 0 when the payload is empty or when `buffer` is given and `capacity` is too small (then
// nothing is written). With no buffer only the length is computed.
std::size_t Ebml_Element_Write(std::uint8_t* buffer, std::size_t capacity, std::uint64_t id,
                               const std::uint8_t* payload, std::size_t length);

class Ibi_Writer {
public:
    Ibi_Writer() = default;
    Ibi_Writer(const Ibi_Writer&) = delete;
    Ibi_Writer& operator=(const Ibi_Writer&) = delete;

    // Every stream of the index, in ascending id.
    void Add_Index(const Frame_Index& index);
    // One stream element; nothing for a stream without entries.
    void Add_Stream(const Frame_Index_Stream& stream, std::uint64_t id);

    // The document as written: the plain bytes, or the compressed form when it saves
    // more than 100 bytes. Empty when no stream element was added.
    std::string Get_Document() const;
    // The same as Base64 text.
    WideText Get_Document_Base64() const;

    // The plain document: header and stream elements. Empty when none was added.
    std::string Plain_Document() const;

private:
    std::vector<std::vector<std::uint8_t>> Stream_Elements;
};

} // namespace QuorvintaLib
