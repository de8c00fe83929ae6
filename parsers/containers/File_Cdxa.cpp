// File_Cdxa: the header, the sector synchronisation, the sectors, and the streams of the
// nested analysis at the end. Sector layout: IEC 10149 (CD-ROM) mode 2 with the CD-ROM XA
// subheader; form 2 sectors carry 2324 bytes of user data and 4 error-detection bytes.
#include "parsers/containers/File_Cdxa.h"

#include <cstring>

#include "config/Instance_Settings.h"
#include "framework/Nested_Analysis.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Event_Parser_Code = 4;
constexpr std::uint64_t Header_Size = 44;
constexpr std::uint64_t Sector_Size = 2352;
constexpr std::uint64_t Sector_Header_Size = 12 + 4 + 8; // sync, header, subheader
constexpr std::uint64_t Form_2_Body_Size = 2328;
constexpr std::uint64_t Edc_Size = 4;
// Four consecutive sync patterns make a synchronisation: the last one ends here.
constexpr std::uint64_t Sync_Span = 3 * Sector_Size + 12;
constexpr std::uint8_t Sync_Pattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool Is_Sync(const std::uint8_t* p) { return std::memcmp(p, Sync_Pattern, sizeof Sync_Pattern) == 0; }

} // namespace

File_Cdxa::File_Cdxa()
{
    Parser_Name = u"CDXA";
    Level_Source_Ids[0] = Event_Parser_Code;
    Level_Id_Digits[0] = 0; // no stream id of its own
    // Each sector's user data is a frame of the container.
    Demux_Level = 2;
    Needs_Sync = true;
    Nesting_Depth = Current_Nesting_Depth();
}

File_Cdxa::~File_Cdxa() = default;

bool File_Cdxa::Check_File_Header()
{
    if (Sat_Sub(Buffer_Length, Parse_Offset) < Header_Size)
        return false;
    const std::uint8_t* p = Buffer + Parse_Offset;
    const bool header = std::memcmp(p, "RIFF", 4) == 0 && std::uint64_t(Le32(p + 4)) == std::uint64_t(Le32(p + 40)) + 36
                        && std::memcmp(p + 8, "CDXAfmt ", 8) == 0 && Le32(p + 16) == 16
                        && std::memcmp(p + 26, "XA", 2) == 0 && std::memcmp(p + 36, "data", 4) == 0;
    if (header)
        return true;
    Refuse_Format();
    return false;
}

void File_Cdxa::Read_File_Header()
{
    // "RIFF", size, "CDXA", "fmt ", 16, owner and group ids, attributes, "XA", file number
    // and reserved bytes, "data", size: all tested already.
    Pass_Bytes(Header_Size);
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    if (Nesting_Depth >= Nesting_Limit) {
        Nesting_Limited = true;
        return;
    }
    Nested = Make_Nested_Analysis();
    if (!Nested)
        return;
    // The inner format is looked for in the first mebibyte of user data.
    Nested->Apply_Option(u"FormatDetection_MaximumOffset", u"1048576");
    Nested->Input_Start_At(Input_Size, Sat_Add(Input_Position(), Element_Cursor));
}

bool File_Cdxa::Find_Sync_Point()
{
    const std::uint8_t* b = Buffer;
    std::uint64_t p = Parse_Offset;
    for (; Sat_Add(p, Sync_Span) <= Buffer_Length; ++p)
        if (Is_Sync(b + p) && Is_Sync(b + p + Sector_Size) && Is_Sync(b + p + 2 * Sector_Size)
            && Is_Sync(b + p + 3 * Sector_Size)) {
            Parse_Offset = p;
            return true;
        }
    Parse_Offset = p;
    return false;
}

bool File_Cdxa::Verify_Sync_Point()
{
    if (Sat_Sub(Buffer_Length, Parse_Offset) < sizeof Sync_Pattern)
        return false;
    if (!Is_Sync(Buffer + Parse_Offset))
        In_Sync = false;
    return true;
}

void File_Cdxa::Read_Element_Header()
{
    Pass_Bytes(Sector_Header_Size);
    Set_Element_Id(0);
    Set_Element_Total_Size(Sector_Size);
}

void File_Cdxa::Read_Element_Body()
{
    if (!Nested && !Nesting_Limited) {
        Refuse_Format();
        return;
    }
    // Form 2: the user data, then the error-detection code. A body of another size, the
    // last sector cut short by the end of the file, is user data as a whole.
    const std::uint64_t body_size = Element_Length;
    const std::uint64_t user_size = body_size == Form_2_Body_Size ? body_size - Edc_Size : body_size;
    const std::uint8_t* user = Buffer + Parse_Offset;
    const std::uint64_t user_position = Input_Position();
    Pass_Bytes(user_size);
    if (body_size == Form_2_Body_Size)
        Pass_Bytes(Edc_Size);

    if (Nested) {
        Nested->Input_Position_Note(user_position);
        Nested_Status = Nested->Input_Bytes(user, std::size_t(user_size));
        const std::uint64_t wanted = Nested->Input_Wanted_Position();
        if (wanted != All_Ones) {
            Jump_To_Offset(wanted);
        } else if ((Nested_Status & Status_Populated) && Input_Size != All_Ones) {
            // Once the inner parser has what it needs from the start, the rest is read as
            // far from the end as it came from the start (its duration, say). Measured at
            // the end of this sector, so that where the blocks were cut does not matter.
            const std::uint64_t reached = Sat_Add(user_position, body_size);
            if (reached < Input_Size / 2)
                Jump_To_Offset_From_End(reached);
        }
    }
    Emit_Demux_Event(user_size, user, 0);
}

void File_Cdxa::Erase_Inner_Durations()
{
    // The General and video durations of the inner analysis count only the sectors that
    // were read. They go, with what was measured from them (the frame count, the overall
    // bit rate), and the completion is told not to make them again from the sizes and
    // rates left.
    static constexpr const char* Duration_Fields[] = {"Duration",         "Duration/String",  "Duration/String1",
                                                      "Duration/String2", "Duration/String3", "Duration/String4",
                                                      "Duration/String5"};
    static constexpr const char* General_Measured[] = {"OverallBitRate", "OverallBitRate/String"};
    static constexpr const char* Video_Measured[] = {"FrameCount"};
    const auto erase = [this](StreamCategory kind, const auto& names) {
        if (Count_Items(kind) == 0)
            return;
        for (const char* name : names) {
            Erase_Field_Named(kind, 0, name);
            Keep_Empty_At_Settle(kind, 0, name);
        }
    };
    erase(Stream_General, Duration_Fields);
    erase(Stream_General, General_Measured);
    erase(Stream_Video, Duration_Fields);
    erase(Stream_Video, Video_Measured);
}

void File_Cdxa::On_Conclude()
{
    if (!Nested && !Nesting_Limited)
        return;
    bool recognised = false;
    if (Nested)
        Nested->Visit_Parser([&](File__Analyze& parser) { recognised = parser.Is_Recognised(); });
    if (recognised) {
        Nested->Input_End();
        const WideText inner = Nested->Field_By_Name(Stream_General, 0, u"Format");
        Absorb_Instance_Streams(Nested.get());
        Put_Field_Named(Stream_General, 0, "Format", u"CDXA/" + inner, true);
        Erase_Inner_Durations();
    } else {
        Put_Field_Named(Stream_General, 0, "Format", u"CDXA");
    }
    if (!File_Name.empty())
        Nested.reset();
}

} // namespace QuorvintaLib
