/*
 * Reads the fixed stream version 7 header and writes the audio fields from it, with the duration
 * and bit rate derived from the frame count. The sampling rate and profile share one packed byte,
 * whose parts index the two tables here. The end of the header then hands over to the search for
 * tags.
 */
#include "parsers/audio/File_Mpc.h"

namespace QuorvintaLib {

const std::array<std::uint16_t, 4> Mpc_Sampling_Rates = {44100, 48000, 37800, 32000};

const std::array<const char16_t*, 16> Mpc_Profile_Names = {
    u"no profile",
    u"Unstable/Experimental",
    u"",
    u"",
    u"",
    u"Below Telephone (q=0)",
    u"Below Telephone (q=1)",
    u"Telephone (q=2)",
    u"Thumb (q=3)",
    u"Radio (q=4)",
    u"Standard (q=5)",
    u"Xtreme (q=6)",
    u"Insane (q=7)",
    u"BrainDead (q=8)",
    u"Above BrainDead (q=9)",
    u"Above BrainDead (q=10)",
};

WideText Mpc_Encoder_Text(std::uint8_t version)
{
    WideText text;
    text.Format_F32(float(version) / 100, 2);
    // Versions that are multiples of 10 get no suffix; for the others the parity of the number
    // decides.
    if (version % 10 != 0)
        text += (version % 2 == 0) ? u" Beta" : u" Alpha";
    return text;
}

File_Mpc::File_Mpc() : File__Tagged_Audio(Tagged_Audio_Kind::Mpc) { Parser_Name = u"Mpc"; }

void File_Mpc::Read_File_Header()
{
    constexpr std::uint64_t Header_Size = 25;
    std::uint32_t frames = 0;
    std::uint8_t profile_and_rate = 0, encoder = 0;
    Pass_Bytes(4); // "MP+", stream version
    Take_U32_LE(frames);
    Pass_Bytes(2);
    Take_U8(profile_and_rate); // profile (4 bits), link (2 bits), sampling-rate index (2 bits)
    Pass_Bytes(1);
    Pass_Bytes(8); // title and album gains and peaks
    Pass_Bytes(4); // true gapless, last frame length, fast seeking
    Take_U8(encoder);
    if (!Current_Element_Is_Sound())
        return;
    // The mask leaves 0 to 3, so the index stays inside the four rates and the divisor below is
    // not zero.
    const std::uint32_t sampling_rate = Mpc_Sampling_Rates[profile_and_rate & 0x3];
    Recognise_Audio();
    Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", sampling_rate);
    Put_Field_Named_U32(Stream_Audio, 0, "SamplingCount", frames * 1152u);
    Put_Field_Named(Stream_Audio, 0, "Format", u"Musepack SV7");
    Put_Field_Named(Stream_Audio, 0, "Codec", u"SV7");
    Put_Field_Named(Stream_Audio, 0, "Codec_Settings", Mpc_Profile_Names[profile_and_rate >> 4]);
    Put_Field_Named(Stream_Audio, 0, "Encoded_Library", Mpc_Encoder_Text(encoder));
    Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", 16);
    Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", 2); // stream version 7 codes two channels only
    // A frame holds 1152 samples, and 1152000 includes the factor for milliseconds: 1000 frames at
    // 48000 Hz last 24000 ms.
    Put_Field_Named_U64(Stream_Audio, 0, "Duration", std::uint64_t(frames) * 1152000 / sampling_rate);
    if (frames != 0) {
        const std::uint64_t payload = Sat_Sub(Input_Size, Header_Size);
        // Payload bits divided by the duration in seconds: 576000 bytes over those 1000 frames
        // give 192000 bit/s. The product is formed in 128 bits because it can exceed 64, and the
        // result is capped when written.
        const unsigned __int128 bits = (unsigned __int128)payload * sampling_rate * 8 / frames / 1152;
        Put_Field_Named_U64(Stream_Audio, 0, "BitRate", bits > All_Ones ? All_Ones : std::uint64_t(bits));
    }
    End_Audio_Keep_Tag_Search("Header");
}

} // namespace QuorvintaLib
