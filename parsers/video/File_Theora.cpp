#include "parsers/video/File_Theora.h"

namespace QuorvintaLib {

File_Theora::File_Theora() { Parser_Name = u"Theora"; }

void File_Theora::Read_Element_Header()
{
    // One packet per block: the element is everything at hand.
    Set_Element_Total_Size(Element_Length);
    Set_Element_Id(0);
}

void File_Theora::Read_Element_Body()
{
    if (Is_Recognised())
        Pass_Whole_Element_And_Conclude(); // the comment header: nothing more is read
    else
        Read_Identification_Header();
}

void File_Theora::Read_Identification_Header()
{
    // The Ogg parser matched the packet type 0x80 and the signature "theora".
    Pass_Bytes(7);
    std::uint32_t version = 0, width = 0, height = 0, rate_numerator = 0, rate_denominator = 0;
    std::uint32_t aspect_numerator = 0, aspect_denominator = 0, nominal_bit_rate = 0;
    Take_U24_BE(version); // VMAJ, VMIN, VREV
    // Every 3.2.x version, and later ones that keep those bits.
    const bool usable = (version >> 16 & 3) == 3 && (version >> 8 & 2) == 2;
    if (usable) {
        Pass_Bytes(4); // FMBW, FMBH
        Take_U24_BE(width);
        Take_U24_BE(height);
        Pass_Bytes(2); // PICX, PICY
        Take_U32_BE(rate_numerator);
        Take_U32_BE(rate_denominator);
        Take_U24_BE(aspect_numerator);
        Take_U24_BE(aspect_denominator);
        Pass_Bytes(1); // CS
        Take_U24_BE(nominal_bit_rate);
        Bits_Start();
        Pass_Bits(6); // QUAL
        Pass_Bits(5); // KFGSHIFT
        Pass_Bits(2); // PF
        Pass_Bits(3); // reserved
        Bits_Stop();
    }
    if (!Current_Element_Is_Sound())
        return;

    Confirm_Format();
    Create_Stream(Stream_Video);
    Put_Field_Named(Stream_Video, 0, "Format", u"Theora");
    Put_Field_Named(Stream_Video, 0, "Codec", u"Theora");
    if (!usable)
        return;
    if (rate_numerator && rate_denominator)
        Put_Field_Named_F64(Stream_Video, 0, "FrameRate", double(rate_numerator) / rate_denominator, 3);
    const double pixel_aspect =
        aspect_numerator && aspect_denominator ? double(aspect_numerator) / aspect_denominator : 1.0;
    Put_Field_Named_U32(Stream_Video, 0, "Width", width);
    Put_Field_Named_U32(Stream_Video, 0, "Height", height);
    if (height)
        Put_Field_Named(Stream_Video, 0, "DisplayAspectRatio",
                        WideText::Text_Of_F64(pixel_aspect * width / height, 3), true);
    if (nominal_bit_rate)
        Put_Field_Named_U32(Stream_Video, 0, "BitRate_Nominal", nominal_bit_rate);
}

} // namespace QuorvintaLib
