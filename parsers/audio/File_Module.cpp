/*
 * Accepts a module by one of several tags behind the sample table, then walks the header to make
 * sure it is complete before creating the streams.
 */
#include "parsers/audio/File_Module.h"

#include "parsers/audio/Audio_File_Header.h"

namespace QuorvintaLib {

namespace {

// The tag follows a 20-byte title, 31 sample entries of 30 bytes, 2 bytes of song data and the
// 128-byte table: 20 + 930 + 2 + 128 = 1080.
constexpr std::uint64_t Tag_Offset = 1080;
constexpr const char* Tags[] = {"M.K.", "M!K!", "6chN", "8chN", "fLT4", "fLT8"};

} // namespace

File_Module::File_Module() { Parser_Name = u"Module"; }

bool File_Module::Check_File_Header()
{
    bool tagged = false;
    for (const char* tag : Tags)
        tagged = tagged || Header_Bytes_At(*this, Tag_Offset, tag, 4);
    return Header_Signature_Check(*this, Tag_Offset + 4, tagged);
}

void File_Module::On_Raw_Buffer()
{
    if (Is_Recognised())
        return;
    WideText title;
    Take_Text_Local(20, title);
    for (int sample = 0; sample < 31; ++sample) {
        WideText name;
        Take_Text_Local(22, name);
        Pass_Bytes(2 + 1 + 1 + 2 + 2); // length, finetune, volume, loop start and length
    }
    Pass_Bytes(2);   // song length, restart position
    Pass_Bytes(128); // pattern table
    Pass_Bytes(4);   // tag
    // The sample names and title are read just to advance; a short header writes nothing.
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"Module");
    Create_Stream(Stream_Audio);
    Enough_Seen();
}

} // namespace QuorvintaLib
