// File_Flv: the audio and video tags. Each tag's data begins with one byte naming the
// codec and its parameters; the stream's format comes from the tables below, the
// picture size from the first frames of the video codecs read here, and AVC, MPEG
// audio and AAC payloads go to sub-parsers. A kind stops being analysed once it is
// settled, which lets the tag layer end the forward pass early. Tags of type 250 carry
// a RealMedia file.
#include <memory>

#include "parsers/containers/File_Flv.h"
#include "parsers/containers/File_Rm.h"
#include "parsers/containers/Flv_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

// ---- Video: by codec id (bits 3-0 of the first byte) ------------------------------------

struct Video_Codec_Row {
    const char16_t* Format;  // null: no text
    const char16_t* Profile;
    const char16_t* Codec;
    void (*Reader)(File_Flv& flv); // null: nothing more is read
};

// Codec ids 0 and 1 write only "CodecID" and "BitDepth"; 8 to 15 write nothing.
constexpr std::uint8_t Video_Ids_With_Fields = 8;

const Video_Codec_Row Video_Codecs[16] = {
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {u"Sorenson Spark", nullptr, u"Sorenson H263", [](File_Flv& flv) { flv.Parse_Video_H263(); }},
    {u"Screen video", nullptr, u"Screen video", [](File_Flv& flv) { flv.Parse_Video_Screen(1); }},
    {u"VP6", nullptr, u"On2 VP6", [](File_Flv& flv) { flv.Parse_Video_Vp6(false); }},
    {u"VP6", u"Alpha channel", u"On2 VP6 with alpha channel", [](File_Flv& flv) { flv.Parse_Video_Vp6(true); }},
    {u"Screen video 2", nullptr, u"Screen video 2", [](File_Flv& flv) { flv.Parse_Video_Screen(2); }},
    {u"AVC", nullptr, u"AVC", [](File_Flv& flv) { flv.Parse_Video_Avc(); }},
};

// Sorenson H.263 picture sizes 2 to 7 (0 and 1 are given in the picture header).
const std::uint16_t H263_Sizes[8][2] = {{0, 0}, {0, 0}, {352, 288}, {176, 144}, {128, 96}, {320, 240}, {160, 120}, {0, 0}};

// ---- Audio: by sound format (bits 7-4 of the first byte) --------------------------------

enum class Audio_Reader : std::uint8_t { None, Mpega, Aac };

struct Audio_Codec_Row {
    const char16_t* Format; // null: no text
    const char16_t* Profile;
    const char16_t* Codec;
    const char16_t* Hint;
    Audio_Reader Reader;
    bool Has_Bit_Depth; // the sound size is the bit depth
};

const Audio_Codec_Row Audio_Codecs[16] = {
    {u"PCM", nullptr, u"Uncompressed", nullptr, Audio_Reader::None, true},
    {u"ADPCM", nullptr, u"ADPCM", nullptr, Audio_Reader::None, true},
    {u"MPEG Audio", u"Layer 3", u"MPEG-1 Audio Layer 3", u"MP3", Audio_Reader::Mpega, false},
    {u"PCM", nullptr, nullptr, nullptr, Audio_Reader::None, true},
    {u"Nellymoser", nullptr, u"Nellymoser 16kHz mono", nullptr, Audio_Reader::None, true},
    {u"Nellymoser", nullptr, u"Nellymoser 8kHz mono", nullptr, Audio_Reader::None, true},
    {u"Nellymoser", nullptr, u"Nellymoser", nullptr, Audio_Reader::None, true},
    {u"ADPCM", u"A-law", u"ADPCM", nullptr, Audio_Reader::None, true},
    {u"ADPCM", u"U-law", u"ADPCM", nullptr, Audio_Reader::None, true},
    {nullptr, nullptr, nullptr, nullptr, Audio_Reader::None, true},
    {u"AAC", nullptr, u"AAC", nullptr, Audio_Reader::Aac, false},
    {u"Speex", nullptr, u"Speex", nullptr, Audio_Reader::None, true},
    {nullptr, nullptr, nullptr, nullptr, Audio_Reader::None, true},
    {nullptr, nullptr, nullptr, nullptr, Audio_Reader::None, true},
    {u"MPEG Audio", u"Layer 3", u"MPEG Audio Layer 3", u"MP3", Audio_Reader::Mpega, false},
    {nullptr, nullptr, nullptr, nullptr, Audio_Reader::None, true},
};

const std::uint32_t Sound_Rates[4] = {5500, 11025, 22050, 44100};
constexpr std::uint8_t Nellymoser_8kHz_Mono = 5;
constexpr std::uint8_t No_Rate = 5; // a rate index the table does not hold

std::uint32_t Be24_Of(const std::uint8_t* p) { return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]; }

// Tags a video sub-parser is fed without describing its stream before it is left.
constexpr std::uint32_t Avc_Tag_Limit = 300;

void Put_Text(File__Analyze& parser, StreamCategory kind, const char* name, const char16_t* text)
{
    if (text)
        parser.Put_Field_Named(kind, 0, name, text);
}

// A new sub-parser for the record, started as a child sized like the file.
File__Analyze* Start_Parser(File_Flv& flv, Flv_StreamRecord& record, Flv_Codec codec)
{
    record.Parser.reset(Make_Flv_Codec_Parser(codec));
    if (record.Parser)
        File__Analyze::Feed_Start_Child(record.Parser.get(), &flv, flv.Input_Size);
    return record.Parser.get();
}

// A child records no jump of its own: when it has seen enough, it is done.
bool Has_Seen_Enough(const File__Analyze& parser) { return parser.Jump_Pending() || parser.Is_Done(); }

} // namespace

// ---- Video -------------------------------------------------------------------------------

void File_Flv::Parse_Video()
{
    Flv_StreamRecord& record = Streams[1];
    if (record.Tag_Count != 0xFFFFFFFF)
        ++record.Tag_Count;
    if (!Video_Times_Complete) {
        if (Video_Times.empty() || Video_Times.back() != Tag_Time)
            Video_Times.push_back(Tag_Time);
        if (Video_Times.size() > 30)
            Video_Times_Complete = true;
    }
    if (Element_Length == 0)
        return;
    {
        // Frame type 1 is a key frame. An AVC tag says what it holds (0 the
        // configuration record, 1 NAL units, 2 the end of the sequence) and gives the
        // composition time, a signed 24-bit offset in ms from the decode time stamp.
        const std::uint8_t* data = Buffer + Parse_Offset;
        const bool avc = (data[0] & 0x0F) == 7 && Element_Length >= 5;
        const std::uint8_t packet_type = avc ? data[1] : 1;
        std::int32_t composition = 0;
        if (avc && packet_type == 1)
            composition = std::int32_t(std::uint32_t(Be24_Of(data + 2)) << 8) >> 8;
        Emit_Tag(record, Element_Length, data, avc && packet_type == 0, (data[0] >> 4) == 1, composition);
    }
    if (!Video_Wanted && Parse_Speed < 1.0f) {
        if (record.Parser)
            record.Missed_Tags = true;
        return;
    }

    std::uint8_t first = 0;
    Take_U8(first); // frame type (bits 7-4), codec id (bits 3-0)
    if (!Current_Element_Is_Sound())
        return;
    const std::uint8_t codec = first & 0x0F;
    const Video_Codec_Row& row = Video_Codecs[codec];
    if (Read_Field_Named(Stream_Video, 0, "Format").empty()) {
        if (Count_Items(Stream_Video) == 0)
            Create_Stream(Stream_Video);
        if (codec < Video_Ids_With_Fields) {
            Put_Text(*this, Stream_Video, "Format", row.Format);
            Put_Text(*this, Stream_Video, "Format_Profile", row.Profile);
            Put_Text(*this, Stream_Video, "Codec", row.Codec);
            // Replacing: while "Format" stays empty (codec ids 0 and 1) every tag comes here.
            Put_Field_Named_U32(Stream_Video, 0, "CodecID", codec, true);
            Put_Field_Named_U32(Stream_Video, 0, "BitDepth", 8, true);
        }
    }
    if (row.Reader) {
        row.Reader(*this);
        return;
    }
    Pass_Rest_Of_Element();
    Video_Wanted = false;
}

void File_Flv::Parse_Video_H263()
{
    std::uint32_t start_code = 0;
    std::uint8_t version = 0;
    std::uint8_t temporal_reference = 0;
    std::uint8_t size_code = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    Bits_Start();
    Take_Bits_U32(17, start_code);
    Take_Bits_U8(5, version);
    if (version > 1) {
        Bits_Stop();
        return; // a picture header this reader does not know: video stays wanted
    }
    Take_Bits_U8(8, temporal_reference);
    Take_Bits_U8(3, size_code);
    if (size_code == 0) {
        Take_Bits_U16(8, width);
        Take_Bits_U16(8, height);
    } else if (size_code == 1) {
        Take_Bits_U16(16, width);
        Take_Bits_U16(16, height);
    } else {
        width = H263_Sizes[size_code][0];
        height = H263_Sizes[size_code][1];
    }
    Pass_Bits(2); // picture type
    Pass_Bit();   // deblocking flag
    Pass_Bits(5); // quantizer
    bool extra = false;
    do { // extra information: a flag, then 8 bits while it is set
        Take_Bit(extra);
        if (extra)
            Pass_Bits(8);
    } while (extra && Current_Element_Is_Sound());
    Bits_Stop();
    Picture_Size_Read(width, height);
}

void File_Flv::Parse_Video_Screen(std::uint8_t version)
{
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    Bits_Start();
    Pass_Bits(4); // block width
    Take_Bits_U16(12, width);
    Pass_Bits(4); // block height
    Take_Bits_U16(12, height);
    if (version == 2) {
        Pass_Bits(6); // reserved
        Pass_Bit();   // has iframe image
        Pass_Bit();   // has palette info
    }
    Bits_Stop();
    Picture_Size_Read(width, height);
}

void File_Flv::Parse_Video_Vp6(bool with_alpha)
{
    std::uint8_t horizontal_adjustment = 0;
    std::uint8_t vertical_adjustment = 0;
    std::uint32_t alpha_offset = 0;
    bool inter_frame = false;
    bool marker = false;
    Bits_Start();
    Take_Bits_U8(4, horizontal_adjustment);
    Take_Bits_U8(4, vertical_adjustment);
    if (with_alpha)
        Take_Bits_U32(24, alpha_offset);
    Take_Bit(inter_frame); // frame mode: 0 key frame
    Pass_Bits(6);          // quantizer
    Take_Bit(marker);
    if (inter_frame) {
        // Video stays wanted until a key frame.
        if (marker)
            Pass_Bits(16);
        Bits_Stop();
        return;
    }
    std::uint8_t version = 0;
    std::uint8_t version2 = 0;
    std::uint8_t rows = 0;
    std::uint8_t columns = 0;
    Take_Bits_U8(5, version);
    Take_Bits_U8(2, version2);
    Pass_Bit(); // interlaced
    if (marker || version2 == 0)
        Pass_Bits(16); // offset
    Pass_Bits(8);      // coded macroblock rows
    Pass_Bits(8);      // coded macroblock columns
    Take_Bits_U8(8, rows);    // displayed
    Take_Bits_U8(8, columns); // displayed
    Bits_Stop();
    if (rows != 0 && columns != 0)
        Picture_Size_Read(std::uint32_t(columns) * 16 - horizontal_adjustment, std::uint32_t(rows) * 16 - vertical_adjustment);
    else if (Current_Element_Is_Sound())
        Video_Wanted = false;
}

void File_Flv::Picture_Size_Read(std::uint32_t width, std::uint32_t height)
{
    // Written only from a sound picture header; the video analysis is then done.
    if (!Current_Element_Is_Sound())
        return;
    Put_Field_Named_U32(Stream_Video, 0, "Width", width, true);
    Put_Field_Named_U32(Stream_Video, 0, "Height", height, true);
    Video_Wanted = false;
}

void File_Flv::Parse_Video_Avc()
{
    std::uint8_t packet_type = 0;
    Take_U8(packet_type);
    Pass_Bytes(3); // composition time
    if (!Current_Element_Is_Sound())
        return;
    Flv_StreamRecord& record = Streams[1];
    switch (packet_type) {
    case 0: // AVCDecoderConfigurationRecord: video stays wanted
        if (!record.Parser && Start_Parser(*this, record, Flv_Codec::Avc))
            record.Parser->Needs_Sync = false;
        if (record.Parser)
            Feed_Child_Rest_Of_Element(record.Parser.get());
        return;
    case 1: // NAL units
        if (File__Analyze* parser = record.Parser.get()) {
            Feed_Child_Rest_Of_Element(parser);
            if (!Has_Seen_Enough(*parser) && parser->Count_Items(Stream_Video) == 0
                && (Parse_Speed >= 1.0f || record.Tag_Count < Avc_Tag_Limit))
                return;
        }
        Video_Wanted = false;
        return;
    default:
        Pass_Rest_Of_Element();
        Video_Wanted = false;
        return;
    }
}

// ---- Audio -------------------------------------------------------------------------------

void File_Flv::Parse_Audio()
{
    Flv_StreamRecord& record = Streams[2];
    if (record.Tag_Count != 0xFFFFFFFF)
        ++record.Tag_Count;
    if (Element_Length == 0)
        return;
    {
        // Sound format 10 with AAC packet type 0: the AudioSpecificConfig, no frame.
        const std::uint8_t* data = Buffer + Parse_Offset;
        const bool configuration = (data[0] >> 4) == 10 && Element_Length >= 2 && data[1] == 0;
        Emit_Tag(record, Element_Length - 1, data + 1, configuration, false, 0);
    }
    if (!Audio_Wanted && Parse_Speed < 1.0f)
        return;

    std::uint8_t first = 0;
    Take_U8(first);
    if (!Current_Element_Is_Sound())
        return;
    const std::uint8_t format = first >> 4;
    std::uint8_t rate = (first >> 2) & 0x03;
    const std::uint8_t size = (first >> 1) & 0x01;
    std::uint8_t channels = first & 0x01;
    if (format == Nellymoser_8kHz_Mono) {
        rate = No_Rate;
        channels = 0;
    }
    const Audio_Codec_Row& row = Audio_Codecs[format];
    if (Read_Field_Named(Stream_Audio, 0, "Format").empty()) {
        if (Count_Items(Stream_Audio) == 0)
            Create_Stream(Stream_Audio);
        Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", channels + 1u, true);
        if (row.Has_Bit_Depth)
            Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", size ? 16 : 8, true);
        if (rate < 4)
            Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", Sound_Rates[rate], true);
        Put_Text(*this, Stream_Audio, "Format", row.Format);
        Put_Text(*this, Stream_Audio, "Format_Profile", row.Profile);
        Put_Text(*this, Stream_Audio, "Codec", row.Codec);
        Put_Text(*this, Stream_Audio, "CodecID/Hint", row.Hint);
        // Replacing: while "Format" stays empty (formats without text) every tag comes here.
        Put_Field_Named_U32(Stream_Audio, 0, "CodecID", format, true);
        if (format == 1) {
            Put_Field_Named(Stream_Audio, 0, "Format_Settings", u"ShockWave");
            Put_Field_Named(Stream_Audio, 0, "Format_Settings_Firm", u"ShockWave");
            Put_Field_Named(Stream_Audio, 0, "Codec_Settings", u"SWF");
            Put_Field_Named(Stream_Audio, 0, "Codec_Settings_Firm", u"SWF");
        }
    }
    switch (row.Reader) {
    case Audio_Reader::Mpega:
        Parse_Audio_Mpega();
        return;
    case Audio_Reader::Aac:
        Parse_Audio_Aac();
        return;
    case Audio_Reader::None:
        Pass_Rest_Of_Element();
        Audio_Wanted = false;
        return;
    }
}

void File_Flv::Parse_Audio_Mpega()
{
    Flv_StreamRecord& record = Streams[2];
    if (!record.Parser)
        Start_Parser(*this, record, Flv_Codec::Mpega);
    File__Analyze* parser = record.Parser.get();
    if (!parser)
        return;
    Feed_Child_Rest_Of_Element(parser);
    if (Has_Seen_Enough(*parser) || parser->Count_Items(Stream_Audio) > 0)
        Audio_Wanted = false;
}

void File_Flv::Parse_Audio_Aac()
{
    std::uint8_t packet_type = 0;
    Take_U8(packet_type);
    if (!Current_Element_Is_Sound())
        return;
    Flv_StreamRecord& record = Streams[2];
    switch (packet_type) {
    case 0: // AudioSpecificConfig
        if (!record.Parser)
            Start_Parser(*this, record, Flv_Codec::Aac);
        if (record.Parser)
            Feed_Child_Rest_Of_Element(record.Parser.get());
        return;
    case 1: // a raw frame
        if (record.Parser)
            Feed_Child_Rest_Of_Element(record.Parser.get());
        Audio_Wanted = false;
        return;
    default:
        Pass_Rest_Of_Element();
        Audio_Wanted = false;
        return;
    }
}

// ---- Delivery ----------------------------------------------------------------------------

void File_Flv::Emit_Tag(Flv_StreamRecord& record, std::uint64_t length, const std::uint8_t* bytes, bool configuration,
                        bool key, std::int32_t composition_time)
{
    // The tag's time stamp is the decode time; a configuration record is no frame and
    // has neither a time nor an ordinal. The frame number and times of the framework are
    // lent for the event only: the fill reads the frame number of its own.
    const QuorvintaLib::Frame_Info saved_info = Frame_Info;
    const std::uint64_t saved_number = Frame_Number;
    Frame_Info = QuorvintaLib::Frame_Info{};
    Frame_Number = All_Ones;
    if (!configuration) {
        const std::int64_t decode = Tag_Stamp;
        const std::int64_t show = decode + composition_time;
        Frame_Info.Decode_Time = std::uint64_t(decode) * 1000000;
        Frame_Info.Show_Time = show >= 0 ? std::uint64_t(show) * 1000000 : All_Ones;
        Frame_Number = record.Next_Ordinal;
    }
    Frame_Mark = key && !configuration ? 1 : 0;
    Emit_Demux_Event(length, bytes, 0);
    if (!configuration && record.Next_Ordinal != All_Ones)
        ++record.Next_Ordinal;
    Frame_Mark = 0;
    Frame_Info = saved_info;
    Frame_Number = saved_number;
}

// ---- RealMedia payload -------------------------------------------------------------------

void File_Flv::Parse_Real_Media()
{
    // A whole RealMedia file, for this tag only: what it says of the file goes to General.
    auto parser = std::make_unique<File_Rm>();
    Feed_Start_Child(parser.get(), this, Input_Size);
    Feed_Child_Rest_Of_Element(parser.get());
    Conclude_Child(this, parser.get());
    Absorb_Parser_Stream(0, parser.get(), Stream_General, 0, true);
}

} // namespace QuorvintaLib
