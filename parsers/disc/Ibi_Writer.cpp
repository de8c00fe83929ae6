/*
 * Turns frame-index streams into the bytes of an index document. Add_Stream codes each stream into
 * a finished element and keeps it; Plain_Document joins these behind the fixed header in the order
 * they were added, Get_Document deflates that result when worthwhile, and Get_Document_Base64
 * encodes what Get_Document returns. Producing a document leaves the kept elements as they are, so
 * more streams can be added and a later call includes them. The number and element writers also
 * work without a buffer, which lets callers learn a length before they allocate or write a size
 * field.
 */
#include "parsers/disc/Ibi_Writer.h"

#include <cstring>
#include <limits>

#include <zlib.h>

#include "config/Base64.h"
#include "parsers/disc/Ibi_Format.h"

namespace QuorvintaLib {

namespace {

// Eight bytes carry 56 value bits; the all-ones pattern is left out because EBML reserves it for
// an unknown size.
constexpr std::uint64_t Largest_Coded = (std::uint64_t(1) << 56) - 2;

// EBML header (RFC 8794): id 1A 45 DF A3, payload 22 bytes: DocType "Quorvinta Index",
// DocTypeVersion 1.
constexpr std::uint8_t Document_Header[] = {
    0x1A, 0x45, 0xDF, 0xA3, 0x96,                                           // EBML, size 22
    0x42, 0x82, 0x8F,                                                       // DocType, size 15
    'Q', 'u', 'o', 'r', 'v', 'i', 'n', 't', 'a', ' ', 'I', 'n', 'd', 'e', 'x', //
    0x42, 0x85, 0x81, 0x01,                                                 // DocTypeVersion 1
};
// 4 id bytes, 1 size byte and 22 payload bytes (3 + 15 + 4). The size byte 0x96 is 0x80 | 22
// written by hand, so a changed DocType needs that byte, its own size byte and this count adjusted
// together.
static_assert(sizeof Document_Header == 27);

// A compressed document must save more than this many bytes over the plain one.
constexpr std::size_t Compression_Saving = 100;

void Append_Number(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    std::uint8_t coded[8];
    const std::size_t length = Ebml_Number_Write(coded, value);
    out.insert(out.end(), coded, coded + length);
}

// Deltas of one field over the entries, modulo 2^64: absent values (all ones) take part
// like any other.
template <typename Field> void Append_Deltas(std::vector<std::uint8_t>& out, const Frame_Index_Stream& stream, Field field)
{
    // The first entry is taken against 0 and so written whole: offsets 100, 350, 600 become 100,
    // 250, 250.
    std::uint64_t previous = 0;
    for (const Frame_Index_Entry& entry : stream.Entries) {
        const std::uint64_t value = field(entry);
        Append_Number(out, value - previous);
        previous = value;
    }
}

} // namespace

std::size_t Ebml_Number_Write(std::uint8_t* buffer, std::uint64_t value)
{
    if (value > Largest_Coded) {
        if (buffer)
            buffer[0] = 0xFF;
        return 1;
    }
    // Each length holds 7 value bits per byte, less the all-ones pattern: 126 fits one byte, 127
    // needs two. The check above guarantees that the loop stops at 8 at the latest.
    std::size_t length = 1;
    while (value > (std::uint64_t(1) << (7 * length)) - 2)
        ++length;
    if (buffer) {
        // Fills from the last byte backwards, so the number is big-endian. 300 (0x12C) has length
        // 2: 0x2C goes last, the remaining 1 joins the marker 0x40, giving 41 2C.
        for (std::size_t i = length; i > 1; --i) {
            buffer[i - 1] = std::uint8_t(value);
            value >>= 8;
        }
        // The marker bit sits just above the value bits of the first byte.
        buffer[0] = std::uint8_t(value | (0x80u >> (length - 1)));
    }
    return length;
}

std::size_t Ebml_Element_Write(std::uint8_t* buffer, std::size_t capacity, std::uint64_t id,
                               const std::uint8_t* payload, std::size_t length)
{
    // Add_Stream relies on this to drop a child without payload, in its sizing pass and its
    // writing pass alike.
    if (length == 0)
        return 0;
    const std::size_t id_length = Ebml_Number_Write(nullptr, id);
    const std::size_t size_length = Ebml_Number_Write(nullptr, length);
    const std::size_t total = id_length + size_length + length;
    if (!buffer)
        return total;
    if (capacity < total || !payload)
        return 0;
    Ebml_Number_Write(buffer, id);
    Ebml_Number_Write(buffer + id_length, length);
    std::memcpy(buffer + id_length + size_length, payload, length);
    return total;
}

void Ibi_Writer::Add_Index(const Frame_Index& index)
{
    for (const auto& [id, stream] : index)
        Add_Stream(stream, id);
}

void Ibi_Writer::Add_Stream(const Frame_Index_Stream& stream, std::uint64_t id)
{
    if (stream.Entries.empty())
        return;

    // Stays empty for a stream without id, so that no id element is written for it.
    std::vector<std::uint8_t> id_payload;
    if (id != Frame_Index::No_Stream_Id)
        Append_Number(id_payload, id);

    std::vector<std::uint8_t> offsets;
    std::vector<std::uint8_t> frames;
    std::vector<std::uint8_t> times;
    Append_Deltas(offsets, stream, [](const Frame_Index_Entry& e) { return e.StreamOffset; });
    Append_Deltas(frames, stream, [](const Frame_Index_Entry& e) { return e.FrameNumber; });
    // The two numbers of the time base come ahead of the time deltas in the same payload, so a
    // reader must take them off before counting entries.
    Append_Number(times, stream.Dts_Numerator);
    Append_Number(times, stream.Dts_Denominator);
    Append_Deltas(times, stream, [](const Frame_Index_Entry& e) { return e.Dts; });

    struct Child {
        std::uint64_t id;
        const std::vector<std::uint8_t>& payload;
    };
    const Child children[] = {
        {Ibi::Stream_Id, id_payload},
        {Ibi::StreamOffsets, offsets},
        {Ibi::FrameNumbers, frames},
        {Ibi::Dts, times},
    };
    // An element's size stands before its content, so the children are measured first. Both passes
    // must go over the same children, or the size written would not match the bytes that follow.
    std::size_t sum = 0;
    for (const Child& child : children)
        sum += Ebml_Element_Write(nullptr, 0, child.id, child.payload.data(), child.payload.size());

    const std::size_t head = Ebml_Number_Write(nullptr, Ibi::Stream) + Ebml_Number_Write(nullptr, sum);
    std::vector<std::uint8_t> element(head + sum);
    std::size_t at = Ebml_Number_Write(element.data(), Ibi::Stream);
    at += Ebml_Number_Write(element.data() + at, sum);
    for (const Child& child : children)
        at += Ebml_Element_Write(element.data() + at, element.size() - at, child.id, child.payload.data(),
                                 child.payload.size());
    Stream_Elements.push_back(std::move(element));
}

std::string Ibi_Writer::Plain_Document() const
{
    // Without streams not even the header is returned; Get_Document passes this empty text on, as
    // its length is below the saving limit.
    if (Stream_Elements.empty())
        return std::string();
    std::size_t length = sizeof Document_Header;
    for (const auto& element : Stream_Elements)
        length += element.size();
    std::string plain;
    plain.reserve(length);
    plain.append(reinterpret_cast<const char*>(Document_Header), sizeof Document_Header);
    for (const auto& element : Stream_Elements)
        plain.append(reinterpret_cast<const char*>(element.data()), element.size());
    return plain;
}

std::string Ibi_Writer::Get_Document() const
{
    std::string plain = Plain_Document();
    const std::size_t plain_length = plain.size();
    // Small documents stay plain, and so do those a reader would refuse to inflate.
    if (plain_length <= Compression_Saving || plain_length > Ibi::Max_Plain_Length
        || plain_length > std::numeric_limits<uInt>::max())
        return plain;

    // One deflate call that finishes the stream, into an area of the plain length: if the
    // compressed form does not fit there it cannot be worth having.
    z_stream zs{};
    // Window bits of 15 select the zlib wrapper rather than raw deflate or gzip.
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return plain;
    std::string compressed(plain_length, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(plain.data());
    zs.avail_in = uInt(plain_length);
    zs.next_out = reinterpret_cast<Bytef*>(compressed.data());
    zs.avail_out = uInt(plain_length);
    // When the output area runs out, deflate answers something other than Z_STREAM_END, and the
    // plain document is returned below.
    const int result = deflate(&zs, Z_FINISH);
    const std::size_t compressed_length = plain_length - zs.avail_out;
    // Called before the results are judged, so the deflate state is released on every path.
    const int closed = deflateEnd(&zs);
    // For 1000 plain bytes, 899 compressed ones are accepted (999 < 1000) and 900 are not.
    if (result != Z_STREAM_END || closed != Z_OK || compressed_length + Compression_Saving >= plain_length
        || !Ibi::Inflated_Length_Believable(plain_length, compressed_length))
        return plain;
    compressed.resize(compressed_length);

    const std::size_t coded_plain_length = Ebml_Number_Write(nullptr, plain_length);
    // The payload is the coded plain length followed by the deflated bytes: 1000 plain bytes
    // deflated to 600 give 2 + 600 = 602. What was deflated is the whole plain document, so its
    // header appears again inside the block.
    const std::uint64_t payload_length = coded_plain_length + compressed_length;
    std::uint8_t coded[8];
    std::string document(reinterpret_cast<const char*>(Document_Header), sizeof Document_Header);
    // `coded` serves all three numbers, because each append copies its bytes before the next
    // number overwrites them.
    document.append(reinterpret_cast<const char*>(coded), Ebml_Number_Write(coded, Ibi::Compressed));
    document.append(reinterpret_cast<const char*>(coded), Ebml_Number_Write(coded, payload_length));
    document.append(reinterpret_cast<const char*>(coded), Ebml_Number_Write(coded, plain_length));
    document += compressed;
    return document;
}

WideText Ibi_Writer::Get_Document_Base64() const
{
    const std::string document = Get_Document();
    if (document.empty())
        return WideText();
    // Base64 text is plain ASCII, so reading it as UTF-8 changes nothing.
    return WideText::Text_Of_Utf8(Encode_Base64(document));
}

} // namespace QuorvintaLib
