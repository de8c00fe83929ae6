// File_Rm: the media-properties chunk with its MIME table, the RealVideo and RealAudio
// type-specific data, and the logical file-information properties.
#include "parsers/containers/File_Rm.h"

#include <cstring>

#include "config/Field_Index.h"
#include "parsers/audio/File_Aac.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

// The action picks the branch in Read_Mdpr. The two type-data actions leave stream creation to
// their reader, which creates one only after its whole block has been read soundly; the three
// stream actions create it at once, from the MIME type alone.
enum class Mime_Action : std::uint8_t {
    No_Report,       // no stream, and no properties fields
    Audio_Stream,
    Text_Stream,
    Video_Stream,
    Audio_Type_Data, // RealAudio type-specific data
    Video_Type_Data, // RealVideo type-specific data
    Logical_Fileinfo,
};

struct Mime_Row {
    const char* Mime;
    bool Prefix;           // the MIME type begins with it, rather than equals it
    Mime_Action Action;
    // False on the type-data rows as well: their readers expand the identifier themselves, from
    // the codec code or name in the data.
    bool Expand_Codec_Id;  // the MIME type is the codec identifier (Real family)
    // Written through the audio field index and only in the branch that creates a stream directly,
    // so only an Audio_Stream row may set it. With nullptr the field is not written.
    const char16_t* Codec; // Audio "Codec"
    bool Encrypted;        // "Encryption" = "Y"
};

// In this order: the first row that matches decides.
const Mime_Row Mime_Table[] = {
    {"audio/x-pn-multirate-realaudio", false, Mime_Action::No_Report, false, nullptr, false},
    {"audio/X-MP3-draft-00", false, Mime_Action::Audio_Stream, true, u"MPEG1AL3", false},
    {"audio/x-pn-realaudio", false, Mime_Action::Audio_Type_Data, false, nullptr, false},
    {"audio/x-pn-realaudio-encrypted", false, Mime_Action::Audio_Type_Data, false, nullptr, true},
    {"audio/x-ralf-mpeg4", false, Mime_Action::Audio_Stream, true, u"ralf", false},
    {"audio/x-ralf-mpeg4-generic", false, Mime_Action::Audio_Stream, true, u"ralf", false},
    {"audio/", true, Mime_Action::Audio_Stream, false, nullptr, false},
    {"video/text", false, Mime_Action::Text_Stream, false, nullptr, false},
    {"video/x-pn-multirate-realvideo", false, Mime_Action::No_Report, false, nullptr, false},
    {"video/x-pn-realvideo", false, Mime_Action::Video_Type_Data, false, nullptr, false},
    {"video/x-pn-realvideo-encrypted", false, Mime_Action::Video_Type_Data, false, nullptr, true},
    {"video/", true, Mime_Action::Video_Stream, false, nullptr, false},
    {"logical-audio/", true, Mime_Action::No_Report, false, nullptr, false},
    {"logical-fileinfo", false, Mime_Action::Logical_Fileinfo, false, nullptr, false},
};

// The comparison is case-sensitive. "audio/x-pn-realaudio-encrypted" is not equal to the plain
// "audio/x-pn-realaudio" row and goes on to its own row; "audio/mpeg" equals no row and ends at
// the "audio/" prefix. A prefix row must therefore stay below the exact rows it would cover.
const Mime_Row* Find_Mime_Row(const std::string& mime)
{
    for (const Mime_Row& row : Mime_Table) {
        const std::size_t length = std::strlen(row.Mime);
        // A MIME type shorter than the prefix compares unequal, so an empty one matches no row.
        if (row.Prefix ? mime.compare(0, length, row.Mime) == 0 : mime == row.Mime)
            return &row;
    }
    return nullptr;
}

} // namespace

// Reads the fixed fields, then lets the MIME type choose who reads the type-specific data that
// follows. The type-data readers return nothing: the stream they made is found through Last_Kind
// and Last_Position, and the fields common to all streams are put on it at the end.
void File_Rm::Read_Mdpr()
{
    std::uint16_t object_version = 0;
    Take_U16_BE(object_version);
    // Only the layout of version 0 is read; with another version the chunk is passed and makes no
    // stream.
    if (object_version != 0) {
        Pass_Whole_Element();
        return;
    }
    std::uint16_t stream_number = 0;
    std::uint32_t avg_bit_rate = 0;
    std::uint32_t start_time = 0;
    std::uint32_t duration = 0;
    std::uint8_t name_size = 0;
    std::uint8_t mime_size = 0;
    std::string mime;
    Take_U16_BE(stream_number);
    Pass_Bytes(4); // max_bit_rate
    Take_U32_BE(avg_bit_rate);
    Pass_Bytes(4 + 4); // max_packet_size, avg_packet_size
    Take_U32_BE(start_time);
    Pass_Bytes(4); // preroll
    Take_U32_BE(duration);
    Take_U8(name_size);
    Pass_Bytes(name_size); // stream_name
    Take_U8(mime_size);
    Take_Bytes_Narrow(mime_size, mime);
    Pass_Bytes(4); // type_specific_len: the data is read by its own layout
    Report_Stream = true;

    // After a short read the MIME text is not looked up. The null row then acts as No_Report, the
    // same as an unknown MIME type.
    const Mime_Row* row = Current_Element_Is_Sound() ? Find_Mime_Row(mime) : nullptr;
    const Mime_Action action = row ? row->Action : Mime_Action::No_Report;
    StreamCategory kind = Stream_None;
    switch (action) {
    case Mime_Action::No_Report:
        Report_Stream = false;
        break;
    case Mime_Action::Logical_Fileinfo:
        Read_Logical_Fileinfo();
        Report_Stream = false;
        break;
    case Mime_Action::Audio_Type_Data:
        kind = Stream_Audio;
        Read_Audio_Type_Data();
        break;
    case Mime_Action::Video_Type_Data:
        kind = Stream_Video;
        Read_Video_Type_Data();
        break;
    case Mime_Action::Audio_Stream:
    case Mime_Action::Text_Stream:
    case Mime_Action::Video_Stream:
        kind = action == Mime_Action::Audio_Stream ? Stream_Audio
               : action == Mime_Action::Text_Stream ? Stream_Text
                                                    : Stream_Video;
        Create_Stream(kind);
        if (row->Expand_Codec_Id)
            Expand_Codec_Id(kind, std::uint32_t(Last_Position), CodecId_Real, WideText::Text_Of_Utf8(mime));
        if (row->Codec)
            Put_Field(kind, std::uint32_t(Last_Position), I(Field_Audio::Codec), row->Codec);
        break;
    }
    // The kind test keeps the mark off a stream of another kind, and the position test comes
    // before the conversion to unsigned, where a negative position would become a huge index.
    if (row && row->Encrypted && Last_Kind == kind && Last_Position >= 0)
        Put_Field_Named(kind, std::uint32_t(Last_Position), "Encryption", u"Y");

    if (!Current_Element_Is_Sound() || !Report_Stream || Last_Kind >= Stream_None || Last_Position < 0)
        return;
    // The stream made last: by this chunk, or by an earlier one when this one made none.
    const StreamCategory last = Last_Kind;
    const std::uint32_t position = std::uint32_t(Last_Position);
    // The fields are put by name because the stream may be audio, video or text, and one numeric
    // index would not serve all of them.
    Put_Field_Named_U32(last, position, "ID", stream_number);
    if (last == Stream_Video || last == Stream_Audio || last == Stream_Text) {
        Put_Field_Named_U32(last, position, "BitRate", avg_bit_rate, true);
        Put_Field_Named_U32(last, position, "Delay", start_time);
        Put_Field_Named(last, position, "Delay_Source", u"Container", true);
    }
    if (last != Stream_Chapters && last != Stream_Image)
        Put_Field_Named_U32(last, position, "Duration", duration);
}

// Walks the properties without storing anything; its only effect is to move the read position and
// to show whether the element holds what its counts announce.
void File_Rm::Read_Logical_Fileinfo()
{
    std::uint16_t object_version = 0;
    Pass_Bytes(4); // size
    Take_U16_BE(object_version);
    if (object_version != 0) {
        Pass_Rest_Of_Element();
        return;
    }
    // Counts of 16 bits: the loops end with the element at the latest.
    std::uint16_t count = 0;
    Take_U16_BE(count); // num_physical_streams
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound(); ++i)
        Pass_Bytes(6);
    Take_U16_BE(count); // num_rules
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound(); ++i)
        Pass_Bytes(2);
    Take_U16_BE(count); // num_properties
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        std::uint8_t name_length = 0;
        std::uint32_t type = 0;
        std::uint16_t value_length = 0;
        Pass_Bytes(4 + 2); // size, version
        Take_U8(name_length);
        Pass_Bytes(name_length);
        Take_U32_BE(type);
        Take_U16_BE(value_length);
        // A value of type 0 takes 4 bytes whatever its length field says; the other types take the
        // declared length.
        Pass_Bytes(type == 0 ? 4 : value_length);
    }
}

// Serves both the media-properties chunk and a lone block from another container. All fields are
// read before anything is created, so a short block leaves no stream behind.
void File_Rm::Read_Video_Type_Data()
{
    std::uint32_t codec = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t frame_rate = 0;
    Pass_Bytes(4);       // size
    // Passed by count alone; the four characters are not compared with anything.
    Pass_If_Present(4);  // "VIDO"
    Take_U32_BE(codec);
    Take_U16_BE(width);
    Take_U16_BE(height);
    Pass_Bytes(2 + 4); // bit count, unknown
    // The integer part alone decides the rate, as the fraction after it is passed: 15 gives 15.0
    // whatever the fraction holds.
    Take_U16_BE(frame_rate);
    Pass_Bytes(2); // frame rate fraction
    // These two trailing words are optional. The fields up to here take 26 bytes, so a block of 26
    // is enough, one of 30 passes the first word and one of 34 both. A plain Pass_Bytes would turn
    // the shorter blocks into short reads and lose the stream.
    Pass_If_Present(4);
    Pass_If_Present(4);
    if (!Current_Element_Is_Sound())
        return;

    // A lone block has no ".RMF" chunk before it to confirm the format, so it is done here too.
    Confirm_Format();
    Create_Stream(Stream_Video);
    const std::uint32_t v = std::uint32_t(Last_Position);
    WideText code;
    code.Format_Code4(codec);
    // Only a stream of a RealMedia file gets the identifier expanded; a lone block gets the Codec
    // field alone.
    if (Codec_Private_Kind == Stream_None)
        Expand_Codec_Id(Stream_Video, v, CodecId_Real, code);
    Put_Field(Stream_Video, v, I(Field_Video::Codec), code);
    Put_Field_U16(Stream_Video, v, I(Field_Video::Width), width);
    Put_Field_U16(Stream_Video, v, I(Field_Video::Height), height);
    // Integer parts 23 and 29 stand for the NTSC film and video rates.
    const double rate = frame_rate == 23 ? 23.976024 : frame_rate == 29 ? 29.970030 : double(frame_rate);
    Put_Field_F64(Stream_Video, v, I(Field_Video::FrameRate), rate, 3);
}

// Versions 3, 4 and 5 each have their layout. Versions 0 to 2 are read no further than the version
// number, yet still make a stream, with the initial values below and no codec. Version 6 and above
// make none.
void File_Rm::Read_Audio_Type_Data()
{
    std::uint16_t version = 0;
    WideText texts[4]; // title, author, copyright, comment (version 3)
    // Stands for a version 3 block that ends after its four texts. Version 3 has no sample rate or
    // sample size either, so 8000 and 16 below are what it reports.
    WideText codec_name = u"lpcJ";
    std::uint32_t codec_code = 0;
    std::uint16_t sample_rate = 8000;
    std::uint16_t sample_size = 16;
    std::uint16_t channels = 0;
    std::uint32_t bytes_per_minute = 0;
    std::uint64_t codec_data_at = 0, codec_data_length = 0;
    Pass_If_Present(4); // ".ra" 0xFD
    Take_U16_BE(version);
    if (version >= 6) {
        Pass_Rest_Of_Element();
        return;
    }
    if (version == 3) {
        Pass_Bytes(2); // header size
        Take_U16_BE(channels);
        Pass_Bytes(12);
        for (WideText& text : texts) {
            std::uint8_t length = 0;
            Take_U8(length);
            Take_Text_Local(length, text);
        }
        if (Bytes_Left() > 0) {
            std::uint32_t length = 0;
            Pass_Bytes(1);
            Take_U32_BE(length);
            Take_Text_Local(length, codec_name);
        }
    } else if (version == 4 || version == 5) {
        Pass_Bytes(2);
        Pass_If_Present(4); // ".ra4" or ".ra5"
        Pass_Bytes(4 + 2 + 4 + 2 + 4 + 4);
        Take_U32_BE(bytes_per_minute);
        Pass_Bytes(4 + 8);
        if (version == 5)
            Pass_Bytes(6);
        Take_U16_BE(sample_rate);
        Pass_Bytes(2);
        Take_U16_BE(sample_size);
        Take_U16_BE(channels);
        // Version 4 gives interleaver and codec as texts with a length byte before each, version 5
        // as codes of four bytes.
        if (version == 4) {
            std::uint8_t length = 0;
            Take_U8(length);
            Pass_If_Present(length); // interleaver
            Take_U8(length);
            Take_Text_Local(length, codec_name);
        } else {
            Pass_If_Present(4); // interleaver
            Take_U32_BE(codec_code);
        }
        std::uint32_t length = 0;
        Pass_Bytes(version == 5 ? 4 : 3);
        Take_U32_BE(length);
        // The position is kept because the data can be parsed only once the stream exists. Passing
        // the data now makes the soundness check below also cover its length, which
        // Read_Aac_Codec_Data relies on.
        codec_data_at = Element_Cursor;
        codec_data_length = length;
        Pass_Bytes(length); // codec-specific data
    }
    if (!Current_Element_Is_Sound())
        return;

    Confirm_Format();
    Create_Stream(Stream_Audio);
    const std::uint32_t a = std::uint32_t(Last_Position);
    if (version == 3) {
        Put_Field(Stream_General, 0, I(Field_General::Title), texts[0]);
        Put_Field(Stream_General, 0, I(Field_General::Performer), texts[1]);
        Put_Field(Stream_General, 0, I(Field_General::Copyright), texts[2]);
        Put_Field(Stream_General, 0, I(Field_General::Comment), texts[3]);
    }
    WideText codec = codec_name;
    if (version == 5)
        codec.Format_Code4(codec_code);
    if (version >= 3) {
        if (Codec_Private_Kind == Stream_None)
            Expand_Codec_Id(Stream_Audio, a, CodecId_Real, codec);
        Put_Field(Stream_Audio, a, I(Field_Audio::Codec), codec);
    }
    Put_Field_U16(Stream_Audio, a, I(Field_Audio::SamplingRate), sample_rate);
    Put_Field_U16(Stream_Audio, a, I(Field_Audio::BitDepth), sample_size);
    Put_Field_U16(Stream_Audio, a, I(Field_Audio::Channel_s_), channels);
    // From bytes per minute to bits per second: 150000 gives 20000. The product needs 64 bits, as
    // it outgrows 32 from 536870912 bytes per minute on; the quotient fits again. Zero, as in
    // version 3, leaves the field alone.
    if (bytes_per_minute != 0)
        Put_Field_U32(Stream_Audio, a, I(Field_Audio::BitRate), std::uint32_t(std::uint64_t(bytes_per_minute) * 8 / 60));
    // The first byte is left out, so 3 bytes of codec data feed 2. A length of 1 would leave no
    // configuration to read, and 0 would wrap in the subtraction.
    if ((version == 4 || version == 5) && (codec == u"raac" || codec == u"racp") && codec_data_length > 1)
        Read_Aac_Codec_Data(a, codec == u"racp", sample_rate, codec_data_at + 1, codec_data_length - 1);
}

// `at` counts from the start of the element, as Element_Cursor does, and `at` plus `length` must
// lie within it: the caller has checked this. `audio` is the position of the stream that receives
// the result.
void File_Rm::Read_Aac_Codec_Data(std::uint32_t audio, bool sbr, std::uint32_t sample_rate, std::uint64_t at,
                                  std::uint64_t length)
{
    // "raac" (AAC LC) and "racp" (HE-AAC) carry an AudioSpecificConfig (ISO/IEC
    // 14496-3 1.6.2.1) after a first byte that is not part of it.
    File_Aac aac;
    aac.Input_Mode = 1;
    aac.Audio_Config_Fill(2, sample_rate, sbr, false, sbr, false);
    Feed_Start_Child(&aac, this, Input_Size);
    // The bytes are handed over straight from the buffer. The read position is not moved, since it
    // already stands after the codec data.
    Feed_Bytes_Child(&aac, this, Buffer + Parse_Offset + at, std::size_t(length));
    // The configuration read describes the object type again; what the tag says of SBR
    // (present for "racp", whether or not the configuration signals it) is given again
    // over it.
    if (sbr)
        aac.Audio_Config_Fill(2, sample_rate, sbr, false, sbr, false);
    // The child's conclusion ends the element when it reaches the input end: the chunk
    // is still being read.
    const std::uint64_t element_length = Element_Length;
    Conclude_Child(this, &aac);
    Element_Length = element_length;
    // Comes after the conclusion, so that what the child fills in while concluding is taken over
    // too.
    Absorb_Parser_Stream(0, &aac, Stream_Audio, audio);
}

} // namespace QuorvintaLib
