#include "parsers/image_archive/File_Jpeg.h"

namespace QuorvintaLib {

namespace {

// A whole picture may have to be held back while the end of its data is searched.
constexpr std::uint64_t Picture_Hold_Limit = 0x4000000;

constexpr std::uint16_t Marker_Soc = 0xFF4F;
constexpr std::uint16_t Marker_Soi = 0xFFD8;
constexpr std::uint16_t Marker_Eoi = 0xFFD9;

// Markers that stand alone, without a length field: TEM, SOC, SOD, RST0 to RST7, SOI and
// EOI (also the JPEG 2000 end of codestream).
bool Has_No_Length(std::uint16_t marker)
{
    return marker == 0xFF01 || marker == Marker_Soc || marker == 0xFF93 || (marker >= 0xFFD0 && marker <= Marker_Eoi);
}

} // namespace

File_Jpeg::File_Jpeg()
{
    Parser_Name = u"JPEG";
    Needs_Sync = true;
}

void File_Jpeg::On_Format_Confirmed()
{
    Own_Kind = Open_Picture_Stream(Target_Kind, false);
    Maximum_Held_Bytes = Picture_Hold_Limit;
    Frame_Number = 0;
}

void File_Jpeg::On_Position_Reset()
{
    In_Scan_Data = false;
    Scan_Resume = All_Ones;
    File__Picture_Sequence::On_Position_Reset();
}

bool File_Jpeg::Check_File_Header()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 3)
        return false;
    const std::uint8_t* p = Buffer + Parse_Offset;
    const std::uint16_t first = std::uint16_t(p[0] << 8 | p[1]);
    if (p[2] == 0xFF && (first == Marker_Soi || first == Marker_Soc)) {
        Confirm_Format();
        return true;
    }
    Refuse_Format();
    return false;
}

bool File_Jpeg::Find_Sync_Point()
{
    // A marker is 0xFF followed by anything but 0x00, which stuffs a data byte.
    while (Parse_Offset < Buffer_Length && Buffer_Length - Parse_Offset >= 2
           && (Buffer[Parse_Offset] != 0xFF || Buffer[Parse_Offset + 1] == 0x00))
        ++Parse_Offset;
    if (Parse_Offset + 1 == Buffer_Length && Buffer[Parse_Offset] != 0xFF)
        ++Parse_Offset;
    if (Parse_Offset >= Buffer_Length || Buffer_Length - Parse_Offset < 2)
        return false;
    In_Sync = true;
    return true;
}

bool File_Jpeg::Verify_Sync_Point()
{
    if (In_Scan_Data)
        return true;
    if (Parse_Offset >= Buffer_Length || Buffer_Length - Parse_Offset < 2)
        return false;
    if (Buffer[Parse_Offset] != 0xFF)
        In_Sync = false;
    return true;
}

void File_Jpeg::On_First_Sync() { In_Scan_Data = false; }

bool File_Jpeg::Find_End_Of_Image(std::uint64_t& size)
{
    // The search resumes where the previous attempt stopped, so that data fed block by
    // block is scanned once, not once per block.
    const std::uint64_t start = Input_Position();
    std::uint64_t from = Parse_Offset;
    if (Scan_Resume != All_Ones && Scan_Resume > start && Scan_Resume - Buffer_Start < Buffer_Length)
        from = Scan_Resume - Buffer_Start;
    const std::uint8_t* const b = Buffer;
    const std::uint64_t n = Buffer_Length;
    std::uint64_t p = from;
    for (; p + 1 < n; ++p)
        if (b[p] == 0xFF && b[p + 1] == 0xD9)
            break;
    Scanned_Bytes += p - from;
    if (p + 1 >= n) {
        if (Sat_Add(Buffer_Start, n) < Input_Size) {
            // The last byte may begin the end marker: looked at again with the next block.
            Scan_Resume = Buffer_Start + (n > 0 ? n - 1 : 0);
            return false;
        }
        p = n;
    }
    Scan_Resume = All_Ones;
    size = p - Parse_Offset;
    return true;
}

void File_Jpeg::Read_Element_Header()
{
    if (In_Scan_Data) {
        std::uint64_t size = 0;
        if (!Find_End_Of_Image(size)) {
            Ask_More_Data();
            return;
        }
        if (size > 0) {
            Set_Element_Id(0);
            Set_Element_Total_Size(size);
            return;
        }
        // No data before the end marker: the marker is this element.
        In_Scan_Data = false;
    }
    std::uint16_t marker = 0;
    Take_U16_BE(marker);
    Set_Element_Id(marker);
    if (Has_No_Length(marker)) {
        Set_Element_Total_Size(2);
        return;
    }
    std::uint16_t length = 0;
    Take_U16_BE(length);
    Set_Element_Total_Size(std::uint64_t(length) + 2);
}

// Segments read for what they describe; every other marker (DHT, DAC, DQT, DRI, APP1 to
// APP15, COM, and the JPEG 2000 SOT, COC, QCC, RGN, POC, TLM, PLM, PLT, PPM, PPT, CME...)
// is passed over by its length. APP1 may hold Exif data: nothing is taken from it.
const File_Jpeg::Marker_Row File_Jpeg::Marker_Table[] = {
    {0xFF51, 0xFF51, &File_Jpeg::Read_Siz},
    {0xFF52, 0xFF52, &File_Jpeg::Read_Cod},
    {0xFF93, 0xFF93, &File_Jpeg::Read_Sod},
    {0xFFC0, 0xFFC3, &File_Jpeg::Read_Sof}, // SOF0 to SOF3
    {0xFFC5, 0xFFC7, &File_Jpeg::Read_Sof}, // SOF5 to SOF7
    {0xFFC9, 0xFFCB, &File_Jpeg::Read_Sof}, // SOF9 to SOF11
    {0xFFCD, 0xFFCF, &File_Jpeg::Read_Sof}, // SOF13 to SOF15
    {0xFFDA, 0xFFDA, &File_Jpeg::Read_Sos},
    {0xFFE0, 0xFFE0, &File_Jpeg::Read_App0},
};

void File_Jpeg::Read_Element_Body()
{
    if (Element_Id == 0 && In_Scan_Data) {
        Pass_Whole_Element();
        In_Scan_Data = false;
        return;
    }
    for (const Marker_Row& row : Marker_Table)
        if (Element_Id >= row.First && Element_Id <= row.Last) {
            (this->*row.Read)();
            return;
        }
    Pass_Segment();
}

} // namespace QuorvintaLib
