// File_DvDif: the stream description, written once the first whole frames were seen
// (or at the end of the input), and the recording date written at the end.
#include "parsers/broadcast/File_DvDif.h"

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"
#include "parsers/text/Caption_Decoder_Streams.h"
#include "parsers/text/File_Eia608.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

// Share of the video payload in a DIF sequence: 134 of 150 blocks, 76 of 80 bytes.
double Video_Share(double rate) { return rate * 134 / 150 * 76 / 80; }

} // namespace

void File_DvDif::On_Populate_Streams()
{
    Fold_Frame_Channels(); // the frame under way counts too (a file of one frame)
    Put_Field(Stream_General, 0, I(Field_General::Format), u"DV", true);
    Describe_Video();
    Describe_Audio();
    Describe_Container_Bit_Rate();
    if (!Camera_Text.empty())
        Put_Field(Stream_Video, 0, I(Field_Video::Encoded_Library_Settings), Camera_Text);
    Describe_Commercial_Name(Video_Stype == 20 || Video_Stype == 21 || Video_Stype == 24);
    Describe_Time_Code();
    Describe_Captions();
}

void File_DvDif::Describe_Video()
{
    using namespace Field_Video;
    const std::int32_t created = Create_Stream(Stream_Video);
    if (created < 0)
        return;
    const std::uint32_t v = std::uint32_t(created);
    Put_Field(Stream_Video, v, I(Format), u"DV");
    Put_Field(Stream_Video, v, I(Codec), u"DV");
    Put_Field(Stream_Video, v, I(Standard), Video_50Hz ? u"PAL" : u"NTSC");
    Put_Field(Stream_Video, v, I(BitDepth), u"8");

    // Picture size by the VAUX source STYPE (IEC 61834-4, SMPTE 370M for the HD sizes).
    bool hd_size = false;
    switch (Video_Stype) {
    case 0:
    case 4:
        Put_Field_U32(Stream_Video, v, I(Width), 720);
        Put_Field_U32(Stream_Video, v, I(Height), Video_50Hz ? 576 : 480);
        break;
    case 20:
    case 21:
        Put_Field_U32(Stream_Video, v, I(Width), Video_50Hz ? 1440 : 1280);
        Put_Field_U32(Stream_Video, v, I(Height), Video_Stype == 20 ? 1080 : 1035);
        hd_size = true;
        break;
    case 24:
        Put_Field_U32(Stream_Video, v, I(Width), 960);
        Put_Field_U32(Stream_Video, v, I(Height), 720);
        hd_size = true;
        break;
    default:
        break;
    }

    // 720-line HD is progressive at twice its system's frame rate (SMPTE 370M).
    const bool hd_720 = Video_Stype == 24;
    Put_Field_F64(Stream_Video, v, I(FrameRate), (Video_50Hz ? 25.0 : 29.97) * (hd_720 ? 2 : 1), 3);
    Put_Field(Stream_Video, v, I(FrameRate_Mode), u"CFR");

    if (Vaux_Control_Seen) {
        if ((Fsc_Seen && Id1_Bit2_Clear_Seen) || hd_720) {
            if (Video_Stype == 20 || Video_Stype == 21) {
                Put_Field(Stream_Video, v, I(ScanType), u"Interlaced");
                Put_Field(Stream_Video, v, I(Interlacement), u"Interlaced");
            } else if (Video_Stype == 24) {
                Put_Field(Stream_Video, v, I(ScanType), u"Progressive");
                Put_Field(Stream_Video, v, I(Interlacement), u"Progressive");
            }
        } else if (Interlace_Flag) {
            Put_Field(Stream_Video, v, I(ScanType), u"Interlaced");
            static constexpr const char16_t* orders[4] = {u"Top field only", u"Bottom field only", u"TFF", u"BFF"};
            Put_Field(Stream_Video, v, I(ScanOrder), orders[(Field_Flag_Ff << 1) | Field_Flag_Fs]);
            Put_Field(Stream_Video, v, I(Interlacement), u"Interlaced");
        } else {
            Put_Field(Stream_Video, v, I(ScanType), u"Progressive");
            Put_Field(Stream_Video, v, I(Interlacement), u"PFF");
        }
        // DISP of the VAUX source control pack; 7 defers to AP3 of the subcode.
        double ratio = 0;
        if (Display_Code == 0 || Display_Code == 4)
            ratio = 4.0 / 3;
        else if (Display_Code == 1 || Display_Code == 2)
            ratio = 16.0 / 9;
        else if (Display_Code == 7 && Subcode_Ap3 == 0)
            ratio = 16.0 / 9;
        else if (Display_Code == 7 && Subcode_Ap3 == 7)
            ratio = 4.0 / 3;
        if (ratio != 0)
            Put_Field_F64(Stream_Video, v, I(DisplayAspectRatio), ratio, 3);
    }

    // 625/50 at 25 Mbit/s samples 4:2:0 (IEC 61834, APT 0) or 4:1:1 (SMPTE 314M): only a
    // header block tells. Without one (the AVI stream information carries packs alone)
    // the sampling is not known.
    if (Fsc_Seen)
        Put_Field(Stream_Video, v, I(Colorimetry), u"4:2:2");
    else if (Video_Stype == 0 && !Video_50Hz)
        Put_Field(Stream_Video, v, I(Colorimetry), u"4:1:1");
    else if (Video_Stype == 0 && Apt != 0xFF)
        Put_Field(Stream_Video, v, I(Colorimetry), Apt == 0 ? u"4:2:0" : u"4:1:1");

    Describe_Bit_Rate(hd_size);
}

void File_DvDif::Describe_Bit_Rate(bool hd_size)
{
    using namespace Field_Video;
    const std::uint32_t v = 0;
    // The HD sizes count their channels as the others do; a 720-line DIF frame comes
    // twice as often (SMPTE 370M): all are 100 Mbit/s streams.
    if (Channel_Frame_Bytes != 0 && (!hd_size || Fsc_Seen)) {
        double rate = double(Channel_Frame_Bytes) * 8 * (Dsf ? 25.0 : 29.97002997002997);
        if (Fsc_Seen && Id1_Bit2_Clear_Seen)
            rate *= 4;
        else if (Fsc_Seen)
            rate *= 2;
        if (Video_Stype == 24)
            rate *= 2;
        if (rate != 0) {
            if (Is_Child)
                Put_Field_F64(Stream_Video, v, I(BitRate_Encoded), rate, 0);
            else
                Put_Field_F64(Stream_General, 0, I(Field_General::OverallBitRate), rate, 0);
        }
        Put_Field_F64(Stream_Video, v, I(Fsc_Seen && Id1_Bit2_Clear_Seen ? BitRate_Maximum : BitRate),
                      Video_Share(rate), 0);
    }
}

void File_DvDif::Describe_Audio()
{
    if (!Config || !Config->Read_DvDif_DisableAudioIfIsInContainer()) {
        for (const Audio_Record& record : Audio_Streams) {
            const std::int32_t created = Create_Stream(Stream_Audio);
            if (created < 0)
                break;
            for (const auto& [name, value] : record.Fields)
                Put_Field_Named(Stream_Audio, std::uint32_t(created), name.c_str(), value, true);
            Put_Field(Stream_Audio, std::uint32_t(created), I(Field_Audio::BitRate_Encoded), u"0");
        }
    }
}

void File_DvDif::Describe_Container_Bit_Rate()
{
    // A container's bit rate near a nominal DV rate (2% either way) names the stream's.
    using namespace Field_Video;
    if (Container_Bit_Rate != 0 && Read_Field(Stream_Video, 0, I(BitRate)).empty()) {
        static constexpr struct {
            double Low, High;
            std::uint32_t Video, Encoded;
        } bands[] = {{28224000, 29376000, 24441600, 28800000},
                     {56448000, 58752000, 48883200, 57600000},
                     {112896000, 117504000, 97766400, 115200000}};
        for (const auto& band : bands)
            if (Container_Bit_Rate >= band.Low && Container_Bit_Rate <= band.High) {
                Put_Field_U32(Stream_Video, 0, I(BitRate), band.Video);
                Put_Field_U32(Stream_Video, 0, I(BitRate_Encoded), band.Encoded);
                break;
            }
    }
}

void File_DvDif::Describe_Commercial_Name(bool hd_size)
{
    using namespace Field_Video;
    const auto name = [this](const char16_t* text) {
        Put_Field(Stream_General, 0, I(Field_General::Format_Commercial_IfAny), text);
        Put_Field(Stream_Video, 0, I(Format_Commercial_IfAny), text);
    };
    if (!Fsc_Seen && !hd_size) {
        const WideText colorimetry = Read_Field(Stream_Video, 0, I(Colorimetry));
        const bool pal = Read_Field(Stream_Video, 0, I(Standard)) == u"PAL";
        // SMPTE 314M samples 25 Mbit/s 625/50 as 4:1:1: a 4:2:0 stream is consumer DV
        // (IEC 61834) whatever its AAUX locked-mode flag says.
        const bool consumer_sampling = pal && colorimetry == u"4:2:0";
        if ((Aaux_Lf && !consumer_sampling) || (pal && colorimetry == u"4:1:1"))
            name(u"DVCPRO");
        Put_Field(Stream_Video, 0, I(BitRate_Mode), u"CBR");
    } else if (Fsc_Seen && !Id1_Bit2_Clear_Seen && !hd_size) {
        name(u"DVCPRO 50");
        Put_Field(Stream_Video, 0, I(BitRate_Mode), u"CBR");
    } else {
        // DVCPRO HD samples are 8 bits (SMPTE 370M), as in the other DV systems.
        name(u"DVCPRO HD");
    }
}

void File_DvDif::Describe_Time_Code()
{
    if (First_Time_Code_Ms == All_Ones)
        return;
    Put_Field_U64(Stream_Video, 0, I(Field_Video::Delay), First_Time_Code_Ms);
    Put_Field(Stream_Video, 0, I(Field_Video::Delay_Source), u"Stream");
    const std::uint32_t audio_count = Count_Items(Stream_Audio);
    for (std::uint32_t a = 0; a < audio_count; ++a) {
        Put_Field_U64(Stream_Audio, a, I(Field_Audio::Delay), First_Time_Code_Ms);
        Put_Field(Stream_Audio, a, I(Field_Audio::Delay_Source), u"Stream");
    }
}

void File_DvDif::Describe_Captions()
{
    for (const auto& decoder : Caption_Parsers)
        Absorb_Caption_Decoder(*this, *decoder);
}

void File_DvDif::On_Conclude()
{
    if (Recorded_Date_Text.empty())
        return;
    WideText value = Recorded_Date_Text;
    if (Recorded_Time_Text.size() > 4)
        value += u" " + Recorded_Time_Text;
    if (Count_Items(Stream_General) == 0)
        Create_Stream(Stream_General);
    Put_Field(Stream_General, 0, I(Field_General::Recorded_Date), value, true);
}

} // namespace QuorvintaLib
