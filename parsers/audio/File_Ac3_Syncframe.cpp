// File_Ac3: the AC-3 and E-AC-3 frame reader (ATSC A/52 5.3, ETSI TS 102 366 E.1.2) and
// the fields it feeds.
#include "parsers/audio/File_Ac3.h"

#include "config/Field_Index.h"
#include "parsers/audio/Ac3_Tables.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

// Reads one syncframe's header fields into members, feeds the level and time accounting, and later
// turns those members into stream fields. Read_Syncframe relies on Bsid having been stored
// beforehand, since it selects the AC-3 or the E-AC-3 layout. The Write methods see just the
// members, so they describe the last values stored, whether these came from a frame or from a
// configuration box. Values that a frame does not carry, such as Dsurmod or Chanmap, keep what an
// earlier frame gave.
constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

WideText Text(const std::string& utf8) { return WideText::Text_Of_Utf8(utf8); }

} // namespace

// A frame of frmsiz + 1 16-bit words lasts 256 samples a block at the frame's own rate
// (ETSI TS 102 366 E.1.3.1.6 and E.1.3.1.3), half rates included: not 48 kHz throughout.
std::uint64_t File_Ac3::Eac3_Bit_Rate() const
{
    // Doubling the numerator and adding samples rounds to the nearest integer. With Frmsiz 767,
    // 1536 samples and 48000 Hz the result is 768 * 16 * 48000 / 1536 = 384000. A rate of 0 gives
    // 0, but samples must not be 0, as it divides.
    const std::uint64_t samples = Samples_Per_Frame();
    const std::uint64_t rate = Frame_Sampling_Rate();
    return ((std::uint64_t(Frmsiz) + 1) * 16 * rate * 2 + samples) / (samples * 2);
}

// Bits are taken strictly in stream order, because each optional field shifts all that follow;
// even unused fields must be passed at their exact width. A Bsid of 9, 10 or above 16 matches
// neither layout, so nothing is counted. The accounting at the end runs only for an element still
// sound after reading.
void File_Ac3::Read_Syncframe()
{
    std::uint8_t dialnorm = 0, compr = 0, dynrng = 0;
    bool compre = false, dynrnge = false;
    bool read = false;
    Bits_Start();
    if (Bsid <= 8) {
        read = true;
        std::uint8_t fscod, frmsizecod, bsid, bsmod, acmod, dsurmod = Dsurmod;
        bool lfeon, flag;
        Pass_Bits(16); // syncword
        Pass_Bits(16); // crc1
        Take_Bits_U8(2, fscod);
        Take_Bits_U8(6, frmsizecod);
        Take_Bits_U8(5, bsid);
        Take_Bits_U8(3, bsmod);
        Take_Bits_U8(3, acmod);
        // Present when there is a centre beside left and right: acmod 3, 5 and 7.
        if ((acmod & 1) && acmod != 1)
            Pass_Bits(2); // cmixlev
        // Present when there are surround channels: acmod 4 to 7.
        if (acmod & 4)
            Pass_Bits(2); // surmixlev
        // Only plain stereo carries this field; for other modes the local copy keeps the earlier
        // Dsurmod.
        if (acmod == 2)
            Take_Bits_U8(2, dsurmod);
        Take_Bit(lfeon);
        Take_Bits_U8(5, dialnorm);
        Take_Bit(compre);
        if (compre)
            Take_Bits_U8(8, compr);
        Take_Bit(flag); // langcode
        if (flag)
            Pass_Bits(8);
        Take_Bit(flag); // audprodie
        if (flag)
            Pass_Bits(7); // mixlevel, roomtyp
        // Dual mono repeats the level, language and production fields for its second channel; they
        // are passed to keep the position right.
        if (acmod == 0) {
            Pass_Bits(5); // dialnorm2
            Take_Bit(flag);
            if (flag)
                Pass_Bits(8); // compr2
            Take_Bit(flag);
            if (flag)
                Pass_Bits(8); // langcod2
            Take_Bit(flag);
            if (flag)
                Pass_Bits(7); // mixlevel2, roomtyp2
        }
        Pass_Bits(2); // copyrightb, origbs
        // The alternate syntax of bsid 6 puts other data here, but also as a flag and 14 bits, so
        // the same steps fit both.
        Take_Bit(flag);
        if (flag)
            Pass_Bits(14); // timecod1
        Take_Bit(flag);
        if (flag)
            Pass_Bits(14); // timecod2
        Take_Bit(flag);    // addbsie
        if (flag) {
            std::uint8_t addbsil;
            Take_Bits_U8(6, addbsil);
            // The code is the byte count minus one: 0 passes 8 bits and 63 passes 512, hence the
            // long form.
            Pass_Bits_Long((std::uint32_t(addbsil) + 1) * 8);
        }
        // The start of the first audio block.
        const std::uint8_t nfchans = Ac3_Channel_Count[acmod];
        // Each full-bandwidth channel has one bit of each, so five channels take 10 bits; the LFE
        // channel has neither.
        Pass_Bits(std::uint8_t(2 * nfchans)); // blksw, dithflag
        Take_Bit(dynrnge);
        if (dynrnge)
            Take_Bits_U8(8, dynrng);
        if (acmod == 0) {
            Take_Bit(flag);
            if (flag)
                Pass_Bits(8); // dynrng2
        }
        Bits_Stop();
        Fscod = fscod;
        Frmsizecod = frmsizecod;
        Bsid = bsid;
        Bsmod = bsmod;
        Acmod = acmod;
        Dsurmod = dsurmod;
        Lfeon = lfeon;
    } else if (Bsid >= 11 && Bsid <= 16) {
        read = true;
        std::uint8_t strmtyp, fscod, fscod2 = Fscod2, numblkscod = 3, acmod, bsid;
        std::uint16_t frmsiz, chanmap = Chanmap;
        bool lfeon, flag;
        Pass_Bits(16); // syncword
        Take_Bits_U8(2, strmtyp);
        Pass_Bits(3); // substreamid
        Take_Bits_U16(11, frmsiz);
        Take_Bits_U8(2, fscod);
        // With fscod 3 the next two bits select a half rate instead of a block count, and
        // numblkscod stays 3, meaning six blocks.
        if (fscod == 3)
            Take_Bits_U8(2, fscod2);
        else
            Take_Bits_U8(2, numblkscod);
        Take_Bits_U8(3, acmod);
        Take_Bit(lfeon);
        Take_Bits_U8(5, bsid);
        Take_Bits_U8(5, dialnorm);
        Take_Bit(compre);
        if (compre)
            Take_Bits_U8(8, compr);
        if (acmod == 0) {
            Pass_Bits(5); // dialnorm2
            Take_Bit(flag);
            if (flag)
                Pass_Bits(8); // compr2
        }
        // Only a dependent substream can carry a channel map; otherwise the previous Chanmap is
        // kept.
        if (strmtyp == 1) {
            Take_Bit(flag); // chanmape
            if (flag)
                Take_Bits_U16(16, chanmap);
        }
        // The rest up to the last 17 bits (crcrsv and crc2).
        if (Bits->Bits_Left < 17) {
            // Too few bits remain for the closing fields, and the subtraction in the other branch
            // would go below zero.
            Distrust_Current_Element();
        } else {
            // Stopping 17 bits early and passing one more leaves exactly the 16 bits of crc2,
            // which are passed as two bytes once bit reading has ended.
            Pass_Bits_Long(Bits->Bits_Left - 17);
            Pass_Bits(1);
        }
        Bits_Stop();
        Pass_Bytes(2);
        Fscod = fscod;
        Fscod2 = fscod2;
        Numblkscod = numblkscod;
        Acmod = acmod;
        Lfeon = lfeon;
        Bsid = bsid;
        Frmsiz = frmsiz;
        Chanmap = chanmap;
    } else {
        Bits_Stop();
    }
    if (!read || !Current_Element_Is_Sound())
        return;

    // Must come before Count_Frame: this call and the Ac3_Seen test both take a Frame_Count of 0
    // to mean the first frame.
    Count_Levels(dialnorm, compre, compr, dynrnge, dynrng);
    if (Frame_Count == 0)
        Ac3_Seen = true;
    const std::uint32_t rate = Frame_Sampling_Rate();
    // The duration is in nanoseconds: 1536 samples at 48000 Hz last 32000000, which is also the
    // fallback for an unknown rate. The 64-bit cast keeps the product from overflowing.
    Count_Frame(rate ? std::uint64_t(Samples_Per_Frame()) * 1000000000 / rate : 32000000);
    // An Input_Size of All_Ones is excluded because a saturated sum could equal it. Lowering the
    // budget to the current count lets a stream shorter than the budget still reach it.
    if (Input_Size != All_Ones && Sat_Add(Input_Position(), Element_Length) == Input_Size)
        Frame_Budget = Frame_Count; // the last frame always populates
    Populate_After(Frame_Budget);
}

// ---- Stream fields ------------------------------------------------------------------------

void File_Ac3::Put_Audio_Unless_Same(std::int32_t field, const WideText& value)
{
    // Skips the write when the field already holds the value.
    if (Read_Field(Stream_Audio, 0, field) != value)
        Put_Field(Stream_Audio, 0, field, value);
}

void File_Ac3::Write_Ac3_Fields()
{
    if (Count_Items(Stream_Audio) == 0)
        Create_Stream(Stream_Audio);
    Put_Field(Stream_General, 0, I(Field_General::Format), u"AC-3");
    Put_Field(Stream_Audio, 0, I(Field_Audio::Format), u"AC-3");
    Put_Field(Stream_Audio, 0, I(Field_Audio::Codec), u"AC3");
    Put_Field_U8(Stream_Audio, 0, I(Field_Audio::BitDepth), 16);
    Put_Audio_Unless_Same(I(Field_Audio::SamplingRate), WideText::Text_Of_U64(Ac3_Sampling_Rate_Table[Fscod & 3]));
    // Two codes share each of the 19 rates, so 28 and 29 both select entry 14. Codes from 38 up
    // lie outside the table and write no rate.
    if (Frmsizecod < 38) {
        if (TrueHD_Timing.Frames_Parsed != 0)
            Put_Field(Stream_Audio, 0, I(Field_Audio::BitRate), u"Unknown"); // the TrueHD part's
        const std::uint32_t bit_rate = Ac3_Bit_Rate_Table[Frmsizecod / 2u] * 1000u;
        Put_Field_U32(Stream_Audio, 0, I(Field_Audio::BitRate), bit_rate);
        if (From_Wave && Bytes_Before_Sync > 100 && bit_rate != 0) {
            // Converts the leading bytes to milliseconds at the stream's own rate: 4800 bytes at
            // 384000 bit/s give 100 ms.
            const float delay = float(double(Bytes_Before_Sync) * 8 * 1000 / bit_rate);
            Put_Field_F32(Stream_Audio, 0, I(Field_Audio::Delay), delay, 0);
            Put_Field(Stream_Audio, 0, I(Field_Audio::Delay_Source), u"Stream");
        }
    }
    if (Acmod == 0)
        Put_Field(Stream_Audio, 0, I(Field_Audio::Format_Settings_Mode), u"Dual Mono");
    Put_Field(Stream_Audio, 0, I(Field_Audio::Format_Settings_ModeExtension), Text(Ac3_Bsmod_Names[Bsmod & 7]));
    std::uint32_t channels = Ac3_Channel_Count[Acmod & 7];
    std::string positions = Ac3_Channel_Positions[Acmod & 7];
    std::string counts = Ac3_Channel_Counts[Acmod & 7];
    // The LFE channel is not part of acmod, so the count and both texts are extended together.
    if (Lfeon) {
        ++channels;
        positions += ", LFE";
        counts += ".1";
    }
    Put_Audio_Unless_Same(I(Field_Audio::Channel_s_), WideText::Text_Of_U64(channels));
    Put_Audio_Unless_Same(I(Field_Audio::ChannelPositions), Text(positions));
    Put_Audio_Unless_Same(I(Field_Audio::ChannelPositions_String2), Text(counts));
    if (Dsurmod == 2) {
        Put_Field(Stream_Audio, 0, I(Field_Audio::Format_Profile), u"Dolby Digital");
        Put_Field(Stream_Audio, 0, I(Field_Audio::Codec_Profile), u"Dolby Digital");
    }
    if (Read_Field(Stream_Audio, 0, I(Field_Audio::BitRate_Mode)) != u"CBR")
        Put_Field(Stream_Audio, 0, I(Field_Audio::BitRate_Mode), u"CBR");
}

void File_Ac3::Write_Eac3_Fields()
{
    if (Count_Items(Stream_Audio) == 0)
        Create_Stream(Stream_Audio);
    Put_Field(Stream_Audio, 0, I(Field_Audio::Format), u"E-AC-3");
    Put_Field(Stream_Audio, 0, I(Field_Audio::Codec), u"AC3+");
    Put_Field(Stream_Audio, 0, I(Field_Audio::BitRate_Mode), u"CBR");
    // A dec3 box alone holds no frame size: the frames give the rate.
    if (Ac3_Seen)
        Put_Field_U64(Stream_Audio, 0, I(Field_Audio::BitRate), Eac3_Bit_Rate());
    // Fscod 3 marks a half-rate stream, whose rate comes from Fscod2.
    Put_Field_U32(Stream_Audio, 0, I(Field_Audio::SamplingRate),
                  Fscod == 3 ? Eac3_Half_Sampling_Rate_Table[Fscod2 & 3] : Ac3_Sampling_Rate_Table[Fscod & 3]);
    // With a channel map, acmod alone no longer describes the layout, so the channel fields are
    // not written from it.
    if (Chanmap != 0)
        return;
    if (Acmod == 0) {
        Put_Field(Stream_Audio, 0, I(Field_Audio::Format_Profile), u"Dual Mono");
        Put_Field(Stream_Audio, 0, I(Field_Audio::Codec_Profile), u"Dual Mono");
    }
    Put_Field_U32(Stream_Audio, 0, I(Field_Audio::Channel_s_), Ac3_Channel_Count[Acmod & 7] + (Lfeon ? 1u : 0u));
    Put_Field(Stream_Audio, 0, I(Field_Audio::ChannelPositions),
              Text(std::string(Ac3_Channel_Positions[Acmod & 7]) + (Lfeon ? ", LFE" : "")));
}

void File_Ac3::Write_Order_And_Surround_Fields()
{
    Put_Field(Stream_Audio, 0, I(Field_Audio::Format_Settings_Endianness), Big_Endian ? u"Big" : u"Little");
    // Dsurmod has a meaning only for two-channel audio; in other modes it may be left from an
    // earlier frame.
    if (Acmod == 2) {
        Put_Hidden("dsurmod", WideText::Text_Of_U64(Dsurmod));
        Put_Hidden("dsurmod/String", Text(Ac3_Dsurmod_Names[Dsurmod & 3]));
    }
}

} // namespace QuorvintaLib
