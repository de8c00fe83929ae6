// File_Ac3: TrueHD and MLP access units (the major sync only) and their fields; an
// AC-3 core's values come second in each shared field.
#include "parsers/audio/File_Ac3.h"

#include "config/Field_Index.h"
#include "parsers/audio/Ac3_Tables.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

constexpr std::uint64_t Major_Sync_Bytes = 28; // from the start of the access unit

} // namespace

// Units with no major sync are counted too: their duration comes from HD_Fs1 as the last sound
// major sync left it.
void File_Ac3::Read_TrueHD_Access_Unit()
{
    Trust_Budget = 1000; // many damaged units are tolerated
    std::uint32_t sync = 0;
    // A unit shorter than three bytes leaves sync at 0 and is handled as one without a major sync.
    if (Element_Length >= 3)
        Look_U24_BE(sync);
    if (sync == 0xF8726F) {
        if (Sat_Add(Header_Length, Element_Length) < Major_Sync_Bytes) {
            Distrust_Current_Element();
            return;
        }
        // Fields are read into locals first. The starting values stand for what a format does not
        // carry: 0xBA gives no word lengths, and 0xBB keeps the six-channel assignment found
        // earlier.
        std::uint8_t format, fs1 = 0, fs2 = 0, qwl1 = 24, qwl2 = 24, six = HD_Six_Channel_Assignment;
        std::uint8_t substreams;
        std::uint16_t assignment = 0, peak;
        bool variable;
        Pass_Bytes(3);
        Take_U8(format);
        Bits_Start();
        // Both layouts take 32 bits (4+8+5+2+13 and 4+4+4+4+11+5), so the common fields after them
        // start at the same byte.
        if (format == 0xBA) {
            Take_Bits_U8(4, fs1);
            Pass_Bits(8);
            Take_Bits_U8(5, six);
            Pass_Bits(2);
            Take_Bits_U16(13, assignment);
            fs2 = fs1;
        } else if (format == 0xBB) {
            std::uint8_t arrangement;
            Take_Bits_U8(4, qwl1);
            Take_Bits_U8(4, qwl2);
            Take_Bits_U8(4, fs1);
            Take_Bits_U8(4, fs2);
            Pass_Bits(11);
            Take_Bits_U8(5, arrangement);
            assignment = arrangement;
        } else {
            Bits_Stop();
            Pass_Rest_Of_Element();
            return; // not counted
        }
        Pass_Bits_Long(6 * 8); // signature, flags, reserved
        Take_Bit(variable);
        Take_Bits_U16(15, peak);
        Take_Bits_U8(4, substreams);
        Pass_Bits(4);
        Bits_Stop();
        Pass_Bytes(11); // substream information, channel meaning, CRC
        // Members change only if the element is still sound after the last read, so a damaged sync
        // leaves the earlier values as they were.
        if (Current_Element_Is_Sound()) {
            HD_Format = format;
            HD_Fs1 = fs1;
            HD_Fs2 = fs2;
            HD_Qwl1 = qwl1;
            HD_Qwl2 = qwl2;
            HD_Six_Channel_Assignment = six;
            HD_Channel_Assignment = assignment;
            HD_Variable_Rate = variable;
            HD_Peak_Data_Rate = peak;
            HD_Substreams = substreams;
            TrueHD_Seen = true;
            // With one substream the second word length and rate copy the first, so
            // Write_TrueHD_Fields finds them equal and puts one value, not two.
            if (substreams == 1 && format == 0xBB) {
                HD_Qwl2 = HD_Qwl1;
                HD_Fs2 = HD_Fs1;
            }
        }
    }
    Pass_Rest_Of_Element();
    if (!Current_Element_Is_Sound() || !Current_Element_Is_Whole())
        return;

    const std::uint32_t rate = TrueHD_Sampling_Rate(HD_Fs1);
    // In nanoseconds. A rate of 0 would divide by zero, so it shares the 48000 Hz value: 40 *
    // 1000000000 / 48000 = 833333.
    Count_Frame(rate == 0 || rate == 48000 ? 833333 : 40 * std::uint64_t(1000000000) / rate);
    // The product is capped at All_Ones, because 32 * Frame_Budget could wrap to a small number.
    if (!Ac3_Seen)
        Populate_After(Frame_Budget > All_Ones / 32 ? All_Ones : 32 * Frame_Budget);
}

void File_Ac3::Write_TrueHD_Fields()
{
    if (Count_Items(Stream_Audio) == 0)
        Create_Stream(Stream_Audio);
    // The peak is in sixteenths of a bit per sample period, and adding 8 rounds to nearest: 3000
    // at 48000 Hz gives 9000000 bit/s. The 64-bit product matters, as 32767 * 192000 does not fit
    // in 32 bits. HD_Fs2 works for 0xBA too, where it equals HD_Fs1.
    if (HD_Peak_Data_Rate != 0)
        Put_Field_U64(Stream_Audio, 0, I(Field_Audio::BitRate_Maximum),
                      (std::uint64_t(HD_Peak_Data_Rate) * TrueHD_Sampling_Rate(HD_Fs2) + 8) / 16);
    if (HD_Format == 0xBA) {
        Put_Field(Stream_General, 0, I(Field_General::Format), u"TrueHD");
        Put_Field(Stream_Audio, 0, I(Field_Audio::Format), u"TrueHD");
        Put_Field(Stream_Audio, 0, I(Field_Audio::Codec), u"TrueHD");
        Put_Field(Stream_Audio, 0, I(Field_Audio::BitRate_Mode), u"VBR");
        Put_Field_U32(Stream_Audio, 0, I(Field_Audio::SamplingRate), TrueHD_Sampling_Rate(HD_Fs1));
        Put_Field_U8(Stream_Audio, 0, I(Field_Audio::Channel_s_), TrueHD_Channel_Count(HD_Channel_Assignment));
        Put_Field(Stream_Audio, 0, I(Field_Audio::ChannelPositions),
                  WideText::Text_Of_Utf8(TrueHD_Channel_Positions(HD_Channel_Assignment)));
        Put_Field(Stream_Audio, 0, I(Field_Audio::ChannelPositions_String2),
                  WideText::Text_Of_Utf8(TrueHD_Channel_Counts(HD_Channel_Assignment)));
        if (Ac3_Seen && !Is_Child)
            Put_Field(Stream_Audio, 0, I(Field_Audio::MuxingMode), u"After core data");
        return;
    }
    Put_Field(Stream_General, 0, I(Field_General::Format), u"MLP");
    if (!Ac3_Seen) {
        Put_Field(Stream_Audio, 0, I(Field_Audio::Format), u"MLP");
        Put_Field(Stream_Audio, 0, I(Field_Audio::Codec), u"MLP");
    }
    Put_Field(Stream_Audio, 0, I(Field_Audio::BitRate_Mode), u"VBR");
    // The second rate is put first and the first one follows only when it differs; the bit depths
    // below keep the same order.
    Put_Field_U32(Stream_Audio, 0, I(Field_Audio::SamplingRate), TrueHD_Sampling_Rate(HD_Fs2));
    if (HD_Fs1 != HD_Fs2)
        Put_Field_U32(Stream_Audio, 0, I(Field_Audio::SamplingRate), TrueHD_Sampling_Rate(HD_Fs1));
    Put_Field_U8(Stream_Audio, 0, I(Field_Audio::Channel_s_), Mlp_Channel_Count[HD_Channel_Assignment & 31]);
    Put_Field_U8(Stream_Audio, 0, I(Field_Audio::BitDepth), Mlp_Bit_Depth[HD_Qwl2 & 15]);
    if (HD_Qwl1 != HD_Qwl2)
        Put_Field_U8(Stream_Audio, 0, I(Field_Audio::BitDepth), Mlp_Bit_Depth[HD_Qwl1 & 15]);
}

// Takes the second entry of the BitRate list, so it must run after both rates are in that field;
// with a single value it writes nothing. For "9000000 / 640000" the separator is at 7 and the end
// at 16, so 6 characters from position 10 give "640000". A third entry would be left out.
void File_Ac3::Write_Core_Bit_Rate()
{
    const WideText bit_rate = Read_Field(Stream_Audio, 0, I(Field_Audio::BitRate));
    const std::size_t separator = bit_rate.find(u" / ");
    if (separator == WideText::npos)
        return;
    std::size_t end = bit_rate.find(u" / ", separator + 3);
    if (end == WideText::npos)
        end = bit_rate.size();
    Put_Field(Stream_Audio, 0, I(Field_Audio::BitRate_Maximum),
              WideText(bit_rate.substr(separator + 3, end - separator - 3)));
}

} // namespace QuorvintaLib
