#include "parsers/containers/File_Dpg.h"

#include <algorithm>
#include <cstring>

#include "parsers/containers/Riff_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Minimum_Header = 20;

} // namespace

File_Dpg::File_Dpg()
{
    Parser_Name = u"DPG";
    // Each block's parser is fed up to steps of the block, not to where the input was cut.
    Counts_Concluding_Raw_Pass = true;
}

File_Dpg::~File_Dpg() = default;

bool File_Dpg::Check_File_Header()
{
    if (Sat_Sub(Buffer_Length, Parse_Offset) < Minimum_Header)
        return false;
    const std::uint8_t* p = Buffer + Parse_Offset;
    if (std::memcmp(p, "DPG0", 4) == 0 && p[16] == 0 && p[17] == 0 && p[18] == 0 && p[19] == 0)
        return true;
    Refuse_Format();
    return false;
}

void File_Dpg::Read_File_Header()
{
    std::uint32_t frame_count, frame_rate, sampling_rate;
    Pass_Bytes(4); // "DPG0"
    Take_U32_LE(frame_count);
    Take_U32_LE(frame_rate);
    Take_U32_LE(sampling_rate);
    Pass_Bytes(4); // 0
    Take_U32_LE(Audio_Start);
    Take_U32_LE(Audio_Size);
    Take_U32_LE(Video_Start);
    Take_U32_LE(Video_Size);
    if (!Current_Element_Is_Sound())
        return;

    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"DPG");
    const auto video = std::uint32_t(Create_Stream(Stream_Video));
    // The rate is 8.8 fixed point; its whole part is what players use.
    Put_Field_Named_F64(Stream_Video, video, "FrameRate", double(frame_rate >> 8), 3);
    Put_Field_Named_U32(Stream_Video, video, "FrameCount", frame_count);
    Put_Field_Named_U32(Stream_Video, video, "StreamSize", Video_Size);
    const auto audio = std::uint32_t(Create_Stream(Stream_Audio));
    Put_Field_Named_U32(Stream_Audio, audio, "SamplingRate", sampling_rate);
    Put_Field_Named_U32(Stream_Audio, audio, "StreamSize", Audio_Size);

    // Without an audio block the video block is the first.
    const bool audio_first = Audio_Size != 0;
    const Riff_Codec first_codec = audio_first ? Riff_Codec::Mpega : Riff_Codec::Mpegv;
    Sub_Parser.reset(Make_Riff_Codec_Parser(first_codec, Riff_Codec_Settings{}));
    if (Sub_Parser)
        Feed_Start_Child(Sub_Parser.get(), this, Input_Size);
    Jump_To_Offset(audio_first ? Audio_Start : Video_Start);
}

void File_Dpg::On_Raw_Buffer()
{
    if (!Sub_Parser)
        return;
    const bool audio = Audio_Size != 0;
    const std::uint64_t block_start = audio ? Audio_Start : Video_Start;
    const std::uint64_t block_end = Sat_Add(block_start, audio ? Audio_Size : Video_Size);
    // The parser of a block is asked whether it recognised its stream only at every 4 KiB
    // of the block, and at its end: where it does so must not depend on where the blocks
    // were cut, or neither would the bytes this parser consumed.
    constexpr std::uint64_t Step = 4096;
    while (Element_Cursor < Element_Length) {
        const std::uint64_t position = Sat_Add(Input_Position(), Element_Cursor);
        if (position < block_start) {
            // Bytes before the block (a jump not served by the reader) are not its.
            Element_Cursor += std::min(Element_Length - Element_Cursor, block_start - position);
            continue;
        }
        const std::uint64_t step_end =
            std::min(block_end, Sat_Add(block_start, Sat_Add((position - block_start) / Step, 1) * Step));
        const std::uint64_t n = std::min(Element_Length - Element_Cursor, Sat_Sub(step_end, position));
        if (n != 0)
            Feed_Child_Bytes(Sub_Parser.get(), n);
        if (Sat_Add(position, n) < step_end)
            return; // the buffer ended inside the step
        if (Sub_Parser->Is_Recognised() || step_end >= block_end) {
            Block_Done(audio);
            return;
        }
    }
}

void File_Dpg::Block_Done(bool audio)
{
    const StreamCategory kind = audio ? Stream_Audio : Stream_Video;
    // The header counts the frames of the whole block; the video parser saw its start.
    const WideText frame_count = Read_Field_Named(Stream_Video, 0, "FrameCount");
    Conclude_Child(this, Sub_Parser.get());
    if (Sub_Parser->Is_Recognised())
        Absorb_Parser_Stream(0, Sub_Parser.get(), kind, 0, true);
    if (!audio) {
        Erase_Field_Named(Stream_Video, 0, "Duration");
        Put_Field_Named(Stream_Video, 0, "FrameCount", frame_count, true);
        // What this pass consumed, to the end of the step, counts as parsed.
        Sub_Parser.reset();
        Enough_Seen();
        return;
    }
    // The video block next. The position reset counts the bytes consumed so far; the
    // buffer goes with it.
    Audio_Size = 0;
    Parse_Offset = Sat_Add(Parse_Offset, Element_Cursor);
    Element_Cursor = 0;
    Element_Length = 0;
    Reset_Position();
    Jump_To_Offset(Video_Start);
    Sub_Parser.reset(Make_Riff_Codec_Parser(Riff_Codec::Mpegv, Riff_Codec_Settings{}));
    if (Sub_Parser)
        Feed_Start_Child(Sub_Parser.get(), this, Input_Size);
}

} // namespace QuorvintaLib
