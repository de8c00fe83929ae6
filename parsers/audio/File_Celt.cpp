/*
 * Takes the stream's format, rate and channels from the identification packet and the encoder's
 * name from the comment packet, after which enough has been seen.
 */
#include "parsers/audio/File_Celt.h"

#include "parsers/audio/Xiph_Header_Packet.h"

namespace QuorvintaLib {

File_Celt::File_Celt() { Parser_Name = u"CELT"; }

void File_Celt::Read_Identification_Header()
{
    WideText version;
    std::uint32_t sampling_rate = 0, channels = 0;
    Pass_Bytes(8); // "CELT    "
    Take_Text_Local(20, version);
    Pass_Bytes(4); // version id
    Pass_Bytes(4); // header size
    Take_U32_LE(sampling_rate);
    Take_U32_LE(channels);
    Pass_Bytes(16); // frame size, overlap, bytes per packet, extra headers
    // Tested after the last pass, so a packet that ends early writes no field.
    if (Current_Element_Is_Sound()) {
        Confirm_Format();
        Create_Stream(Stream_Audio);
        Put_Field_Named(Stream_Audio, 0, "Format", u"CELT");
        Put_Field_Named(Stream_Audio, 0, "Codec", u"CELT");
        // The rate and channel count are given only when the version text is present.
        if (!version.empty()) {
            Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", sampling_rate);
            Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", channels);
        }
    }
}

void File_Celt::Read_Comment_Header()
{
    Read_Comment_Records(*this, [this](const WideText& text) {
        // Found anywhere in the record, not just at its start.
        const std::size_t at = text.find(u"CELT ");
        if (at == WideText::npos)
            return false;
        // 'CELT 0.11.1 (...)': the encoder's own line, not a comment.
        const std::size_t from = at + 5;
        // In 'CELT 0.11.1 (...)' the version runs from 5 to 11, giving "0.11.1". Without " (" it
        // stays empty, though the library name is still written.
        const std::size_t end = text.find(u" (", from);
        const WideText version = end == WideText::npos ? WideText() : WideText(text.substr(from, end - from));
        Put_Field_Named(Stream_Audio, 0, "Encoded_Library", WideText(u"CELT ") + version);
        Put_Field_Named(Stream_Audio, 0, "Encoded_Library/Name", u"CELT");
        Put_Field_Named(Stream_Audio, 0, "Encoded_Library/Version", version);
        return true;
    });
    Enough_Seen();
}

} // namespace QuorvintaLib
