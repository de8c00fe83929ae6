// File_Jpeg: the segment readers. Every writer tests that no picture has been counted
// yet: the fields are those of the first picture of a sequence or of a track.
#include <algorithm>
#include <vector>

#include "parsers/image_archive/File_Jpeg.h"

namespace QuorvintaLib {

namespace {

const std::uint32_t Avi1 = 0x41564931; // "AVI1"
const std::uint32_t Jfif = 0x4A464946; // "JFIF"

// "4:2:2" and the like from the vertical-to-horizontal ratios of the components: scaled
// up until the largest whole ratio reaches 4, padded with 0 to three entries.
WideText Subsampling_Text(std::vector<double> ratios, std::uint32_t largest)
{
    while (largest > 0 && largest < 4) {
        for (double& ratio : ratios)
            ratio *= 2;
        largest *= 2;
    }
    while (ratios.size() < 3)
        ratios.push_back(0);
    WideText text;
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        if (i)
            text += u':';
        text += WideText::Text_Of_U64(File__Analyze::Round_Half_Up(ratios[i]));
    }
    return text;
}

// The chroma subsampling of three components (0xHV each): the first component's
// sampling factors over those of the two chroma components, which must be equal and
// divide them. Chroma of 1 x 1 is the common case; encoders also write, say, 2 x 2 with
// chroma 1 x 2 for 4:2:2.
const char16_t* Jpeg_Subsampling(std::uint8_t components, const std::uint8_t factors[3])
{
    if (components != 3 || factors[1] != factors[2])
        return nullptr;
    const std::uint8_t chroma_h = factors[1] >> 4, chroma_v = factors[1] & 0x0F;
    const std::uint8_t luma_h = factors[0] >> 4, luma_v = factors[0] & 0x0F;
    if (chroma_h == 0 || chroma_v == 0 || luma_h % chroma_h != 0 || luma_v % chroma_v != 0)
        return nullptr;
    const std::uint8_t h = std::uint8_t(luma_h / chroma_h), v = std::uint8_t(luma_v / chroma_v);
    struct Row {
        std::uint8_t H, V;
        const char16_t* Text;
    };
    static constexpr Row rows[] = {{1, 1, u"4:4:4"}, {2, 1, u"4:2:2"}, {2, 2, u"4:2:0"}, {4, 1, u"4:1:1"}};
    for (const Row& row : rows)
        if (row.H == h && row.V == v)
            return row.Text;
    return nullptr;
}

} // namespace

bool File_Jpeg::Segment_Consumed_Exactly()
{
    if (Current_Element_Is_Sound() && Element_Cursor != Element_Length)
        Distrust_Current_Element();
    return Current_Element_Is_Sound();
}

std::uint32_t File_Jpeg::Own_Stream()
{
    if (Own_Kind == Stream_None)
        Own_Kind = Target_Kind;
    if (Count_Items(Own_Kind) == 0)
        Create_Stream(Own_Kind);
    return 0;
}

void File_Jpeg::Pass_Segment() { Pass_Whole_Element(); }

void File_Jpeg::Read_Siz()
{
    std::uint32_t width = 0, height = 0, x_offset = 0, y_offset = 0;
    std::uint16_t components = 0;
    Pass_Bytes(2); // Rsiz, the capabilities
    Take_U32_BE(width);
    Take_U32_BE(height);
    Take_U32_BE(x_offset);
    Take_U32_BE(y_offset);
    Pass_Bytes(16); // tile size and tile offset
    Take_U16_BE(components);

    std::vector<double> ratios;
    std::uint32_t largest = 0;
    std::vector<std::uint8_t> depths;
    for (std::uint16_t i = 0; i < components && Current_Element_Is_Sound(); ++i) {
        std::uint8_t ssiz = 0, x_ratio = 0, y_ratio = 0;
        Take_U8(ssiz);
        Take_U8(x_ratio);
        Take_U8(y_ratio);
        if (!Current_Element_Is_Sound())
            break;
        const std::uint8_t depth = std::uint8_t((ssiz & 0x7F) + 1);
        if (x_ratio != 0) {
            ratios.push_back(double(y_ratio) / x_ratio);
            largest = std::max<std::uint32_t>(largest, y_ratio / x_ratio);
        }
        if (depths.empty() || depth != depths.front())
            depths.push_back(depth);
    }
    // The image is the part of the reference grid from its offsets on: a grid not wider
    // or higher than its offset holds no image.
    if (Current_Element_Is_Sound() && (width <= x_offset || height <= y_offset))
        Distrust_Current_Element();
    if (!Segment_Consumed_Exactly() || !First_Picture() || !Take_Frame_Header())
        return;

    Confirm_Format();
    const std::uint32_t position = Own_Stream();
    Put_Field_Named(Own_Kind, position, "Format", u"JPEG 2000");
    Put_Field_Named(Own_Kind, position, "Codec", u"JPEG 2000");
    if (Own_Kind == Stream_Image)
        Put_Field_Named(Own_Kind, position, "Codec/String", u"JPEG 2000", true);
    const unsigned fields = Interlaced ? 2 : 1;
    Put_Field_Named_U64(Own_Kind, position, "Width", std::uint64_t(width - x_offset));
    Put_Field_Named_U64(Own_Kind, position, "Height", std::uint64_t(height - y_offset) * fields);
    if (depths.size() == 1)
        Put_Field_Named_U8(Own_Kind, position, "BitDepth", depths.front());
    Put_Field_Named(Own_Kind, position, "ChromaSubsampling", Subsampling_Text(ratios, largest));
}

void File_Jpeg::Read_Cod()
{
    std::uint8_t style = 0, levels = 0, transformation = 0;
    Take_U8(style);
    Pass_Bytes(1); // progression order
    Pass_Bytes(2); // layers
    Pass_Bytes(1); // multiple component transformation
    Take_U8(levels);
    Pass_Bytes(3); // code-block width, height and style
    Take_U8(transformation);
    if (style & 0x01)
        Pass_Bytes(std::uint64_t(levels) + 1); // precinct sizes, one byte per resolution
    if (!Current_Element_Is_Sound() || !First_Picture())
        return;
    if (transformation == 0)
        Put_Field_Named(Own_Kind, Own_Stream(), "Compression_Mode", u"Lossy");
    else if (transformation == 1)
        Put_Field_Named(Own_Kind, Own_Stream(), "Compression_Mode", u"Lossless");
}

bool File_Jpeg::Take_Frame_Header()
{
    if (Frame_Headers_Written >= Most_Frame_Headers)
        return false;
    ++Frame_Headers_Written;
    return true;
}

void File_Jpeg::Read_Sof()
{
    std::uint8_t precision = 0, components = 0;
    std::uint16_t lines = 0, samples = 0;
    Take_U8(precision);
    Take_U16_BE(lines);
    Take_U16_BE(samples);
    Take_U8(components);
    std::uint8_t factors[3] = {};
    for (std::uint8_t i = 0; i < components && Current_Element_Is_Sound(); ++i) {
        std::uint8_t sampling = 0;
        Pass_Bytes(1); // component identifier
        Take_U8(sampling);
        Pass_Bytes(1); // quantisation table selector
        if (i < 3)
            factors[i] = sampling;
    }
    if (!Segment_Consumed_Exactly() || !First_Picture() || !Take_Frame_Header())
        return;

    Confirm_Format();
    const std::uint32_t position = Own_Stream();
    Put_Field_Named(Own_Kind, position, "Format", u"JPEG");
    Put_Field_Named(Own_Kind, position, "Codec", u"JPEG");
    if (Own_Kind == Stream_Image)
        Put_Field_Named(Own_Kind, position, "Codec/String", u"JPEG", true);
    else if (Own_Kind == Stream_Video)
        Put_Field_Named(Own_Kind, position, "InternetMediaType", u"video/JPEG", true);
    // The colour space by the number of components: one is luma only, four CMYK (an Adobe
    // transform of 2 codes them as YCCK, which is how they are stored, not what they are).
    const char16_t* colour_space = components == 1 ? u"Y" : components == 3 ? u"YUV" : components == 4 ? u"CMYK" : u"";
    Put_Field_Named(Own_Kind, position, "ColorSpace", colour_space);
    Put_Field_Named_U8(Own_Kind, position, "BitDepth", precision);
    Put_Field_Named_U64(Own_Kind, position, "Height", std::uint64_t(lines) * Height_Factor);
    Put_Field_Named_U64(Own_Kind, position, "Width", samples);
    if (const char16_t* text = Jpeg_Subsampling(components, factors))
        Put_Field_Named(Own_Kind, position, "ChromaSubsampling", text);
}

void File_Jpeg::Read_Sos()
{
    std::uint8_t components = 0;
    Take_U8(components);
    Pass_Bytes(std::uint64_t(components) * 2); // selector and table choice of each
    Pass_Bytes(3);                             // spectral selection and approximation
    if (!Segment_Consumed_Exactly())
        return;
    In_Scan_Data = true;
    Count_Picture();
}

void File_Jpeg::Read_Sod()
{
    In_Scan_Data = true;
    Count_Picture();
}

void File_Jpeg::Count_Picture()
{
    bool frame = true;
    if (Interlaced) {
        ++Field_Count;
        frame = Field_Count % 2 == 0;
    }
    if (frame) {
        ++Frame_Count;
        if (Frame_Number != All_Ones)
            ++Frame_Number;
    }
    if (!Is_Populated())
        Populate_Streams();
    if (Parse_Speed < 1.0f)
        Enough_Seen();
}

void File_Jpeg::Read_App0()
{
    std::uint32_t identifier = 0;
    Take_U32_BE(identifier);
    if (identifier == Avi1)
        Read_App0_Avi1();
    else if (identifier == Jfif)
        Read_App0_Jfif();
    else
        Pass_Rest_Of_Element();
}

void File_Jpeg::Read_App0_Avi1()
{
    std::uint8_t polarity = 0xFF;
    if (Element_Length == 12 || Element_Length == 14) {
        Take_U8(polarity);
        Pass_Rest_Of_Element(); // 7 bytes, or a reserved byte and two field sizes
    }
    if (!Current_Element_Is_Sound() || !First_Picture())
        return;
    // The stream this parser created: a lone picture keeps its field order on its Image.
    struct Row {
        const char16_t* Interlacement;
        const char16_t* Scan_Type;
        const char16_t* Scan_Order;
    };
    static constexpr Row rows[] = {
        {u"PPF", u"Progressive", nullptr}, {u"TFF", u"Interlaced", u"TFF"}, {u"BFF", u"Interlaced", u"BFF"}};
    if (polarity >= std::size(rows))
        return;
    const Row& row = rows[polarity];
    const std::uint32_t position = Own_Stream();
    Put_Field_Named(Own_Kind, position, "Interlacement", row.Interlacement);
    Put_Field_Named(Own_Kind, position, "ScanType", row.Scan_Type);
    if (row.Scan_Order) {
        Put_Field_Named(Own_Kind, position, "ScanOrder", row.Scan_Order);
        Height_Factor = 2;
    }
}

void File_Jpeg::Read_App0_Jfif()
{
    std::uint8_t thumbnail_width = 0, thumbnail_height = 0;
    Pass_Bytes(1); // the zero ending the identifier
    Pass_Bytes(2); // version
    Pass_Bytes(1); // density units
    Pass_Bytes(4); // horizontal and vertical densities
    Take_U8(thumbnail_width);
    Take_U8(thumbnail_height);
    const std::uint64_t thumbnail = 3ull * thumbnail_width * thumbnail_height;
    if (Current_Element_Is_Sound() && thumbnail > Element_Length - Element_Cursor)
        Distrust_Current_Element();
    else
        Pass_Bytes(thumbnail);
}

} // namespace QuorvintaLib
