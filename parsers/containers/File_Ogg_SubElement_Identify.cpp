// File_Ogg_SubElement: identification of a logical stream by the magic of its first
// packet, the set-up of each kind of stream, and the OGM and skeleton headers.
#include "parsers/containers/File_Ogg_SubElement.h"

#include <algorithm>
#include <cstring>

#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "parsers/containers/Riff_Bitmap_Info.h"

namespace QuorvintaLib {

struct File_Ogg_SubElement::Magic_Row {
    const char* Magic;
    std::uint8_t Length;
    void (File_Ogg_SubElement::*Setup)(const Magic_Row&);
    StreamCategory Kind;
    Ogg_Codec Codec;
    bool Packet_Type_Byte;
    // Fields written on the stream: "Format" and "Codec" both get Format; Extra_Name
    // gets Extra_Value (replacing when Extra_Replaces).
    const char* Format;
    const char* Extra_Name;
    const char* Extra_Value;
    bool Extra_Replaces;
};

namespace {

using S = File_Ogg_SubElement;

constexpr std::uint64_t Opus_Granule_Rate = 48000;

// Compared in this order on the first 8 bytes of the first packet.
const S::Magic_Row Magic_Table[] = {
    {"CELT    ", 8, &S::Setup_Codec, Stream_Audio, Ogg_Codec::Celt, false, nullptr, nullptr, nullptr, false},
    {"CMML\0\0\0\0", 8, &S::Setup_Codec, Stream_Text, Ogg_Codec::Cmml, false, nullptr, nullptr, nullptr, false},
    {"BBCD\0", 5, &S::Setup_Codec, Stream_Video, Ogg_Codec::Dirac_Continue_After_End, false, nullptr, nullptr, nullptr, false},
    {"\x7F" "FLAC", 5, &S::Setup_Codec, Stream_Audio, Ogg_Codec::Flac_Ogg_Mapping, false, nullptr, nullptr, nullptr, false},
    {"\x8BJNG\r\n\x1A\n", 8, &S::Setup_Described, Stream_Video, Ogg_Codec::None, true, "JNG", nullptr, nullptr, false},
    {"\x80kate\0\0\0", 8, &S::Setup_Codec, Stream_Text, Ogg_Codec::Kate, true, nullptr, nullptr, nullptr, false},
    {"KW-DIRAC", 8, &S::Setup_Codec, Stream_Video, Ogg_Codec::Dirac_Continue_After_End, false, nullptr, "CodecID", "KW-DIRAC", true},
    {"MggMIDI\0", 8, &S::Setup_Described, Stream_Audio, Ogg_Codec::None, true, "Midi", nullptr, nullptr, false},
    {"\x8AMNG\r\n\x1A\n", 8, &S::Setup_Described, Stream_Video, Ogg_Codec::None, true, "MNG", nullptr, nullptr, false},
    {"OpusHead", 8, &S::Setup_Codec, Stream_Audio, Ogg_Codec::Opus, false, nullptr, nullptr, nullptr, false},
    {"PCM     ", 8, &S::Setup_Described, Stream_Audio, Ogg_Codec::None, true, "PCM", nullptr, nullptr, false},
    {"\x89PNG\r\n\x1A\n", 8, &S::Setup_Described, Stream_Video, Ogg_Codec::None, true, "PNG", nullptr, nullptr, false},
    {"Speex   ", 8, &S::Setup_Codec, Stream_Audio, Ogg_Codec::Speex, false, nullptr, nullptr, nullptr, false},
    {"\x80theora", 7, &S::Setup_Codec, Stream_Video, Ogg_Codec::Theora, true, nullptr, nullptr, nullptr, false},
    {"\x01vorbis", 7, &S::Setup_Codec, Stream_Audio, Ogg_Codec::Vorbis, true, nullptr, nullptr, nullptr, false},
    {"YUV4MPEG", 8, &S::Setup_Described, Stream_Video, Ogg_Codec::None, true, "YUV", nullptr, nullptr, false},
    {"\x01video\0\0", 8, &S::Setup_Ogm_Video, Stream_Video, Ogg_Codec::None, true, nullptr, nullptr, nullptr, false},
    {"\x01" "audio\0\0", 8, &S::Setup_Ogm_Audio, Stream_Audio, Ogg_Codec::None, true, nullptr, nullptr, nullptr, false},
    {"\x01text\0\0\0", 8, &S::Setup_Described, Stream_Text, Ogg_Codec::None, true, "Subrip", nullptr, nullptr, false},
    // FLAC before 1.1.1 put its native stream in Ogg without a mapping header.
    {"fLaC", 4, &S::Setup_Codec, Stream_Audio, Ogg_Codec::Flac, false, "FLAC", "MuxingMode", "pre-FLAC 1.1.1", false},
    {"fishead\0", 8, &S::Skip_Skeleton_Head, Stream_None, Ogg_Codec::None, true, nullptr, nullptr, nullptr, false},
    {"fisbone\0", 8, &S::Skip_Skeleton_Bone, Stream_None, Ogg_Codec::None, true, nullptr, nullptr, nullptr, false},
};

} // namespace

void File_Ogg_SubElement::Identify()
{
    // The first 8 bytes; a packet of exactly 4 bytes is compared as if followed by zeros,
    // and any other packet shorter than 8 bytes matches nothing.
    const std::uint64_t left = Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0;
    std::uint8_t magic[8] = {};
    const Magic_Row* found = nullptr;
    if (left >= 8 || left == 4) {
        std::memcpy(magic, Buffer + Parse_Offset + Element_Cursor, std::size_t(std::min<std::uint64_t>(left, 8)));
        for (const Magic_Row& row : Magic_Table)
            if (std::memcmp(magic, row.Magic, row.Length) == 0) {
                found = &row;
                break;
            }
    }
    if (!found) {
        Pass_Rest_Of_Element();
        Confirm_Format();
        Identified = true;
        Enough_Seen();
        return;
    }

    Packet_Type_Byte = found->Packet_Type_Byte;
    Stream_Kind = found->Kind;
    (this->*found->Setup)(*found);
    if (Parser)
        Feed_Start_Child(Parser.get(), this, Input_Size);
    Feed_Packet();
    Confirm_Format();
    // A skeleton packet describes no stream: the next packet of the serial is
    // identified again.
    if (found->Kind != Stream_None)
        Identified = true;
}

void File_Ogg_SubElement::Setup_Codec(const Magic_Row& row)
{
    Parser.reset(Make_Ogg_Codec_Parser(row.Codec));
    // Opus granule positions count 48 kHz samples whatever input rate the OpusHead
    // names (RFC 7845, 4): that rate is only the one the source had.
    if (row.Codec == Ogg_Codec::Opus)
        Granule_Rate = Opus_Granule_Rate;
    // Written before the stream exists: they land on the stream the codec parser's
    // first stream is merged into.
    if (row.Format) {
        Put_Field_Named_Utf8(row.Kind, 0, "Format", row.Format);
        Put_Field_Named_Utf8(row.Kind, 0, "Codec", row.Format);
    }
    if (row.Extra_Name)
        Put_Field_Named_Utf8(row.Kind, 0, row.Extra_Name, row.Extra_Value, row.Extra_Replaces);
}

void File_Ogg_SubElement::Setup_Described(const Magic_Row& row)
{
    Create_Stream(row.Kind);
    Put_Field_Named_Utf8(row.Kind, 0, "Format", row.Format);
    Put_Field_Named_Utf8(row.Kind, 0, "Codec", row.Format);
}

void File_Ogg_SubElement::Setup_Ogm_Video(const Magic_Row&)
{
    std::uint32_t subtype = 0;
    std::uint64_t time_unit = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Pass_Bytes(1 + 8); // packet type, stream_type
    Take_U32_BE(subtype); // a four-character code, first character first
    Pass_Bytes(4);        // size
    Take_U64_LE(time_unit);
    Pass_Bytes(8 + 4 + 4 + 2 + 2); // samples_per_unit, default_len, buffer_size, bits_per_sample, padding
    Take_U32_LE(width);
    Take_U32_LE(height);
    Pass_Rest_Of_Element();
    if (!Current_Element_Is_Sound())
        return;

    WideText code;
    code.Format_Code4(subtype);
    Create_Stream(Stream_Video);
    const WideText key = Riff_Expand_Codec_Id(*this, Stream_Video, 0, code);
    Put_Field(Stream_Video, 0, std::int32_t(Field_Video::Codec), code);
    // time_unit counts 100 ns; a broken header can give 0, which gives no frame rate.
    if (time_unit != 0)
        Put_Field_F64(Stream_Video, 0, std::int32_t(Field_Video::FrameRate), 10000000.0 / double(time_unit), 3);
    Put_Field_U32(Stream_Video, 0, std::int32_t(Field_Video::Width), width);
    Put_Field_U32(Stream_Video, 0, std::int32_t(Field_Video::Height), height);
    if (Global_Options().Lookup_CodecId(CodecId_Riff, Stream_Video, key, 1) == u"MPEG-4 Visual")
        Parser.reset(Make_Ogg_Codec_Parser(Ogg_Codec::Mpeg4v_Whole_Frames));
}

void File_Ogg_SubElement::Setup_Ogm_Audio(const Magic_Row&)
{
    std::uint32_t subtype = 0;
    std::uint64_t samples_per_unit = 0;
    std::uint16_t channels = 0;
    std::uint32_t avg_bytes_per_sec = 0;
    Pass_Bytes(1 + 8); // packet type, stream_type
    Take_U32_BE(subtype); // the WAVE format tag in hexadecimal digits
    Pass_Bytes(4 + 8);    // size, time_unit
    Take_U64_LE(samples_per_unit);
    Pass_Bytes(4 + 4 + 2 + 2); // default_len, buffer_size, bits_per_sample, padding
    Take_U16_LE(channels);
    Pass_Bytes(2); // block_align
    Take_U32_LE(avg_bytes_per_sec);
    Pass_Rest_Of_Element();
    if (!Current_Element_Is_Sound())
        return;

    WideText code;
    code.Format_Code4(subtype);
    code.Strip_Leading(u'0');
    Create_Stream(Stream_Audio);
    Expand_Codec_Id(Stream_Audio, 0, CodecId_Riff, code);
    Put_Field(Stream_Audio, 0, std::int32_t(Field_Audio::Codec), code);
    if (std::int32_t(avg_bytes_per_sec) >= 0)
        Put_Field_U64(Stream_Audio, 0, std::int32_t(Field_Audio::BitRate), std::uint64_t(avg_bytes_per_sec) * 8);
    Put_Field_U16(Stream_Audio, 0, std::int32_t(Field_Audio::Channel_s_), channels == 5 ? 6 : channels);
    Put_Field_U64(Stream_Audio, 0, std::int32_t(Field_Audio::SamplingRate), samples_per_unit);
    Granule_Rate = samples_per_unit;

    const WideText& format = Global_Options().Lookup_Codec(code, 4);
    if (format.compare(0, 5, u"MPEG-") == 0)
        Parser.reset(Make_Ogg_Codec_Parser(Ogg_Codec::Mpega));
    else if (code == u"2000")
        Parser.reset(Make_Ogg_Codec_Parser(Ogg_Codec::Ac3_Two_Frames));
}

void File_Ogg_SubElement::Skip_Skeleton_Head(const Magic_Row&)
{
    std::uint16_t version_major = 0;
    Pass_Bytes(8);
    Take_U16_LE(version_major);
    // Version 3: version_minor, the presentation and base times (numerator and
    // denominator each) and the UTC time.
    if (version_major == 3)
        Pass_Bytes(2 + 4 * 8 + 20);
    Pass_Rest_Of_Element();
}

void File_Ogg_SubElement::Skip_Skeleton_Bone(const Magic_Row&)
{
    std::uint32_t message_header_offset = 0;
    Pass_Bytes(8);
    Take_U32_LE(message_header_offset);
    // The fixed fields up to the message headers, counted from after the magic, then
    // the message headers: nothing of them is described.
    const std::uint64_t fixed_end = std::uint64_t(message_header_offset) + 8;
    if (fixed_end > Element_Cursor)
        Pass_Bytes(std::min<std::uint64_t>(fixed_end - Element_Cursor, Sat_Sub(Element_Length, Element_Cursor)));
    Pass_Rest_Of_Element();
}

} // namespace QuorvintaLib
