#include "parsers/audio/File_MpcSv8.h"

#include "parsers/audio/File_Mpc.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint16_t Key(char a, char b) { return std::uint16_t(std::uint8_t(a) << 8 | std::uint8_t(b)); }

} // namespace

File_MpcSv8::File_MpcSv8() : File__Tagged_Audio(Tagged_Audio_Kind::MpcSv8) { Parser_Name = u"MpcSv8"; }

void File_MpcSv8::Read_File_Header()
{
    Pass_Bytes(4); // "MPCK"
    if (!Current_Element_Is_Sound())
        return;
    Recognise_Audio();
    Put_Field_Named(Stream_Audio, 0, "Format", u"Musepack SV8");
    Put_Field_Named(Stream_Audio, 0, "Codec", u"SV8");
}

// A tag at the packet position is read before any packet. After the audio packet, while
// the jump over the audio waits for the end tags to be located, its bytes are not read
// as packets.
bool File_MpcSv8::Check_Element_Header() { return !Tags_Jump_Pending && Parse_Tag_Block(); }

void File_MpcSv8::Read_Element_Header()
{
    std::uint16_t key = 0;
    std::uint64_t size = 0;
    Take_U16_BE(key);
    Take_Var_U64_7Bit(size);
    Set_Element_Id(key);
    // The audio packet's payload stays out of the element: it is not read.
    Set_Element_Total_Size(key == Key('A', 'P') ? Element_Cursor : size);
}

void File_MpcSv8::Read_Element_Body()
{
    switch (Element_Id) {
    case Key('A', 'P'):
        End_Audio_Keep_Tag_Search("Audio packet");
        return;
    case Key('S', 'H'):
        Read_Stream_Header();
        break;
    case Key('E', 'I'):
        Read_Encoder_Info();
        break;
    case Key('R', 'G'):
        Read_Replay_Gain();
        break;
    case Key('S', 'O'):
        Pass_Var_U64_7Bit(); // seek table offset
        break;
    default: // "CT", "SE", "ST" and the unknown keys
        break;
    }
    Pass_Rest_Of_Element();
}

void File_MpcSv8::Read_Stream_Header()
{
    std::uint64_t samples = 0;
    std::uint8_t packed = 0, channels = 0;
    Pass_Bytes(4); // CRC
    Pass_Bytes(1); // stream version
    Take_Var_U64_7Bit(samples);
    Pass_Var_U64_7Bit(); // beginning silence
    Take_U8(packed);     // sampling-rate index (3 bits), max used bands (5 bits)
    Take_U8(channels);   // channels - 1 (4 bits), mid-side (1 bit), frames per audio packet (3 bits)
    if (!Current_Element_Is_Sound())
        return;
    // Indexes 4 to 7 have no rate: nothing is derived from one.
    const std::uint8_t index = packed >> 5;
    if (index < Mpc_Sampling_Rates.size()) {
        const std::uint64_t sampling_rate = Mpc_Sampling_Rates[index];
        Put_Field_Named_U64(Stream_Audio, 0, "SamplingRate", sampling_rate);
        if (samples != 0) {
            Put_Field_Named_U64(Stream_Audio, 0, "Duration", samples * 1000 / sampling_rate);
            const unsigned __int128 bits = (unsigned __int128)Input_Size * sampling_rate * 8 / samples;
            Put_Field_Named_U64(Stream_Audio, 0, "BitRate", bits > All_Ones ? All_Ones : std::uint64_t(bits));
        }
    }
    if (samples != 0)
        Put_Field_Named_U64(Stream_Audio, 0, "SamplingCount", samples);
    Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", (channels >> 4) + 1u);
    Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", 16);
}

void File_MpcSv8::Read_Encoder_Info()
{
    std::uint8_t profile_and_pns = 0, major = 0, minor = 0, build = 0;
    Take_U8(profile_and_pns); // profile (7 bits), PNS (1 bit)
    Take_U8(major);
    Take_U8(minor);
    Take_U8(build);
}

void File_MpcSv8::Read_Replay_Gain()
{
    std::uint16_t title_gain = 0, album_gain = 0;
    Pass_Bytes(1); // version
    Take_U16_BE(title_gain);
    Pass_Bytes(2); // title peak
    Take_U16_BE(album_gain);
    Pass_Bytes(2); // album peak
}

} // namespace QuorvintaLib
