// File_Riff: the AVI indexes. The legacy index idx1 lists every chunk of the first movi
// list; the OpenDML index chunks (indx in a stream list, ix## chunks in movi) are either
// standard indexes of chunks, field indexes, or super indexes naming the standard index
// chunks of a stream ("OpenDML AVI File Format Extensions", 1996).
#include "parsers/containers/File_Riff.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Index_Of_Indexes = 0;
constexpr std::uint8_t Index_Of_Chunks = 1;
constexpr std::uint8_t Subtype_Fields = 1;

constexpr std::uint64_t Standard_Entry_Size = 8;
constexpr std::uint64_t Field_Entry_Size = 12;
constexpr std::uint64_t Super_Entry_Size = 16;
constexpr std::uint64_t Legacy_Entry_Size = 16;
constexpr std::uint32_t Key_Frame_Bit_Mask = 0x7FFFFFFF;
// Entries of one standard index put in Chunk_Index below parse speed 1.
constexpr std::uint32_t Indexed_Entries_Below_Full_Speed = 300;

constexpr std::uint32_t Stream_Video_00 = 0x30300000;
constexpr std::uint32_t Stream_Audio_01 = 0x30310000;

std::uint64_t Fits(std::uint64_t cursor, std::uint64_t length)
{
    return cursor <= length ? length - cursor : 0;
}

} // namespace

void File_Riff::Avi_Indx()
{
    if (Current_Stream_Id == No_Stream_Id)
        return;
    // At parse speed 1 the index-driven pass goes on through movi and meets the index
    // chunks read on the first pass again.
    if (!Indexes_Read.insert(Sat_Sub(Input_Position(), Header_Length)).second)
        return;
    std::uint16_t longs_per_entry;
    std::uint8_t subtype, type;
    std::uint32_t entries, chunk_id;
    Take_U16_LE(longs_per_entry);
    Take_U8(subtype);
    Take_U8(type);
    Take_U32_LE(entries);
    Take_U32_BE(chunk_id);
    if (!Current_Element_Is_Sound())
        return;
    if (type == Index_Of_Chunks && subtype == 0)
        Avi_Indx_Chunks(entries, chunk_id);
    else if (type == Index_Of_Chunks && subtype == Subtype_Fields)
        Avi_Indx_Fields(entries);
    else if (type == Index_Of_Indexes && subtype <= 1)
        Avi_Indx_Indexes(entries, chunk_id);
    else
        Pass_Bytes(Fits(Element_Cursor, Element_Length));
}

void File_Riff::Avi_Indx_Chunks(std::uint32_t entries, std::uint32_t chunk_id)
{
    std::uint64_t base;
    Take_U64_LE(base);
    Pass_Bytes(4);
    if (!Current_Element_Is_Sound())
        return;
    const std::uint32_t stream = chunk_id & 0xFFFF0000u;
    Riff_StreamRecord& record = Stream_At(stream);
    const bool every_entry = Parse_Speed >= 1.0f;
    std::uint64_t sum = 0;
    const std::uint8_t* p = Buffer + Parse_Offset + Element_Cursor;
    for (std::uint32_t i = 0; i < entries && Fits(Element_Cursor, Element_Length) >= Standard_Entry_Size; ++i) {
        const std::uint32_t offset = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                     | std::uint32_t(p[3]) << 24;
        const std::uint32_t size = (std::uint32_t(p[4]) | std::uint32_t(p[5]) << 8 | std::uint32_t(p[6]) << 16
                                    | std::uint32_t(p[7]) << 24)
                                   & Key_Frame_Bit_Mask;
        p += Standard_Entry_Size;
        Element_Cursor += Standard_Entry_Size;
        // The chunk header lies 8 bytes before its data. A base and offset that put it
        // before the file start, or past 2^64, name no chunk.
        const std::uint64_t data = base + offset;
        const bool placed = data >= base && data >= 8;
        const std::uint64_t position = data - 8;
        if (placed && (i < Indexed_Entries_Below_Full_Speed || every_entry))
            Chunk_Index[position] = {stream, size};
        sum += size;
        if (record.Index_Chunk_Count != 0xFFFFFFFF)
            ++record.Index_Chunk_Count;
        if (!placed)
            continue;
        std::uint64_t* first = nullptr;
        std::uint64_t* later = nullptr;
        if (stream == Stream_Video_00) {
            first = &Video_First_Offset;
            later = &Video_Later_Offset;
        } else if (stream == Stream_Audio_01) {
            first = &Audio_First_Offset;
            later = &Audio_Later_Offset;
        }
        if (first && i == 0 && *first == 0)
            *first = position;
        if (later && i == entries / 10 && *later == 0)
            *later = position;
    }
    record.Index_Stream_Size = Sat_Add(record.Index_Stream_Size, sum);
    Pass_Bytes(Fits(Element_Cursor, Element_Length));
}

void File_Riff::Avi_Indx_Fields(std::uint32_t entries)
{
    Pass_Bytes(8);
    Pass_Bytes(4);
    // Only what the chunk holds: the count comes from the file.
    for (std::uint32_t i = 0; i < entries && Fits(Element_Cursor, Element_Length) >= Field_Entry_Size; ++i)
        Element_Cursor += Field_Entry_Size;
    Pass_Bytes(Fits(Element_Cursor, Element_Length));
}

void File_Riff::Avi_Indx_Indexes(std::uint32_t entries, std::uint32_t chunk_id)
{
    Pass_Bytes(12);
    if (!Current_Element_Is_Sound())
        return;
    Riff_StreamRecord& record = Stream_At(Current_Stream_Id);
    for (std::uint32_t i = 0; i < entries && Fits(Element_Cursor, Element_Length) >= Super_Entry_Size; ++i) {
        std::uint64_t offset;
        std::uint32_t duration;
        Take_U64_LE(offset);
        Pass_Bytes(4);
        Take_U32_LE(duration);
        Index_Positions[offset] = chunk_id;
        record.Index_Duration = Sat_Add(record.Index_Duration, duration);
    }
    Pass_Bytes(Fits(Element_Cursor, Element_Length));
    // The standard indexes are read where they lie, on the first pass.
    Wants_Legacy_Index = false;
}

void File_Riff::Avi_Idx1()
{
    if (!Wants_Legacy_Index || Movi_Start == All_Ones) {
        Pass_Bytes(Element_Length);
        return;
    }
    const std::uint8_t* body = Buffer + Parse_Offset;
    const auto u32_le = [](const std::uint8_t* p) {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    };
    // Offsets count from the movi type code, or from the file start when the first
    // entry points just behind that code.
    if (Element_Length >= Legacy_Entry_Size && u32_le(body + 8) == Sat_Add(Movi_Start, 4))
        Movi_Start = 0;
    for (std::uint64_t at = 0; at + Legacy_Entry_Size <= Element_Length; at += Legacy_Entry_Size) {
        const std::uint8_t* entry = body + at;
        const std::uint32_t stream = (std::uint32_t(entry[0]) << 24 | std::uint32_t(entry[1]) << 16);
        const std::uint32_t offset = u32_le(entry + 8);
        const std::uint32_t size = u32_le(entry + 12);
        Riff_StreamRecord& record = Stream_At(stream);
        record.Index_Stream_Size = Sat_Add(record.Index_Stream_Size, size);
        if (record.Index_Chunk_Count != 0xFFFFFFFF)
            ++record.Index_Chunk_Count;
        Chunk_Index[Sat_Add(Movi_Start, offset)] = {stream, size};
    }
    // The first and a later chunk of streams 00 and 01, for the interleave test.
    std::uint32_t video_seen = 0;
    std::uint32_t audio_seen = 0;
    for (const auto& [position, entry] : Chunk_Index) {
        if (entry.first == Stream_Video_00 && video_seen < 2) {
            std::uint64_t& slot = video_seen == 0 ? Video_First_Offset : Video_Later_Offset;
            if (slot == 0)
                slot = position;
            ++video_seen;
        } else if (entry.first == Stream_Audio_01 && audio_seen < 2) {
            std::uint64_t& slot = audio_seen == 0 ? Audio_First_Offset : Audio_Later_Offset;
            if (slot == 0)
                slot = position;
            ++audio_seen;
        }
        if (video_seen >= 2 && audio_seen >= 2)
            break;
    }
    Element_Cursor = Element_Length;
}

} // namespace QuorvintaLib
