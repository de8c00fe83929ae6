// The seek index a parser keeps while it reads: per stream, the input offsets of frames
// with their frame numbers and decoding times. Reading and writing the index document
// is done by a codec that registers itself (Frame_Index_Codec), so that the framework
// does not depend on the index parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/WideText.h"

namespace QuorvintaLib {

using OrnLib::WideText;

// One seek point. A value with all bits set is absent.
struct Frame_Index_Entry {
    std::uint64_t StreamOffset = ~std::uint64_t(0); // byte offset of the point in the file
    std::uint64_t FrameNumber = ~std::uint64_t(0);  // frames before this point
    std::uint64_t Dts = ~std::uint64_t(0);          // decoding time in the stream's Dts ticks
    // The entry that follows was added right after this one, with no jump in between:
    // this point can be jumped to directly.
    std::uint8_t Continuous = 0;
};

class Frame_Index_Stream {
public:
    // Dts ticks per second = numerator / denominator; the defaults count nanoseconds.
    std::uint64_t Dts_Numerator = 1000000000;
    std::uint64_t Dts_Denominator = 1;
    std::vector<Frame_Index_Entry> Entries; // ascending StreamOffset
    // Insertion position: index of the entry in front of which the next point is expected.
    std::uint32_t Cursor = 0;
    bool Continuity_Marked = false; // an entry received its Continuous mark
    bool Changed = false;           // an entry was inserted or marked
    bool Cursor_Placed = false;     // the cursor follows the parse position

    Frame_Index_Stream() = default;
    Frame_Index_Stream(const Frame_Index_Stream&) = default;
    Frame_Index_Stream& operator=(const Frame_Index_Stream&) = default;

    static Frame_Index_Stream Frame_Index_Stream_Copy(const Frame_Index_Stream& other) { return other; }
    void Assign(const Frame_Index_Stream& other) { *this = other; }

    bool Has_Default_Frequency() const { return Dts_Numerator == 1000000000 && Dts_Denominator == 1; }

    // Adds one seek point at the cursor, or merges it with the entry before or at the
    // cursor when that entry is the same point (same frame number, decoding time or
    // offset). The first point after a reset places the cursor by offset; each later one
    // marks the entry before it as continuous.
    void Add_Entry(const Frame_Index_Entry& entry);

    // After every jump of the parse position.
    void Reset_Cursor()
    {
        Cursor = 0;
        Continuity_Marked = false;
        Changed = false;
        Cursor_Placed = false;
    }
};

// Reads and writes the index document; the index parser registers one.
class Frame_Index_Codec {
public:
    virtual ~Frame_Index_Codec() = default;
    // Decodes an index document; fills `out` with the stream of the lowest id and answers
    // true, or answers false when the bytes hold no stream.
    virtual bool Read_Index(const std::uint8_t* bytes, std::size_t length, Frame_Index_Stream& out) = 0;
    // Encodes one stream (under the stream id all ones) as a Base64 document; empty when
    // there is nothing to write.
    virtual WideText Write_Index_Base64(const Frame_Index_Stream& stream) = 0;
};

// The registered codec, or null. Registration happens once at start-up.
Frame_Index_Codec* Registered_Frame_Index_Codec();
void Register_Frame_Index_Codec(Frame_Index_Codec* codec);

// Reads index bytes (the per-file "file_ibi" option) with the registered codec: answers
// true and fills `out` with the stream of the lowest id; false, leaving `out` alone, when
// no codec is registered or the bytes hold no stream.
bool Read_Frame_Index_Bytes(const std::uint8_t* bytes, std::size_t length, Frame_Index_Stream& out);

} // namespace QuorvintaLib
