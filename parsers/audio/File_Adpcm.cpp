/*
 * Describes an ADPCM or companded track by looking its codec identifier up in a small table,
 * without reading the audio. On_Raw_Buffer does all the work on its first call: it creates the
 * stream, writes the fixed fields, adds those of the matching row and reports that enough was
 * seen. Codec_Id must therefore be set before that call.
 */
#include "parsers/audio/File_Adpcm.h"

#include <string_view>

namespace QuorvintaLib {

namespace {

struct Adpcm_Row {
    const char16_t* Codec_Id;
    const char16_t* Profile;  // "Format_Profile"; null: none
    const char16_t* Settings; // the settings and firm fields; null: none
};

// Whole-text, case-sensitive: "ALAW" or "0006" match nothing.
constexpr Adpcm_Row Adpcm_Rows[] = {
    {u"alaw", u"A-Law", nullptr}, {u"ulaw", u"U-Law", nullptr}, {u"ima4", nullptr, u"IMA"},
    {u"6", u"A-Law", nullptr},    {u"7", u"U-Law", nullptr},    {u"102", u"A-Law", nullptr},
    {u"171", u"U-Law", u"Unisys"}, {u"172", u"A-Law", u"Unisys"},
};

} // namespace

File_Adpcm::File_Adpcm() { Parser_Name = u"ADPCM"; }

void File_Adpcm::On_Raw_Buffer()
{
    // Later blocks stop here; otherwise each would create another audio stream.
    if (Is_Recognised())
        return;
    Confirm_Format();
    Create_Stream(Stream_Audio);
    Put_Field_Named(Stream_Audio, 0, "Format", u"ADPCM", true);
    Put_Field_Named(Stream_Audio, 0, "Codec", u"ADPCM", true);
    const std::u16string_view id(Codec_Id);
    for (const Adpcm_Row& row : Adpcm_Rows) {
        // An identifier with no row still keeps the fixed fields. "171" adds U-Law as the profile
        // and Unisys in all four settings fields.
        if (id != row.Codec_Id)
            continue;
        if (row.Profile)
            Put_Field_Named(Stream_Audio, 0, "Format_Profile", row.Profile);
        if (row.Settings)
            for (const char* field :
                 {"Format_Settings", "Format_Settings_Firm", "Codec_Settings", "Codec_Settings_Firm"})
                Put_Field_Named(Stream_Audio, 0, field, row.Settings);
        break;
    }
    Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", u"CBR");
    Enough_Seen();
}

} // namespace QuorvintaLib
