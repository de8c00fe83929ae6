#include "parsers/audio/File_ScreamTracker3.h"

#include "parsers/audio/Audio_File_Header.h"

namespace QuorvintaLib {

File_ScreamTracker3::File_ScreamTracker3() { Parser_Name = u"Scream Tracker 3"; }

bool File_ScreamTracker3::Check_File_Header()
{
    // The signature's last byte is byte 47: 48 bytes are needed to see it.
    const std::uint8_t end_of_name = 0x1A;
    return Header_Signature_Check(*this, 48,
                                   Header_Bytes_At(*this, 28, reinterpret_cast<const char*>(&end_of_name), 1)
                                       && Header_Bytes_At(*this, 44, "SCRM", 4));
}

void File_ScreamTracker3::On_Raw_Buffer()
{
    if (Is_Recognised())
        return;
    WideText name;
    std::uint16_t orders = 0, instruments = 0, patterns = 0, flags = 0, created_with = 0, special = 0;
    std::uint8_t speed = 0, tempo = 0;
    Take_Text_Local(28, name);
    Pass_Bytes(1); // 0x1A
    Pass_Bytes(3); // type, reserved
    Take_U16_LE(orders);
    Take_U16_LE(instruments);
    Take_U16_LE(patterns);
    Take_U16_LE(flags);
    Take_U16_LE(created_with);
    Pass_Bytes(2); // file format information
    Pass_Bytes(4); // "SCRM"
    Pass_Bytes(1); // global volume
    Take_U8(speed);
    Take_U8(tempo);
    Pass_Bytes(11); // master volume, ultra-click, default pan, reserved
    Take_U16_LE(special);
    Pass_Bytes(32); // channel settings
    if (!Current_Element_Is_Sound() || !Tracker_Skip(*this, orders)
        || !Tracker_Skip(*this, 2ull * instruments + 2ull * patterns))
        return;

    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"Scream Tracker 3");
    Put_Field_Named(Stream_General, 0, "Track", name);
    // Tracker 1 is Scream Tracker itself: then the version is major, then two BCD digits.
    if (created_with >> 12 == 1)
        Put_Field_Named(Stream_General, 0, "Encoded_Application",
                        u"Scream Tracker " + WideText::Text_Of_U16((created_with >> 8) & 0x0F) + u"."
                            + WideText::Text_Of_U16((created_with >> 4) & 0x0F)
                            + WideText::Text_Of_U16(created_with & 0x0F));
    Put_Field_Named(Stream_General, 0, "BPM", WideText::Text_Of_U8(tempo));
    Create_Stream(Stream_Audio);
    Enough_Seen();
}

} // namespace QuorvintaLib
