// The event records handed to event receivers, and the receiver type.
//
// Every record starts with the 32-bit event word: source parser id in bits 31-24,
// event kind in bits 23-8, layout version in bits 7-0. Records are plain structs
// built on the sender's stack and passed by address; every address inside a record
// is valid only during the receiver call.
//
// The layouts keep the field order of the 32-bit Windows records, with the natural
// x86-64 alignment of each field and 8-byte addresses, so offsets and sizes differ
// from the 32-bit ones. A record kind still grows by appending fields: a receiver
// written for an older layout version reads the first bytes of a newer record.
// Receivers compare sizes with the constants below, never with literal numbers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QuorvintaLib {

// A receiver: (record bytes, record size in bytes, user value given at registration).
// Called synchronously by the sending thread with the per-file lock held (the
// global lock for log records); it must not call back into the sending instance.
using Event_Receiver = void (*)(const unsigned char* Record, std::uint32_t Size, void* User);

constexpr std::uint32_t Make_Event_Word(std::uint32_t Source_Id, std::uint32_t Kind, std::uint32_t Version)
{
    return (Source_Id & 0xFF) << 24 | (Kind & 0xFFFF) << 8 | (Version & 0xFF);
}
constexpr std::uint32_t Event_Source_Id(std::uint32_t Event_Word) { return Event_Word >> 24; }
constexpr std::uint32_t Event_Kind(std::uint32_t Event_Word) { return Event_Word >> 8 & 0xFFFF; }
constexpr std::uint32_t Event_Layout_Version(std::uint32_t Event_Word) { return Event_Word & 0xFF; }

// Event kinds.
constexpr std::uint32_t Event_Kind_General_Start = 0x7001;
constexpr std::uint32_t Event_Kind_General_End = 0x7002;
constexpr std::uint32_t Event_Kind_General_Accepted = 0x7003;
constexpr std::uint32_t Event_Kind_General_Moved = 0x7005;
constexpr std::uint32_t Event_Kind_Payload = 0xAF00;
constexpr std::uint32_t Event_Kind_Picture = 0x7801;
constexpr std::uint32_t Event_Kind_Log = 0x0F00;

// Complete event words of the records with a fixed one.
constexpr std::uint32_t Start_Event_Word = 0x00700100;
constexpr std::uint32_t End_Event_Word = 0x00700200;
constexpr std::uint32_t Accepted_Event_Word = 0x00700300;
constexpr std::uint32_t Moved_Event_Word = 0x00700500;
constexpr std::uint32_t Picture_Event_Word = 0x00780100;
constexpr std::uint32_t Log_Event_Word = 0x000F0000;
// A payload record's word is (source id << 24) | Payload_Event_Word_V3 for version 3.
constexpr std::uint32_t Payload_Event_Word_V3 = 0x00AF0003;
// Mask that keeps kind and the low version bits: a version-3 payload of any source.
constexpr std::uint32_t Payload_Event_Match_Mask = 0x00FFFF03;

// All ones: position, size or time not known.
constexpr std::uint64_t Event_Unknown = ~std::uint64_t(0);

// Start of an input.
struct Start_Event {
    std::uint32_t Event_Word;          // Start_Event_Word
    std::uint32_t Reserved_1;
    std::uint64_t Total_Size;          // bytes; all ones when not known
};
static_assert(offsetof(Start_Event, Event_Word) == 0);
static_assert(offsetof(Start_Event, Reserved_1) == 4);
static_assert(offsetof(Start_Event, Total_Size) == 8);
static_assert(sizeof(Start_Event) == 16);

// End of input of a recognised parser.
struct End_Event {
    std::uint32_t Event_Word;          // End_Event_Word
    std::uint32_t Reserved_1;
    std::uint64_t End_Position;        // bytes consumed by the parser
};
static_assert(offsetof(End_Event, Event_Word) == 0);
static_assert(offsetof(End_Event, Reserved_1) == 4);
static_assert(offsetof(End_Event, End_Position) == 8);
static_assert(sizeof(End_Event) == 16);

// The top parser recognised its format.
struct Accepted_Event {
    std::uint32_t Event_Word;          // Accepted_Event_Word
    char Parser_Name[16];              // local code page, at most 15 bytes, zero-filled
};
static_assert(offsetof(Accepted_Event, Event_Word) == 0);
static_assert(offsetof(Accepted_Event, Parser_Name) == 4);
static_assert(sizeof(Accepted_Event) == 20);

// The input continues at a new position after a jump.
struct Moved_Event {
    std::uint32_t Event_Word;          // Moved_Event_Word
    std::uint32_t Reserved_1;
    std::uint64_t New_Position;
};
static_assert(offsetof(Moved_Event, Event_Word) == 0);
static_assert(offsetof(Moved_Event, Reserved_1) == 4);
static_assert(offsetof(Moved_Event, New_Position) == 8);
static_assert(sizeof(Moved_Event) == 16);

// One demultiplexed frame; this struct is layout version 3. Versions 2, 1 and 0 are
// the same record cut short (Payload_Event_Size); a frame is delivered four times,
// versions 3, 2, 1, 0 in this order.
struct Payload_Event {
    std::uint32_t Event_Word;              // source id, Event_Kind_Payload, version
    std::uint32_t Reserved_1;
    std::uint64_t Position;                // file position of the payload's first byte
    std::uint64_t Clock_Time;              // ns; all ones when absent
    std::uint64_t Show_Time;               // ns; all ones when absent
    std::uint64_t Decode_Time;             // ns; the show time when the decode time is absent
    std::uint32_t Level_Count;             // nested stream levels, 0 to 16
    std::uint32_t Padding_1;
    const std::uint64_t* Level_Ids;        // Level_Count ids, outermost first
    const std::uint8_t* Level_Id_Digits;   // 0 none, 1-16 hexadecimal digits, 17 four-character code
    const std::uint8_t* Level_Source_Ids;  // parser id of each level
    std::uint8_t Payload_Kind;
    std::uint8_t Reserved_2[3];
    std::uint32_t Payload_Length;          // never 0
    const std::uint8_t* Payload;
    std::uint32_t Reserved_3;
    std::uint32_t Padding_2;
    // version 1
    std::uint64_t Frame_Duration;          // ns; all ones when absent
    // version 2
    std::uint64_t Marks;                   // bit 0: the sending parser's per-frame mark
    // version 3
    std::uint64_t Frame_Ordinal;           // frame number; all ones when absent
};
static_assert(offsetof(Payload_Event, Event_Word) == 0);
static_assert(offsetof(Payload_Event, Reserved_1) == 4);
static_assert(offsetof(Payload_Event, Position) == 8);
static_assert(offsetof(Payload_Event, Clock_Time) == 16);
static_assert(offsetof(Payload_Event, Show_Time) == 24);
static_assert(offsetof(Payload_Event, Decode_Time) == 32);
static_assert(offsetof(Payload_Event, Level_Count) == 40);
static_assert(offsetof(Payload_Event, Padding_1) == 44);
static_assert(offsetof(Payload_Event, Level_Ids) == 48);
static_assert(offsetof(Payload_Event, Level_Id_Digits) == 56);
static_assert(offsetof(Payload_Event, Level_Source_Ids) == 64);
static_assert(offsetof(Payload_Event, Payload_Kind) == 72);
static_assert(offsetof(Payload_Event, Reserved_2) == 73);
static_assert(offsetof(Payload_Event, Payload_Length) == 76);
static_assert(offsetof(Payload_Event, Payload) == 80);
static_assert(offsetof(Payload_Event, Reserved_3) == 88);
static_assert(offsetof(Payload_Event, Padding_2) == 92);
static_assert(offsetof(Payload_Event, Frame_Duration) == 96);
static_assert(offsetof(Payload_Event, Marks) == 104);
static_assert(offsetof(Payload_Event, Frame_Ordinal) == 112);
static_assert(sizeof(Payload_Event) == 120);

// Size of each layout version of a payload record.
constexpr std::uint32_t Payload_Event_Size_V0 = offsetof(Payload_Event, Frame_Duration);
constexpr std::uint32_t Payload_Event_Size_V1 = offsetof(Payload_Event, Marks);
constexpr std::uint32_t Payload_Event_Size_V2 = offsetof(Payload_Event, Frame_Ordinal);
constexpr std::uint32_t Payload_Event_Size_V3 = sizeof(Payload_Event);
static_assert(Payload_Event_Size_V0 == 96 && Payload_Event_Size_V1 == 104);
static_assert(Payload_Event_Size_V2 == 112 && Payload_Event_Size_V3 == 120);
constexpr std::uint32_t Payload_Event_Size(std::uint32_t Version)
{
    return Version == 0 ? Payload_Event_Size_V0
         : Version == 1 ? Payload_Event_Size_V1
         : Version == 2 ? Payload_Event_Size_V2
         : Payload_Event_Size_V3;
}

// Per-picture information of the video parsers (one record per picture, per slice for
// AVC). The pointers point into the sender and are valid only during the receiver call.
struct Picture_Event {
    std::uint32_t Event_Word;              // Picture_Event_Word
    std::uint32_t Reserved_1;
    std::uint64_t Position;                // first byte after the picture's element header
    std::uint64_t Clock_Time;
    std::uint64_t Show_Time;
    std::uint64_t Decode_Time;             // as held, without the fall-back to the show time
    std::uint64_t Frame_Duration;
    std::uint32_t Level_Count;
    std::uint32_t Padding_1;
    const std::uint64_t* Level_Ids;
    const std::uint8_t* Level_Id_Digits;
    const std::uint8_t* Level_Source_Ids;
    std::uint64_t Frame_Count;             // frames the sender has counted
    std::uint64_t Field_Count;             // field pictures the sender has counted
    std::uint64_t First_Macroblock;        // AVC: first_mb_in_slice; 0 from the other senders
    std::uint8_t Picture_Type;             // 0 I, 1 P, 2 B, 3 skipped (VC-1), 255 other or unknown
    std::uint8_t Reserved_2[7];
    std::uint64_t Zero_2;
};
static_assert(offsetof(Picture_Event, Event_Word) == 0);
static_assert(offsetof(Picture_Event, Reserved_1) == 4);
static_assert(offsetof(Picture_Event, Position) == 8);
static_assert(offsetof(Picture_Event, Clock_Time) == 16);
static_assert(offsetof(Picture_Event, Show_Time) == 24);
static_assert(offsetof(Picture_Event, Decode_Time) == 32);
static_assert(offsetof(Picture_Event, Frame_Duration) == 40);
static_assert(offsetof(Picture_Event, Level_Count) == 48);
static_assert(offsetof(Picture_Event, Padding_1) == 52);
static_assert(offsetof(Picture_Event, Level_Ids) == 56);
static_assert(offsetof(Picture_Event, Level_Id_Digits) == 64);
static_assert(offsetof(Picture_Event, Level_Source_Ids) == 72);
static_assert(offsetof(Picture_Event, Frame_Count) == 80);
static_assert(offsetof(Picture_Event, Field_Count) == 88);
static_assert(offsetof(Picture_Event, First_Macroblock) == 96);
static_assert(offsetof(Picture_Event, Picture_Type) == 104);
static_assert(offsetof(Picture_Event, Reserved_2) == 105);
static_assert(offsetof(Picture_Event, Zero_2) == 112);
static_assert(sizeof(Picture_Event) == 120);

// A log text for the global receiver.
struct Log_Event {
    std::uint32_t Event_Word;              // Log_Event_Word
    std::int16_t Log_Type;                 // always -64
    std::uint16_t Reserved_1;              // 0xFFFF
    std::uint32_t Message_Code;
    std::uint32_t Reserved_2;              // 0xFFFFFFFF
    std::uint32_t Reserved_3;              // 0
    std::uint32_t Padding_1;               // 0
    const char16_t* Text_Wide;             // NUL-terminated 16-bit text
    const char* Text_Local;                // NUL-terminated, local code page
};
static_assert(offsetof(Log_Event, Event_Word) == 0);
static_assert(offsetof(Log_Event, Log_Type) == 4);
static_assert(offsetof(Log_Event, Reserved_1) == 6);
static_assert(offsetof(Log_Event, Message_Code) == 8);
static_assert(offsetof(Log_Event, Reserved_2) == 12);
static_assert(offsetof(Log_Event, Reserved_3) == 16);
static_assert(offsetof(Log_Event, Padding_1) == 20);
static_assert(offsetof(Log_Event, Text_Wide) == 24);
static_assert(offsetof(Log_Event, Text_Local) == 32);
static_assert(sizeof(Log_Event) == 40);

// Message codes of log records.
constexpr std::uint32_t Log_Code_Plain = 0;
constexpr std::uint32_t Log_Code_File_Read_Error = 0xF0F00101;
// The reader waits at the end of a file that may still be growing (its header says it
// is open): the file, the longest wait and the option that skips it.
constexpr std::uint32_t Log_Code_Growing_File_Wait = 0xF0F00102;
constexpr std::uint32_t Log_Code_Demux_Write_Error = 0xF0F00201;
// A parser held more bytes than its limit waiting for an element to complete.
constexpr std::uint32_t Log_Code_Held_Limit = 0xF0F00301;
// An ancillary-data parser dropped held caption packets: it never learnt the picture's
// frame rate and aspect ratio.
constexpr std::uint32_t Log_Code_Held_Captions_Dropped = 0xF0F00302;
// A nested analysis was refused: it would have been nested too deep.
constexpr std::uint32_t Log_Code_Nesting_Limit = 0xF0F00401;
constexpr std::uint32_t Log_Code_Curl_No_Secure = 0xF1010101;
constexpr std::uint32_t Log_Code_Curl_No_Known_Hosts = 0xF1010102;
constexpr std::uint32_t Log_Code_Ssh_Fingerprint = 0xF1010103;
constexpr std::uint32_t Log_Code_Ssl_Certificate = 0xF1010104;

} // namespace QuorvintaLib
