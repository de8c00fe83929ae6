// File_Mpeg4: the top-level atoms other than the movie and the media data: the file type
// (ISO/IEC 14496-12 4.3), free space, QuickTime images, the JPEG 2000 file atoms
// (ISO/IEC 15444-1 annex I) and the caption atoms of caption files.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <memory>

#include "config/Options_PerFile.h"
#include "parsers/image_archive/File_Jpeg.h"
#include "parsers/text/File_Eia608.h"

namespace QuorvintaLib {

void File_Mpeg4::Copy_Frame_Info_To(File__Analyze& child) const
{
    // Taken up by the child's next feed (File__Analyze::Feed_Bytes_Child).
    child.Frame_Info_Next = Frame_Info;
}

void File_Mpeg4::Read_File_Type()
{
    // Only a file type met before the format was known is read.
    if (Count_Items(Stream_General) > 0) {
        Pass_Whole_Element();
        return;
    }
    std::uint32_t major_brand;
    Take_U32_BE(major_brand);
    ftyp_MajorBrand = major_brand;
    Pass_Bytes(4); // minor version
    bool casio = major_brand == Code4("caqv");
    while (Element_Cursor < Element_Length) {
        std::uint32_t brand;
        Take_U32_BE(brand); // a last brand cut short distrusts the atom
        casio = casio || brand == Code4("caqv");
    }
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"MPEG-4");
    if (casio)
        Put_Field_Named(Stream_General, 0, "Encoded_Application", u"Casio Digital Camera");
    Expand_Codec_Id(Stream_General, 0, CodecId_Mpeg4, WideText().Format_Code4(major_brand));
    // The brand fills its own fields; the format of a brand the table does not list is
    // still MPEG-4, not the brand.
    Put_Field_Named(Stream_General, 0, "Format", u"MPEG-4", true);
}

void File_Mpeg4::Read_Free()
{
    Pass_Container();
    // A track-fragment run that gave no data position: its samples are taken to lie in
    // the free-space atom that follows it, not where the run's base put them.
    if (tfhd_BaseDataOffset == All_Ones && !trun_Has_DataOffset && Current_Track && !Current_Track->stco.empty())
        Current_Track->stco.back() = Input_Position();
}

void File_Mpeg4::Read_Image_Data()
{
    Pass_Whole_Element();
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    // An image file has both atoms (and may have a file type): the file is described
    // once, its format kept.
    if (Read_Field_Named(Stream_General, 0, "CodecID").find(u"QTI ") != WideText::npos)
        return;
    if (Read_Field_Named(Stream_General, 0, "Format").empty())
        Put_Field_Named(Stream_General, 0, "Format", u"MPEG-4");
    Expand_Codec_Id(Stream_General, 0, CodecId_Mpeg4, u"QTI ");
}

void File_Mpeg4::Read_Jpeg2000_Header()
{
    if (Current_Element_Is_Sound())
        Raise_Hold_Limit();
}

void File_Mpeg4::Read_Jpeg2000_Colour()
{
    std::uint8_t method;
    Take_U8(method);
    Pass_Bytes(2); // precedence, approximation
    if (method != 1) {
        Pass_Rest_Of_Element(); // a colour profile
        return;
    }
    std::uint32_t colour_space;
    Take_U32_BE(colour_space);
    if (!Current_Element_Is_Sound())
        return;
    const char16_t* name = colour_space == 16 ? u"RGB" : colour_space == 17 ? u"Grey" : colour_space == 18 ? u"YUV" : u"";
    Put_Field_Named(Last_Kind, Last_Stream_Position(), "ColorSpace", name);
}

void File_Mpeg4::Read_Jpeg2000_Image_Header()
{
    std::uint32_t height, width;
    std::uint16_t components;
    std::uint8_t bits_per_component, compression, unknown_colour_space, ipr;
    Take_U32_BE(height);
    Take_U32_BE(width);
    Take_U16_BE(components);
    Take_U8(bits_per_component);
    Take_U8(compression);
    Take_U8(unknown_colour_space);
    Take_U8(ipr);
}

void File_Mpeg4::Read_Jpeg2000_Codestream()
{
    const bool sequence = Config && Config->File_Names.size() >= 2;
    File_Jpeg jpeg;
    jpeg.Target_Kind = Is_Child || sequence ? Stream_Video : Stream_Image;
    Feed_Start_Child(&jpeg, this, Input_Size);

    Level_Id_Digits[0] = 0; // the payload carries no stream id
    if (Frame_Number == All_Ones)
        Frame_Number = 0;
    const double rate = Config ? Config->Read_Demux_Rate() : 0;
    if (rate != 0) {
        Frame_Info.Show_Time = Round_Half_Up(double(Frame_Number) * 1e9 / rate);
        Frame_Info.Decode_Time = Frame_Info.Show_Time;
        Frame_Info.Frame_Duration = Round_Half_Up(1e9 / rate);
    }
    Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, 0);
    Feed_Child_Rest_Of_Element(&jpeg);

    // Only the first codestream is described; the others are delivered.
    if (Frame_Count == 0) {
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"JPEG 2000", true);
        Put_Field_Named(Stream_General, 0, "Format_Profile", u"MPEG-4");
        Conclude_Child(this, &jpeg);
        Absorb_Parser_Stream(0, &jpeg, jpeg.Target_Kind, 0);
        Populate_Streams();
        if (sequence && !Config->File_Sizes.empty()) {
            // Every file of the sequence holds one codestream of about the first's size.
            const std::uint64_t per_file_overhead = Sat_Sub(Config->File_Sizes[0], Element_Length);
            const unsigned __int128 overhead = static_cast<unsigned __int128>(Config->File_Names.size()) * per_file_overhead;
            const std::uint64_t size = overhead >= Input_Size ? 0 : Input_Size - std::uint64_t(overhead);
            Put_Field_Named_U64(Stream_Video, 0, "StreamSize", size, true);
        }
        if (Parse_Speed < 1.0f)
            Enough_Seen();
    }
    ++Frame_Count;
    if (Frame_Number != All_Ones)
        ++Frame_Number;
}

void File_Mpeg4::Read_Caption_Data()
{
    // The two caption fields of a caption file are held as tracks 1 and 2.
    const std::uint32_t id = Element_Id == Code4("cdat") ? 1 : 2;
    Element_Id = id;
    Element_Stack[Level].Id = id;
    if (!Is_Recognised()) {
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"Final Cut EIA-608", true);
    }
    Mpeg4_Track& track = Tracks[id];
    if (!track.Parser) {
        track.Parser = std::make_unique<File_Eia608>();
        Feed_Start_Child(track.Parser.get(), this, Input_Size);
    }
    Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, 0);
    Copy_Frame_Info_To(*track.Parser);
    // One byte pair per feed; an odd last byte is left.
    while (Element_Cursor <= Element_Length && Element_Length - Element_Cursor >= 2)
        Feed_Child_Bytes(track.Parser.get(), 2);
}

} // namespace QuorvintaLib
