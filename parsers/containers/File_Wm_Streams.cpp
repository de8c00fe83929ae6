// File_Wm: the objects that describe the file and its streams: File Properties, Stream
// Properties with the audio, video, JPEG and other type-specific data, Extended Stream
// Properties and Stream Bitrate Properties.
#include "parsers/containers/File_Wm.h"

#include "config/Base64.h"
#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "parsers/containers/Riff_Bitmap_Info.h"
#include "parsers/containers/Wm_Codec_Makers.h"
#include "util/Unsigned128.h"

namespace QuorvintaLib {

namespace {

// Holds the high half of the GUID, which is the part Wm_Guid_Key builds from its first three
// fields. Parse_Extended_Stream_Properties compares it with guid.High to recognise an embedded
// object, so the last eight bytes of the GUID take no part in the match.
constexpr std::uint64_t Stream_Properties_Key = Wm_Guid_Key(0xB7DC0791, 0xA9B7, 0x11CF);

// Other and Unknown both end without a stream of their own. They differ in how the data is
// consumed: Other has a layout that Parse_Other_Media walks, Unknown is skipped by its declared
// length.
enum class Media_Type : std::uint8_t { Audio, Video, Jfif, Degradable_Jpeg, Other, Unknown };

struct Media_Row {
    std::uint64_t Key;
    Media_Type Type;
};

// Matched on the high GUID half alone. A new media type needs a row here and, if it has its own
// layout, a case in Parse_Stream_Properties; without a row it falls to Unknown.
const Media_Row Media_Types[] = {
    {Wm_Guid_Key(0xF8699E40, 0x5B4D, 0x11CF), Media_Type::Audio},
    {Wm_Guid_Key(0xBC19EFC0, 0x5B4D, 0x11CF), Media_Type::Video},
    {Wm_Guid_Key(0xB61BE100, 0x5B4E, 0x11CF), Media_Type::Jfif},
    {Wm_Guid_Key(0x35907DE0, 0xE415, 0x11CF), Media_Type::Degradable_Jpeg},
    {Wm_Guid_Key(0x3AFB65E2, 0x47EF, 0x40F2), Media_Type::Other}, // Binary
    {Wm_Guid_Key(0x91BD222C, 0xF21C, 0x497A), Media_Type::Other}, // File Transfer
};

Media_Type Media_Type_Of(std::uint64_t key)
{
    for (const Media_Row& row : Media_Types)
        if (row.Key == key)
            return row.Type;
    return Media_Type::Unknown;
}

// The Put_Field calls take a signed 32-bit field index, so the enumerators are narrowed here in
// one place.
constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

} // namespace

// ---- File Properties -------------------------------------------------------------------

void File_Wm::Parse_File_Properties()
{
    std::uint64_t creation_date = 0, play_duration = 0, send_duration = 0, preroll = 0;
    std::uint32_t flags = 0, maximum_packet_size = 0, maximum_bitrate = 0;
    Pass_Bytes(16); // File ID
    Pass_Bytes(8);  // File Size
    Take_U64_LE(creation_date);
    Pass_Bytes(8); // Data Packets Count
    Take_U64_LE(play_duration);
    Take_U64_LE(send_duration);
    Take_U64_LE(preroll);
    Take_U32_LE(flags);
    Pass_Bytes(4); // Minimum Data Packet Size
    Take_U32_LE(maximum_packet_size);
    Take_U32_LE(maximum_bitrate);
    // Nothing is stored until the whole object has been read, so a truncated one leaves
    // Packet_Size, Preroll and the general fields as they were.
    if (!Current_Element_Is_Sound())
        return;

    Packet_Size = maximum_packet_size;
    if (maximum_bitrate != 0)
        Put_Field_U32(Stream_General, 0, I(Field_General::OverallBitRate_Maximum), maximum_bitrate);
    // The date counts 100-nanosecond units from 1601; dividing by 10000 gives the milliseconds
    // that the formatter takes.
    Put_Field(Stream_General, 0, I(Field_General::Encoded_Date), WideText().Format_Date_Ms1601(creation_date / 10000));
    // The play duration is in 100-nanosecond units but the preroll is already in milliseconds, so
    // the duration is converted first. For example, 635000000 becomes 63500 ms, and a preroll of
    // 3100 leaves a Duration of 60400.
    const std::uint64_t play_ms = play_duration / 10000;
    // Both values are unsigned, so the comparison keeps the subtraction from wrapping. A play time
    // no longer than the preroll gives no Duration at all.
    if (play_ms > preroll)
        Put_Field_U64(Stream_General, 0, I(Field_General::Duration), play_ms - preroll);
    Preroll = std::uint32_t(preroll);
}

// ---- Stream Properties -----------------------------------------------------------------

void File_Wm::Parse_Stream_Properties()
{
    OrnLib::Unsigned128 stream_type;
    std::uint32_t type_specific_length = 0, error_correction_length = 0;
    std::uint16_t flags = 0;
    Take_Guid(stream_type);
    Pass_Bytes(16); // Error Correction Type
    Pass_Bytes(8);  // Time Offset
    Take_U32_LE(type_specific_length);
    Take_U32_LE(error_correction_length);
    Take_U16_LE(flags);
    Pass_Bytes(4); // Reserved
    Current_Stream = flags;
    // Bit 15 marks encrypted content and the low seven bits are the stream number: 0x8002 puts the
    // mark on the record of stream 2.
    if (flags & 0x8000)
        Stream_Of(flags & 0x7F).Info["Encryption"] = u"Encrypted";
    Current_Stream = flags & 0x7F;

    Push_Element();
    // The record filled after the switch copies Last_Kind and Last_Position. The audio, video and
    // image parsers create a stream, which those members then describe; the last two cases create
    // none and must reset them, or the record would point at the stream of an earlier object.
    switch (Media_Type_Of(stream_type.High)) {
    case Media_Type::Audio:
        Parse_Audio_Media();
        break;
    case Media_Type::Video:
        Parse_Video_Media();
        break;
    case Media_Type::Jfif:
        Parse_Jfif_Media();
        break;
    case Media_Type::Degradable_Jpeg:
        Parse_Degradable_Jpeg_Media();
        break;
    case Media_Type::Other:
        Parse_Other_Media();
        Last_Kind = Stream_None;
        Last_Position = -1;
        break;
    case Media_Type::Unknown:
        Pass_Bytes(type_specific_length);
        Last_Kind = Stream_None;
        Last_Position = -1;
        break;
    }
    Pop_Element();
    if (error_correction_length != 0)
        Pass_Bytes(error_correction_length);

    Wm_StreamRecord& record = Stream_Of(Current_Stream);
    record.Stream_Kind = Last_Kind;
    // A position of -1, set for types without a stream, is stored as 0xFFFFFFFF. Check Stream_Kind
    // against Stream_None before using the position as an index.
    record.Stream_Position = std::uint32_t(Last_Position);
    record.Info["ID"] = WideText::Text_Of_U16(Current_Stream);
}

// The record takes ownership before the child is started. Callers go on using their raw pointer,
// which is good only while the record keeps this parser.
void File_Wm::Attach_Parser(Wm_StreamRecord& record, File__Analyze* parser)
{
    record.Parser.reset(parser);
    Feed_Start_Child(parser, this, Input_Size);
}

void File_Wm::Parse_Audio_Media()
{
    std::uint16_t format_tag = 0, channels = 0, bits_per_sample = 0, codec_data_size = 0;
    std::uint32_t samples_per_second = 0, bytes_per_second = 0;
    Take_U16_LE(format_tag);
    Take_U16_LE(channels);
    Take_U32_LE(samples_per_second);
    Take_U32_LE(bytes_per_second);
    Pass_Bytes(2); // Block Alignment
    Take_U16_LE(bits_per_sample);
    Take_U16_LE(codec_data_size);

    const std::uint32_t position = std::uint32_t(Create_Stream(Stream_Audio));
    // The tag is written in base 16, the form in which it serves as key for the codec lookups
    // below.
    const WideText codec = WideText::Text_Of_U16(format_tag, 16);
    Expand_Codec_Id(Stream_Audio, position, CodecId_Riff, codec);
    Put_Field(Stream_Audio, position, I(Field_Audio::Codec), codec);
    Put_Field(Stream_Audio, position, I(Field_Audio::Codec_CC), codec);
    Put_Field_U16(Stream_Audio, position, I(Field_Audio::Channel_s_), channels);
    Put_Field_U32(Stream_Audio, position, I(Field_Audio::SamplingRate), samples_per_second);
    // Widened before the multiplication, because 536870912 bytes per second times 8 would already
    // wrap to 0 in 32 bits. An ordinary 16000 gives 128000.
    Put_Field_U64(Stream_Audio, position, I(Field_Audio::BitRate), std::uint64_t(bytes_per_second) * 8);
    Put_Field_U16(Stream_Audio, position, I(Field_Audio::BitDepth), bits_per_sample);

    // A codec parser is attached only for tags that the codec table maps to MPEG Audio, and only
    // when the format fields were read in full. Other formats are described by the container's
    // fields alone.
    if (Current_Element_Is_Sound()
        && Global_Options().Lookup_CodecId(CodecId_Riff, Stream_Audio, codec, 1) == u"MPEG Audio") {
        File__Analyze* parser = Make_Wm_Codec_Parser(Wm_Codec::Mpega, Wm_Codec_Settings{});
        if (parser) {
            parser->Frame_Budget = 8;
            parser->Keep_Parsing = true;
        }
        Attach_Parser(Stream_Of(Current_Stream), parser);
    }

    if (codec_data_size == 0)
        return;
    Push_Element();
    // The tags with a known layout consume a fixed number of bytes, 4 for the first pair and 4 + 2
    // + 4 = 10 for the second group; the default case relies on the declared size.
    switch (format_tag) {
    case 0x7A21:
    case 0x7A22:
        Parse_Audio_Codec_Flags();
        break;
    case 0x0161:
    case 0x0162:
    case 0x0163:
        Pass_Bytes(4);
        Pass_Bytes(2);
        Pass_Bytes(4);
        break;
    default:
        Pass_Bytes(codec_data_size);
        break;
    }
    Pop_Element();
}

// Must run after Parse_Audio_Media has created its stream, since Last_Position is what selects the
// stream to write to. Bit 1 decides the mode: flags of 0x2 or 0x3 give VBR, 0x1 gives CBR.
void File_Wm::Parse_Audio_Codec_Flags()
{
    std::uint32_t flags = 0;
    Take_U32_LE(flags);
    Put_Field_Named(Stream_Audio, std::uint32_t(Last_Position), "BitRate_Mode", (flags & 0x2) ? u"VBR" : u"CBR");
}

void File_Wm::Parse_Video_Media()
{
    std::uint32_t encoded_width = 0, encoded_height = 0, width = 0, height = 0, compression = 0;
    std::uint16_t format_data_size = 0, bits_per_pixel = 0;
    Take_U32_LE(encoded_width);
    Take_U32_LE(encoded_height);
    Pass_Bytes(1); // Reserved Flags
    Take_U16_LE(format_data_size);
    // From here to the 20 skipped bytes lies a 40-byte bitmap header: 4 + 4 + 4 + 2 + 2 + 4 + 20.
    // The private data size computed later depends on this sum.
    Pass_Bytes(4); // Format Data: size
    Take_U32_LE(width);
    Take_U32_LE(height);
    Pass_Bytes(2); // planes
    Take_U16_LE(bits_per_pixel);
    // Read big-endian, unlike its neighbours, so that the four characters keep their file order:
    // the bytes 57 4D 56 33 become 0x574D5633, "WMV3".
    Take_U32_BE(compression);
    Pass_Bytes(20); // image size, pixels per meter, colours used, important colours

    const std::uint32_t position = std::uint32_t(Create_Stream(Stream_Video));
    const WideText codec = WideText().Format_Code4(compression);
    // Two names are in use from here on: codec is the code as stored in the file, while key is
    // what the expansion returns and serves for the VC-1 lookup.
    const WideText key = Riff_Expand_Codec_Id(*this, Stream_Video, position, codec);
    Put_Field(Stream_Video, position, I(Field_Video::Codec), codec);
    Put_Field(Stream_Video, position, I(Field_Video::Codec_CC), codec);
    Put_Field_U32(Stream_Video, position, I(Field_Video::Width), width);
    // The height is signed: a top-down bitmap has a negative one.
    const std::int32_t signed_height = std::int32_t(height);
    // Negated in 64 bits because the lowest 32-bit value has no positive counterpart in 32 bits.
    // 0xFFFFFE20 is -480 and is reported as 480.
    Put_Field_U64(Stream_Video, position, I(Field_Video::Height),
                  signed_height < 0 ? std::uint64_t(-std::int64_t(signed_height)) : std::uint64_t(signed_height));
    // A depth divisible by three is taken as the total of three components, so 24 gives 8, while
    // 16 and 32 are kept unchanged. Zero means not stated and writes no field.
    if (bits_per_pixel != 0)
        Put_Field_U16(Stream_Video, position, I(Field_Video::BitDepth),
                      bits_per_pixel % 3 == 0 ? bits_per_pixel / 3 : bits_per_pixel);
    if (codec == u"DVR ")
        Dvr_Mode = true;

    // Zero in either member means that no ratio is known, and the test also rules out a division
    // by zero. The pairs 16:9 and 4:3 are taken as the shape of the picture; other pairs are the
    // shape of a pixel, so 64:45 gives a PixelAspectRatio of about 1.422.
    if (Aspect_Ratio_X != 0 && Aspect_Ratio_Y != 0) {
        if (Aspect_Ratio_X == 16 && Aspect_Ratio_Y == 9)
            Put_Field_F32(Stream_Video, position, I(Field_Video::DisplayAspectRatio), 16.0f / 9.0f);
        else if (Aspect_Ratio_X == 4 && Aspect_Ratio_Y == 3)
            Put_Field_F32(Stream_Video, position, I(Field_Video::DisplayAspectRatio), 4.0f / 3.0f);
        else
            Put_Field_F32(Stream_Video, position, I(Field_Video::PixelAspectRatio),
                          float(Aspect_Ratio_X) / float(Aspect_Ratio_Y), 3, true);
    }

    // The format data size includes the 40-byte bitmap header: 44 leaves 4 bytes of private data.
    // Sizes of 40 or less give 0 instead of wrapping.
    const std::uint64_t private_size = format_data_size > 40 ? format_data_size - 40u : 0;
    auto& global = Global_Options();
    if (global.Lookup_CodecId(CodecId_Riff, Stream_Video, key, 1) == u"VC-1") {
        Wm_Codec_Settings settings;
        settings.Wmv3_Mode = codec == u"WMV3";
        settings.Frame_Per_Block = true;
        File__Analyze* parser = Make_Wm_Codec_Parser(Wm_Codec::Vc1, settings);
        // WMV3 data has no start codes, so there is nothing the parser could synchronise on.
        if (parser && settings.Wmv3_Mode)
            parser->Needs_Sync = false;
        Attach_Parser(Stream_Of(Current_Stream), parser);
        // The parser stays attached to the record even without a sequence header here.
        if (private_size == 0)
            return;
        // The codec private data is the VC-1 sequence header.
        if (private_size <= Bytes_Left()) {
            // Points at the current read position without moving it, so the same bytes can still
            // be fed to the parser below. The size test above keeps the range inside the element.
            const std::uint8_t* bytes = Buffer + Parse_Offset + Element_Cursor;
            // The header goes out one way only: as Base64 text in a stream field when the
            // configuration asks for it, otherwise as raw bytes in a demux event.
            if (Config && Config->Read_Demux_InitData()) {
                Put_Field_Named(Stream_Video, position, "Demux_InitBytes",
                                WideText::Text_Of_Utf8(Encode_Base64(
                                    std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(private_size)))));
            } else {
                Element_Id = Current_Stream;
                Demux_Level = 2;
                Emit_Demux_Event(private_size, bytes, 2);
            }
        }
        Feed_Child_Bytes(parser, private_size);
        Wm_StreamRecord& record = Stream_Of(Current_Stream);
        if (!parser)
            return;
        // The sequence header alone may be enough to finish the parser. Its results are then
        // merged into the video stream, and the record releases it last because parser is only a
        // raw pointer to the same object. Otherwise it stays for later data, switched to raw
        // frames.
        if (parser->Is_Done()) {
            Conclude_Child(this, parser);
            Absorb_Parser_Stream(0, parser, Stream_Video, position, true);
            record.Parser.reset();
        } else {
            if (const auto set_raw = Wm_Codec_Row_Slot(Wm_Codec::Vc1).Set_Raw_Frames)
                set_raw(*parser);
            parser->Needs_Sync = false;
        }
        return;
    }
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix "MPEG-2".
    if (global.Lookup_Codec(codec, 4).rfind(u"MPEG-2", 0) == 0) {
        File__Analyze* parser = Make_Wm_Codec_Parser(Wm_Codec::Mpegv, Wm_Codec_Settings{});
        if (parser)
            parser->Frame_Budget = 30;
        Attach_Parser(Stream_Of(Current_Stream), parser);
        return;
    }
    if (private_size != 0)
        Pass_Bytes(private_size);
}

void File_Wm::Parse_Jfif_Media()
{
    std::uint32_t width = 0, height = 0;
    Take_U32_LE(width);
    Take_U32_LE(height);
    Pass_Bytes(4); // Reserved
    const std::uint32_t position = std::uint32_t(Create_Stream(Stream_Image));
    Put_Field(Stream_Image, position, I(Field_Image::Format), u"JPEG");
    Put_Field(Stream_Image, position, I(Field_Image::Codec), u"JPEG");
    Put_Field_U32(Stream_Image, position, I(Field_Image::Width), width);
    Put_Field_U32(Stream_Image, position, I(Field_Image::Height), height);
}

void File_Wm::Parse_Degradable_Jpeg_Media()
{
    std::uint32_t width = 0, height = 0;
    std::uint16_t interchange_length = 0;
    Take_U32_LE(width);
    Take_U32_LE(height);
    Pass_Bytes(2);
    Pass_Bytes(2);
    Pass_Bytes(2);
    Take_U16_LE(interchange_length);
    // A length of zero still occupies one byte, so 0 skips 1 and 20 skips 20.
    Pass_Bytes(interchange_length != 0 ? interchange_length : 1);
    const std::uint32_t position = std::uint32_t(Create_Stream(Stream_Image));
    Put_Field(Stream_Image, position, I(Field_Image::Format), u"JPEG");
    Put_Field(Stream_Image, position, I(Field_Image::Codec), u"JPEG");
    Put_Field_U32(Stream_Image, position, I(Field_Image::Width), width);
    Put_Field_U32(Stream_Image, position, I(Field_Image::Height), height);
}

// Walks 64 fixed bytes and then the format data whose length closes them. It creates no stream,
// which is why the caller resets Last_Kind and Last_Position afterwards.
void File_Wm::Parse_Other_Media()
{
    std::uint32_t format_data_size = 0;
    Pass_Bytes(16); // Major Media Type
    Pass_Bytes(16); // Media Subtype
    Pass_Bytes(4);  // Fixed Size Samples
    Pass_Bytes(4);  // Temporal Compression
    Pass_Bytes(4);  // Sample Size
    Pass_Bytes(16); // Format Type
    Take_U32_LE(format_data_size);
    Pass_Bytes(format_data_size);
}

// ---- Extended Stream Properties and Stream Bitrate Properties -----------------------

void File_Wm::Parse_Extended_Stream_Properties()
{
    std::uint32_t data_bitrate = 0, flags = 0;
    std::uint16_t stream_number = 0, language_index = 0, name_count = 0, system_count = 0;
    std::uint64_t average_time_per_frame = 0;
    Pass_Bytes(8); // Start Time
    Pass_Bytes(8); // End Time
    Take_U32_LE(data_bitrate);
    Pass_Bytes(24); // buffer sizes and fullness, alternate bitrate, maximum object size
    Take_U32_LE(flags);
    Take_U16_LE(stream_number);
    Take_U16_LE(language_index);
    Take_U64_LE(average_time_per_frame);
    Take_U16_LE(name_count);
    Take_U16_LE(system_count);

    // The counts never run a loop past the object: a short read ends it.
    for (std::uint16_t i = 0; i < name_count && Current_Element_Is_Sound(); ++i) {
        // The names are not kept, but their lengths must be followed to find the payload extension
        // entries behind them.
        std::uint16_t name_length = 0;
        Push_Element();
        Pass_Bytes(2); // Language ID Index
        Take_U16_LE(name_length);
        Pass_Bytes(name_length);
        Pop_Element();
    }
    for (std::uint16_t i = 0; i < system_count && Current_Element_Is_Sound(); ++i) {
        OrnLib::Unsigned128 system;
        std::uint16_t data_size = 0;
        std::uint32_t info_length = 0;
        Push_Element();
        Take_Guid(system);
        Take_U16_LE(data_size);
        Take_U32_LE(info_length);
        Pass_Bytes(info_length);
        Pop_Element();
        // An entry is recorded only after its trailing info has been passed as well, so a cut-off
        // entry adds nothing. Entries are appended in file order, with the high GUID half as
        // identifier.
        if (Current_Element_Is_Sound())
            Stream_Of(stream_number).Payload_Extensions.emplace_back(system.High, data_size);
    }

    if (Bytes_Left() > 0 && Current_Element_Is_Sound()) {
        // An embedded Stream Properties Object, taken only when it fills the rest exactly.
        OrnLib::Unsigned128 guid;
        std::uint64_t size = 0;
        Push_Element();
        Take_Guid(guid);
        Push_Element();
        Take_U64_LE(size);
        Pop_Element();
        Pop_Element();
        const std::uint64_t left = Bytes_Left();
        // The size includes the object's own 24-byte header, 16 for the GUID and 8 for the size,
        // which has been consumed by now: a size of 102 fits when 78 bytes are left. Testing for
        // less than 24 first keeps the subtraction from wrapping.
        if (size < 24 || size - 24 != left || !Current_Element_Is_Sound())
            Pass_Bytes(left);
        else if (guid.High == Stream_Properties_Key)
            Parse_Stream_Properties();
        else
            Pass_Bytes(left);
    }

    // Looked up by the number read from this object, not by Current_Stream, which an embedded
    // Stream Properties Object sets from its own flags.
    Wm_StreamRecord& record = Stream_Of(stream_number);
    record.Language_Index = language_index;
    // Assigned without a test, whereas Parse_Stream_Bitrate_Properties fills only a rate of zero.
    // A nonzero rate from this object therefore wins whichever of the two comes first.
    record.Bit_Rate = data_bitrate;
    record.Average_Time_Per_Frame = average_time_per_frame;
}

void File_Wm::Parse_Stream_Bitrate_Properties()
{
    std::uint16_t count = 0;
    Take_U16_LE(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t flags = 0;
        std::uint32_t average_bitrate = 0;
        Push_Element();
        Take_U16_LE(flags);
        Take_U32_LE(average_bitrate);
        Pop_Element();
        // Checked before the record is looked up, so a count larger than the object can hold (6
        // bytes an entry) ends the loop without touching another stream.
        if (!Current_Element_Is_Sound())
            break;
        // The whole flags word is the stream number: bits 7-15 are reserved as zero.
        Wm_StreamRecord& record = Stream_Of(flags);
        if (record.Bit_Rate == 0)
            record.Bit_Rate = average_bitrate;
    }
}

} // namespace QuorvintaLib
