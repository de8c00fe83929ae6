// File_Riff: the smaller forms whose payload goes to a parser of its own: a JPEG picture
// wrapped in RIFF (CMJP), ancillary-data recordings (rcrd, SMPTE 291M packets fed to the
// creating container's ancillary parser), MPEG audio in RIFF (RMP3) and SMV video (a
// header, then fixed-size blocks of one JPEG picture each).
#include "parsers/containers/File_Riff.h"

#include <memory>

#include "parsers/containers/Riff_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

// A block of an SMV version 2 file holds the 3-byte picture size before the size the
// header gives; its count field is the number of blocks minus one.
constexpr std::uint32_t Smv_Block_Size_Field_Extra = 3;

} // namespace

bool File_Riff::Whole_Or_Wait()
{
    if (Current_Element_Is_Whole())
        return true;
    // A chunk that the buffer may come to hold is waited for, so that its size, not where
    // the blocks were cut, decides what is read of it.
    if (Sat_Sub(Element_Stack[Level].End, Input_Position()) <= Maximum_Held_Bytes)
        Ask_More_Data();
    return false;
}

void File_Riff::Cmjp_Form()
{
    if (!Whole_Or_Wait())
        return;
    Current_Stream_Id = 0;
    Riff_Codec_Settings settings;
    settings.Video_Kind = true;
    std::unique_ptr<File__Analyze> jpeg(Make_Riff_Codec_Parser(Riff_Codec::Jpeg, settings));
    const std::uint64_t body_size = Element_Length;
    Feed_Start_Child(jpeg.get(), this, Input_Size);
    Feed_Child_Rest_Of_Element(jpeg.get());
    if (Current_Element_Is_Sound()) {
        const auto video = std::uint32_t(Create_Stream(Stream_Video));
        Put_Field_Named_U64(Stream_Video, video, "StreamSize", body_size);
        Conclude_Child(this, jpeg.get());
        Absorb_Parser_Stream(0, jpeg.get(), Stream_Video, video);
    }
    Riff_StreamRecord& record = Stream_At(0);
    record.Delete_Parsers();
    record.Parsers.push_back(std::move(jpeg));
}

void File_Riff::Rcrd_Form()
{
    Confirm_Format();
    if (Read_Field_Named(Stream_General, 0, "Format").empty())
        Put_Field_Named(Stream_General, 0, "Format", u"Ancillary media packets");
    // An empty block hands the ancillary parser this parser's position and settings.
    if (Ancillary_Slot && *Ancillary_Slot)
        Feed_Bytes_Child(Ancillary_Slot->get(), this, nullptr, 0);
}

void File_Riff::Rcrd_Desc()
{
    std::uint32_t version;
    Take_U32_LE(version);
    if (version == 2)
        Pass_Bytes(16);
    else
        Pass_Rest_Of_Element();
}

void File_Riff::Rcrd_Pyld()
{
    if (!Ancillary_Slot || !*Ancillary_Slot)
        return;
    File__Analyze* ancillary = Ancillary_Slot->get();
    // The packet is timed by the creating container's frame.
    ancillary->Frame_Info_Next.Decode_Time = Frame_Info.Decode_Time;
    Feed_Child_Rest_Of_Element(ancillary);
}

void File_Riff::Rmp3_Data()
{
    if (Current_Element_Is_Sound() && Current_Element_Is_Whole())
        Put_Field_Named_U64(Stream_Audio, 0, "StreamSize", Sat_Sub(Data_End, Data_Start)); // held until the stream exists

    // Every unit cut from the payload goes to stream "00".
    Element_Id = Wave_Unit_Code;

    Riff_Codec_Settings settings;
    settings.Delay_From_Leading_Bytes = true;
    std::unique_ptr<File__Analyze> mpega(Make_Riff_Codec_Parser(Riff_Codec::Mpega, settings));
    if (mpega) {
        mpega->Keep_Parsing = true;
        Feed_Start_Child(mpega.get(), this, Input_Size);
    }
    Riff_StreamRecord& record = Stream_At(Wave_Stream_Id);
    record.Stream_Kind = Stream_Audio;
    record.Stream_Position = 0;
    record.Delete_Parsers();
    if (mpega)
        record.Parsers.push_back(std::move(mpega));
    Create_Stream(Stream_Audio);
    Frame_Delivered_If_Pulled();
}

void File_Riff::Smv_Header()
{
    Confirm_Format();
    std::uint8_t version;
    Pass_Bytes(1);
    Take_U8(version);
    Pass_Bytes(3);
    if (version != '1' && version != '2') {
        Enough_Seen();
        return;
    }
    // The numbers are 24-bit, big-endian in version 1 and little-endian in version 2.
    const bool little = version == '2';
    const auto take = [this, little](std::uint32_t& out) {
        if (little)
            Take_U24_LE(out);
        else
            Take_U24_BE(out);
    };
    std::uint32_t width, height, block_size, frame_rate, count;
    take(width);
    take(height);
    Pass_Bytes(6);
    take(block_size);
    take(frame_rate);
    take(count);
    if (!Current_Element_Is_Sound())
        return;

    const auto video = std::uint32_t(Create_Stream(Stream_Video));
    if (!little) {
        Put_Field_Named(Stream_General, 0, "Format_Profile", u"SMV v1");
        Put_Field_Named(Stream_Video, video, "MuxingMode", u"SMV v1");
        Put_Field_Named_U32(Stream_Video, video, "Width", width);
        Put_Field_Named_U32(Stream_Video, video, "Height", height);
        Put_Field_Named_F64(Stream_Video, video, "FrameRate", frame_rate, 3);
        Put_Field_Named_U32(Stream_Video, video, "FrameCount", count);
        Enough_Seen();
        return;
    }
    Smv_Block_Size = block_size + Smv_Block_Size_Field_Extra;
    Smv_Block_Count = count + 1;
    Put_Field_Named(Stream_General, 0, "Format_Profile", u"SMV v2");
    Put_Field_Named(Stream_Video, video, "Format", u"JPEG");
    Put_Field_Named(Stream_Video, video, "Codec", u"JPEG");
    Put_Field_Named(Stream_Video, video, "MuxingMode", u"SMV v2");
    Put_Field_Named_U32(Stream_Video, video, "Width", width);
    Put_Field_Named_U32(Stream_Video, video, "Height", height);
    Put_Field_Named_U32(Stream_Video, video, "FrameRate", frame_rate);
    Put_Field_Named_U32(Stream_Video, video, "FrameCount", Smv_Block_Count);
    Put_Field_Named_U64(Stream_Video, video, "StreamSize", std::uint64_t(Smv_Block_Count) * Smv_Block_Size);
}

void File_Riff::Smv_Block()
{
    const std::uint64_t block_end = Element_Stack[Level].End;
    std::uint32_t picture_size;
    Take_U24_LE(picture_size);
    std::unique_ptr<File__Analyze> jpeg(Make_Riff_Codec_Parser(Riff_Codec::Jpeg, Riff_Codec_Settings{}));
    Feed_Start_Child(jpeg.get(), this, Input_Size);
    const std::uint64_t left = Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0;
    Feed_Child_Bytes(jpeg.get(), std::min<std::uint64_t>(picture_size, left));
    // A block that ends the file ends the picture's input too (Conclude_Child sees it).
    Conclude_Child(this, jpeg.get());
    if (const std::uint32_t videos = Count_Items(Stream_Video))
        Absorb_Parser_Stream(0, jpeg.get(), Stream_Video, videos - 1);
    Pass_Rest_Of_Element();
    // The other blocks hold one picture each, as this one: they are not read.
    const std::uint64_t rest =
        static_cast<std::uint64_t>(Smv_Block_Count > 0 ? Smv_Block_Count - 1 : 0) * Smv_Block_Size;
    Jump_To_Offset(Sat_Add(block_end, rest));
    Smv_Block_Size = 0;
}

} // namespace QuorvintaLib
