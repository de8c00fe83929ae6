// File_Mxf: content-package system items (SMPTE 385M, 394M), the system scheme set with
// its time codes, the language of a DMS-1 framework (SMPTE 380M) and two sets
// registered by organisations. Only the start time codes and the language are kept; the
// system items also tell where the essence of an edit unit starts (System_Item_Size).
#include "parsers/broadcast/File_Mxf.h"

#include "config/Options_PerFile.h"

namespace QuorvintaLib {

namespace {

// Content package rates of SMPTE 385M, by the 5-bit rate code; 0 unknown.
constexpr double Package_Rates[] = {0, 24, 25, 30, 48, 50, 60, 72, 75, 90, 96, 100, 120};

// A system metadata pack of SMPTE 385M's fixed size: 7 bytes of header, the label and
// the creation and user date stamps of 17 bytes each.
constexpr std::uint64_t Fixed_Pack_Size = 7 + 16 + 17 + 17;

// The DMS-1 primary extended spoken language (SMPTE 380M).
constexpr OrnLib::Unsigned128 Language_Label =
    OrnLib::Unsigned128::From_Halves(0x060E2B3401010107ull, 0x0301010203110000ull);

} // namespace

std::int64_t File_Mxf::Take_Time_Code_Ms(double frame_rate)
{
    std::uint8_t frames_byte;
    std::uint8_t seconds_byte;
    std::uint8_t minutes_byte;
    std::uint8_t hours_byte;
    Take_U8(frames_byte);
    Take_U8(seconds_byte);
    Take_U8(minutes_byte);
    Take_U8(hours_byte);
    Pass_Bytes(4); // binary groups
    const int frames = ((frames_byte >> 4) & 0x3) * 10 + (frames_byte & 0xF);
    const int seconds = ((seconds_byte >> 4) & 0x7) * 10 + (seconds_byte & 0xF);
    const int minutes = ((minutes_byte >> 4) & 0x7) * 10 + (minutes_byte & 0xF);
    const int hours = ((hours_byte >> 4) & 0x3) * 10 + (hours_byte & 0xF);
    std::int64_t ms = (std::int64_t(seconds) + 60 * std::int64_t(minutes) + 3600 * std::int64_t(hours)) * 1000;
    if (frame_rate != 0)
        ms += OrnLib::Round_F64_To_S64(frames * 1000.0 / frame_rate);
    return ms;
}

void File_Mxf::Read_System_Metadata_Pack()
{
    // Once per parser: a system item before the body offset of its partition.
    if (!System_Item_Checked) {
        if (Partitions_Pos < Partitions.size()) {
            const Partition& partition = Partitions[Partitions_Pos];
            if (Input_Position() < Sat_Add(partition.Position, partition.Body_Offset))
                No_System_Item = false;
        }
        System_Item_Checked = true;
    }
    Note_System_Item_Start(Element_Start());

    std::uint8_t bitmap;
    std::uint8_t rate;
    std::uint8_t type;
    Take_U8(bitmap);
    Take_U8(rate);
    Take_U8(type);
    Pass_Bytes(2); // channel handle
    Pass_Bytes(2); // continuity count
    if (Element_Length == Fixed_Pack_Size) {
        // The pack of fixed size holds the label and both stamps whatever the bitmap
        // says (writers clear the creation bit and still leave its 17 bytes): the user
        // stamp stands at offset 40.
        Pass_Bytes(16 + 17);
    } else {
        if (bitmap & 0x40) {
            Unsigned128 label;
            Take_Ul(label);
        }
        if (bitmap & 0x20) { // creation date stamp
            Pass_Bytes(1);
            Pass_Bytes(16);
        }
    }
    if (bitmap & 0x10) { // user date stamp: a time code
        const std::uint8_t code = (rate >> 1) & 0x1F;
        double frame_rate = code < std::size(Package_Rates) ? Package_Rates[code] : 0;
        if (rate & 0x01)
            frame_rate = frame_rate * 1000 / 1001;
        std::uint8_t stamp_type;
        Take_U8(stamp_type);
        const std::int64_t ms = Take_Time_Code_Ms(frame_rate);
        Pass_Bytes(8);
        if (Current_Element_Is_Sound() && SDTI_Start_Ms == -1)
            SDTI_Start_Ms = ms;
    }
    if (System_Item_Size == 0)
        System_Item_Size_Pending = true;
}

void File_Mxf::Read_System_Item_Element()
{
    while (Element_Cursor < Element_Length) {
        Push_Element();
        std::uint8_t tag;
        std::uint16_t length;
        Take_U8(tag);
        Take_U16_BE(length);
        const std::uint64_t item_end = Sat_Add(Element_Cursor, length);
        Unsigned128 label;
        Take_Ul(label);
        if (tag == 0x83) {
            Pass_Bytes(16);
            Unsigned128 value;
            Take_U128_BE(value);
            Take_Ul(label);
        } else if (tag == 0x88) {
            // Each step takes at least the BER byte, or distrusts the element.
            while (Element_Cursor < item_end && Current_Element_Is_Sound()) {
                std::uint64_t size;
                Take_Ber_Length(size);
                Pass_Bytes(size);
            }
        } else {
            Pass_Bytes(length);
        }
        Pop_Element();
    }
    if (System_Item_Size == 0)
        System_Item_Size_Pending = true;
}

void File_Mxf::Read_System_Item_Other()
{
    Pass_Whole_Element();
    if (System_Item_Size == 0)
        System_Item_Size_Pending = true;
}

void File_Mxf::Read_SystemScheme_Property()
{
    switch (Local_Tag) {
    case 0x0102: { // time-code array
        std::uint32_t count;
        std::uint32_t item_length;
        Take_U32_BE(count);
        Take_U32_BE(item_length);
        for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound() && Item_In_Property(8); ++i) {
            Push_Element();
            const std::int64_t ms = Take_Time_Code_Ms(0); // no frame rate is known here
            Pop_Element();
            if (Current_Element_Is_Sound() && SystemScheme1_Start_Ms == -1)
                SystemScheme1_Start_Ms = ms;
        }
        break;
    }
    case 0x3C0A:
        Read_InstanceUID();
        break;
    default:
        break;
    }
}

void File_Mxf::Read_Dms1_Framework_Property()
{
    const auto mapped = Primer.find(Local_Tag);
    if (mapped == Primer.end()) {
        if (Local_Tag == 0x3C0A)
            Read_InstanceUID();
        return;
    }
    if (mapped->second != Language_Label)
        return;
    WideText language;
    Take_Text_Local(Local_Length, language);
    if (Current_Element_Is_Sound())
        Dms1_Frameworks[Current_InstanceUID].Language = language;
}

void File_Mxf::Read_Registered_Set1_Property()
{
    if (Local_Tag == 0x8001 || Local_Tag == 0x8003)
        Pass_Batch(16, true);
    else
        Read_Generic_Property();
}

void File_Mxf::Read_Registered_Set2_Property()
{
    if (Local_Tag >= 0x8002 && Local_Tag <= 0x8006)
        Pass_Bytes_Strict(Local_Length);
    else
        Read_Generic_Property();
}

} // namespace QuorvintaLib
