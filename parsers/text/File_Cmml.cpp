/*
 * Handles one packet per element: packets go to Read_Identification_Header until the format is
 * confirmed there, then to Read_Head, which looks for the title and for a clip. The header must
 * come first, since it makes the Text stream that the title is written to.
 */
#include "parsers/text/File_Cmml.h"

namespace QuorvintaLib {

void File_Cmml::Read_Element_Header()
{
    // One packet per element.
    Set_Element_Id(0);
    Set_Element_Total_Size(Element_Length);
}

void File_Cmml::Read_Element_Body()
{
    if (Is_Recognised())
        Read_Head();
    else
        Read_Identification_Header();
}

void File_Cmml::Read_Identification_Header()
{
    std::uint16_t version_major, version_minor;
    Pass_Bytes(8); // "CMML" and four zero bytes
    Take_U16_LE(version_major);
    Take_U16_LE(version_minor);
    Pass_Bytes(8 + 8 + 1); // granule rate numerator and denominator, granule shift
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    const auto text = std::uint32_t(Create_Stream(Stream_Text));
    Put_Field_Named(Stream_Text, text, "Format", u"CMML");
    Put_Field_Named(Stream_Text, text, "Codec", u"CMML");
}

void File_Cmml::Read_Head()
{
    WideText packet;
    Take_Text_Utf8(Element_Length - Element_Cursor, packet);
    if (!Current_Element_Is_Sound())
        return;
    const WideText head = packet.Between(u"<head>", u"</head>");
    // An empty result leaves the Title untouched, so packets without a head do not clear it.
    if (!head.empty())
        Put_Field_Named(Stream_Text, 0, "Title", head.Between(u"<title>", u"</title>"));
    if (packet.find(u"<clip") != WideText::npos)
        Enough_Seen();
}

} // namespace QuorvintaLib
