// File_Ogg_SubElement: the packet protocol, the dispatch by packet type, the comment
// headers, the hand-over to the codec parser and the merge of what it found.
#include "parsers/containers/File_Ogg_SubElement.h"

#include <cstring>

#include "config/Field_Index.h"

namespace QuorvintaLib {

File_Ogg_SubElement::File_Ogg_SubElement() = default;
File_Ogg_SubElement::~File_Ogg_SubElement() = default;

void File_Ogg_SubElement::Read_File_Header() { Confirm_Format(); }

bool File_Ogg_SubElement::Check_Element_Header()
{
    // A packet is parsed whole: only when the feed after its bytes brought nothing new,
    // which is the end-of-packet mark.
    if (Parse_Offset != 0)
        return false;
    // Nothing can follow a packet that reaches the end of the input: it is whole, and
    // the input ends before its end-of-packet mark could come.
    if (Buffer_Length == Last_Buffer_Size || Sat_Add(Buffer_Start, Buffer_Length) >= Input_Size) {
        Last_Buffer_Size = 0;
        return true;
    }
    Last_Buffer_Size = Buffer_Length;
    return false;
}

void File_Ogg_SubElement::Read_Element_Header()
{
    Set_Element_Total_Size(Element_Length);
    if (!Identified || !Packet_Type_Byte) {
        Set_Element_Id(0); // the identification packet, or a codec without packet types
        return;
    }
    std::uint8_t packet_type = 0;
    Take_U8(packet_type);
    Set_Element_Id(packet_type);
    if ((packet_type & 1) == 0) {
        // OGM data packet: the length of the packet's duration follows in 1 to 7 bytes.
        const unsigned length_bytes = ((packet_type >> 6) & 1) + 2 * ((packet_type >> 7) & 1) + 4 * ((packet_type >> 1) & 1);
        Pass_Bytes(length_bytes);
    }
}

void File_Ogg_SubElement::Read_Element_Body()
{
    if (!Identified) {
        Identify();
        return;
    }
    if (!Packet_Type_Byte) {
        Feed_Packet();
        return;
    }
    switch (Element_Id & 0x7F) {
    case 1: // identification header again, or the comment header
    case 3:
        Parse_Comment();
        break;
    case 0:
    case 2:
    case 5:
    case 8:
        Feed_Packet();
        break;
    default:
        // The first packet outside the header types ends the header phase.
        Pass_Rest_Of_Element();
        Enough_Seen();
        break;
    }
}

void File_Ogg_SubElement::Feed_Packet()
{
    if (!Parser) {
        Pass_Rest_Of_Element();
        if (Identified)
            Enough_Seen();
        return;
    }
    // Codecs without packet types carry their comments in a packet of their own
    // ("OpusTags"); Parse_Comment takes only that one.
    if (!Packet_Type_Byte)
        Parse_Comment();
    Feed_Child_Rest_Of_Element(Parser.get());
    if (Identified && Parser->Is_Populated())
        Enough_Seen();
}

void File_Ogg_SubElement::Parse_Comment()
{
    const std::uint64_t left = Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0;
    const std::uint8_t* p = Buffer + Parse_Offset + Element_Cursor;
    auto starts = [&](const char* magic) { return left > 7 && std::memcmp(p, magic, 8) == 0; };
    if (starts("OpusTags")) {
        Pass_Bytes(8);
    } else if (!Packet_Type_Byte) {
        return;
    } else if (starts("kate\0\0\0\0")) {
        Pass_Bytes(8); // the rest of the Kate magic and a reserved byte
    } else {
        Pass_Bytes(6); // "vorbis" or "theora"
    }

    const StreamCategory tags = Multiple_Streams ? Stream_Kind : Stream_General;
    const StreamCategory common = In_Container ? Stream_Kind : Stream_General;
    std::unique_ptr<File__Analyze> comment(Make_Ogg_Comment_Parser(Stream_Kind, tags, common));
    if (comment) {
        Feed_Start_Child(comment.get(), this, Input_Size);
        Feed_Child_Rest_Of_Element(comment.get());
        Conclude_Child(this, comment.get());
        Absorb_Parser_Stream(0, comment.get(), Stream_General, 0);
        if (Stream_Kind != Stream_None && Stream_Kind != Stream_General)
            Absorb_Parser_Stream(0, comment.get(), Stream_Kind, 0);
        Absorb_Parser_Stream(0, comment.get(), Stream_Menu, 0);
    } else {
        Pass_Rest_Of_Element();
    }

    if (Identified && (!Parser || Parser->Is_Done()))
        Enough_Seen();
}

void File_Ogg_SubElement::Absorb_Codec_Streams()
{
    for (StreamCategory kind : {Stream_Video, Stream_Audio}) {
        if (Parser->Count_Items(kind) == 0)
            continue;
        // The codec the identification named stays: the parser's own goes below it.
        const WideText codec = Read_Field_Named(kind, 0, "Codec");
        Absorb_Parser_Stream(0, Parser.get(), kind, 0);
        if (!codec.empty())
            Put_Field_Named(kind, 0, "Codec", codec, true);
    }
    Absorb_Parser_Stream(0, Parser.get(), Stream_Text, 0);
    Absorb_Parser_Stream(0, Parser.get(), Stream_Image, 0);
}

void File_Ogg_SubElement::On_Populate_Streams()
{
    if (!Parser)
        return;
    Parser->Populate_Streams();
    Absorb_Codec_Streams();
}

void File_Ogg_SubElement::On_Conclude()
{
    if (!Parser)
        return;
    Conclude_Child(this, Parser.get());
    Absorb_Codec_Streams();
}

} // namespace QuorvintaLib
