// Helpers shared by the IBI writer and reader tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parsers/disc/File_Ibi.h"
#include "parsers/disc/Frame_Index.h"
#include "parsers/disc/Ibi_Writer.h"

namespace IbiTest {

using namespace QuorvintaLib;

// All ones stands for an absent value, and as a stream id it means the document carries no id
// child.
constexpr std::uint64_t None = ~std::uint64_t(0);

using Bytes = std::vector<std::uint8_t>;

inline Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Two uppercase digits a byte with single spaces between, so {0x0A, 0xFF} gives "0A FF". Tests
// compare these strings because a mismatch then prints readable bytes.
inline std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}
inline std::string Hex(const std::string& bytes) { return Hex(Of(bytes)); }

// The 27-byte EBML header of every IBI document.
inline Bytes Header()
{
    // The size byte 0x96 announces 22 bytes: 3 for the id and size of the document type, 15 for
    // its text, 4 for the read version. With the 5 bytes before them that makes 27.
    Bytes header = {0x1A, 0x45, 0xDF, 0xA3, 0x96, 0x42, 0x82, 0x8F};
    // Going through std::string leaves out the literal's closing NUL, which would make the text 16
    // bytes against the 0x8F (15) announced.
    for (char c : std::string("Quorvinta Index"))
        header.push_back(std::uint8_t(c));
    header.insert(header.end(), {0x42, 0x85, 0x81, 0x01});
    return header;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Leaves Continuous at its default; see As_Read_Back for comparing with an index that was read.
inline Frame_Index_Entry Point(std::uint64_t offset, std::uint64_t frame, std::uint64_t dts)
{
    Frame_Index_Entry entry;
    entry.StreamOffset = offset;
    entry.FrameNumber = frame;
    entry.Dts = dts;
    return entry;
}

// "id@num/den: offset:frame:dts:flag ..." one line per stream.
inline std::string Dump(const Frame_Index& index)
{
    // Absent values print as "-", so a lone stream without an id starts with "-@1000000000/1:".
    auto number = [](std::uint64_t v) { return v == None ? std::string("-") : std::to_string(v); };
    std::string text;
    for (const auto& [id, stream] : index) {
        text += number(id) + "@" + std::to_string(stream.Dts_Numerator) + "/" + std::to_string(stream.Dts_Denominator)
            + ":";
        for (const auto& e : stream.Entries)
            text += " " + number(e.StreamOffset) + ":" + number(e.FrameNumber) + ":" + number(e.Dts) + ":"
                + std::to_string(e.Continuous);
        text += "\n";
    }
    return text;
}

// Reads a document the way the framework does: embedded, whole, into a caller's index.
inline Frame_Index Read_Embedded(const Bytes& document, bool* refused = nullptr)
{
    Frame_Index index;
    File_Ibi reader(&index);
    reader.Is_Child = true;
    reader.Feed_Start(document.size());
    reader.Feed_Bytes(document.data(), document.size());
    // Concluding is only for a reader that has not finished by itself on the bytes fed.
    if (!reader.Is_Done())
        reader.Conclude_Parsing();
    if (refused)
        *refused = !reader.Is_Recognised();
    return index;
}

// Returns whichever form the writer chooses, plain or compressed.
inline Bytes Write(const Frame_Index& index)
{
    Ibi_Writer writer;
    writer.Add_Index(index);
    return Of(writer.Get_Document());
}

// An index of several streams, regular enough that its document compresses.
inline Frame_Index Sample_Index(std::size_t entries_per_stream)
{
    Frame_Index index;
    const std::uint64_t ids[] = {0, 0x44, 0x1FFF, None};
    std::uint64_t salt = 1;
    for (std::uint64_t id : ids) {
        Frame_Index_Stream& stream = index.Find_Or_Create(id);
        if (id == 0x44)
            stream.Dts_Numerator = 90000;
        for (std::size_t i = 0; i < entries_per_stream; ++i) {
            // The small offset wobble differs per stream, as salt runs 1, 3, 9, 27. It stays at
            // 162 or below, far under the 144000 step, so offsets still increase.
            const std::uint64_t offset = i * 144000 + (i % 7) * salt;
            // Both branches step 40 ms: 40000000 at 1000000000 per second, or 3600 at 90000. The
            // numerator must therefore be set before this loop.
            const std::uint64_t dts = stream.Has_Default_Frequency() ? i * 40000000 : i * 3600;
            stream.Entries.push_back(Point(offset, i, dts));
        }
        salt *= 3;
    }
    return index;
}

// The Continuous flags are not written: every entry read back has it set.
inline Frame_Index As_Read_Back(Frame_Index index)
{
    for (auto& [id, stream] : index)
        for (auto& entry : stream.Entries)
            entry.Continuous = 1;
    return index;
}

} // namespace IbiTest
