// File_Wm: ASF files, the Windows Media container (WMV, WMA, ASF). Every object starts
// with a 16-byte GUID and a 64-bit size; objects are told apart by the first eight bytes
// of their GUID. The Header Object holds the descriptions of the file and of its
// streams (File_Wm_Streams.cpp) and the descriptive objects (File_Wm_Descriptors.cpp);
// the Data Object holds fixed-size data packets, read until every wanted stream has
// what it needs (File_Wm_Data.cpp); the streams are filled when the parse ends
// (File_Wm_Conclude.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// The key of a GUID: its first eight bytes read little-endian (Data1 in the low 32 bits,
// Data2 and Data3 above). Bytes 8-15 never tell two ASF objects apart.
constexpr std::uint64_t Wm_Guid_Key(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3)
{
    return std::uint64_t(data3) << 48 | std::uint64_t(data2) << 32 | data1;
}

// One ASF stream, by its stream number.
struct Wm_StreamRecord {
    std::unique_ptr<File__Analyze> Parser;     // the stream's sub-parser, when it has one
    StreamCategory Stream_Kind = Stream_None;  // kind of the stream row made for it
    std::uint32_t Stream_Position = 0;         // its position in that kind; all ones for none
    std::uint64_t Average_Time_Per_Frame = 0;  // 100-ns units
    std::uint32_t Bit_Rate = 0;                // bit/s
    std::uint16_t Language_Index = 0xFFFF;     // into File_Wm::Languages; 0xFFFF none
    std::map<std::string, WideText> Info;      // fields written into the row at the end, by name
    bool Wanted = false;                       // payloads still emitted and analysed
    std::uint32_t Last_Presentation_Time = 0;  // ms
    std::uint32_t Interval_Count = 0;
    std::map<std::uint32_t, std::uint32_t> Intervals; // presentation-time step (ms) to count
    // Payload extension systems, in declaration order: the GUID key and the data size.
    std::vector<std::pair<std::uint64_t, std::uint16_t>> Payload_Extensions;
    std::uint64_t Start_Time = All_Ones;       // ms, from the start-time payload extension
    // Bytes of the stream's current media object still expected. Kept per stream: the
    // pieces of objects of two streams interleave.
    std::uint32_t Object_Remaining = 0;
};

class File_Wm : public File__Analyze {
public:
    File_Wm();
    ~File_Wm() override;

    // ---- Framework operations ------------------------------------------------------------
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    void On_Conclude() override;

    // The record of a stream number, made with its defaults when missing.
    Wm_StreamRecord& Stream_Of(std::uint16_t number) { return Streams[number]; }

    // ---- State ----------------------------------------------------------------------------
    std::map<std::uint16_t, Wm_StreamRecord> Streams;
    std::uint16_t Current_Stream = 0;
    std::vector<WideText> Languages;
    std::vector<std::pair<std::uint16_t, WideText>> Codec_Entries;
    WideText Wm_Language;
    std::uint32_t Padding_Length = 0;
    std::uint32_t Packet_Size = 0xFFFFFFFF;
    bool Dvr_Mode = false;
    std::uint32_t Packet_Count = 0;
    std::uint32_t Wanted_Count = 0;
    std::uint64_t Aspect_Ratio_X = 0;
    std::uint64_t Aspect_Ratio_Y = 0;
    std::uint64_t Data_End = 0;
    std::uint32_t Preroll = 0;

    // Reading state of the data packet being parsed.
    bool Multiple_Payloads = false;
    std::uint8_t Sequence_Type = 0;
    std::uint8_t Padding_Length_Type = 0;
    std::uint8_t Packet_Length_Type = 0;
    std::uint8_t Replicated_Length_Type = 0;
    std::uint8_t Offset_Length_Type = 0;
    std::uint8_t Object_Number_Length_Type = 0;
    std::uint8_t Payload_Length_Type = 0;
    std::uint8_t Payload_Count = 0;

    // ---- Object handlers (one file each per group) ----------------------------------------
    // File_Wm.cpp
    void Parse_Header();
    void Parse_Header_Extension();
    void Skip_Index();
    void Parse_Compatibility();
    // File_Wm_Streams.cpp
    void Parse_File_Properties();
    void Parse_Stream_Properties();
    void Parse_Audio_Media();
    void Parse_Audio_Codec_Flags();
    void Parse_Video_Media();
    void Parse_Jfif_Media();
    void Parse_Degradable_Jpeg_Media();
    void Parse_Other_Media();
    void Parse_Extended_Stream_Properties();
    void Parse_Stream_Bitrate_Properties();
    // File_Wm_Data.cpp
    void Parse_Data();
    void Parse_Data_Packet();
    void Parse_Payload_Extensions(std::uint32_t length);
    void Parse_Start_Time_Extension();
    // File_Wm_Descriptors.cpp
    void Parse_Content_Description();
    void Parse_Extended_Content_Description();
    void Parse_Leaky_Bucket_Pairs(std::uint16_t length);
    void Parse_Metadata();
    void Parse_Codec_List();
    void Parse_Language_List();
    void Parse_Marker();
    void Parse_Script_Command();
    void Parse_Content_Encryption();
    void Parse_Extended_Content_Encryption();
    void Parse_Digital_Signature();
    void Parse_Content_Branding();
    void Parse_Bitrate_Mutual_Exclusion();
    void Parse_Advanced_Mutual_Exclusion();
    void Parse_Stream_Prioritization();
    void Parse_Index_Parameters();

private:
    // Attaches `parser` to a record, in place of any parser it had, and starts it as a
    // child sized like this file (File_Wm_Streams.cpp).
    void Attach_Parser(Wm_StreamRecord& record, File__Analyze* parser);
    // The body of one payload of a data packet (File_Wm_Data.cpp); false when the packet
    // was distrusted and its parsing ends.
    bool Parse_Payload(std::uint64_t& expected_object_size);
    void Deliver_Payload(Wm_StreamRecord& record, std::uint32_t length, std::uint64_t expected_object_size);
    // A typed value of a descriptor (File_Wm_Descriptors.cpp): its text and, for the
    // numeric types, its number; a BOOL is `bool_size` bytes. The value takes `length`
    // bytes whatever its type.
    void Take_Typed_Value(std::uint16_t type, std::uint64_t length, std::uint8_t bool_size, WideText& text,
                          std::uint64_t& number);
    void End_Value_At(std::uint64_t start, std::uint64_t length);
    // What an Extended Content Description descriptor writes, by its name.
    void Apply_Descriptor(const WideText& name, const WideText& text, std::uint64_t number);
    // The video frame rate of a record from its presentation-time steps (File_Wm_Conclude.cpp).
    void Fill_Frame_Rate(const Wm_StreamRecord& record);
    // Bytes the current element still holds after the read position.
    std::uint64_t Bytes_Left() const
    {
        return Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0;
    }
};

} // namespace QuorvintaLib
