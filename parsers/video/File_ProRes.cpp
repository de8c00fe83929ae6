/*
 * Reads the fixed fields of a frame header in one pass, then decides whether to believe them, and
 * only then writes the stream description. On_Raw_Buffer does the reading and checking, while
 * small tables turn its codes into text and On_Populate_Streams supplies the video stream that the
 * fields go into. Nothing is written for a block that fails a check or arrives after the format is
 * recognised.
 */
#include "parsers/video/File_ProRes.h"

#include "parsers/video/VideoColour_Fields.h"

namespace QuorvintaLib {

namespace {

// Packs four characters with the first in the top byte, as a big-endian read yields them: "apl0"
// gives 0x61706C30. The casts through uint8_t keep a negative char from spreading its sign into
// the higher bytes.
constexpr std::uint32_t Code4(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16
           | std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

struct Vendor_Row {
    std::uint32_t Code;
    const char16_t* Name;
};
constexpr Vendor_Row Vendors[] = {
    {Code4("aja0"), u"AJA Kona Hardware"},
    {Code4("apl0"), u"Apple"},
    {Code4("arri"), u"Arnold & Richter Cine Technik"},
};

// By chroma_format and interlace_mode; an empty text writes nothing.
constexpr const char16_t* Chroma_Names[4] = {u"", u"", u"4:2:2", u"4:4:4"};
// Shares its index with Scan_Orders: 1 gives Interlaced with TFF, 2 Interlaced with BFF, 0
// Progressive without an order, and 3 writes neither.
constexpr const char16_t* Scan_Types[4] = {u"Progressive", u"Interlaced", u"Interlaced", u""};
constexpr const char16_t* Scan_Orders[4] = {u"", u"TFF", u"BFF", u""};

void Put_Text(File__Analyze& parser, const char* name, const char16_t* text)
{
    if (*text)
        parser.Put_Field_Named(Stream_Video, 0, name, WideText(text));
}

} // namespace

WideText ProResVendor_Name(std::uint32_t creator_code)
{
    for (const Vendor_Row& row : Vendors)
        if (row.Code == creator_code)
            return row.Name;
    WideText text;
    text.Format_Code4(creator_code);
    return text;
}

File_ProRes::File_ProRes() { Parser_Name = u"ProRes"; }

void File_ProRes::On_Raw_Buffer()
{
    // frame_header (big-endian), after the frame size and its 'icpf' identifier, which
    // a container may have stripped; a block that still has them is read whole.
    std::uint32_t identifier = 0, creator = 0;
    std::uint16_t header_size = 0, version = 0, width = 0, height = 0;
    std::uint8_t chroma_format = 0, interlace_mode = 0, primaries = 0, transfer = 0, matrix = 0;
    bool luma_matrix = false, chroma_matrix = false;
    std::uint64_t header_start = 0;
    const std::uint8_t* block = Buffer + Parse_Offset;
    // The length test comes first, so that bytes 4 to 7 are not read from a shorter block.
    const bool has_head = Element_Length >= 8 && block[4] == 'i' && block[5] == 'c' && block[6] == 'p' && block[7] == 'f';
    if (Frame_Head_Stripped && !has_head) {
        // Filled in by hand so that the identifier check below holds for both layouts.
        identifier = Code4("icpf");
    } else {
        Pass_Bytes(4); // frame size
        Take_U32_BE(identifier);
        header_start = 8;
    }
    Take_U16_BE(header_size);
    Take_U16_BE(version);
    Take_U32_BE(creator);
    Take_U16_BE(width);
    Take_U16_BE(height);
    // One byte, high bits first: 0x84 gives chroma_format 2 (4:2:2) and interlace_mode 1 (top
    // field first).
    Bits_Start();
    Take_Bits_U8(2, chroma_format);
    Pass_Bits(2);
    Take_Bits_U8(2, interlace_mode);
    Pass_Bits(2);
    Bits_Stop();
    Pass_Bytes(1); // aspect_ratio_information, frame_rate_code
    Take_U8(primaries);
    Take_U8(transfer);
    Take_U8(matrix);
    Pass_Bytes(1); // src_pix_fmt, alpha_info
    Pass_Bytes(1); // reserved
    Bits_Start();
    Pass_Bits(6);
    Take_Bit(luma_matrix);
    Take_Bit(chroma_matrix);
    Bits_Stop();
    if (luma_matrix)
        Pass_Bytes(64);
    if (chroma_matrix)
        Pass_Bytes(64);
    // Taken before the rest of the frame is passed, which moves the cursor. The size counts its
    // own two bytes: 20 without matrices, 148 with both, so a full block with neither must stop at
    // 8 + 20 = 28.
    const bool header_ends_there = Element_Cursor == header_start + header_size;
    if (Element_Cursor < Element_Length)
        Pass_Bytes(Element_Length - Element_Cursor);

    if (!Current_Element_Is_Sound() || !header_ends_there || identifier != Code4("icpf") || Is_Recognised())
        return;
    Confirm_Format();
    Populate_Streams();
    Put_Field_Named(Stream_Video, 0, "Format_Version", u"Version " + WideText::Text_Of_U32(version));
    Put_Field_Named_U32(Stream_Video, 0, "Width", width);
    Put_Field_Named_U32(Stream_Video, 0, "Height", height);
    Put_Field_Named(Stream_Video, 0, "Encoded_Library", ProResVendor_Name(creator));
    Put_Text(*this, "ChromaSubsampling", Chroma_Names[chroma_format & 3]);
    Put_Text(*this, "ScanType", Scan_Types[interlace_mode & 3]);
    Put_Text(*this, "ScanOrder", Scan_Orders[interlace_mode & 3]);
    Put_VideoColour_Fields(*this, 0, primaries, transfer, matrix);
    Enough_Seen();
}

void File_ProRes::On_Populate_Streams()
{
    // Keeps an existing video stream instead of adding a second one.
    if (Count_Items(Stream_Video) == 0)
        Create_Stream(Stream_Video);
    Put_Field_Named(Stream_Video, 0, "Format", u"ProRes");
}

} // namespace QuorvintaLib
