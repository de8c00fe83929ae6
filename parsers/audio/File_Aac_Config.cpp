// File_Aac: the AudioSpecificConfig of ISO/IEC 14496-3 (1.6.2.1) with its
// backward-compatible extension signalling, and the stream description it gives,
// with the HE-AAC and HE-AACv2 rewrites.
#include "parsers/audio/File_Aac.h"

#include "config/Options_Global.h"
#include "parsers/audio/Aac_Tables.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

WideText Text_Of(const char* text) { return WideText::Text_Of_Utf8(text); }
WideText Decimal(std::uint64_t value) { return WideText::Text_Of_U64(value, 10); }

// These are the types after which Read_AudioSpecificConfig reads the 2-bit ep_config. A type
// missing here would have those two bits taken for the start of the extension search.
bool Is_Error_Resilient(std::uint8_t type) { return type == 17 || (type >= 19 && type <= 27) || type == 39; }

} // namespace

// Five bits hold types 0 to 30, and 31 is an escape: six more bits are added to 32. So 31 followed
// by 7 gives 39, and the largest result, 95, still fits the byte.
void File_Aac::Read_Audio_Object_Type(std::uint8_t& object_type)
{
    Take_Bits_U8(5, object_type);
    if (object_type == 31) {
        std::uint8_t extension;
        Take_Bits_U8(6, extension);
        object_type = std::uint8_t(32 + extension);
    }
}

namespace {

// A sampling-frequency index, and the explicit 24-bit rate of index 15.
template <typename Reader> void Read_Rate(Reader& reader, std::uint8_t& index, std::uint32_t& rate)
{
    reader.Take_Bits_U8(4, index);
    // Index 15 is an escape, not a table entry, so the index is looked up again from the explicit
    // rate and the two members keep describing the same rate.
    if (index == 15) {
        reader.Take_Bits_U32(24, rate);
        index = AacSamplingRate_Index(rate);
    } else {
        rate = Aac_Rate_Of_Index(index);
    }
}

} // namespace

// The fields come in a fixed order, and the later readers depend on the earlier ones:
// GASpecificConfig tests the object type and channel configuration stored here. The description is
// filled only at the end, from a configuration read whole and sound.
void File_Aac::Read_AudioSpecificConfig(std::uint32_t end_marker)
{
    Push_Element();
    bool sbr_signalled = false, ps_signalled = false, sbr_present = false, ps_present = false;
    const bool bounded = end_marker != 0xFFFFFFFF;
    // The marker counts bits left, not bits read: with 100 left and a marker of 40, 60 are passed.
    // The comparison also keeps the unsigned subtraction from wrapping when reading has already
    // gone past the marker.
    const auto pass_to_end_marker = [&] {
        if (bounded && Bits_Remaining() > end_marker)
            Pass_Bits_Long(Bits_Remaining() - end_marker);
    };

    Read_Audio_Object_Type(Audio_Object_Type);
    Read_Rate(*this, Sampling_Index, Sampling_Rate);
    Take_Bits_U8(4, Channel_Configuration);
    bool explicit_sbr = false;
    // Types 5 and 29 wrap another type. The extension rate follows, then a second object type
    // overwrites Audio_Object_Type, so the switch below sees the inner one: 5 and then 2 is walked
    // as type 2 with SBR present.
    if (Audio_Object_Type == 5 || Audio_Object_Type == 29) {
        Extension_Object_Type = 5;
        explicit_sbr = sbr_present = true;
        // This must be taken before the second read below, which replaces the 29 it tests.
        ps_present = Audio_Object_Type == 29;
        Read_Rate(*this, Extension_Sampling_Index, Extension_Sampling_Rate);
        Read_Audio_Object_Type(Audio_Object_Type);
        if (Audio_Object_Type == 22)
            Pass_Bits(4); // extensionChannelConfiguration
    } else {
        Extension_Object_Type = 0;
    }

    // Set once the remaining layout cannot be followed. The extension search and the description
    // are then both left out, as their bits would be read from the wrong place.
    bool ended_early = false;
    switch (Audio_Object_Type) {
    case 1: case 2: case 3: case 4: case 6: case 7: case 17: case 19: case 20: case 21: case 22: case 23:
        GASpecificConfig();
        break;
    case 8: CelpSpecificConfig(); break;
    case 9: HvxcSpecificConfig(); break;
    case 12: TTSSpecificConfig(); break;
    case 24: ErrorResilientCelpSpecificConfig(); break;
    case 25: ErrorResilientHvxcSpecificConfig(); break;
    case 26: case 27: ParametricSpecificConfig(); break;
    case 28: SSCSpecificConfig(); break;
    case 32: case 33: case 34: MPEG_1_2_SpecificConfig(); break;
    case 35: DSTSpecificConfig(); break;
    case 36:
        Pass_Bits(5); // fillBits
        ALSSpecificConfig();
        break;
    case 37: case 38: SLSSpecificConfig(); break;
    case 39: ELDSpecificConfig(); break;
    default:
        pass_to_end_marker();
        ended_early = true;
        break;
    }

    if (!ended_early && Is_Error_Resilient(Audio_Object_Type)) {
        std::uint8_t ep_config;
        Take_Bits_U8(2, ep_config);
        if (ep_config == 2 || ep_config == 3)
            Read_ErrorProtectionSpecificConfig();
        // With ep_config 3 one more bit tells whether the mapping is direct. If it is not, what
        // follows is not walked, and the configuration ends at the marker.
        if (ep_config == 3) {
            bool direct_mapping;
            Take_Bit(direct_mapping);
            if (!direct_mapping) {
                pass_to_end_marker();
                ended_early = true;
            }
        }
    }

    if (!ended_early) {
        // The search needs 16 bits before the marker, 11 for the sync and 5 for an object type: a
        // marker of 8 asks for 24 bits left. The sum is made in 64 bits so that a large marker
        // cannot wrap. Explicit signalling has already given the answer, so the search is skipped
        // then.
        if (!explicit_sbr && bounded && Bits_Remaining() >= std::uint64_t(end_marker) + 16) {
            std::uint16_t sync;
            Take_Bits_U16(11, sync);
            // On a mismatch the 11 bits are not given back: nothing else is read from this
            // stretch, and the pass to the marker below takes the rest.
            if (sync == 0x2B7) {
                // Kept apart from sbr_present: a signalled extension whose flag is 0 is described
                // as "No (Explicit)", while an unsignalled one leaves the field unwritten.
                sbr_signalled = true;
                Read_Audio_Object_Type(Extension_Object_Type);
                if (Extension_Object_Type == 5) {
                    Take_Bit(sbr_present);
                    if (sbr_present)
                        Read_Rate(*this, Extension_Sampling_Index, Extension_Sampling_Rate);
                    // Twelve bits are the 11 of the second sync and the one flag after it.
                    if (Bits_Remaining() >= std::uint64_t(end_marker) + 12) {
                        Take_Bits_U16(11, sync);
                        if (sync == 0x548) {
                            ps_signalled = true;
                            Take_Bit(ps_present);
                        }
                    }
                } else if (Extension_Object_Type == 22) {
                    Take_Bit(sbr_present);
                    if (sbr_present)
                        Read_Rate(*this, Extension_Sampling_Index, Extension_Sampling_Rate);
                    Pass_Bits(4); // extensionChannelConfiguration
                }
            }
        }
        // Leaves the marker's bits unread for the caller, however much of the configuration was
        // understood.
        pass_to_end_marker();
    }
    Pop_Element();

    if (!ended_early && Current_Element_Is_Sound())
        Audio_Config_Fill(Audio_Object_Type, Sampling_Rate, sbr_signalled, ps_signalled, sbr_present, ps_present);

    // Only AAC LC is walked further (its frames may reveal SBR and PS); the others are
    // described from their configuration.
    if (ended_early) {
        // In ADIF and ADTS input, tags may follow the audio, so the end is reached through the
        // jump to them instead of stopping at once.
        if (Input_Mode == 3 || Input_Mode == 4)
            Finish_Audio();
        else
            Enough_Seen();
        Frame_Count = 0xFFFFFFFF;
    } else if (Audio_Object_Type != 2) {
        Enough_Seen();
        Frame_Count = 0xFFFFFFFF;
    }
}

// ---- The description ---------------------------------------------------------------------

bool File_Aac::Legacy_Display() const { return Global_Options().Read_LegacyStreamDisplay(); }

// An extension index of 0xFF means no extension rate was read, so the base rate is doubled: 24000
// gives 48000. The product is made in 64 bits and capped one below all ones, which stands for an
// unknown rate. An unknown base gives 0.
std::uint32_t File_Aac::Sbr_Rate() const
{
    if (Extension_Sampling_Index == 0xFF)
        return Sampling_Rate == 0xFFFFFFFF ? 0 : std::uint32_t(std::min<std::uint64_t>(2ull * Sampling_Rate, 0xFFFFFFFEu));
    return Extension_Sampling_Rate;
}

// The old rate is saved before it is overwritten, since the legacy display appends it: a 24000 Hz
// stream becomes "HE-AAC / LC" at "48000 / 24000".
void File_Aac::Rewrite_For_Sbr()
{
    WideText previous_rate = Audio_Fields["SamplingRate"];
    if (previous_rate.empty() && Sampling_Rate != 0xFFFFFFFF)
        previous_rate = Decimal(Sampling_Rate);
    Audio_Fields["Format_Profile"] = u"HE-AAC";
    Audio_Fields["SamplingRate"] = Decimal(Sbr_Rate());
    if (Legacy_Display()) {
        Audio_Fields["Format_Profile"] += u" / LC";
        Audio_Fields["SamplingRate"] += u" / ";
        Audio_Fields["SamplingRate"] += previous_rate;
    }
    Audio_Fields["Format_Settings_SBR"] = u"Yes (Implicit)";
    Audio_Fields["Codec"] = Text_Of(AacCodec_Name(Audio_Object_Type));
    Audio_Fields["Codec"] += u"-SBR";
}

// Runs after Rewrite_For_Sbr where both apply. Without the legacy display the rate is not touched
// here, so the SBR rate comes from that earlier call. With it, a mono stream shows channels "2 / 1
// / 1", and a rate of "48000 / 24000" becomes "48000 / 48000 / 24000".
void File_Aac::Rewrite_For_Ps(bool codec_too)
{
    const WideText previous_channels = Audio_Fields["Channel(s)"];
    const WideText previous_positions = Audio_Fields["ChannelPositions"];
    const WideText previous_rate = Audio_Fields["SamplingRate"];
    Audio_Fields["Format_Profile"] = u"HE-AACv2";
    Audio_Fields["Channel(s)"] = u"2";
    Audio_Fields["ChannelPositions"] = u"Front: L R";
    if (Legacy_Display()) {
        Audio_Fields["Format_Profile"] += u" / HE-AAC / LC";
        for (const auto& [name, previous] : {std::pair<const char*, const WideText&>{"Channel(s)", previous_channels},
                                             {"ChannelPositions", previous_positions}}) {
            WideText& text = Audio_Fields[name];
            text += u" / ";
            text += previous;
            text += u" / ";
            text += previous;
        }
        WideText rate = Decimal(Sbr_Rate());
        rate += u" / ";
        rate += previous_rate;
        Audio_Fields["SamplingRate"] = rate;
    }
    Audio_Fields["Format_Settings_PS"] = u"Yes (Implicit)";
    if (codec_too) {
        Audio_Fields["Codec"] = Text_Of(AacCodec_Name(Audio_Object_Type));
        Audio_Fields["Codec"] += u"-SBR-PS";
    }
}

// An object_type of 255 asks for the known configuration to be described again; with none known,
// no field is written. A sampling rate already known is kept over the one passed in.
void File_Aac::Audio_Config_Fill(std::uint8_t object_type, std::uint32_t sampling_rate, bool sbr_signalled,
                                 bool ps_signalled, bool sbr_present, bool ps_present)
{
    if (Sampling_Rate == 0xFFFFFFFF && sampling_rate != 0) {
        Sampling_Rate = sampling_rate;
        Sampling_Index = AacSamplingRate_Index(sampling_rate);
    }
    if (object_type == 255) {
        if (Audio_Object_Type == 255)
            return;
        // The results of the configuration read before are given again.
        const auto flags = [this](const char* name, bool& signalled, bool& present) {
            // The flags are recovered from the field texts: "No (Explicit)" gives signalled but
            // not present, "Yes (Implicit)" gives both, and a missing field gives neither.
            const auto found = Audio_Fields.find(name);
            signalled = found != Audio_Fields.end();
            present = signalled && found->second.find(u"Yes") != WideText::npos;
        };
        flags("Format_Settings_SBR", sbr_signalled, sbr_present);
        flags("Format_Settings_PS", ps_signalled, ps_present);
    } else {
        Audio_Object_Type = object_type;
    }

    // The plain values are restored before any rewrite. Otherwise a repeated call in the legacy
    // display would take "48000 / 24000" for the previous rate and lengthen it again.
    if (Sampling_Rate != 0xFFFFFFFF)
        Audio_Fields["SamplingRate"] = Decimal(Sampling_Rate);
    Audio_Fields["Format"] = Text_Of(AacFormat_Name(Audio_Object_Type));
    Audio_Fields["Format_Profile"] = Text_Of(AacProfile_Name(Audio_Object_Type));
    Audio_Fields["Codec"] = Text_Of(AacCodec_Name(Audio_Object_Type));
    // A configuration without a layout leaves the channel fields alone, so those written by
    // program_config_element survive.
    if (const Aac_Channel_Layout* layout = Aac_Channel_Layout_Of(Channel_Configuration)) {
        Audio_Fields["Channel(s)"] = Decimal(layout->Count);
        Audio_Fields["ChannelPositions"] = Text_Of(layout->Positions);
        Audio_Fields["ChannelPositions/String2"] = Text_Of(layout->Counts);
    }
    if (sbr_present)
        Rewrite_For_Sbr();
    else if (sbr_signalled)
        Audio_Fields["Format_Settings_SBR"] = u"No (Explicit)";
    // PS comes after SBR because its rewrite replaces the profile and extends the rate that the
    // SBR rewrite wrote. The codec is changed here only once an audio stream exists.
    if (ps_present)
        Rewrite_For_Ps(Count_Items(Stream_Audio) != 0);
    else if (ps_signalled)
        Audio_Fields["Format_Settings_PS"] = u"No (Explicit)";
}

} // namespace QuorvintaLib
