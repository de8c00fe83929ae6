// File_Pcm: the LPCM packet headers of DVD-Video and HD DVD (the 6 bytes after the
// sub-stream id of a private stream 1 packet) and of Blu-ray (the 4-byte LPCM audio
// header of a PES payload), and the cutting of their payloads into frames.
#include "parsers/audio/File_Pcm.h"

#include <algorithm>

#include "parsers/audio/Pcm_Tables.h"

namespace QuorvintaLib {

void File_Pcm::Emit_Payload_Frame()
{
    // The frame starts after the header: the cut runs from the read position.
    const std::uint64_t start = Parse_Offset;
    Parse_Offset = Sat_Add(Parse_Offset, Element_Cursor);
    Cut_Point = Sat_Add(start, Element_Length);
    Emit_Cut_Frame(1);
    Parse_Offset = start;
}

void File_Pcm::Read_Vob_Lpcm_Header()
{
    std::uint8_t codes = 0;
    Pass_Bytes(1); // number of frame headers
    Pass_Bytes(2); // first access unit pointer
    Pass_Bytes(1); // emphasis, mute, frame number
    Take_U8(codes);
    Pass_Bytes(1); // dynamic range
    const std::uint8_t quantisation = codes >> 6;
    const std::uint8_t frequency = (codes >> 4) & 0x03;
    const std::uint32_t channels = (codes & 0x07) + 1u;
    const bool header_sound = Current_Element_Is_Sound();

    if (header_sound && Cut_Frames) {
        if (quantisation == 1 && Config && Config->Read_Demux_PCM_20bitTo16bit()) {
            // Each group of 5 x channels bytes holds two 20-bit samples of every channel:
            // their 16 high bits (4 x channels bytes) first, then one byte per channel
            // with the low 4 bits of both. Only whole groups are kept.
            const std::uint64_t payload = Element_Length - Element_Cursor;
            const std::uint64_t group = 5ull * channels;
            const std::uint64_t groups = payload / group;
            const std::uint8_t* in = Buffer + Parse_Offset + Element_Cursor;
            Shortened.resize(std::size_t(groups * 4 * channels));
            for (std::uint64_t g = 0; g < groups; ++g)
                std::copy_n(in + g * group, 4 * channels, Shortened.data() + g * 4 * channels);
            Frame_Info.Show_Time = Frame_Info.Decode_Time;
            const std::uint32_t rate = Vob_Lpcm_Sampling_Rate[frequency];
            if (rate != 0)
                Frame_Info.Frame_Duration = groups * 2 * 1000000000ull / rate;
            Frame_Mark = 1;
            Element_Id = All_Ones;
            Emit_Demux_Event(Shortened.size(), Shortened.data(), 0);
        } else {
            Emit_Payload_Frame();
        }
    }
    Pass_Rest_Of_Element();
    if (!Current_Element_Is_Sound())
        return;

    ++Frame_Count;
    ++Frame_Count_This_Block;
    if (Frame_Number != All_Ones)
        ++Frame_Number;
    if (Frame_Info.Decode_Time != All_Ones && Frame_Info.Frame_Duration != All_Ones) {
        Frame_Info.Decode_Time = Sat_Add(Frame_Info.Decode_Time, Frame_Info.Frame_Duration);
        Frame_Info.Show_Time = Frame_Info.Decode_Time;
    }

    if (!header_sound || Count_Items(Stream_Audio) != 0)
        return;
    Create_Stream(Stream_Audio);
    Put_Field_Named(Stream_Audio, 0, "Format", u"PCM");
    Put_Field_Named(Stream_Audio, 0, "Codec", u"PCM");
    const std::uint32_t bits = Vob_Lpcm_Bit_Depth[quantisation];
    const std::uint32_t rate = Vob_Lpcm_Sampling_Rate[frequency];
    Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", bits);
    Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", rate);
    Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", channels);
    // The header gives a count only: mono and stereo have one layout each.
    const std::uint8_t assignment = channels == 1 ? 1 : channels == 2 ? 3 : 0;
    if (assignment != 0) {
        Put_Field_Named(Stream_Audio, 0, "ChannelPositions", Pcm_Channel_Positions(assignment));
        Put_Field_Named(Stream_Audio, 0, "ChannelPositions/String2", Pcm_Channel_Counts(assignment));
    }
    Put_Field_Named_U64(Stream_Audio, 0, "BitRate", std::uint64_t(rate) * channels * bits);
    Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", u"CBR", true);
}

void File_Pcm::Read_Bd_Lpcm_Header()
{
    std::uint16_t payload_size = 0;
    std::uint8_t layout = 0, format = 0;
    Take_U16_BE(payload_size);
    Take_U8(layout); // channel_assignment (4 bits), sampling_frequency (4 bits)
    Take_U8(format); // bits_per_sample (2 bits), start flag, reserved
    if (Current_Element_Is_Sound() && Cut_Frames)
        Emit_Payload_Frame();
    Pass_Bytes(payload_size);
    if (Current_Element_Is_Sound() && Element_Cursor != Element_Length)
        Distrust_Current_Element();
    if (!Current_Element_Is_Sound())
        return;

    Confirm_Format();
    if (Count_Items(Stream_Audio) == 0) {
        const std::uint8_t assignment = layout >> 4;
        const std::uint32_t channels = Bd_Lpcm_Channel_Count[assignment];
        Create_Stream(Stream_Audio);
        Put_Field_Named(Stream_Audio, 0, "Format", u"PCM");
        Put_Field_Named(Stream_Audio, 0, "Codec", u"PCM");
        Put_Field_Named(Stream_Audio, 0, "MuxingMode", u"Blu-ray");
        if (channels != 0) {
            const std::uint32_t rate = Bd_Lpcm_Sampling_Rate[layout & 0x0F];
            const std::uint32_t bits = Bd_Lpcm_Bit_Depth[format >> 6];
            if (rate != 0)
                Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", rate);
            if (bits != 0)
                Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", bits);
            Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", channels);
            Put_Field_Named(Stream_Audio, 0, "ChannelPositions", Pcm_Channel_Positions(assignment));
            Put_Field_Named(Stream_Audio, 0, "ChannelPositions/String2", Pcm_Channel_Counts(assignment));
            if (rate != 0 && bits != 0) {
                // An odd channel count is carried with one padding channel.
                if (channels % 2 == 1)
                    Put_Field_Named_U64(Stream_Audio, 0, "BitRate_Encoded", std::uint64_t(bits) * (channels + 1) * rate);
                Put_Field_Named_U64(Stream_Audio, 0, "BitRate", std::uint64_t(bits) * channels * rate);
            }
        }
    }
    Enough_Seen();
}

} // namespace QuorvintaLib
