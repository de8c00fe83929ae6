// File_Riff: the payload of the streams. A movi chunk of an AVI file, or a piece cut
// from a raw payload (WAVE, AIFC, RMP3, the rest of an oversized movi chunk), is sent as
// a demux event with its frame number and time and given to its stream's candidate
// parsers; the stream comes from the chunk code, whose first two characters are the
// stream number. Of several candidates the first that recognises the payload stays;
// those that refuse it are dropped. A stream stops being fed when its parser has seen
// enough.
//
// The movi lists are read in two passes: the first passes over the first movi list so
// that the idx1 behind it is read; at the end of the file the index-driven pass jumps
// from indexed chunk to indexed chunk of the streams that still want payload. Files
// whose OpenDML super indexes name standard index chunks are read linearly, visiting
// those index chunks.
#include "parsers/containers/File_Riff.h"

#include <algorithm>

#include "util/ByteOrder.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Chunk_Type_Mask = 0xFFFF;
constexpr std::uint32_t Type_Compressed_Video = 0x6463;   // "dc"
constexpr std::uint32_t Type_Uncompressed_Video = 0x6462; // "db"
constexpr std::uint32_t Type_Interleaved_Dv = 0x5F5F;     // "__"
constexpr std::uint32_t Type_Audio = 0x7762;              // "wb"
constexpr std::uint32_t Type_Text = 0x7478;               // "tx"
constexpr std::uint32_t Index_Chars = 0x6978;             // "ix"

// Chunks fed per stream below parse speed 1; an audio chunk larger than this says
// enough by itself.
constexpr std::uint32_t Chunks_To_See = 300;
constexpr std::uint32_t Audio_Chunks_Before_Done_Test = 4;
constexpr std::uint64_t Large_Audio_Chunk = 50000;

constexpr std::uint64_t Movi_List_Lookahead = 12;

bool First_Parser_Done(const Riff_StreamRecord& record)
{
    return !record.Parsers.empty() && record.Parsers.front() && record.Parsers.front()->Is_Done();
}

// The decoding time of a stream's chunk, in ns. A stream whose chunks hold one unit each
// counts chunks; one with a sample size (constant-size audio) counts the units in the
// bytes before the chunk.
std::uint64_t Chunk_Time(const Riff_StreamRecord& record)
{
    const std::uint64_t units = record.Sample_Size != 0 ? record.Bytes_Seen / record.Sample_Size : record.Packets_Seen;
    const unsigned __int128 time =
        static_cast<unsigned __int128>(units) * record.Scale * 1000000000u / record.Rate;
    return time > All_Ones ? All_Ones : std::uint64_t(time);
}

} // namespace

bool File_Riff::Delivers_Every_Chunk() const
{
    return (Demux_Mask & Demux_Level) != 0 && Parse_Speed >= 1.0f && File_Kind == Kind_Avi;
}

void File_Riff::Stop_Searching(Riff_StreamRecord& record)
{
    if (!record.Searching_Payload)
        return;
    record.Searching_Payload = false;
    if (Streams_Searching > 0)
        --Streams_Searching;
}

void File_Riff::Movi_Index_Chunk(std::uint32_t id)
{
    Avi_Indx();
    Current_Stream_Id = (id >> 16) == Index_Chars ? id << 16 : id & ~Chunk_Type_Mask;
    Movi_Next();
}

void File_Riff::Avi_Movi()
{
    // The type of the first child, which tells whether the chunks are in "rec " lists.
    if (Element_Length < Movi_List_Lookahead && !Current_Element_Is_Whole()) {
        Ask_More_Data();
        return;
    }
    if (Movi_Size == 0) {
        // The first movi list: the base of the idx1 offsets, and the place the
        // index-driven pass resumes in.
        Movi_Start = Sat_Sub(Input_Position(), 4);
        Save_Resume_Point();
        for (auto& [id, record] : Streams) {
            const bool has_parser = !record.Parsers.empty() && record.Parsers.front();
            if (!has_parser && record.Stream_Type != Riff_Code("txts"))
                record.Searching_Payload = false;
        }
        // Counted again: strl lists that made no stream, or no record, search nothing.
        Streams_Searching = 0;
        for (const auto& [id, record] : Streams)
            if (record.Searching_Payload)
                ++Streams_Searching;
    }
    Movi_Size = Sat_Add(Movi_Size, Sat_Sub(Element_Stack[Level].End, Input_Position()));
    if (Element_Length >= Movi_List_Lookahead && OrnLib::Load_U32_BE(Buffer + Parse_Offset + 8) == Riff_Code("rec "))
        Has_Rec_Lists = true;
    if (Wants_Legacy_Index || (Streams_Searching == 0 && Index_Positions.empty() && !Delivers_Every_Chunk())) {
        // Not read on this pass.
        Stay_In_Element = false;
        return;
    }
    Movi_Next(true);
}

void File_Riff::Avi_Other_Chunk()
{
    const auto id = std::uint32_t(Element_Id);
    Current_Stream_Id = id & ~Chunk_Type_Mask;
    if ((id >> 16) == Index_Chars || (id & Chunk_Type_Mask) == Index_Chars)
        Movi_Index_Chunk(id);
}

void File_Riff::Movi_Chunk()
{
    const auto code = std::uint32_t(Element_Id);
    if (Movi_Steering && code == Riff_Code("JUNK")) {
        Pass_Bytes(Element_Length);
        Movi_Next();
        return;
    }
    Current_Stream_Id = code & ~Chunk_Type_Mask;
    if (Movi_Steering && ((code >> 16) == Index_Chars || (code & Chunk_Type_Mask) == Index_Chars)) {
        Movi_Index_Chunk(code);
        return;
    }

    Riff_StreamRecord& record = Stream_At(Current_Stream_Id);
    const std::uint64_t length = Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0;
    const bool timed = record.Rate != 0;
    if (timed) {
        Frame_Number = record.Packets_Seen;
        Frame_Info.Decode_Time = Chunk_Time(record);
        const std::uint64_t element_id = Element_Id;
        Element_Id = Current_Stream_Id;
        Emit_Demux_Event(length, Buffer + Parse_Offset + Element_Cursor, 0);
        Element_Id = element_id;
    }
    if (record.Packets_Seen != 0xFFFFFFFF)
        ++record.Packets_Seen;
    record.Bytes_Seen = Sat_Add(record.Bytes_Seen, length);

    if (record.Searching_Payload) {
        const std::uint32_t type = code & Chunk_Type_Mask;
        if (type == Type_Text)
            Movi_Text_Chunk(record);

        auto& parsers = record.Parsers;
        for (std::size_t i = 0; i < parsers.size();) {
            File__Analyze* parser = parsers[i].get();
            if (!parser) {
                ++i;
                continue;
            }
            const std::uint64_t rest = Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0;
            Feed_Bytes_Child(parser, this, Buffer + Parse_Offset + Element_Cursor, std::size_t(rest));
            if (parsers.size() == 1) {
                if (parser->Held_Count > 0)
                    record.Chunks_Aligned = false;
            } else if (parser->Is_Recognised()) {
                // The payload is this parser's: the other candidates go.
                std::unique_ptr<File__Analyze> kept = std::move(parsers[i]);
                parsers.clear();
                parsers.push_back(std::move(kept));
                break;
            } else if (parser->Is_Done()) {
                // It refused the payload: the next candidate takes this place and this unit.
                parsers.erase(parsers.begin() + std::ptrdiff_t(i));
                continue;
            }
            ++i;
        }

        if (type == Type_Compressed_Video || type == Type_Uncompressed_Video || type == Type_Interleaved_Dv)
            Movi_Video_Chunk(record);
        else if (type == Type_Audio)
            Movi_Audio_Chunk(record);
    }

    if (timed) {
        // The number and time were this chunk's: left standing, the last one would pass
        // for the file's frame count.
        Frame_Number = All_Ones;
        Frame_Info.Decode_Time = All_Ones;
    }
    if (Movi_Steering)
        Movi_Next();
}

void File_Riff::Movi_Video_Chunk(Riff_StreamRecord& record)
{
    if (record.Parsers.empty() || First_Parser_Done(record)
        || (record.Packets_Seen >= Chunks_To_See && Parse_Speed < 1.0f))
        Stop_Searching(record);
}

void File_Riff::Movi_Audio_Chunk(Riff_StreamRecord& record)
{
    if ((record.Packets_Seen >= Audio_Chunks_Before_Done_Test && (record.Parsers.empty() || First_Parser_Done(record)))
        || (record.Packets_Seen >= Chunks_To_See && Parse_Speed < 1.0f) || Element_Length > Large_Audio_Chunk)
        Stop_Searching(record);
}

void File_Riff::Movi_Text_Chunk(Riff_StreamRecord& record)
{
    // The text chunk's header: four bytes, a byte, a 16-bit value, a counted name, a 16-bit
    // and a 32-bit value; the parsers get what follows.
    const auto bounded = [this](std::uint64_t n) {
        return std::min<std::uint64_t>(n, Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0);
    };
    Pass_Bytes(bounded(4));
    Pass_Bytes(3);
    std::uint32_t name_length;
    Take_U32_LE(name_length);
    Pass_Bytes(bounded(name_length));
    Pass_Bytes(6);
    Stop_Searching(record);
}

void File_Riff::Movi_Next(bool at_list)
{
    const std::uint64_t position = Input_Position();
    const std::uint64_t current_end = at_list ? position : Element_Stack[Level].End;
    // The end of the movi list holding the chunk (depth 2 under the form).
    const bool in_movi = Level >= 2 && Id_Of_Element_At_Depth(2) == Riff_Code("movi");
    const std::uint64_t movi_end = in_movi ? Element_Stack[2].End : Element_Stack[Level > 0 ? Level - 1 : 0].End;
    const auto go_to = [&](std::uint64_t target) {
        if (target >= movi_end)
            Jump_To_Offset(movi_end);
        else if (target != current_end)
            Jump_To_Offset(target);
    };

    // 1. The standard index chunks named by super indexes, one after the other.
    if (!Index_Positions.empty()) {
        if (Index_Positions.begin()->first <= position && !at_list)
            Index_Positions.erase(Index_Positions.begin());
        std::uint64_t target = Index_Positions.empty() ? Input_Size : Index_Positions.begin()->first;
        if (Input_Size != All_Ones && target > Input_Size)
            target = Input_Size;
        go_to(target);
        return;
    }

    // 2. Streams still want payload (or every chunk is delivered): along the index when
    //    the index-driven pass runs, else the next chunk.
    const bool every = Delivers_Every_Chunk();
    if (Streams_Searching != 0 || every) {
        if (Chunk_Index_Cursor == Chunk_Index.end())
            return;
        // An entry that lay beyond the movi list left is the next one to visit; it was
        // chosen then.
        const bool ahead = Index_Entry_Ahead && Chunk_Index_Cursor->first >= position;
        Index_Entry_Ahead = false;
        if (!ahead) {
            for (++Chunk_Index_Cursor; Chunk_Index_Cursor != Chunk_Index.end(); ++Chunk_Index_Cursor) {
                if (every)
                    break;
                const auto found = Streams.find(std::uint32_t(Chunk_Index_Cursor->second.first));
                if (found != Streams.end() && found->second.Searching_Payload)
                    break;
            }
        }
        if (Chunk_Index_Cursor == Chunk_Index.end()) {
            Enough_Seen();
            return;
        }
        Index_Entry_Ahead = Chunk_Index_Cursor->first >= movi_end;
        go_to(Chunk_Index_Cursor->first);
        return;
    }

    // 3. No stream searches.
    if (!Resumed_After_End) {
        // Inside a "rec " list the jump goes past the list.
        std::uint64_t end = current_end;
        if (Has_Rec_Lists && !at_list && Level >= 4)
            end = Element_Stack[Level - 1].End;
        go_to(end);
        return;
    }
    for (auto& [id, record] : Streams)
        for (auto& parser : record.Parsers)
            if (parser)
                parser->Reset_Position();
    Enough_Seen();
}

} // namespace QuorvintaLib
