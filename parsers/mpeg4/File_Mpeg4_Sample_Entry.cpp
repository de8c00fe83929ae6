// File_Mpeg4: the sample description (ISO/IEC 14496-12 8.5.2), the part of a sample entry
// that every kind shares and its routing by the track's kind, the sound sample entry
// (QuickTime sound description versions 0 to 2, which the ISO AudioSampleEntry shares),
// the hand-off of elementary stream descriptors to the MPEG-4 Systems descriptor parser,
// and the start of the parsers that a track's samples go to.
#include <cmath>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "framework/File__Analyze_Sequences.h"
#include "parsers/mpeg4/File_Mpeg4.h"
#include "parsers/mpeg4/File_Mpeg4_Descriptors.h"
#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint16_t Code2_ms = 0x6D73; // "ms": a WAVE format tag in the last two bytes

WideText Audio_Format_Of(std::size_t family, const WideText& code)
{
    return Global_Options().Lookup_CodecId(family, Stream_Audio, code, 1);
}

// The float sample rate of a version 2 sound description, toward zero.
std::uint64_t Truncated_Rate(double rate)
{
    if (!(rate > 0))
        return 0;
    if (rate >= 18446744073709551615.0)
        return All_Ones;
    return std::uint64_t(rate);
}

} // namespace

// ---- Track parsers --------------------------------------------------------------------

void File_Mpeg4::Start_Track_Parser(File__Analyze& parser, bool track_id)
{
    const std::uint64_t element_id = Element_Id;
    if (track_id)
        Element_Id = moov_trak_tkhd_TrackID;
    Feed_Start_Child(&parser, this, Input_Size);
    Element_Id = element_id;
    mdat_MustParse = true;
}

std::unique_ptr<File__Analyze> File_Mpeg4::Make_Nested_Mpeg4() const
{
    if (Nesting_Depth >= Nesting_Limit)
        return nullptr;
    auto nested = std::make_unique<File_Mpeg4>();
    nested->Nesting_Depth = std::uint8_t(Nesting_Depth + 1);
    return nested;
}

void File_Mpeg4::Emit_Track_Event(std::uint8_t payload_kind)
{
    // The event's stream id is the track's, as for the samples.
    const std::uint64_t element_id = Element_Id;
    Element_Id = moov_trak_tkhd_TrackID;
    Demux_Level = 2;
    Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, payload_kind);
    Element_Id = element_id;
}

// ---- Sample description ---------------------------------------------------------------

void File_Mpeg4::Read_Sample_Description()
{
    std::uint32_t count;
    Take_Table_Header(count); // the entries follow as child atoms, whatever the count
    if (Current_Element_Is_Sound())
        Sample_Description_Index = 0;
}

void File_Mpeg4::Read_Sample_Entry()
{
    Pass_Bytes(6); // reserved
    Pass_Bytes(2); // data reference index
    if (!Current_Element_Is_Sound())
        return;
    const auto code = std::uint32_t(Element_Id);

    // A track without a handler stream: the two MPEG-4 codes tell the kind.
    if (Last_Kind == Stream_None) {
        if (code == Code4("mp4a"))
            Create_Stream(Stream_Audio);
        else if (code == Code4("mp4v"))
            Create_Stream(Stream_Video);
    }

    switch (Last_Kind) {
    case Stream_Video:
        Read_Visual_Sample_Entry();
        break;
    case Stream_Audio:
        Read_Sound_Sample_Entry();
        break;
    case Stream_Text:
        Read_Caption_Sample_Entry();
        break;
    default:
        if (code == Code4("mp4s"))
            Read_Other_Sample_Entry();
        else
            Pass_Rest_Of_Element();
        break;
    }

    if (!Current_Element_Is_Sound())
        return;
    // An encrypted track's samples say nothing to its parser: it concludes before any.
    Mpeg4_Track& track = Track_Of_Header();
    if (track.Parser && Last_Position >= 0
        && !Read_Field_Named(Last_Kind, Last_Stream_Position(), "Encryption").empty())
        Conclude_Child(this, track.Parser.get());
    ++Sample_Description_Index;
}

void File_Mpeg4::Read_Other_Sample_Entry()
{
    // What follows the common bytes are child atoms (an "esds").
}

// ---- Sound entries --------------------------------------------------------------------

void File_Mpeg4::Read_Sound_Sample_Entry()
{
    std::uint16_t version;
    Take_U16_BE(version);
    Pass_Bytes(2); // revision level
    Pass_Bytes(4); // vendor
    std::uint32_t channels = 0, sample_size = 0;
    std::uint64_t sample_rate = 0;
    if (version == 0 || version == 1) {
        std::uint16_t channel_count, bits, rate_integer;
        Take_U16_BE(channel_count);
        Take_U16_BE(bits);
        Pass_Bytes(2); // compression id
        Pass_Bytes(2); // packet size
        Take_U16_BE(rate_integer);
        Pass_Bytes(2); // fraction of the 16.16 rate
        if (version == 1)
            Pass_Bytes(16); // samples per packet, bytes per packet, frame and sample
        channels = channel_count;
        sample_size = bits;
        sample_rate = rate_integer;
    } else if (version == 2) {
        Pass_Bytes(16); // constants and the size of the structure
        double rate;
        Take_F64_BE(rate);
        Take_U32_BE(channels);
        Pass_Bytes(4); // 0x7F000000
        Take_U32_BE(sample_size);
        Pass_Bytes(12); // format flags, bytes and frames per packet
        sample_rate = Truncated_Rate(rate);
    } else {
        Pass_Rest_Of_Element();
        return;
    }

    const auto code = std::uint32_t(Element_Id);
    if (code == Code4("in24") && sample_size == 16)
        sample_size = 24; // some writers declare 16 bits for 24-bit samples
    if (Sample_Description_Index != 0 || !Current_Element_Is_Sound())
        return;
    Mpeg4_Track& track = Track_Of_Header();
    const std::uint32_t position = Last_Stream_Position();

    if (code == Code4("samr")) {
        sample_rate = 8000; // AMR narrowband, whatever the entry says
        channels = 1;
    } else if (code == Code4("lpcm") && sample_rate == 1) {
        sample_rate = track.mdhd_TimeScale; // the real rate is the media's time scale
    }

    const bool ms = code >> 16 == Code2_ms;
    WideText code_text = WideText().Format_Code4(code);
    if (!ms) {
        if (code != Code4("mp4a"))
            Expand_Codec_Id(Stream_Audio, position, CodecId_Mpeg4, code_text);
        Put_Field_Named(Stream_Audio, position, "Codec", code == Code4("raw ") ? u"PCM" : code_text, true);
        Put_Field_Named(Stream_Audio, position, "Codec/CC", code_text, true);
        if (code == Code4("drms"))
            Put_Field_Named(Stream_Audio, position, "Encryption", u"iTunes");
        else if (code == Code4("enca"))
            Put_Field_Named(Stream_Audio, position, "Encryption", u"Encrypted");
    } else {
        code_text = WideText::Text_Of_U16(std::uint16_t(code), 16); // the WAVE format tag
        Expand_Codec_Id(Stream_Audio, position, CodecId_Riff, code_text);
        Put_Field_Named(Stream_Audio, position, "Codec", code_text);
        Put_Field_Named(Stream_Audio, position, "Codec/CC", code_text);
    }

    if (version == 2 && code == Code4("mp4a")) {
        // No decoder configuration: raw AAC frames of the entry's rate.
        Mpeg4_Codec_Settings settings;
        settings.Kind = Stream_Audio;
        settings.Aac_Mode = 2;
        settings.Aac_Object_Type = 2;
        settings.Aac_Sampling_Rate = sample_rate;
        settings.Aac_Pass_After_Raw_Data = true;
        track.Parser.reset(Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Aac, settings));
    }

    // The codec identifier alone describes some formats: a parser fed nothing says what.
    auto describe_by_codec_id = [&](Mpeg4_Codec codec) {
        Mpeg4_Codec_Settings settings;
        settings.Kind = Stream_Audio;
        settings.Codec_Id = code_text;
        std::unique_ptr<File__Analyze> local(Make_Mpeg4_Codec_Parser(codec, settings));
        if (!local)
            return;
        Feed_Start_Child(local.get(), this, Input_Size);
        Feed_Child_Bytes(local.get(), 0); // an empty block: the parser describes what the code says
        local->Conclude_Parsing();
        // The entry's code stays the stream's "Codec".
        const WideText entry_codec = Read_Field_Named(Stream_Audio, position, "Codec");
        Absorb_Parser_Stream(0, local.get(), Stream_Audio, position);
        if (!entry_codec.empty())
            Put_Field_Named(Stream_Audio, position, "Codec", entry_codec, true);
    };
    // The codec table writes "fl32" as "PCM " (trailing space): still uncompressed PCM.
    WideText format = Audio_Format_Of(CodecId_Mpeg4, code_text);
    format.Strip_Trailing(u' ');
    if (format == u"AMR") {
        describe_by_codec_id(Mpeg4_Codec::Amr);
    } else if (format == u"ADPCM") {
        describe_by_codec_id(Mpeg4_Codec::Adpcm);
    } else if (format == u"PCM") {
        track.stsz_Sample_Multiplier = std::uint32_t(sample_size * channels) / 8;
        describe_by_codec_id(Mpeg4_Codec::Pcm);
        // Two mono tracks after one another make a pair of channels.
        const auto previous = Tracks.find(moov_trak_tkhd_TrackID - 1);
        const bool pair_waits = moov_trak_tkhd_TrackID != 0 && previous != Tracks.end()
                                && previous->second.ChannelGrouping_Pending;
        if ((channels == 1 && position % 2 == 0) || pair_waits) {
            Mpeg4_Codec_Settings settings;
            settings.Kind = Stream_Audio;
            settings.Group_Channel_Count = 2;
            settings.Group_Bytes_Per_Sample = 3;
            if (position % 2 == 1) {
                settings.Group_Channel_Position = 1;
                settings.Group_First = pair_waits ? previous->second.Parser.get() : nullptr;
                settings.Group_First_Stream_Id = moov_trak_tkhd_TrackID - 1;
                if (pair_waits)
                    previous->second.ChannelGrouping_Pending = false; // the pair is whole
            } else {
                settings.Group_Channel_Position = 0;
                settings.Group_Sampling_Rate = sample_rate;
                track.ChannelGrouping_Pending = true;
            }
            track.Parser.reset(Make_Mpeg4_Codec_Parser(Mpeg4_Codec::ChannelGrouping, settings));
            track.Demux_Level = Config && Config->Read_Demux_Unpacketize() ? 0 : 4;
        }
    } else if (format == u"MPEG Audio") {
        track.Parser.reset(Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Mpega, Stream_Audio));
    }

    if (code == Code4("owma")) {
        // A WAVEFORMATEX follows, little-endian.
        Mpeg4_Wave_Format format;
        std::uint16_t extra_size;
        Take_Wave_Format(format);
        Take_U16_LE(extra_size);
        const WideText tag_text = WideText::Text_Of_U16(format.Tag, 16);
        if (Current_Element_Is_Sound()) {
            Expand_Codec_Id(Stream_Audio, position, CodecId_Riff, tag_text);
            Put_Field_Named(Stream_Audio, position, "Codec", tag_text);
            Put_Field_Named(Stream_Audio, position, "Codec/CC", tag_text);
            Put_Field_Named_U32(Stream_Audio, position, "Channel(s)", format.Channels, true);
            Put_Field_Named_U32(Stream_Audio, position, "SamplingRate", format.Samples_Per_Second, true);
            Put_Field_Named_U64(Stream_Audio, position, "BitRate", std::uint64_t(format.Bytes_Per_Second) * 8, true);
            Put_Field_Named_U32(Stream_Audio, position, "BitDepth", format.Bits, true);
            if (Audio_Format_Of(CodecId_Riff, tag_text) == u"MPEG Audio")
                track.Parser.reset(Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Mpega, Stream_Audio));
        }
        if (extra_size != 0)
            Pass_Bytes(format.Tag == 0x161 ? 10 : extra_size); // WMA: the first 10 bytes of the extra data
    }

    if (!track.Parser && Demux_Mask != 0)
        track.Parser = std::make_unique<File__Analyze>(); // the samples still pass through a parser
    if (track.Parser)
        Start_Track_Parser(*track.Parser);

    Put_Field_Named_U32(Stream_Audio, position, "Channel(s)", channels, true);
    if (sample_size != 0 && code != Code4("mp4a") && !ms
        && Read_Field_Named(Stream_Audio, position, "BitDepth").empty())
        Put_Field_Named_U32(Stream_Audio, position, "BitDepth", sample_size, true);
    Put_Field_Named_U64(Stream_Audio, position, "SamplingRate", sample_rate, true);
}

// ---- Elementary stream descriptors ------------------------------------------------------

std::unique_ptr<File__Analyze> File_Mpeg4::Parse_Descriptors(File_Mpeg4_Descriptors& descriptors)
{
    descriptors.Parser_HandedOver = true;
    const std::uint64_t element_id = Element_Id;
    Element_Id = moov_trak_tkhd_TrackID; // the descriptors' stream-id chain carries the track
    Feed_Start_Child(&descriptors, this, Input_Size);
    Element_Id = element_id;
    Feed_Child_Rest_Of_Element(&descriptors);
    Conclude_Child(this, &descriptors);
    std::unique_ptr<File__Analyze> parser(descriptors.Parser);
    descriptors.Parser = nullptr;
    return parser;
}

void File_Mpeg4::Read_Elementary_Stream_Descriptor()
{
    File_Mpeg4_Descriptors descriptors;
    descriptors.KindOfStream = Last_Kind;
    mdat_MustParse = true;
    std::unique_ptr<File__Analyze> parser = Parse_Descriptors(descriptors);
    if (Last_Position >= 0) {
        const std::uint32_t position = Last_Stream_Position();
        Absorb_Parser_Stream(0, &descriptors, Last_Kind, position);
        if (Last_Kind == Stream_Audio) {
            const WideText format = Read_Field_Named(Stream_Audio, position, "Format");
            if (format == u"AAC" || format == u"MPEG Audio" || format == u"Vorbis")
                Erase_Field_Named(Stream_Audio, position, "BitDepth");
        }
    }
    if (parser) {
        Track_Of_Header().Parser = std::move(parser);
        mdat_MustParse = true;
    }
}

// ---- JPEG 2000 sequences -------------------------------------------------------------------

void File_Mpeg4::On_Format_Confirmed()
{
    if (Is_Child || ftyp_MajorBrand != Code4("jp2 "))
        return;
    // A Motion JPEG 2000 picture may be one of a numbered sequence of files.
    Detect_File_Sequence(*this);
    const std::size_t names = Config ? Config->File_Names.size() : 0;
    if (names > 1 || (Config && Config->Read_IsReferenced())) {
        Create_Stream(Stream_Video);
        Put_Field_Named_U64(Stream_Video, Last_Stream_Position(), "FrameCount", names);
    } else {
        Create_Stream(Stream_Image);
    }
}

} // namespace QuorvintaLib
