// Small parsers that exercise the framework the way format parsers do.
#pragma once

#include <cstring>
#include <string>

#include "framework/File__Analyze.h"

namespace QuorvintaTest {

using namespace QuorvintaLib;

// "TLV1", then elements: type (1 byte), payload length (2 bytes, big-endian), payload.
// Type 1 is a title (UTF-8), 2 a container of further elements, 3 a frame (a 32-bit
// counter; delivered as a demux payload), 4 a payload for a child parser, anything else
// is skipped. Types from 0x80 have a 32-bit length.
class Tlv_Parser : public File__Analyze {
public:
    WideText Title;
    std::uint32_t Frames = 0;
    std::uint32_t Containers = 0;
    std::uint32_t Last_Counter = 0;
    std::uint64_t Bodies = 0;
    File__Analyze* Child = nullptr; // fed with type-4 payloads when set (not owned)

    Tlv_Parser()
    {
        Parser_Name = u"TLV";
        Level_Source_Ids[0] = 0x42;
        Level_Id_Digits[0] = 2;
    }

    bool Check_File_Header() override
    {
        // Too few bytes returns false without refusing, so the format stays undecided; only a
        // mismatch in four present bytes refuses it.
        if (Buffer_Length < 4)
            return false;
        if (std::memcmp(Buffer, "TLV1", 4) != 0) {
            Refuse_Format();
            return false;
        }
        return true;
    }
    void Read_File_Header() override
    {
        // Check_File_Header only looked at the four signature bytes, so they are consumed here;
        // otherwise they would be read as the first element's header.
        Pass_Bytes_Strict(4);
        Confirm_Format();
    }
    void Read_Element_Header() override
    {
        // Types with the high bit set carry a 32-bit length.
        std::uint8_t type;
        Take_U8(type);
        std::uint64_t length;
        if (type & 0x80) {
            std::uint32_t long_length;
            Take_U32_BE(long_length);
            length = long_length;
        } else {
            std::uint16_t short_length;
            Take_U16_BE(short_length);
            length = short_length;
        }
        Set_Element_Id(type);
        // The cursor now stands after the type and length, so the total covers header and payload:
        // 3 + 10 = 13 for a short element of 10 bytes, 5 + 10 = 15 for a long one.
        Set_Element_Total_Size(Element_Cursor + length);
    }
    void Read_Element_Body() override
    {
        // Counted before the wait below, so a call that ends in asking for more data counts too.
        ++Bodies;
        // Without whole-element waiting, the elements that are read need all their bytes.
        if (Element_Id != 2 && Element_Id != 0x89 && !Current_Element_Is_Whole()) {
            // Leaves before anything is taken or counted as a frame. Containers are exempt because
            // their payload is read as elements of its own, and 0x89 because the switch reads
            // nothing from it.
            Ask_More_Data();
            return;
        }
        switch (Element_Id) {
        case 1: {
            WideText title;
            Take_Text_Utf8(Element_Length, title);
            // A text cut short or otherwise unsound leaves the earlier title in place.
            if (Current_Element_Is_Sound())
                Title = title;
            break;
        }
        case 2:
            ++Containers;
            Stay_In_Element = true;
            break;
        case 3: {
            std::uint32_t counter;
            Take_U32_BE(counter);
            // An unsound counter must not reach the state below: no frame is counted or emitted
            // for it.
            if (!Current_Element_Is_Sound())
                break;
            Last_Counter = counter;
            // Frames is still the zero-based index here, so the first frame shows at 0 and the
            // second at 40000000. The product needs 64 bits: 32 would wrap from index 108 on.
            Frame_Info.Show_Time = std::uint64_t(Frames) * 40000000;
            Frame_Info.Frame_Duration = 40000000;
            Frame_Number = Frames;
            Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, 7);
            ++Frames;
            ++Frame_Count;
            break;
        }
        case 4:
            // Without a child the payload is left unread, as for an unknown type.
            if (Child)
                Feed_Child_Rest_Of_Element(Child);
            break;
        default:
            break;
        }
    }
    void On_Populate_Streams() override
    {
        // On_Conclude writes to video stream 0, so the stream has to be created here first.
        Create_Stream(Stream_Video);
        Put_Field_Named(Stream_General, 0, "Title", Title);
    }
    void On_Conclude() override
    {
        Put_Field_Named_U32(Stream_Video, 0, "Frames", Frames);
        Put_Field_Named_U32(Stream_Video, 0, "Containers", Containers);
        Put_Field_Named_U32(Stream_Video, 0, "Last", Last_Counter);
    }
};

// A stream of frames found by synchronisation: A5 5A, a length byte N, N payload bytes.
// Recognised after three frames in a row.
class Sync_Parser : public File__Analyze {
public:
    std::uint32_t Frames = 0;
    std::uint32_t First_Syncs = 0;
    std::uint64_t Payload_Sum = 0;

    Sync_Parser()
    {
        Parser_Name = u"SYNC";
        Needs_Sync = true;
        Level_Source_Ids[0] = 0x55;
    }

    bool Find_Sync_Point() override
    {
        // Both sync bytes must be in the buffer. With 00 A5 the loop passes the 00 and stops at
        // offset 1, so a 5A opening the next block still completes the pair.
        while (Parse_Offset + 2 <= Buffer_Length) {
            if (Buffer[Parse_Offset] == 0xA5 && Buffer[Parse_Offset + 1] == 0x5A)
                return true;
            ++Parse_Offset;
        }
        return false; // a last A5 stays for the next block
    }
    bool Verify_Sync_Point() override
    {
        // False means too few bytes to judge. A mismatch returns true with In_Sync cleared, which
        // reports the loss instead of waiting for data.
        if (Parse_Offset + 2 > Buffer_Length)
            return false;
        if (Buffer[Parse_Offset] != 0xA5 || Buffer[Parse_Offset + 1] != 0x5A)
            In_Sync = false;
        return true;
    }
    void On_First_Sync() override { ++First_Syncs; }
    void Read_Element_Header() override
    {
        std::uint8_t length;
        Pass_Bytes_Strict(2);
        Take_U8(length);
        Set_Element_Id(0xF0);
        // The 3 covers the two sync bytes and the length byte, so a length of 5 makes an element
        // of 8 bytes.
        Set_Element_Total_Size(3 + std::uint64_t(length));
    }
    void Read_Element_Body() override
    {
        for (std::uint64_t i = 0; i < Element_Length; ++i) {
            std::uint8_t byte;
            Take_U8(byte);
            Payload_Sum += byte;
        }
        ++Frames;
        ++Frame_Count;
        // Equality makes the confirmation happen once, at the third frame. The first two are
        // already counted, summed and emitted by then.
        if (Frames == 3)
            Confirm_Format();
        Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, 1);
    }
    void On_Populate_Streams() override { Create_Stream(Stream_Audio); }
    void On_Conclude() override
    {
        Put_Field_Named_U32(Stream_Audio, 0, "Frames", Frames);
        Put_Field_Named_U64(Stream_Audio, 0, "Sum", Payload_Sum);
        Put_Field_Named_U32(Stream_Audio, 0, "FirstSyncs", First_Syncs);
    }
};

// Frames FF N (N bytes) cut one level up, as a raw stream cut at frame boundaries.
class Cutter_Parser : public File__Analyze {
public:
    std::uint32_t Frames = 0;

    Cutter_Parser()
    {
        Parser_Name = u"CUT";
        Level_Source_Ids[0] = 0x21;
    }

    bool Check_File_Header() override
    {
        if (Buffer_Length < 1)
            return false;
        if (Buffer[0] != 0xFF) {
            Refuse_Format();
            return false;
        }
        return true;
    }
    void Read_File_Header() override { Confirm_Format(); }
    bool Cut_Demux_Frame() override
    {
        // The length byte must be present before it is read below.
        if (Parse_Offset + 2 > Buffer_Length)
            return false;
        // At offset 10 with a length byte of 5 the frame ends at 17. If the buffer holds only 16
        // bytes, nothing is cut and Cut_Point keeps its value. The marker is not looked at here
        // but in Read_Element_Header.
        const std::uint64_t end = Parse_Offset + 2 + Buffer[Parse_Offset + 1];
        if (end > Buffer_Length)
            return false;
        // Set before the emit, whose only argument is not the frame's end.
        Cut_Point = end;
        Emit_Cut_Frame(1);
        return true;
    }
    void Read_Element_Header() override
    {
        std::uint8_t marker;
        std::uint8_t length;
        Take_U8(marker);
        Take_U8(length);
        if (marker != 0xFF)
            Distrust_Current_Element();
        Set_Element_Total_Size(2 + std::uint64_t(length));
    }
    void Read_Element_Body() override { ++Frames; }
    void On_Populate_Streams() override { Create_Stream(Stream_Video); }
    void On_Conclude() override { Put_Field_Named_U32(Stream_Video, 0, "Frames", Frames); }
};

// Builders of test inputs.
inline void Append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}
inline void Append_Tlv(std::vector<std::uint8_t>& out, std::uint8_t type, const std::vector<std::uint8_t>& payload)
{
    out.push_back(type);
    // The length field has 16 bits, so the payload may hold at most 65535 bytes; 65536 would be
    // written as length 0 with all its bytes following. A payload of 300 gives 01 2C.
    out.push_back(std::uint8_t(payload.size() >> 8));
    out.push_back(std::uint8_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}
inline void Append_Long_Tlv(std::vector<std::uint8_t>& out, std::uint8_t type, std::size_t length, std::uint8_t fill)
{
    // The high bit makes Read_Element_Header take a 32-bit length, so type 9 is written as 0x89.
    out.push_back(std::uint8_t(type | 0x80));
    // Highest byte first: a length of 70000 is written as 00 01 11 70.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(length >> shift));
    out.insert(out.end(), length, fill);
}
inline std::vector<std::uint8_t> Counter_Bytes(std::uint32_t value, std::size_t extra = 0)
{
    std::vector<std::uint8_t> bytes = {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                                       std::uint8_t(value)};
    // The filler depends on the counter, so payloads of neighbouring frames differ: value 1 with
    // two extra bytes gives 00 00 00 01 01 08.
    for (std::size_t i = 0; i < extra; ++i)
        bytes.push_back(std::uint8_t(i * 7 + value));
    return bytes;
}
inline void Append_Sync_Frame(std::vector<std::uint8_t>& out, std::uint8_t length, std::uint8_t seed)
{
    out.push_back(0xA5);
    out.push_back(0x5A);
    out.push_back(length);
    // A payload byte that would be A5 becomes 0, so no sync pair can begin inside the payload.
    // Seed A2 with length 3 gives A2 00 A8. Expected sums must allow for this.
    for (std::uint8_t i = 0; i < length; ++i)
        out.push_back(std::uint8_t(seed + i * 3) == 0xA5 ? 0 : std::uint8_t(seed + i * 3));
}

} // namespace QuorvintaTest
