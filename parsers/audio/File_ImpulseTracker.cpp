/*
 * Recognises a module by its signature, then reads the fixed header in one pass into local
 * variables. Nothing is written until the header and the tables that follow it have been stepped
 * over successfully, so a truncated file leaves no partial fields. The General stream then gets
 * the name, versions and tempo, and one Audio stream gets the channel count.
 */
#include "parsers/audio/File_ImpulseTracker.h"

#include "parsers/audio/Audio_File_Header.h"

namespace QuorvintaLib {

namespace {

// "Version 2.14" from a major byte and a minor byte of two BCD digits.
WideText Bcd_Version(std::uint8_t major, std::uint8_t minor)
{
    // The high and low halves of the minor byte are printed as separate digits, so 0x14 gives "14"
    // and not "20".
    return WideText::Text_Of_U8(major) + u"." + WideText::Text_Of_U8(minor >> 4) + WideText::Text_Of_U8(minor & 0x0F);
}

} // namespace

File_ImpulseTracker::File_ImpulseTracker() { Parser_Name = u"Impulse Tracker"; }

bool File_ImpulseTracker::Check_File_Header()
{
    return Header_Signature_Check(*this, 4, Header_Bytes_At(*this, 0, "IMPM", 4));
}

void File_ImpulseTracker::On_Raw_Buffer()
{
    if (Is_Recognised())
        return;
    WideText name;
    std::uint16_t orders = 0, instruments = 0, samples = 0, patterns = 0, flags = 0;
    std::uint8_t created_minor = 0, created_major = 0, compatible_minor = 0, compatible_major = 0, speed = 0,
                 tempo = 0;
    Pass_Bytes(4); // "IMPM"
    Take_Text_Local(26, name);
    Pass_Bytes(2); // pattern highlight
    Take_U16_LE(orders);
    Take_U16_LE(instruments);
    Take_U16_LE(samples);
    Take_U16_LE(patterns);
    // The version words are little-endian, hence the minor byte before the major one.
    Take_U8(created_minor);
    Take_U8(created_major);
    Take_U8(compatible_minor);
    Take_U8(compatible_major);
    Take_U16_LE(flags);
    Pass_Bytes(2); // special
    Pass_Bytes(2); // global and mix volumes
    Take_U8(speed);
    Take_U8(tempo);
    Pass_Bytes(8); // separation, pitch wheel depth, message length and offset
    Pass_Bytes(4); // reserved
    Pass_Bytes(64 + 64); // channel pan and volume
    // One byte per order, then a 4-byte offset per instrument, sample and pattern: 10 orders, 2
    // instruments, 5 samples and 3 patterns take 10 + 40 bytes.
    if (!Current_Element_Is_Sound() || !Tracker_Skip(*this, orders)
        || !Tracker_Skip(*this, 4ull * instruments + 4ull * samples + 4ull * patterns))
        return;

    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"Impulse Tracker");
    Put_Field_Named(Stream_General, 0, "Format_Version", u"Version " + Bcd_Version(compatible_major, compatible_minor));
    Put_Field_Named(Stream_General, 0, "Track", name);
    Put_Field_Named(Stream_General, 0, "Encoded_Application",
                    u"Impulse Tracker " + Bcd_Version(created_major, created_minor));
    Put_Field_Named(Stream_General, 0, "BPM", WideText::Text_Of_U8(tempo));
    Create_Stream(Stream_Audio);
    // Bit 0 of the flags means stereo.
    Put_Field_Named_U8(Stream_Audio, 0, "Channel(s)", (flags & 1) ? 2 : 1);
    Enough_Seen();
}

} // namespace QuorvintaLib
