// File_Mpeg4: the atoms inside a sound sample entry: the QuickTime "wave" atom and its
// children, the channel layout (Core Audio's AudioChannelLayout), the AC-3 and E-AC-3
// configurations (ETSI TS 102 366 annex F), the AMR configuration (3GPP TS 26.244 6.7),
// the ALAC and DTS configurations, and the elementary stream descriptor, which video
// entries carry too.
#include "config/Options_Global.h"
#include "parsers/audio/Channel_Mask_Texts.h"
#include "parsers/mpeg4/File_Mpeg4.h"
#include "parsers/mpeg4/Mpeg4_Channel_Layouts.h"
#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

// Turns the child atoms of a sound sample entry into fields of the stream created last, found
// through Last_Kind and Last_Position, or into a codec parser kept on the current track. The
// readers generally consume their bytes first and check afterwards, so an atom that is turned down
// has still been read through. A negative Last_Position means there is no stream to fill. The AC-3
// and E-AC-3 readers differ only in the flag they set before sharing Feed_Ac3_Config, while both
// AMR readers end in Put_Encoded_Library.
constexpr std::uint16_t Code2_ms = 0x6D73;
constexpr std::uint64_t Channel_Description_Bytes = 20; // label, flags, three coordinates

} // namespace

// Depends on the codec being known already: the byte order is stored only when the stream's Format
// reads PCM at this moment, so an atom naming the codec has to come earlier. Any nonzero value
// counts as little-endian.
void File_Mpeg4::Read_Wave_Endianness()
{
    std::uint16_t little;
    Take_U16_BE(little);
    if (!First_Entry_Child() || !Current_Element_Is_Sound() || !Last_Stream_Is(Stream_Audio))
        return;
    if (Read_Field_Named(Stream_Audio, Last_Stream_Position(), "Format") == u"PCM")
        Put_Field_Named(Stream_Audio, Last_Stream_Position(), "Format_Settings_Endianness",
                        little ? u"Little" : u"Big", true);
}

void File_Mpeg4::Read_Wave_Frma()
{
    std::uint16_t first;
    // Peeks without moving the cursor, because the two bytes are either a prefix to skip or the
    // first half of a four-character code that must be read whole.
    Look_U16_BE(first);
    WideText code_text;
    std::size_t family = CodecId_Mpeg4;
    bool mp4a = false;
    if (first == Code2_ms) {
        Pass_Bytes(2);
        std::uint16_t tag;
        Take_U16_BE(tag);
        // Bytes 6D 73 00 55 give tag 0x0055, written in hexadecimal and looked up in the RIFF
        // family instead of the MPEG-4 one.
        code_text = WideText::Text_Of_U16(tag, 16);
        family = CodecId_Riff;
    } else {
        std::uint32_t code;
        Take_U32_BE(code);
        code_text = WideText().Format_Code4(code);
        mp4a = code == Code4("mp4a");
    }
    if (!First_Entry_Child() || !Current_Element_Is_Sound() || Last_Position < 0)
        return;
    // A code of mp4a leaves the existing CodecID alone, as does a code equal to it, but the two
    // Codec fields below are replaced in either case.
    const std::uint32_t position = Last_Stream_Position();
    // The format the wave atom names is the codec of the samples.
    if (!mp4a && Read_Field_Named(Last_Kind, position, "CodecID") != code_text) {
        Erase_Field_Named(Last_Kind, position, "CodecID");
        Expand_Codec_Id(Last_Kind, position, CodecIdFamily(family), code_text);
    }
    Put_Field_Named(Last_Kind, position, "Codec", code_text, true);
    Put_Field_Named(Last_Kind, position, "Codec/CC", code_text, true);
}

// Reads the 16 fixed bytes in little-endian order, unlike the big-endian atoms around them. The
// order of the calls is the layout.
void File_Mpeg4::Take_Wave_Format(Mpeg4_Wave_Format& format)
{
    Take_U16_LE(format.Tag);
    Take_U16_LE(format.Channels);
    Take_U32_LE(format.Samples_Per_Second);
    Take_U32_LE(format.Bytes_Per_Second);
    Take_U16_LE(format.Block_Align);
    Take_U16_LE(format.Bits);
}

// The upper half of the atom's id must be "ms": 0x6D730055 shifted right by 16 gives 0x6D73. Other
// atoms are left unread.
void File_Mpeg4::Read_Wave_Format_Ex()
{
    // A WAVEFORMATEX named after its format tag ("ms" and two bytes).
    if ((Element_Id >> 16) != Code2_ms)
        return;
    Mpeg4_Wave_Format format;
    Take_Wave_Format(format);
    if (Current_Element_Is_Sound() && Last_Position >= 0) {
        const std::uint32_t position = Last_Stream_Position();
        // Some writers count 5.1 as 5 channels.
        Put_Field_Named_U32(Last_Kind, position, "Channel(s)", format.Channels == 5 ? 6 : format.Channels, true);
        Put_Field_Named_U32(Last_Kind, position, "SamplingRate", format.Samples_Per_Second, true);
        // Widened to 64 bits before the multiplication, since a byte rate of 0x20000000 or more
        // would overflow 32 bits once turned into bits. For example, 16000 bytes per second become
        // 128000.
        Put_Field_Named_U64(Last_Kind, position, "BitRate_Nominal", std::uint64_t(format.Bytes_Per_Second) * 8, true);
    }
    // The extension size is optional: a structure that ends after its 16 fixed bytes has none, so
    // it is read only when two more bytes remain.
    if (Element_Cursor + 2 <= Element_Length) {
        std::uint16_t extra_size;
        Take_U16_LE(extra_size);
        Pass_Bytes(extra_size);
    }
}

// Callers have already checked that the atom is sound; only the presence of a stream is tested
// here.
void File_Mpeg4::Put_Encoded_Library(std::uint32_t vendor, std::uint8_t version)
{
    if (Last_Position < 0)
        return;
    const StreamCategory kind = Last_Kind;
    const std::uint32_t position = Last_Stream_Position();
    const WideText version_text = WideText::Text_Of_U8(version);
    Put_Field_Named(kind, position, "Encoded_Library/Name", Mpeg4_Vendor_Name(vendor));
    Put_Field_Named(kind, position, "Encoded_Library/Version", version_text);
    // Read back from the stream rather than reused from the vendor lookup, so the combined texts
    // below agree with what the name field really holds.
    const WideText name = Read_Field_Named(kind, position, "Encoded_Library/Name");
    Put_Field_Named(kind, position, "Encoded_Library", name + u" " + version_text);
    // Version 0 counts as no revision and leaves the bare name; version 2 gives the name followed
    // by " Revision 2".
    Put_Field_Named(kind, position, "Encoded_Library/String",
                    version ? WideText(name + u" Revision " + version_text) : name, true);
}

void File_Mpeg4::Read_Amr_Config()
{
    std::uint32_t vendor;
    std::uint8_t version;
    Take_U32_BE(vendor);
    Take_U8(version);
    Pass_Bytes(2); // mode set
    Pass_Bytes(1); // mode change period
    Pass_Bytes_Strict(1); // frames per sample
    if (First_Entry_Child() && Current_Element_Is_Sound())
        Put_Encoded_Library(vendor, version);
}

// Uses the same first five bytes as Read_Amr_Config but accepts a tail of any length, where the
// other expects exactly four more bytes.
void File_Mpeg4::Read_Wave_Amr_Config()
{
    std::uint32_t vendor;
    std::uint8_t version;
    Take_U32_BE(vendor);
    Take_U8(version);
    Pass_Rest_Of_Element();
    if (First_Entry_Child() && Current_Element_Is_Sound())
        Put_Encoded_Library(vendor, version);
}

// The layout value selects one of three forms: 0 lists a description per channel, 0x10000 uses the
// bitmap, and larger values pack a layout number and a channel count. Values from 1 to 0xFFFF
// change no field.
void File_Mpeg4::Read_Channel_Layout()
{
    std::uint32_t version_flags, layout, bitmap, count;
    Take_U32_BE(version_flags);
    Take_U32_BE(layout);
    Take_U32_BE(bitmap);
    Take_U32_BE(count);
    std::uint32_t labels = 0;
    bool labels_usable = true;
    std::string names;
    if (layout == 0 && Current_Element_Is_Sound()) {
        // Channel descriptions: as many as announced, while the atom holds them.
        for (std::uint32_t i = 0; i < count; ++i) {
            // The count comes from the file and may be huge, so space is checked on each turn. A
            // turn consumes 4 + 16 = 20 bytes, the same size as tested, which keeps the cursor
            // inside the atom.
            if (Element_Length - Element_Cursor < Channel_Description_Bytes) {
                Distrust_Current_Element();
                break;
            }
            std::uint32_t label;
            Take_U32_BE(label);
            Pass_Bytes(16); // flags, coordinates
            // The mask has 32 bits, and shifting by 32 or more is undefined. One larger label
            // therefore rules out the mask for the whole layout, though its name is still listed.
            // Labels 1, 2 and 3 give the mask 0xE.
            if (label > 31)
                labels_usable = false;
            else
                labels |= 1u << label;
            names += Mpeg4_ChannelLabel_Name(label);
            names += ' ';
        }
        if (!names.empty())
            names.pop_back();
    }
    if (!First_Entry_Child() || !Current_Element_Is_Sound() || Last_Position < 0)
        return;

    const StreamCategory kind = Last_Kind;
    const std::uint32_t position = Last_Stream_Position();
    if (layout == 0) {
        Put_Field_Named_U32(kind, position, "Channel(s)", count, true);
        // Positions are derived from the mask alone, so with an unusable mask the earlier value
        // stays, while the names below are written regardless.
        if (labels_usable)
            Put_Field_Named(kind, position, "ChannelPositions",
                            WideText::Text_Of_Utf8(Mpeg4_ChannelLabels_PositionText(labels)), true);
        Put_Field_Named(kind, position, "ChannelLayout", WideText::Text_Of_Utf8(names), true);
    } else if (layout == 0x10000) {
        // kAudioChannelLayoutTag_UseChannelBitmap.
        std::uint32_t channels = 0;
        std::string bit_names;
        // Only bits 0 to 17 are counted and named. A bitmap of 0x3F gives six channels.
        for (std::uint32_t bit = 0; bit < 18; ++bit)
            if (bitmap & (1u << bit)) {
                ++channels;
                bit_names += Mpeg4_ChannelBit_Name(bit);
                bit_names += ' ';
            }
        // With none of those bits set the earlier fields stay, and pop_back is never called on an
        // empty string.
        if (channels != 0) {
            Put_Field_Named_U32(kind, position, "Channel(s)", channels, true);
            Put_Field_Named(kind, position, "ChannelPositions",
                            WideText::Text_Of_Utf8(ChannelMask_PositionText(bitmap)), true);
            bit_names.pop_back();
            Put_Field_Named(kind, position, "ChannelLayout", WideText::Text_Of_Utf8(bit_names), true);
        }
    } else if (layout > 0x10000) {
        // The low 16 bits are the channel count and the high 16 bits the layout number: 0x00650002
        // means layout 101 with 2 channels.
        Put_Field_Named_U32(kind, position, "Channel(s)", layout & 0xFFFF, true);
        Put_Field_Named(kind, position, "ChannelPositions",
                        WideText::Text_Of_Utf8(Mpeg4_ChannelLayout_PositionText(layout >> 16)), true);
        Put_Field_Named(kind, position, "ChannelLayout",
                        WideText::Text_Of_Utf8(Mpeg4_ChannelLayout_Text(layout >> 16)));
    }
}

void File_Mpeg4::Read_Ac3_Config()
{
    // Blanks the channel count already on the stream, before any parser is created; this method
    // writes no other count itself.
    if (Last_Position >= 0)
        Put_Field_Named(Last_Kind, Last_Stream_Position(), "Channel(s)", WideText(), true);
    Mpeg4_Track& track = Track_Of_Header();
    if (Last_Position >= 0 && Read_Field_Named(Last_Kind, Last_Stream_Position(), "CodecID") == u"sac3") {
        std::uint8_t version;
        Take_U8(version);
        // For a sac3 entry the atom's bytes are not fed to the parser, so the settings leave
        // Ac3_Dac3_Next unset. Versions other than 1 create no parser, and the remaining bytes are
        // skipped.
        if (version == 1) {
            Pass_Bytes(1);
            if (Current_Element_Is_Sound() && !track.Parser) {
                Mpeg4_Codec_Settings settings;
                settings.Kind = Stream_Audio;
                settings.Frame_Budget = 2;
                track.Parser.reset(Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Ac3, settings));
                if (track.Parser)
                    Start_Track_Parser(*track.Parser, false);
            }
        }
        Pass_Rest_Of_Element();
        return;
    }
    Mpeg4_Codec_Settings settings;
    // Tells the parser that the first bytes it gets are this configuration atom, not an audio
    // frame.
    settings.Ac3_Dac3_Next = true;
    settings.Frame_Budget = 2;
    Feed_Ac3_Config(settings);
}

void File_Mpeg4::Read_Eac3_Config()
{
    if (Last_Position >= 0)
        Put_Field_Named(Last_Kind, Last_Stream_Position(), "Channel(s)", WideText(), true);
    Mpeg4_Codec_Settings settings;
    settings.Ac3_Dec3_Next = true;
    settings.Frame_Budget = 2;
    Feed_Ac3_Config(settings);
}

// Completes the caller's settings with the stream kind, then creates, starts and feeds the parser,
// in that order. The track owns the parser; the feeding call only borrows the pointer.
void File_Mpeg4::Feed_Ac3_Config(Mpeg4_Codec_Settings& settings)
{
    // A configuration atom never replaces the parser of an entry or an esds.
    Mpeg4_Track& track = Track_Of_Header();
    if (!First_Entry_Child() || track.Parser)
        return;
    settings.Kind = Stream_Audio;
    track.Parser.reset(Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Ac3, settings));
    if (!track.Parser)
        return;
    Start_Track_Parser(*track.Parser, false);
    Feed_Child_Rest_Of_Element(track.Parser.get());
}

void File_Mpeg4::Read_Alac_Config()
{
    std::uint8_t bit_depth, channels;
    std::uint32_t average_bit_rate, sample_rate;
    Pass_Bytes(4); // version, flags
    Pass_Bytes(4); // frame length
    Pass_Bytes(1); // compatible version
    Take_U8(bit_depth);
    Pass_Bytes(3); // rice history, initial and limit
    Take_U8(channels);
    Pass_Bytes(2); // maximum run
    Pass_Bytes(4); // maximum frame bytes
    Take_U32_BE(average_bit_rate);
    Take_U32_BE(sample_rate);
    // The fields above add up to 28 bytes. A shorter or longer atom fails this test before any
    // value is stored, so misaligned numbers never reach the stream.
    if (Element_Cursor != Element_Length) {
        Distrust_Whole_Element(); // another layout than the ALAC magic cookie
        return;
    }
    if (!Current_Element_Is_Sound() || Last_Position < 0)
        return;
    const StreamCategory kind = Last_Kind;
    const std::uint32_t position = Last_Stream_Position();
    // Zero means the value is not given, here and in the three tests below, so what the sample
    // entry supplied is kept.
    if (bit_depth)
        Put_Field_Named_U32(kind, position, "BitDepth", bit_depth, true);
    if (channels)
        Put_Field_Named_U32(kind, position, "Channel(s)", channels, true);
    if (average_bit_rate)
        Put_Field_Named_U32(kind, position, "BitRate_Nominal", average_bit_rate, true);
    if (sample_rate)
        Put_Field_Named_U32(kind, position, "SamplingRate", sample_rate, true);
}

// Steps over 4 + 4 + 4 + 1 + 7 = 20 bytes and touches neither the stream nor the track.
void File_Mpeg4::Read_Dts_Config()
{
    // ETSI TS 102 114 annex E (DTSSpecificBox): nothing of it is kept.
    Pass_Bytes(4);        // sampling frequency
    Pass_Bytes(4);        // maximum bit rate
    Pass_Bytes(4);        // average bit rate
    Pass_Bytes(1);        // sample depth
    Pass_Bytes_Strict(7); // frame duration, stream construction, core layout and size, ...
}

// Only version 0 in a sound atom accepted by First_Entry_Child is interpreted; otherwise the rest
// is skipped and the track stays as it was.
void File_Mpeg4::Read_Es_Descriptor()
{
    std::uint8_t version;
    Take_U8(version);
    Pass_Bytes(3); // flags
    if (version != 0 || !First_Entry_Child() || !Current_Element_Is_Sound()) {
        Pass_Rest_Of_Element();
        return;
    }
    Read_Elementary_Stream_Descriptor();
    // Checked after the descriptor has been read, as that can change the track and its stream. If
    // the stream has an Encryption value, the parser is concluded now instead of waiting for
    // samples.
    Mpeg4_Track& track = Track_Of_Header();
    if (track.Parser && Last_Position >= 0
        && !Read_Field_Named(Last_Kind, Last_Stream_Position(), "Encryption").empty())
        Conclude_Child(this, track.Parser.get());
}

} // namespace QuorvintaLib
