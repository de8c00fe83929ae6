/*
 * Turns one payload into values and, from the first sound one, a Video stream. On_Raw_Buffer
 * clears Reading, has the readers that Format selects fill it, and copies it to Complete just when
 * the element is still sound, so a damaged payload leaves the earlier values in place.
 * On_Populate_Streams takes the code from Complete, so that copy must come before
 * Populate_Streams. Format has to be set before feeding, as it picks both the layout and the
 * muxing name.
 */
#include "parsers/text/File_AfdBarData.h"

#include "parsers/text/AfdBarData_Names.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Format_Afd = 1;
constexpr std::uint32_t Format_Bar = 2;
constexpr std::uint32_t Format_St2016 = 3;

} // namespace

File_AfdBarData::File_AfdBarData()
{
    Parser_Name = u"AfdBarData";
    Takes_Container_Times = 1;
}

void File_AfdBarData::On_Raw_Buffer()
{
    Reading = Values{};
    Current_Entry().Whole = true; // one whole payload per feed
    Current_Entry().Untrusted = false;
    switch (Format) {
    case Format_Afd: Read_Afd_Data(); break;
    case Format_Bar: Read_Bar_Data(); break;
    case Format_St2016:
        Read_Afd_Data();
        Pass_Bytes(2); // reserved words
        Read_Bar_Data();
        break;
    default:
        Pass_Rest_Of_Element();
        return;
    }
    const bool sound = Current_Element_Is_Sound();
    Pass_Rest_Of_Element();
    if (!sound)
        return;
    Complete = Reading;
    if (!Is_Recognised()) {
        Confirm_Format();
        Populate_Streams();
    }
    // A damaged payload has returned above, so the analysis can end early just after a whole one.
    if (Parse_Speed < 1.0f)
        Enough_Seen();
}

void File_AfdBarData::Read_Afd_Data()
{
    Bits_Start();
    if (Format == Format_St2016) {
        // SMPTE ST 2016-3 user data word 1: reserved, AFD, aspect ratio, reserved.
        Pass_Bits(1);
        Take_Bits_U8(4, Reading.Afd_Code);
        Take_Bits_U8(1, Reading.Aspect_Ratio);
        Pass_Bits(2);
    } else {
        // ATSC A/53 Part 4 6.2.4 afd_data(): zero bit, active_format_flag, reserved.
        Expect_Bit_Zero();
        bool active_format_flag = false;
        Take_Bit(active_format_flag);
        Pass_Bits(6);
        // With the flag at 0 the data is a single byte and Afd_Code stays No_Code.
        if (active_format_flag) {
            Pass_Bits(4);
            Take_Bits_U8(4, Reading.Afd_Code);
        }
    }
    Bits_Stop();
}

void File_AfdBarData::Read_Bar_Data()
{
    // ATSC A/53 Part 4 6.2.3.2 bar_data(), also the bar words of SMPTE ST 2016-3.
    Bits_Start();
    bool flags[4] = {false, false, false, false};
    for (bool& flag : flags)
        Take_Bit(flag);
    Pass_Bits(4);
    std::uint16_t* const values[4] = {&Reading.Top_Bar_End, &Reading.Bottom_Bar_Start, &Reading.Left_Bar_End,
                                      &Reading.Right_Bar_Start};
    for (std::size_t i = 0; i < 4; ++i)
        if (flags[i]) {
            // Two one bits precede the 14-bit value: C0 84 gives 132. The largest value is 16383,
            // so none can be mistaken for No_Bar.
            Expect_Bit_One();
            Expect_Bit_One();
            Take_Bits_U16(14, *values[i]);
        }
    if (!flags[0] && !flags[1] && !flags[2] && !flags[3]) {
        std::uint32_t unused = 0; // two 16-bit fields; a read, so that a short payload shows
        Take_Bits_U32(32, unused);
    }
    Bits_Stop();
}

void File_AfdBarData::On_Populate_Streams()
{
    const std::int32_t created = Create_Stream(Stream_Video);
    if (created < 0 || Complete.Afd_Code == No_Code)
        return;
    const std::uint32_t position = std::uint32_t(created);
    Put_Field_Named_U8(Stream_Video, position, "ActiveFormatDescription", Complete.Afd_Code);
    // The payload's own aspect bit comes first. Only the ST 2016-3 form reads one, so A/53 data
    // falls back on Coded_Aspect; when that is 255 too, the code is written without its name or
    // muxing mode.
    const std::uint8_t aspect = Complete.Aspect_Ratio != No_Code ? Complete.Aspect_Ratio : Coded_Aspect;
    if (aspect == 255)
        return;
    const char* text = aspect ? AfdBarData_Name_16_9(Complete.Afd_Code) : AfdBarData_Name_4_3(Complete.Afd_Code);
    Put_Field_Named_Utf8(Stream_Video, position, "ActiveFormatDescription/String", text);
    if (Format == Format_Afd)
        Put_Field_Named_Utf8(Stream_Video, position, "ActiveFormatDescription_MuxingMode", "A/53");
    else if (Format == Format_St2016)
        Put_Field_Named_Utf8(Stream_Video, position, "ActiveFormatDescription_MuxingMode", "SMPTE ST 2016-3");
}

} // namespace QuorvintaLib
