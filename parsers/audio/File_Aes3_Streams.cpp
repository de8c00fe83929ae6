// File_Aes3: the stream fields: the payload parser's streams or the PCM stream, the
// SMPTE 302M sample rate estimated from the payload sizes and times, the rate of the
// whole AES3 carriage, and the word form.
#include "parsers/audio/File_Aes3.h"

#include "config/Field_Index.h"

namespace QuorvintaLib {

namespace {

struct Channel_Layout {
    const char16_t* Positions;
    const char16_t* Counts;
};
constexpr Channel_Layout Smpte302_Layouts[4] = {
    {u"Front: L R", u"2/0/0.0"},
    {u"Front: L C R, LFE", u"3/0/0.1"},
    {u"Front: L C R, Side: L R, LFE", u"3/2/0.1"},
    {u"Front: L C R, Side: L R, Back: L R, LFE", u"3/2/2.1"},
};

// An estimated rate within these bounds (inclusive) is the standard rate.
struct Rate_Snap {
    std::uint64_t Low, High, Rate;
};
constexpr Rate_Snap Rate_Snaps[] = {
    {7841, 8159, 8000},       {15681, 16319, 16000},   {31361, 32639, 32000},   {62721, 65279, 64000},
    {10805, 11245, 11025},    {21610, 22490, 22050},   {43219, 44981, 44100},   {86437, 89963, 88200},
    {11761, 12239, 12000},    {23521, 24479, 24000},   {47041, 48959, 48000},   {94081, 97919, 96000},
    {188161, 195839, 192000},
};

} // namespace

const char16_t* Aes3_PositionText(std::uint8_t channels_code) { return Smpte302_Layouts[channels_code & 3].Positions; }
const char16_t* Aes3_CountText(std::uint8_t channels_code) { return Smpte302_Layouts[channels_code & 3].Counts; }

void File_Aes3::Populate_Smpte302_Rate(std::uint64_t& rate, std::uint64_t& bit_rate) const
{
    rate = 0;
    bit_rate = 0;
    const std::uint64_t first = First_Show_Time;
    const std::uint64_t last = Frame_Info.Show_Time;
    if (!From_Smpte302 || Frame_Count == 0 || Frame_Size == All_Ones || first == All_Ones || last == All_Ones
        || last <= first)
        return;
    const unsigned __int128 b = Smpte302_Bits_Code;
    const unsigned __int128 channels = unsigned(Smpte302_Channels_Code) * 2 + 2;
    unsigned __int128 r = static_cast<unsigned __int128>(Frame_Count - 1) * Frame_Size * 8000000000u / (last - first);
    r = r * (b + 4) / (b + 5) / channels / ((b + 4) * 4);
    if (r > All_Ones)
        return;
    rate = std::uint64_t(r);
    for (const Rate_Snap& snap : Rate_Snaps)
        if (rate >= snap.Low && rate <= snap.High)
            rate = snap.Rate;
    const unsigned __int128 bits = static_cast<unsigned __int128>(rate) / (b + 4) * (b + 4) * 4 * (b + 5) * channels;
    bit_rate = bits > All_Ones ? All_Ones : std::uint64_t(bits);
}

void File_Aes3::On_Populate_Streams()
{
    std::uint64_t rate = 0;
    std::uint64_t bit_rate = 0;
    Populate_Smpte302_Rate(rate, bit_rate);

    if (Payload_Parser && Payload_Parser->Is_Recognised() && !Payload_Parser->Is_Populated()) {
        Payload_Parser->Populate_Streams();
        Absorb_Parser_Streams(Payload_Parser.get());
        // A payload parser that describes its stream only at the end (MPEG audio) still
        // gives the burst rate, and with it the carriage rate and the duration.
        Take_Burst_Rate(*Payload_Parser);
    } else if (Data_Type == 255) {
        if (Plain_Pcm) {
            Create_Stream(Stream_Audio);
            Put_Field_Named(Stream_Audio, 0, "Format", u"PCM");
            Put_Field_Named(Stream_Audio, 0, "Codec", u"PCM");
            if (Endianness != 0)
                Put_Field_Named(Stream_Audio, 0, "Format_Settings_Endianness", Endianness == 'B' ? u"Big" : u"Little");
        }
    } else {
        const Aes3_Data_Type& type = Aes3DataType_Table(Data_Type);
        if (Read_Field_Named(Stream_Audio, 0, "Format").empty() && type.Kind != Stream_None) {
            const std::int32_t position = Create_Stream(type.Kind);
            if (position >= 0)
                Put_Field_Named(type.Kind, std::uint32_t(position), "Format", type.Format);
        }
    }

    if (Count_Items(Stream_Audio) == 0) {
        Create_Stream(Stream_Audio);
        Put_Field_Named(Stream_Audio, 0, "Format", u"PCM");
        if (From_Smpte302) {
            Put_Field_Named(Stream_Audio, 0, "MuxingMode", u"AES3");
            Put_Field_Named(Stream_Audio, 0, "Codec", u"AES3");
            Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", unsigned(Smpte302_Channels_Code) * 2 + 2);
            Put_Field_Named(Stream_Audio, 0, "ChannelPositions", Aes3_PositionText(Smpte302_Channels_Code));
            Put_Field(Stream_Audio, 0, std::int32_t(Field_Audio::ChannelPositions_String2),
                      Aes3_CountText(Smpte302_Channels_Code));
            Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", unsigned(Smpte302_Bits_Code) * 4 + 16);
            if (rate != 0) {
                Put_Field_Named_U64(Stream_Audio, 0, "SamplingRate", rate);
                Put_Field_Named_U64(Stream_Audio, 0, "BitRate", bit_rate);
            }
        }
    }
    Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", u"CBR", true);
    // The outermost parser in a container says how the payload was carried, whether it
    // read the bursts itself or through a nested parser.
    if (Is_Child && !Is_Nested && Burst_Found && !Plain_Pcm)
        Put_Field_Named(Stream_Audio, 0, "MuxingMode", u"AES3", true);

    if (Count_Items(Stream_Audio) == 1 && Read_Field_Named(Stream_Audio, 0, "BitRate").empty() && bit_rate != 0)
        Put_Field_Named_U64(Stream_Audio, 0, "BitRate", bit_rate);
    if (!Is_Child && Burst_Period != All_Ones && Burst_Period != 0 && Burst_Rate > 0) {
        std::uint64_t overall = Round_Half_Up(double(Burst_Period) * 8 * Burst_Rate);
        const double sampling_rate = Read_Field_Named(Stream_Audio, 0, "SamplingRate").Parse_F64();
        if (Container_Bits != 0 && sampling_rate > 0) {
            // Two channels of words at the sampling rate, or four times that: an E-AC-3
            // burst repeats every 6144 link frames for its 1536 samples (IEC 61937-3).
            for (const double factor : {1.0, 4.0}) {
                const double carriage = double(Container_Bits) * sampling_rate * 2 * factor;
                const double ratio = double(overall) / carriage;
                if (ratio >= 0.99 && ratio <= 1.01)
                    overall = Round_Half_Up(carriage);
            }
        }
        Put_Field_Named_U64(Stream_General, 0, "OverallBitRate", overall, true);
    }

    const std::uint32_t audio_count = Count_Items(Stream_Audio);
    if (From_Mxf_Element) {
        for (std::uint32_t s = 0; s < audio_count; ++s)
            Put_Field_Named(Stream_Audio, s, "Format_Settings_Endianness", u"Little", true);
    } else if (Burst_Found && !Is_Nested && !Plain_Pcm) {
        for (std::uint32_t s = 0; s < audio_count; ++s) {
            if (Endianness != 0)
                Put_Field_Named(Stream_Audio, s, "Format_Settings_Endianness", Endianness == 'B' ? u"Big" : u"Little",
                                true);
            Put_Field_Named_U32(Stream_Audio, s, "Format_Settings_Mode", Container_Bits, true);
            if (Read_Field_Named(Stream_Audio, s, "BitDepth").empty())
                Put_Field_Named_U32(Stream_Audio, s, "BitDepth", Stream_Bits);
        }
    }

    // Counts by frame size only where a frame is a burst: a top parser without bursts
    // has no frame of its own.
    if (!Is_Child && Input_Size != All_Ones && Burst_Period != All_Ones && Frame_Size != All_Ones
        && Frame_Size != 0) {
        for (std::uint32_t s = 0; s < audio_count; ++s)
            Put_Field_Named_U64(Stream_Audio, s, "FrameCount", Input_Size / Frame_Size, true);
        const std::uint64_t data = Sat_Sub(Input_Size, Bytes_Before_Sync) / Frame_Size * Frame_Size;
        Put_Field_Named_U64(Stream_General, 0, "DataSize", data, true);
    }
}

} // namespace QuorvintaLib
