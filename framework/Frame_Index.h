// The seek index a parser keeps while it reads: per stream, the input offsets of frames
// with their frame numbers and decoding times. Reading and writing the index document
// is done by a codec that registers itself (Frame_Index_Codec), so that the framework
// does not depend on the index parser.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "util/WideText.h"

namespace QuorvintaLib {

using OrnLib::WideText;

struct Frame_Index_Entry {
    std::uint64_t StreamOffset = ~std::uint64_t(0);
    std::uint64_t FrameNumber = ~std::uint64_t(0);
    std::uint64_t Dts = ~std::uint64_t(0); // in the stream's frequency units
    std::uint8_t Continuous = 0;           // the entry can be jumped to directly
};

class Frame_Index_Stream {
public:
    std::uint64_t Frequency_Num = 1000000000;
    std::uint64_t Frequency_Den = 1;
    std::vector<Frame_Index_Entry> Entries; // ordered by StreamOffset
    std::uint32_t Cursor = 0;               // just past the entry most recently added or found
    bool Continuity_Marked = false;         // an addition has set a continuity flag since the last reset
    bool Changed = false;                   // entries were added or merged since the last reset
    bool Cursor_Placed = false;             // an addition happened since the last reset

    Frame_Index_Stream() = default;
    Frame_Index_Stream(const Frame_Index_Stream&) = default;
    Frame_Index_Stream& operator=(const Frame_Index_Stream&) = default;

    static Frame_Index_Stream Frame_Index_Stream_Copy(const Frame_Index_Stream& other) { return other; }
    void Assign(const Frame_Index_Stream& other) { *this = other; }

    // Inserts the entry at its place by stream offset, or merges it with a neighbour that
    // has the same offset, frame number or decoding time. When an entry was already added
    // since the last position reset, the entry before this one becomes continuous.
    void Add_Entry(const Frame_Index_Entry& entry);

    // Called at every position reset.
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

} // namespace QuorvintaLib
