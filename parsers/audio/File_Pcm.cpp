// File_Pcm: construction, the settings by codec identifier and the block dispatch; the
// disc LPCM headers are in File_Pcm_Disc.cpp.
#include "parsers/audio/File_Pcm.h"

#include "parsers/audio/Pcm_Tables.h"

namespace QuorvintaLib {

File_Pcm::File_Pcm()
{
    Parser_Name = u"PCM";
    Takes_Container_Times = 1;
    Is_Elementary = true;
}

void File_Pcm::On_Raw_Buffer()
{
    if (!Is_Recognised() && Finish_At_Once) {
        Confirm_Format();
        Enough_Seen();
    }
}

void File_Pcm::Read_Element_Header()
{
    Set_Element_Id(0); // "Block": whatever remains of the buffer
    Set_Element_Total_Size(Element_Length);
}

// The codec identifier picks the path: disc LPCM packets go to the method that reads their header,
// other blocks are passed as bare samples. A parser that is done or told to keep parsing returns
// before the streams are populated.
void File_Pcm::Read_Element_Body()
{
    Confirm_Format();
    if (Codec_Id == u"VOB" || Codec_Id == u"EVOB") {
        Read_Vob_Lpcm_Header();
    } else if (Codec_Id == u"M2TS") {
        Read_Bd_Lpcm_Header();
    } else {
        // The sum places the block in the whole input and saturates, so it cannot wrap to below
        // the window start. With no header to leave out, the frame runs from Parse_Offset to the
        // element end.
        if (Cut_Frames && Sat_Add(Bytes_Parsed, Parse_Offset) >= Cut_Window_Start) {
            Cut_Point = Sat_Add(Parse_Offset, Element_Length);
            Emit_Cut_Frame(1);
        }
        Pass_Whole_Element();
        Confirm_Format();
    }
    if (Is_Done() || Keep_Parsing)
        return;
    if (!Is_Populated())
        Populate_Streams();
    if (Parse_Speed != 1.0f)
        Conclude_Parsing();
}

void File_Pcm::On_Populate_Streams()
{
    // A disc header may have created the stream already: a second one is not added.
    if (Count_Items(Stream_Audio) == 0) {
        Create_Stream(Stream_Audio);
        Put_Field_Named(Stream_Audio, 0, "Format", u"PCM");
        Put_Field_Named(Stream_Audio, 0, "Codec", u"PCM");
    }
    // Without a setting for this identifier and depth, the stream gets just the general PCM fields
    // and the constant bit rate.
    const Pcm_Codec_Setting* setting = Pcm_Codec_Settings(Codec_Id.c_str(), Bit_Depth);
    Put_Field_Named(Stream_Audio, 0, "Codec/String", u"PCM");
    Put_Field_Named(Stream_Audio, 0, "Codec/Family", u"PCM");
    if (setting) {
        // In this order, so that "Format_Settings" lists firm, byte order, sign, standard.
        const struct {
            const char16_t* Value;
            const char* Field;
            const char* Codec_Field;
        } settings[] = {
            {setting->Firm, "Format_Settings_Firm", "Codec_Settings_Firm"},
            {setting->Endianness, "Format_Settings_Endianness", "Codec_Settings_Endianness"},
            {setting->Sign, "Format_Settings_Sign", "Codec_Settings_Sign"},
            {setting->Itu, "Format_Settings_ITU", "Codec_Settings_ITU"},
        };
        // Each text goes to the joint fields and to fields of its own: a setting with just byte
        // order and sign makes two rounds of four puts.
        for (const auto& s : settings) {
            if (!s.Value)
                continue;
            const WideText value(s.Value);
            Put_Field_Named(Stream_Audio, 0, "Format_Settings", value);
            Put_Field_Named(Stream_Audio, 0, s.Field, value);
            Put_Field_Named(Stream_Audio, 0, "Codec_Settings", value);
            Put_Field_Named(Stream_Audio, 0, s.Codec_Field, value);
        }
        // A depth of zero in the setting leaves BitDepth as it is.
        if (setting->Bit_Depth != 0)
            Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", setting->Bit_Depth);
    }
    Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", u"CBR", true);
}

} // namespace QuorvintaLib
