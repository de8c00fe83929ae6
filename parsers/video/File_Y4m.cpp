#include "parsers/video/File_Y4m.h"

#include <cstring>
#include <string_view>

namespace QuorvintaLib {

namespace {

constexpr char Signature[] = "YUV4MPEG2 ";
constexpr std::uint64_t Signature_Size = 10;
constexpr std::uint64_t Frame_Line_Size = 6; // "FRAME" and a line feed before each frame

// The C parameter, letter included, by its whole text. The chroma siting variants of
// 4:2:0 ("jpeg", "paldv", "mpeg2") share its frame size; monochrome has no chroma planes
// (no subsampling is written) and "C444alpha" a fourth full plane.
struct Colour_Space_Row {
    const char* Parameter;
    const char16_t* Subsampling; // empty: not written
    std::uint64_t Numerator;     // bytes per pixel
    std::uint64_t Denominator;
};
constexpr Colour_Space_Row Colour_Spaces[] = {
    {"C420jpeg", u"4:2:0", 3, 2}, {"C420paldv", u"4:2:0", 3, 2}, {"C420mpeg2", u"4:2:0", 3, 2},
    {"C420", u"4:2:0", 3, 2},     {"C411", u"4:1:1", 3, 2},      {"C422", u"4:2:2", 2, 1},
    {"C444", u"4:4:4", 3, 1},     {"C444alpha", u"4:4:4", 4, 1}, {"Cmono", u"", 1, 1},
};

// The deep forms: "C420p10", "C422p12", "C444p16", "Cmono9" and the like, a base of the
// table followed by a sample depth of 9 to 16 bits, stored in two bytes a sample.
struct Deep_Base_Row {
    const char* Prefix;
    const char* Base; // the parameter of the same planes in one byte a sample
};
constexpr Deep_Base_Row Deep_Bases[] = {{"C420p", "C420"}, {"C422p", "C422"}, {"C444p", "C444"}, {"Cmono", "Cmono"}};

const Colour_Space_Row* Row_Named(std::string_view parameter)
{
    for (const Colour_Space_Row& row : Colour_Spaces)
        if (parameter == row.Parameter)
            return &row;
    return nullptr;
}

// The row and the byte factor of a C parameter, or null.
const Colour_Space_Row* Colour_Space_Of(std::string_view parameter, std::uint64_t& bytes_per_sample)
{
    bytes_per_sample = 1;
    if (const Colour_Space_Row* row = Row_Named(parameter))
        return row;
    for (const Deep_Base_Row& deep : Deep_Bases) {
        const std::string_view prefix = deep.Prefix;
        if (parameter.size() < prefix.size() + 1 || parameter.size() > prefix.size() + 2
            || parameter.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = parameter.substr(prefix.size());
        if (digits[0] < '1' || digits[0] > '9' || (digits.size() == 2 && (digits[1] < '0' || digits[1] > '9')))
            continue;
        const unsigned depth = digits.size() == 1 ? unsigned(digits[0] - '0')
                                                  : unsigned(digits[0] - '0') * 10 + unsigned(digits[1] - '0');
        if (depth < 9 || depth > 16)
            continue;
        bytes_per_sample = 2;
        return Row_Named(deep.Base);
    }
    return nullptr;
}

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

    // A parameter given more than once takes its last value, for the fields as for the
    // frame size (as the format's readers take it): each field is written once, so that a
    // header line of many repeats is read in one go.
    std::uint64_t width = 0, height = 0, numerator = 0, denominator = 1;
    bool width_given = false, height_given = false, rate_given = false, aspect_given = false;
    double frame_rate = 0, aspect = 0;
    const char16_t* subsampling = u"";
    char scan = 0;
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
            width = Local_Text(value).Parse_U64();
            width_given = true;
            break;
        case 'H':
            height = Local_Text(value).Parse_U64();
            height_given = true;
            break;
        case 'F':
        case 'A': {
            double n, d;
            if (!Ratio_Of(value, n, d))
                break;
            (item[0] == 'F' ? frame_rate : aspect) = n / d;
            (item[0] == 'F' ? rate_given : aspect_given) = true;
            break;
        }
        case 'C': {
            std::uint64_t bytes_per_sample = 1;
            if (const Colour_Space_Row* row = Colour_Space_Of(item, bytes_per_sample)) {
                subsampling = row->Subsampling;
                numerator = row->Numerator * bytes_per_sample;
                denominator = row->Denominator;
            }
            break;
        }
        case 'I':
            if (item.size() == 2 && std::string_view("ptbm").find(item[1]) != std::string_view::npos)
                scan = item[1];
            break;
        default: break;
        }
    }
    if (width_given)
        Put_Field_Named_U64(Stream_Video, 0, "Width", width);
    if (height_given)
        Put_Field_Named_U64(Stream_Video, 0, "Height", height);
    if (rate_given)
        Put_Field_Named_F64(Stream_Video, 0, "FrameRate", frame_rate, 3);
    if (aspect_given)
        Put_Field_Named_F64(Stream_Video, 0, "PixelAspectRatio", aspect, 3);
    if (*subsampling)
        Put_Field_Named(Stream_Video, 0, "ChromaSubsampling", WideText(subsampling));
    switch (scan) {
    case 'p': Put_Field_Named(Stream_Video, 0, "ScanType", u"Progressive"); break;
    case 't':
    case 'b':
        Put_Field_Named(Stream_Video, 0, "ScanType", u"Interlaced");
        Put_Field_Named(Stream_Video, 0, "ScanOrder", scan == 't' ? u"TFF" : u"BFF");
        break;
    case 'm': Put_Field_Named(Stream_Video, 0, "ScanType", u"Mixed"); break;
    default: break;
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
