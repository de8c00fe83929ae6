#include "parsers/video/File_Y4m.h"

#include <cstring>
#include <string_view>

namespace QuorvintaLib {

namespace {

constexpr char Signature[] = "YUV4MPEG2 ";
constexpr std::uint64_t Signature_Size = 10;
constexpr std::uint64_t Frame_Line_Size = 6; // "FRAME" and a line feed before each frame

// The C parameter, letter included, by its whole text.
struct Colour_Space_Row {
    const char* Parameter;
    const char16_t* Subsampling;
    std::uint64_t Numerator; // bytes per pixel
    std::uint64_t Denominator;
};
constexpr Colour_Space_Row Colour_Spaces[] = {
    {"C420jpeg", u"4:2:0", 3, 2}, {"C420paldv", u"4:2:0", 3, 2}, {"C420", u"4:2:0", 3, 2},
    {"C422", u"4:2:2", 2, 1},     {"C444", u"4:4:4", 3, 1},
};

WideText Local_Text(std::string_view bytes)
{
    WideText text;
    text.Decode_Local_Counted(bytes.data(), bytes.size());
    return text;
}

// Both parts of "N:D" as numbers, or false unless there are exactly two, both non-zero.
bool Ratio_Of(std::string_view value, double& numerator, double& denominator)
{
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos || value.find(':', colon + 1) != std::string_view::npos)
        return false;
    numerator = Local_Text(value.substr(0, colon)).Parse_F64();
    denominator = Local_Text(value.substr(colon + 1)).Parse_F64();
    return numerator != 0 && denominator != 0;
}

} // namespace

File_Y4m::File_Y4m()
{
    Parser_Name = u"YUV4MPEG2";
    Is_Elementary = true;
    Frame_Number = 0;
}

bool File_Y4m::Check_File_Header()
{
    if (Buffer_Length <= 9)
        return false;
    if (std::memcmp(Buffer, Signature, Signature_Size) != 0) {
        Refuse_Format();
        return false;
    }
    for (; Line_Scan_Offset < Buffer_Length; ++Line_Scan_Offset)
        if (Buffer[Line_Scan_Offset] == 0x0A) {
            Confirm_Format();
            return true;
        }
    return false;
}

void File_Y4m::On_Format_Confirmed()
{
    Put_Field_Named(Stream_General, 0, "Format", u"YUV4MPEG2");
    Create_Stream(Stream_Video);
    Put_Field_Named(Stream_Video, 0, "Format", u"YUV");
    Put_Field_Named(Stream_Video, 0, "ColorSpace", u"YUV");
}

void File_Y4m::Read_File_Header()
{
    const std::uint64_t line_length = Line_Scan_Offset < Buffer_Length ? Line_Scan_Offset : Buffer_Length;
    const std::string_view line(reinterpret_cast<const char*>(Buffer), line_length);
    Pass_Bytes(line_length);

    std::uint64_t width = 0, height = 0, numerator = 0, denominator = 1;
    double frame_rate = 0;
    std::size_t start = line.find(' '); // the signature is skipped
    while (start != std::string_view::npos) {
        ++start;
        const std::size_t end = line.find(' ', start);
        const std::string_view item = line.substr(start, end == std::string_view::npos ? line.npos : end - start);
        start = end;
        if (item.empty() || item[0] < 'A' || item[0] > 'W')
            continue;
        const std::string_view value = item.substr(1);
        switch (item[0]) {
        case 'W':
        case 'H': {
            const std::uint64_t size = Local_Text(value).Parse_U64();
            Put_Field_Named_U64(Stream_Video, 0, item[0] == 'W' ? "Width" : "Height", size);
            (item[0] == 'W' ? width : height) = size;
            break;
        }
        case 'F':
        case 'A': {
            double n, d;
            if (!Ratio_Of(value, n, d))
                break;
            Put_Field_Named_F64(Stream_Video, 0, item[0] == 'F' ? "FrameRate" : "PixelAspectRatio", n / d, 3);
            if (item[0] == 'F')
                frame_rate = n / d;
            break;
        }
        case 'C':
            for (const Colour_Space_Row& row : Colour_Spaces)
                if (item == row.Parameter) {
                    Put_Field_Named(Stream_Video, 0, "ChromaSubsampling", WideText(row.Subsampling));
                    numerator = row.Numerator;
                    denominator = row.Denominator;
                    break;
                }
            break;
        case 'I':
            if (item.size() != 2)
                break;
            switch (item[1]) {
            case 'p': Put_Field_Named(Stream_Video, 0, "ScanType", u"Progressive"); break;
            case 't':
            case 'b':
                Put_Field_Named(Stream_Video, 0, "ScanType", u"Interlaced");
                Put_Field_Named(Stream_Video, 0, "ScanOrder", item[1] == 't' ? u"TFF" : u"BFF");
                break;
            case 'm': Put_Field_Named(Stream_Video, 0, "ScanType", u"Mixed"); break;
            default: break;
            }
            break;
        default: break;
        }
    }

    // Sizes from the header may be of any magnitude: a product that does not fit says
    // nothing, and neither does a frame of no bytes.
    std::uint64_t frame_size = 0;
    if (width != 0 && height != 0 && numerator != 0) {
        std::uint64_t product;
        if (!__builtin_mul_overflow(width, height, &product) && !__builtin_mul_overflow(product, numerator, &product))
            frame_size = product / denominator;
    }
    if (frame_size != 0 && frame_size <= All_Ones - Frame_Line_Size) {
        if (Input_Size != All_Ones)
            Put_Field_Named_U64(Stream_Video, 0, "FrameCount", Input_Size / (frame_size + Frame_Line_Size));
        if (frame_rate != 0)
            Put_Field_Named_F64(Stream_Video, 0, "BitRate", double(frame_size) * 8 * frame_rate, 3);
    }

    if (!Is_Done() && !Keep_Parsing) {
        Populate_Streams();
        if (Parse_Speed != 1)
            Conclude_Parsing();
    }
}

} // namespace QuorvintaLib
