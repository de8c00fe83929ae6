/*
 * Handles the two header packets of a stream. The identification reader checks the layout version
 * and then the soundness of the element before it confirms the format and fills the Audio stream,
 * and it leaves the parser running. The comment reader ends the parser, so it has to come second.
 */
#include "parsers/audio/File_Speex.h"

#include "parsers/audio/Xiph_Header_Packet.h"

namespace QuorvintaLib {

namespace {
// All ones marks a bit rate that is not given: the BitRate field is then not put.
constexpr std::uint32_t Unknown_Bit_Rate = 0xFFFFFFFF;
}

File_Speex::File_Speex() { Parser_Name = u"Speex"; }

void File_Speex::Read_Identification_Header()
{
    WideText version;
    std::uint32_t version_id = 0, header_size = 0, sampling_rate = 0, channels = 0, bit_rate = 0, vbr = 0;
    Pass_Bytes(8); // "Speex   "
    Take_Text_Local(20, version);
    Take_U32_LE(version_id);
    if (version_id != 1)
        return; // a header layout we do not know
    Take_U32_LE(header_size);
    Take_U32_LE(sampling_rate);
    Pass_Bytes(8); // mode, mode bit-stream version
    Take_U32_LE(channels);
    Take_U32_LE(bit_rate);
    Pass_Bytes(4); // frame size
    Take_U32_LE(vbr);
    Pass_Bytes(16); // frames per packet, extra headers, two reserved values
    // The fields up to here take 80 bytes: with a header_size of 80 in an 82-byte element, the
    // last 2 are passed. The test also keeps the unsigned difference from wrapping.
    if (Element_Length > header_size)
        Pass_Bytes(Element_Length - header_size);
    if (!Current_Element_Is_Sound())
        return;

    Confirm_Format();
    Create_Stream(Stream_Audio);
    Put_Field_Named(Stream_Audio, 0, "Format", u"Speex");
    Put_Field_Named(Stream_Audio, 0, "Codec", u"Speex");
    if (!version.empty())
        Put_Field_Named(Stream_Audio, 0, "Encoded_Library", version);
    Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", sampling_rate);
    Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", channels);
    if (bit_rate != Unknown_Bit_Rate)
        Put_Field_Named_U32(Stream_Audio, 0, "BitRate", bit_rate);
    Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", vbr ? u"VBR" : u"CBR");
}

void File_Speex::Read_Comment_Header()
{
    Read_Comment_Records(*this, nullptr);
    Enough_Seen();
}

} // namespace QuorvintaLib
