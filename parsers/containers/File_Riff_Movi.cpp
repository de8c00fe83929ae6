// File_Riff: a payload unit given to its stream's parsers. The unit is a movi chunk of an
// AVI file or a piece cut from a raw payload (WAVE, AIFC, RMP3); the stream comes from the
// unit's chunk code, whose first two characters are the stream number. Of several
// candidate parsers the first that recognises the payload stays; those that refuse it
// are dropped. A stream stops being fed when its parser has seen enough.
//
// The event of each AVI chunk, the OpenDML index chunks and the steering through the
// movi lists come with the AVI form.
#include "parsers/containers/File_Riff.h"

#include <algorithm>

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Chunk_Type_Mask = 0xFFFF;
constexpr std::uint32_t Type_Compressed_Video = 0x6463;   // "dc"
constexpr std::uint32_t Type_Uncompressed_Video = 0x6462; // "db"
constexpr std::uint32_t Type_Interleaved_Dv = 0x5F5F;     // "__"
constexpr std::uint32_t Type_Audio = 0x7762;              // "wb"
constexpr std::uint32_t Type_Text = 0x7478;               // "tx"

// Chunks fed per stream below parse speed 1; an audio chunk larger than this says
// enough by itself.
constexpr std::uint32_t Chunks_To_See = 300;
constexpr std::uint32_t Audio_Chunks_Before_Done_Test = 4;
constexpr std::uint64_t Large_Audio_Chunk = 50000;

} // namespace

void File_Riff::Movi_Chunk()
{
    const auto code = std::uint32_t(Element_Id);
    Current_Stream_Id = code & ~Chunk_Type_Mask;
    Riff_StreamRecord& record = Stream_At(Current_Stream_Id);
    ++record.Packets_Seen;
    if (!record.Searching_Payload)
        return;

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

namespace {

void Stop_Searching(Riff_StreamRecord& record, std::uint8_t& searching)
{
    if (!record.Searching_Payload)
        return;
    record.Searching_Payload = false;
    if (searching > 0)
        --searching;
}

bool First_Parser_Done(const Riff_StreamRecord& record)
{
    return !record.Parsers.empty() && record.Parsers.front() && record.Parsers.front()->Is_Done();
}

} // namespace

void File_Riff::Movi_Video_Chunk(Riff_StreamRecord& record)
{
    if (record.Parsers.empty() || First_Parser_Done(record)
        || (record.Packets_Seen >= Chunks_To_See && Parse_Speed < 1.0f))
        Stop_Searching(record, Streams_Searching);
}

void File_Riff::Movi_Audio_Chunk(Riff_StreamRecord& record)
{
    if ((record.Packets_Seen >= Audio_Chunks_Before_Done_Test && (record.Parsers.empty() || First_Parser_Done(record)))
        || (record.Packets_Seen >= Chunks_To_See && Parse_Speed < 1.0f) || Element_Length > Large_Audio_Chunk)
        Stop_Searching(record, Streams_Searching);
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
    Stop_Searching(record, Streams_Searching);
}

} // namespace QuorvintaLib
