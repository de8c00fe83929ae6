/*
 * Describes a tracker module from its fixed header alone. Check_File_Header admits the input by
 * its opening text and a marker byte, then On_Raw_Buffer takes the fields in file order, with
 * multi-byte numbers in little-endian form. Nothing is written until every read has proved sound,
 * so a cut header leaves no partial description.
 */
#include "parsers/audio/File_ExtendedModule.h"

#include "parsers/audio/Audio_File_Header.h"

namespace QuorvintaLib {

namespace {

// The names sit in fixed 20-byte fields, where padding spaces are not part of the text.
WideText Trimmed(WideText text)
{
    text.Strip_Leading(u' ');
    text.Strip_Trailing(u' ');
    return text;
}

} // namespace

File_ExtendedModule::File_ExtendedModule() { Parser_Name = u"Extended Module"; }

bool File_ExtendedModule::Check_File_Header()
{
    const char end_of_name = 0x1A;
    // The marker follows the 17-byte text and the 20-byte name, at offset 37, so 38 bytes are
    // needed to decide.
    return Header_Signature_Check(*this, 38,
                                   Header_Bytes_At(*this, 0, "Extended Module: ", 17)
                                       && Header_Bytes_At(*this, 37, &end_of_name, 1));
}

void File_ExtendedModule::On_Raw_Buffer()
{
    // Keeps a later call from reading the header and creating the streams again.
    if (Is_Recognised())
        return;
    WideText name, tracker;
    std::uint8_t minor = 0, major = 0;
    std::uint32_t header_size = 0;
    std::uint16_t song_length = 0, channels = 0, patterns = 0, instruments = 0, flags = 0, tempo = 0, bpm = 0;
    Pass_Bytes(17); // "Extended Module: "
    Take_Text_Local(20, name);
    Pass_Bytes(1); // 0x1A
    Take_Text_Local(20, tracker);
    Take_U8(minor);
    Take_U8(major);
    Take_U32_LE(header_size);
    Take_U16_LE(song_length);
    Pass_Bytes(2); // restart position
    Take_U16_LE(channels);
    Take_U16_LE(patterns);
    Take_U16_LE(instruments);
    Take_U16_LE(flags);
    Take_U16_LE(tempo);
    Take_U16_LE(bpm);
    Pass_Bytes(256); // pattern order table
    if (!Current_Element_Is_Sound())
        return;

    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"Extended Module");
    // The minor version is written as two decimal digits: major 1 and minor 4 give "1.04".
    Put_Field_Named(Stream_General, 0, "Format_Version",
                    WideText::Text_Of_U8(major) + u"." + WideText::Text_Of_U8(minor / 10)
                        + WideText::Text_Of_U8(minor % 10));
    Put_Field_Named(Stream_General, 0, "Track", Trimmed(name));
    Put_Field_Named(Stream_General, 0, "Encoded_Application", Trimmed(tracker));
    Put_Field_Named(Stream_General, 0, "Tempo", WideText::Text_Of_U16(tempo));
    Put_Field_Named(Stream_General, 0, "BPM", WideText::Text_Of_U16(bpm));
    Create_Stream(Stream_Audio);
    Put_Field_Named(Stream_Audio, 0, "Sampler, Channels", WideText::Text_Of_U16(channels));
    Put_Field_Named(Stream_Audio, 0, "Sampler, Patterns", WideText::Text_Of_U16(patterns));
    Put_Field_Named(Stream_Audio, 0, "Sampler, Instruments", WideText::Text_Of_U16(instruments));
    Enough_Seen();
}

} // namespace QuorvintaLib
