#include "parsers/broadcast/File_Gxf_TimeCode.h"

#include "parsers/broadcast/File_Gxf.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Entry_Count = 504;
constexpr std::uint64_t Flags_Offset = Entry_Count * 8;

// Frames per second of the time code's frame digits: field rates (codes 1 to 3) count
// frames of two fields, and the drop-frame rates count as their whole neighbours.
std::uint32_t Time_Code_Fps(std::uint32_t code)
{
    double fps = Gxf_Frame_Rate(code);
    if (code >= 1 && code <= 3)
        fps /= 2;
    return std::uint32_t(File__Analyze::Round_Half_Up(fps));
}

} // namespace

File_Gxf_TimeCode::File_Gxf_TimeCode()
{
    Parser_Name = u"GXF";
    Level_Source_Ids[0] = 7;
    Level_Id_Digits[0] = 2;
    Demux_Level = 2;
}

void File_Gxf_TimeCode::On_Raw_Buffer()
{
    if (Element_Length != Payload_Size) {
        Pass_Rest_Of_Element();
        return;
    }
    const std::uint8_t* payload = Buffer + Parse_Offset;
    const std::uint32_t fps = Time_Code_Fps(Frame_Rate_Code);
    for (std::uint64_t i = 0; i < Entry_Count; ++i) {
        if (!((payload[Flags_Offset + i / 8] >> (i % 8)) & 1))
            continue;
        // BCD digits in the low bits of each byte (SMPTE 12M order: frames, seconds,
        // minutes, hours, units before tens).
        const std::uint8_t* e = payload + i * 8;
        const std::uint32_t frames = (e[1] & 0x03) * 10u + (e[0] & 0x0F);
        const std::int32_t hours = (e[7] & 0x03) * 10 + (e[6] & 0x0F);
        const std::int32_t minutes = (e[5] & 0x07) * 10 + (e[4] & 0x0F);
        const std::int32_t seconds = hours * 3600 + minutes * 60 + (e[3] & 0x07) * 10 + (e[2] & 0x0F);
        const std::int32_t frames_ms = fps != 0 ? std::int32_t(frames * 1000 / fps) : 0;
        if (Current_Element_Is_Sound() && First_Time_Code < 0)
            First_Time_Code = std::int64_t(seconds) * 1000 + frames_ms;
    }
    Pass_Rest_Of_Element();

    if (Current_Element_Is_Sound() && !Is_Populated() && First_Time_Code >= 0) {
        Confirm_Format();
        Populate_Streams();
        if (Parse_Speed < 1.0f)
            Enough_Seen();
    }
}

void File_Gxf_TimeCode::On_Populate_Streams()
{
    for (StreamCategory kind : {Stream_Video, Stream_Audio}) {
        const std::int32_t position = Create_Stream(kind);
        Put_Field_Named(kind, std::uint32_t(position), "Delay", WideText::Text_Of_S64(First_Time_Code));
        Put_Field_Named(kind, std::uint32_t(position), "Delay_Source", u"Container");
    }
}

} // namespace QuorvintaLib
