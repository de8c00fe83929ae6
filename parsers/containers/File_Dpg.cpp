#include "parsers/containers/File_Dpg.h"

#include <algorithm>
#include <cstring>

#include "parsers/containers/File_Codec_Stand_In.h"
#include "parsers/containers/Riff_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Minimum_Header = 20;

} // namespace

File_Dpg::File_Dpg() { Parser_Name = u"DPG"; }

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

    Sub_Parser.reset(Make_Riff_Codec_Parser(Riff_Codec::Mpega, Riff_Codec_Settings{}));
    Feed_Start_Child(Sub_Parser.get(), this, Input_Size);
    Jump_To_Offset(Audio_Start);
}

void File_Dpg::On_Raw_Buffer()
{
    if (!Sub_Parser)
        return;
    const std::uint64_t block_end =
        Audio_Size != 0 ? std::uint64_t(Audio_Start) + Audio_Size : std::uint64_t(Video_Start) + Video_Size;
    // The audio parser is asked whether it recognised its stream only at every 4 KiB of
    // the audio block: where it does so must not depend on where the blocks were cut, or
    // neither would the bytes this parser consumed before it goes to the video block.
    constexpr std::uint64_t Audio_Step = 4096;
    while (Audio_Size != 0 && Element_Cursor < Element_Length) {
        const std::uint64_t position = Sat_Add(Input_Position(), Element_Cursor);
        const std::uint64_t step_end =
            std::min(block_end, Sat_Add(Audio_Start, ((Sat_Sub(position, Audio_Start)) / Audio_Step + 1) * Audio_Step));
        const std::uint64_t n = std::min(Element_Length - Element_Cursor, Sat_Sub(step_end, position));
        Feed_Child_Bytes(Sub_Parser.get(), n);
        if (Sat_Add(position, n) < step_end && Sat_Add(position, n) < block_end)
            return; // the buffer ended inside the step
        if (Sub_Parser->Is_Recognised() || n == 0) {
            Parse_Offset = Sat_Add(Parse_Offset, Element_Cursor);
            Element_Cursor = 0;
            Element_Length = 0;
            break;
        }
    }

    if (Audio_Size != 0 && Sub_Parser->Is_Recognised()) {
        Conclude_Child(this, Sub_Parser.get());
        Absorb_Parser_Stream(0, Sub_Parser.get(), Stream_Audio, 0, true);
        // The video block next.
        Audio_Size = 0;
        Reset_Position();
        Jump_To_Offset(Video_Start);
        // The video block keeps the stand-in for now: with the MPEG video parser the
        // parse ends inside a raw-buffer pass, whose consumed bytes the framework does
        // not count, so the parsed-byte count would depend on where the blocks were cut.
        Sub_Parser.reset(new File_Codec_Stand_In(Stream_Video));
        Feed_Start_Child(Sub_Parser.get(), this, Input_Size);
        // The buffer went with the position reset.
        Element_Cursor = 0;
        Element_Length = 0;
        return;
    }
    if (Audio_Size == 0) {
        const std::uint64_t n = std::min(Element_Length, Sat_Sub(block_end, Input_Position()));
        Feed_Child_Bytes(Sub_Parser.get(), n);
    }
    if (Audio_Size == 0 && Sub_Parser->Is_Recognised()) {
        Conclude_Child(this, Sub_Parser.get());
        Absorb_Parser_Stream(0, Sub_Parser.get(), Stream_Video, 0, true);
        Sub_Parser.reset();
        Enough_Seen();
    }
    Element_Cursor = Element_Length;
}

} // namespace QuorvintaLib
