// File_Ac3: the 16-byte BCD time-stamp headers some AC-3 streams put before each frame,
// and the payloads of the MP4 AC-3 and E-AC-3 specific boxes (ETSI TS 102 366 Annex F).
#include "parsers/audio/File_Ac3.h"
#include "parsers/audio/Audio_Frame_Steps.h"

#include "config/Field_Index.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

bool Bcd(std::uint8_t byte, std::uint8_t tens_max) { return (byte >> 4) <= tens_max && (byte & 15) <= 9; }
std::uint32_t Bcd_Value(std::uint8_t byte) { return (byte >> 4) * 10u + (byte & 15); }

// Zero bytes 2, 4, 6, 8 and the digits of hours, minutes, seconds and frames.
bool Time_Code_Shape(const std::uint8_t* p)
{
    return p[2] == 0 && p[4] == 0 && p[6] == 0 && p[8] == 0 && Bcd(p[3], 5) && Bcd(p[5], 5) && Bcd(p[7], 5)
           && Bcd(p[9], 3);
}

} // namespace

bool File_Ac3::Time_Stamp_Detected(const std::uint8_t* p)
{
    const bool some_byte = p[0] || p[1] || p[12] || p[13] || p[14] || p[15];
    return some_byte && Time_Code_Shape(p);
}

bool File_Ac3::Time_Stamp_Continues(const std::uint8_t* p)
{
    return Time_Code_Shape(p) && p[16] == 0x0B && p[17] == 0x77;
}

void File_Ac3::Read_Time_Stamp()
{
    std::uint8_t hours, minutes, seconds, frames;
    Pass_Bytes(3);
    Take_U8(hours);
    Pass_Bytes(1);
    Take_U8(minutes);
    Pass_Bytes(1);
    Take_U8(seconds);
    Pass_Bytes(1);
    Take_U8(frames);
    Pass_Bytes(6);
    if (!Current_Element_Is_Sound())
        return;
    if (Frame_Count == 0)
        First_Time_Stamp = Bcd_Value(hours) * 3600.0 + Bcd_Value(minutes) * 60.0 + Bcd_Value(seconds)
                           + Bcd_Value(frames) / 29.97;
    Time_Stamp_Pending = false;
    Time_Stamp_Just_Read = true;
    // Drop-frame counting skips frames 0 and 1 at every minute not a multiple of ten.
    if (!Drop_Frame_Known && (minutes & 15) != 0 && seconds == 0 && (frames >> 4) == 0) {
        const std::uint8_t units = frames & 15;
        if (units <= 1) {
            Drop_Frame_Known = true;
            Drop_Frame = false;
        } else if (units == 2 && Frame_Count >= 2) {
            Drop_Frame_Known = true;
            Drop_Frame = true;
        }
    }
    if (Drop_Frame_Known)
        Frame_Budget = 32;
}

void File_Ac3::Write_Delay_Fields()
{
    if (!Time_Stamp_Mode || Count_Items(Stream_Audio) == 0)
        return;
    Put_Field_F64(Stream_Audio, 0, I(Field_Audio::Delay), First_Time_Stamp * 1000, 0);
    Put_Field(Stream_Audio, 0, I(Field_Audio::Delay_Source), u"Stream");
    if (Drop_Frame_Known)
        Put_Field(Stream_Audio, 0, I(Field_Audio::Delay_Settings),
                  Drop_Frame ? u"drop_frame_flag=1" : u"drop_frame_flag=0");
}

void File_Ac3::Read_Dac3()
{
    if (Element_Length < 3 && !Buffer_Ends_Input(*this)) {
        Ask_More_Data();
        return;
    }
    std::uint8_t fscod, bsid, bsmod, acmod, bit_rate_code;
    bool lfeon;
    Bits_Start();
    Take_Bits_U8(2, fscod);
    Take_Bits_U8(5, bsid);
    Take_Bits_U8(3, bsmod);
    Take_Bits_U8(3, acmod);
    Take_Bit(lfeon);
    Take_Bits_U8(5, bit_rate_code);
    Pass_Bits(5);
    Bits_Stop();
    Dac3_Mode = false;
    if (Current_Element_Is_Sound()) {
        Fscod = fscod;
        Bsid = bsid;
        Bsmod = bsmod;
        Acmod = acmod;
        Lfeon = lfeon;
        Frmsizecod = std::uint8_t(bit_rate_code * 2); // the nominal rate of the table
        Confirm_Format();
    }
    Pass_Rest_Of_Element();
}

void File_Ac3::Read_Dec3()
{
    // ETSI TS 102 366 F.6: num_ind_sub is the number of independent substreams minus
    // one, and each entry holds asvc and a reserved bit between bsid and bsmod.
    const std::uint64_t entries = Element_Length >= 2 ? (Buffer[Parse_Offset + 1] & 7) + 1u : 1;
    if (Element_Length < 2 + 3 * entries && !Buffer_Ends_Input(*this)) {
        Ask_More_Data();
        return;
    }
    std::uint8_t count;
    Bits_Start();
    Pass_Bits(13); // data_rate
    Take_Bits_U8(3, count);
    bool any = false;
    for (unsigned entry = 0; entry <= count && Current_Element_Is_Sound(); ++entry) {
        std::uint8_t fscod, bsid, bsmod, acmod, dependents;
        bool lfeon;
        Take_Bits_U8(2, fscod);
        Take_Bits_U8(5, bsid);
        Pass_Bits(2); // reserved, asvc
        Take_Bits_U8(3, bsmod);
        Take_Bits_U8(3, acmod);
        Take_Bit(lfeon);
        Pass_Bits(3);
        Take_Bits_U8(4, dependents);
        Pass_Bits(dependents ? 9 : 1); // chan_loc or reserved
        if (!Current_Element_Is_Sound())
            break;
        Fscod = fscod;
        Bsid = bsid;
        Bsmod = bsmod;
        Acmod = acmod;
        Lfeon = lfeon;
        any = true;
    }
    Bits_Stop();
    Dec3_Mode = false;
    if (any)
        Confirm_Format();
    Pass_Rest_Of_Element();
}

} // namespace QuorvintaLib
