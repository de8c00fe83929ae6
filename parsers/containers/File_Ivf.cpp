#include "parsers/containers/File_Ivf.h"

#include "config/Options_Global.h"
#include "parsers/containers/Riff_Bitmap_Info.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Signature = 0x444B4946; // "DKIF"
constexpr std::uint16_t Minimum_Header_Size = 32;
constexpr std::uint64_t Frame_Header_Size = 12;

} // namespace

File_Ivf::File_Ivf() { Parser_Name = u"IVF"; }

bool File_Ivf::Check_File_Header()
{
    if (Sat_Sub(Buffer_Length, Parse_Offset) < 4)
        return false;
    const std::uint8_t* p = Buffer + Parse_Offset;
    if ((std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]) == Signature)
        return true;
    // Not an IVF file: refused at once, so that the probe holds no input back.
    Refuse_Format();
    return false;
}

void File_Ivf::Read_File_Header()
{
    std::uint16_t version;
    std::uint16_t header_size = 0;
    std::uint32_t codec = 0, rate = 0, scale = 0, frame_count = 0;
    std::uint16_t width = 0, height = 0;
    Pass_Bytes(4);
    Take_U16_LE(version);
    if (version == 0) {
        Take_U16_LE(header_size);
        if (header_size >= Minimum_Header_Size) {
            Take_U32_BE(codec);
            Take_U16_LE(width);
            Take_U16_LE(height);
            Take_U32_LE(rate);
            Take_U32_LE(scale);
            Take_U32_LE(frame_count);
            Pass_Bytes(4);
            Pass_Bytes(header_size - Minimum_Header_Size);
        }
    }
    if (!Current_Element_Is_Sound())
        return;

    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"IVF");
    if (version == 0 && header_size >= Minimum_Header_Size) {
        const auto video = std::uint32_t(Create_Stream(Stream_Video));
        WideText codec_id;
        codec_id.Format_Code4(codec);
        Riff_Expand_Codec_Id(*this, Stream_Video, video, codec_id);
        // A scale of 0 gives no rate.
        if (scale != 0)
            Put_Field_Named_F32(Stream_Video, video, "FrameRate", float(rate) / float(scale), 3);
        Put_Field_Named_U32(Stream_Video, video, "FrameCount", frame_count);
        Put_Field_Named_U32(Stream_Video, video, "Width", width);
        Put_Field_Named_U32(Stream_Video, video, "Height", height);
        // The frames with their headers fill the file after its header; a frame count
        // too large for the file says nothing of the size.
        const std::uint64_t overhead = Frame_Header_Size * frame_count + header_size;
        if (Input_Size != All_Ones && overhead <= Input_Size)
            Put_Field_Named_U64(Stream_Video, video, "StreamSize", Input_Size - overhead);
    }
    Enough_Seen();
}

} // namespace QuorvintaLib
