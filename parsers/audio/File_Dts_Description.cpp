// File_Dts: the bit rate and the Audio stream's fields, the substream's values first
// and the core's after them.
#include "parsers/audio/File_Dts.h"

#include "config/Field_Index.h"
#include "parsers/audio/Dts_Tables.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

WideText Text(const std::string& utf8) { return WideText::Text_Of_Utf8(utf8); }

bool Begins_With(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Samples per substream frame, as a shift of the duration code, by sample rate code.
constexpr std::uint8_t Samples_Shift[16] = {7, 8, 9, 10, 11, 8, 9, 10, 11, 12, 7, 8, 9, 10, 11, 12};

} // namespace

// Returns 0 when the core's code gives no numeric rate (29 to 31, or 255 for unknown), and then
// leaves the substream's part out as well. Express is the exception: its base is 0 and the rate
// comes from the substream alone.
double File_Dts::Bit_Rate(bool with_substream) const
{
    const bool express = Profile == "Express";
    if (Bit_Rate_Code > 28 && !express)
        return 0;
    // Express is tested before the table is indexed because a stream without a core still has
    // Bit_Rate_Code 255, far beyond the 29 codes accepted here.
    const double base = express ? 0 : DtsBitRate_Table[Bit_Rate_Code];
    // Without a duration or a sample rate code from the substream's static fields, no frame
    // duration can be worked out, so only the base is returned.
    if (!with_substream || Hd_Duration_Code == 255 || Hd_Sampling_Code > 15)
        return base;
    // Hd_Duration_Code is stored as the field plus one, 1 to 8, so the divisor below is not 0.
    // Duration code 1 with sample rate code 12 gives 1 << 9 = 512 samples.
    const std::uint64_t samples = std::uint64_t(Hd_Duration_Code) << Samples_Shift[Hd_Sampling_Code];
    // Bits per frame times frames per second, multiplied first so that the integer division loses
    // less. At 48000 Hz, a frame of 2048 bytes and 512 samples gives 48000 * 2048 * 8 / 512 =
    // 1536000 bit/s.
    const std::uint64_t part = std::uint64_t(DtsHdSamplingRate_Table[Hd_Sampling_Code]) * Hd_Frame_Size * 8 / samples;
    return base + double(part);
}

// Lets the core follow the substream without repeating it: a core rate equal to the one already
// written adds nothing, while a different one is kept beside it.
void File_Dts::Put_Audio_If_Differs(std::size_t field, const std::string& value)
{
    const WideText text = Text(value);
    if (Read_Field(Stream_Audio, 0, I(field)) != text)
        Put_Field(Stream_Audio, 0, I(field), text);
}

// The substream's fields must be written before the core's, since Write_Core_Fields compares its
// values with what the stream already holds.
void File_Dts::On_Populate_Streams()
{
    Put_Field(Stream_General, 0, I(Field_General::Format), u"DTS");
    Create_Stream(Stream_Audio);
    Put_Field(Stream_Audio, 0, I(Field_Audio::Format), u"DTS");
    if (Repacked_Parser)
        return; // the nested parser's stream is taken over at the conclusion

    // The suffix tells an extended stream with a core from one without: "MA" becomes "MA / Core"
    // once a core frame was read. A plain core has no profile, or "ES" when its header sets that
    // flag.
    std::string profile = Profile;
    if (!profile.empty() && Core_Seen)
        profile += " / Core";
    if (profile.empty() && Es_Flag)
        profile = "ES";
    if (!profile.empty()) {
        Put_Field(Stream_Audio, 0, I(Field_Audio::Format_Profile), Text(profile));
        Put_Field(Stream_General, 0, I(Field_General::Format_Profile), Text(profile));
    }
    // Tests the member, not the local text with its suffix. "Express", "HD" and "96/24" therefore
    // keep the codec "DTS".
    const bool hd_codec = Begins_With(Profile, "MA") || Begins_With(Profile, "HRA");
    Put_Field(Stream_Audio, 0, I(Field_Audio::Codec), hd_codec ? u"DTS-HD" : u"DTS");

    Write_Substream_Fields();
    if (Core_Seen)
        Write_Core_Fields();
}

// Handles two exclusive cases. When the core announces a channel extension, only channel fields
// can be written and the function returns; otherwise the values of the last asset are written,
// each guarded by its own "unknown" value.
void File_Dts::Write_Substream_Fields()
{
    // Code 255 means that no core header was read, and counts as no LFE just like code 0.
    const bool lfe = Lfe_Code != 255 && Lfe_Code != 0;
    const bool extension_channels =
        Extension_Audio_Present && (Extension_Audio_Id == 0 || Extension_Audio_Id == 3 || Extension_Audio_Id == 6);
    if (extension_channels) {
        // XCh adds a back centre channel, XXCH may add a back pair.
        if (Extra_Channels == 1) {
            Put_Field_U8(Stream_Audio, 0, I(Field_Audio::Channel_s_), 7);
            Put_Field(Stream_Audio, 0, I(Field_Audio::ChannelPositions),
                      Text(std::string("Front: L C R, Side: L R, Back: C") + (lfe ? ", LFE" : "")));
            Put_Field(Stream_Audio, 0, I(Field_Audio::ChannelPositions_String2), Text(lfe ? "3/2/1.1" : "3/2/1.0"));
        } else if (Extra_Channels == 2) {
            Put_Field_U8(Stream_Audio, 0, I(Field_Audio::Channel_s_), 8);
            Put_Field(Stream_Audio, 0, I(Field_Audio::ChannelPositions),
                      Text(std::string("Front: L C R, Side: L R, Back: L R") + (lfe ? ", LFE" : "")));
            Put_Field(Stream_Audio, 0, I(Field_Audio::ChannelPositions_String2), Text(lfe ? "3/2/2.1" : "3/2/2.0"));
        }
        return;
    }
    if (Hd_Speaker_Mask != 0xFFFF) {
        Put_Field(Stream_Audio, 0, I(Field_Audio::ChannelPositions), Text(DtsSpeakerMask_PositionText(Hd_Speaker_Mask)));
        Put_Field(Stream_Audio, 0, I(Field_Audio::ChannelPositions_String2),
                  Text(DtsSpeakerMask_CountText(Hd_Speaker_Mask)));
    }
    if (Hd_Bit_Resolution != 255)
        Put_Field_U8(Stream_Audio, 0, I(Field_Audio::BitDepth), Hd_Bit_Resolution);
    // The asset's own rate takes precedence; the code set by the core's X96 block is used only
    // when no asset gave one. The unknown value 255 fails both range tests, so neither table is
    // indexed with it.
    if (Hd_Sampling_Code <= 15)
        Put_Field_U32(Stream_Audio, 0, I(Field_Audio::SamplingRate), DtsHdSamplingRate_Table[Hd_Sampling_Code]);
    else if (X96_Frequency_Code <= 15)
        Put_Field_U32(Stream_Audio, 0, I(Field_Audio::SamplingRate), DtsSamplingRate_Table[X96_Frequency_Code]);
    if (Hd_Channel_Count != 255)
        Put_Field_U8(Stream_Audio, 0, I(Field_Audio::Channel_s_), Hd_Channel_Count);
    const bool express = Profile == "Express";
    // Codes 29 to 31 stand for no number, so nothing is written here for them and
    // Write_Core_Fields puts a word instead.
    if (Bit_Rate_Code < 29 || express)
        Put_Field(Stream_Audio, 0, I(Field_Audio::BitRate), WideText::Text_Of_F64(Bit_Rate(true), 0));
    if (express)
        Put_Field(Stream_Audio, 0, I(Field_Audio::BitRate_Mode), u"CBR");
}

// Called only after a core frame was read, and after Write_Substream_Fields. A core of 16 bits
// under a 24-bit asset thus adds its depth as a second value.
void File_Dts::Write_Core_Fields()
{
    const bool express = Profile == "Express";
    Put_Audio_If_Differs(Field_Audio::BitRate_Mode, Begins_With(Profile, "MA") ? "VBR" : "CBR");
    if (Sampling_Frequency_Code <= 15)
        Put_Audio_If_Differs(Field_Audio::SamplingRate, std::to_string(DtsSamplingRate_Table[Sampling_Frequency_Code]));
    if (Bit_Rate_Code < 29 || express)
        Put_Audio_If_Differs(Field_Audio::BitRate, WideText::Text_Of_F64(Bit_Rate(false), 0).Encode_Utf8());
    else if (Bit_Rate_Code <= 31)
        Put_Audio_If_Differs(Field_Audio::BitRate, Bit_Rate_Code == 29 ? "Open" : Bit_Rate_Code == 30 ? "Variable" : "LossLess");
    if (Begins_With(Profile, "MA") || Bit_Rate_Code == 31)
        Put_Field(Stream_Audio, 0, I(Field_Audio::Compression_Mode), u"Lossless / Lossy", true);

    if (Channel_Arrangement != 255) {
        const bool lfe = Lfe_Code != 255 && Lfe_Code != 0;
        // The arrangement is a 6-bit code, but the table is used only for 0 to 15. Codes 16 to 63
        // keep these defaults, 8 channels and "User defined".
        unsigned count = 8;
        std::string positions = "User defined";
        std::string count_text;
        if (Channel_Arrangement < 16) {
            const Dts_Channel_Arrangement& row = DtsChannelArrangement_Table[Channel_Arrangement];
            // The table's count leaves out the LFE channel, so a row of 5 channels with LFE gives
            // 6.
            count = row.Count + (lfe ? 1 : 0);
            positions = row.Positions;
            count_text = row.Count_Text;
        }
        if (lfe) {
            positions += ", LFE";
            count_text += ".1";
        }
        Put_Audio_If_Differs(Field_Audio::Channel_s_, std::to_string(count));
        Put_Audio_If_Differs(Field_Audio::ChannelPositions, positions);
        if (!count_text.empty())
            Put_Audio_If_Differs(Field_Audio::ChannelPositions_String2, count_text);
    }
    // Resolution_Code holds the upper two of the three PCMR bits, 0 to 3; the test rejects only
    // the unknown value 255.
    if (Resolution_Code < 4)
        Put_Audio_If_Differs(Field_Audio::BitDepth, std::to_string(DtsBitDepth_Table[Resolution_Code]));
}

} // namespace QuorvintaLib
