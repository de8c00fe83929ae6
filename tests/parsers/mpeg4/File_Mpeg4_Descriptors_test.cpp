// File_Mpeg4_Descriptors: descriptor headers, the object, ES, decoder configuration and
// sync-layer descriptors, the object-type table and crafted nesting; fed whole and in
// blocks of every size, as a creator feeds it.
#include "parsers/mpeg4/Mpeg4_Entry_Test_Support.h"

using namespace Mpeg4Test;
using QuorvintaLib::File_Mpeg4_Descriptors;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_None;
using QuorvintaLib::Stream_Video;

namespace {

// A descriptor: its tag, its size in the expandable form (as short as it goes), its body.
Bytes Descriptor(std::uint8_t tag, const Bytes& body)
{
    Bytes size;
    std::uint64_t n = body.size();
    do {
        size.insert(size.begin(), std::uint8_t((n & 0x7F) | (size.empty() ? 0 : 0x80)));
        n >>= 7;
    } while (n);
    return Cat({U8(tag), size, body});
}

Bytes Decoder_Config(std::uint8_t object_type, std::uint8_t stream_type, std::uint32_t buffer, std::uint32_t maximum,
                     std::uint32_t average, const Bytes& nested = {})
{
    return Descriptor(0x04, Cat({U8(object_type), U8(stream_type << 2 | 1), Be({{buffer, 3}}), U32(maximum),
                                 U32(average), nested}));
}

Bytes Es(std::uint16_t id, const Bytes& nested) { return Descriptor(0x03, Cat({U16(id), U8(0), nested})); }

struct Descriptors_Result {
    std::string Text;    // everything, for the comparison of the splits
    std::string Streams; // the descriptor parser's streams
    std::string Parser;
    std::string Events;
    std::uint16_t Es_Id = 0;
    QuorvintaLib::Mpeg4_SLConfig SL;
    bool Has_SL = false;
    int Nested_Depth = 0; // nested descriptor parsers under this one
};

Descriptors_Result Feed(const Bytes& input, QuorvintaLib::StreamCategory kind, std::size_t block,
                        bool init_data_field = false)
{
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(config, log);
    config.Write_Demux_InitData(init_data_field);
    QuorvintaLib::File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(input.size());
    File_Mpeg4_Descriptors descriptors;
    descriptors.KindOfStream = kind;
    QuorvintaLib::File__Analyze::Feed_Start_Child(&descriptors, &parent, input.size());
    const std::size_t step = block ? block : std::max<std::size_t>(input.size(), 1);
    for (std::size_t position = 0; position < input.size(); position += step) {
        parent.Element_Cursor = position; // the slice's place in the input
        QuorvintaLib::File__Analyze::Feed_Bytes_Child(&descriptors, &parent, input.data() + position,
                                                      std::min(step, input.size() - position));
    }
    descriptors.Conclude_Parsing();

    Descriptors_Result r;
    r.Streams = QuorvintaTest::Dump_Streams(descriptors);
    r.Parser = Parser_Text(descriptors.Parser);
    r.Events = log.Text();
    r.Es_Id = descriptors.ES_ID;
    if (descriptors.SLConfig) {
        r.SL = *descriptors.SLConfig;
        r.Has_SL = true;
    }
    for (const auto* d = dynamic_cast<const File_Mpeg4_Descriptors*>(descriptors.Parser); d;
         d = dynamic_cast<const File_Mpeg4_Descriptors*>(d->Parser))
        ++r.Nested_Depth;
    std::ostringstream o;
    o << r.Streams << r.Parser << "\n" << r.Events << "es=" << r.Es_Id << " nested=" << r.Nested_Depth;
    if (r.Has_SL)
        o << " sl=" << r.SL.useTimeStampsFlag << "/" << r.SL.timeStampResolution << "/" << int(r.SL.timeStampLength)
          << "/" << r.SL.startDecodingTimeStamp << "/" << r.SL.startCompositionTimeStamp << "/" << r.SL.timeScale;
    r.Text = o.str();
    return r;
}

// Fed whole and in blocks: the same every time.
Descriptors_Result Parse_Descriptors(const Bytes& input, QuorvintaLib::StreamCategory kind = Stream_Audio,
                                     bool init_data_field = false)
{
    Recording_Makers makers;
    const Descriptors_Result whole = Feed(input, kind, 0, init_data_field);
    for (std::size_t block : {1, 2, 3, 7, 13}) {
        if (block < input.size()) {
            EXPECT_EQ(QuorvintaTest::First_Difference(whole.Text, Feed(input, kind, block, init_data_field).Text), "")
                << "blocks of " << block;
        }
    }
    return whole;
}

std::string Field(const Descriptors_Result& r, const std::string& name)
{
    return Parse_Fields(r.Streams)[name];
}

} // namespace

TEST(Mpeg4_Descriptors, EsDescriptorOfAnAacStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Bytes input = Es(1, Cat({Decoder_Config(0x40, 5, 0, 160000, 128000, Descriptor(0x05, {0x11, 0x90})),
                                   Descriptor(0x06, {0x02})}));
    Descriptors_Result r = Parse_Descriptors(input);
    EXPECT_EQ(Field(r, "Audio/0/Format"), "AAC");
    EXPECT_EQ(Field(r, "Audio/0/CodecID"), "40");
    EXPECT_EQ(r.Es_Id, 1);
    EXPECT_TRUE(Has_Words(r.Parser, "Aac fed=1190 kind=2"));
    // One event: the decoder-specific information, as initialisation data.
    const std::size_t event = r.Events.find("word=71AF0003");
    ASSERT_NE(event, std::string::npos) << r.Events;
    EXPECT_EQ(r.Events.find("word=71AF0003", event + 1), std::string::npos) << r.Events;
    EXPECT_NE(r.Events.find("kind=2 length=2", event), std::string::npos) << r.Events;
    // Predefined sync layer 2: time stamps are used, no start time stamp is read.
    ASSERT_TRUE(r.Has_SL);
    EXPECT_TRUE(r.SL.useTimeStampsFlag);
    EXPECT_EQ(r.SL.timeStampLength, 0);

    // "field": the Base64 of the bytes on the codec parser's stream, no event.
    r = Parse_Descriptors(input, Stream_Audio, true);
    EXPECT_EQ(r.Events.find("payload"), std::string::npos) << r.Events;
}

TEST(Mpeg4_Descriptors, HeadersAndPadding)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A size in four bytes, 80 80 80 22, and padding bytes between the descriptors.
    const Bytes config = Decoder_Config(0x6B, 5, 0, 0, 0);
    const Bytes body = Cat({U16(7), U8(0), U8(0), config, Bytes(34 - 3 - 1 - config.size(), 0)});
    ASSERT_EQ(body.size(), 34u);
    const Bytes four_byte_size = Cat({U8(0x03), Bytes{0x80, 0x80, 0x80, 0x22}, body});
    Descriptors_Result r = Parse_Descriptors(four_byte_size);
    EXPECT_EQ(r.Es_Id, 7);
    EXPECT_EQ(Field(r, "Audio/0/CodecID"), "6B");
    EXPECT_EQ(Field(r, "Audio/0/Format"), "MPEG Audio");
    // A size past the data is cut to it; an unknown tag is passed.
    r = Parse_Descriptors(Cat({Descriptor(0x7F, {1, 2, 3}), U8(0x03), U8(0x50), U16(9), U8(0), config}));
    EXPECT_EQ(r.Es_Id, 9);
    EXPECT_EQ(Field(r, "Audio/0/CodecID"), "6B");
    // An ES descriptor with a URL and dependencies: the nested descriptors follow them.
    r = Parse_Descriptors(Descriptor(0x03, Cat({U16(3), U8(0xE0), U16(1), U8(2), Text("ab"), U16(4), config})));
    EXPECT_EQ(r.Es_Id, 3);
    EXPECT_EQ(Field(r, "Audio/0/CodecID"), "6B");
    // An initial object descriptor with an ES_ID_Inc and the ES descriptor after it.
    r = Parse_Descriptors(Descriptor(0x10, Cat({U16(0x004F), Bytes(5, 0xFF), Descriptor(0x0E, U32(1)), Es(2, config)})));
    EXPECT_EQ(r.Es_Id, 2);
}

TEST(Mpeg4_Descriptors, ObjectTypes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        std::uint8_t Object_Type, Stream_Type;
        std::uint32_t Buffer, Maximum, Average;
        QuorvintaLib::StreamCategory Kind;
        std::vector<std::pair<const char*, const char*>> Fields;
        const char* Parser;
    } cases[] = {
        {"AAC, VBR", 0x40, 5, 0, 160000, 128000, Stream_Audio,
         {{"Audio/0/BitRate_Nominal", "128000"}, {"Audio/0/BitRate_Mode", "VBR"}, {"Audio/0/BitRate_Maximum", "160000"}},
         "Aac kind=2"},
        {"AAC, CBR", 0x40, 5, 0, 128500, 128000, Stream_Audio,
         {{"Audio/0/BitRate_Mode", "CBR"}, {"Audio/0/BitRate_Maximum", ""}}, "Aac"},
        {"all three 4096", 0x40, 5, 4096, 4096, 4096, Stream_Audio,
         {{"Audio/0/BitRate_Nominal", ""}, {"Audio/0/BitRate_Mode", ""}}, "Aac"},
        {"MPEG-1 audio", 0x6B, 5, 0, 0, 0, Stream_None,
         {{"Audio/0/CodecID", "6B"}, {"Audio/0/Codec", "MPEG-1A"}, {"Audio/0/Format_Version", "Version 1"}}, "Mpega"},
        // The creator's kind stays: the video fields have no stream to go to.
        {"AVC in an audio track", 0x21, 4, 0, 0, 0, Stream_Audio,
         {{"Audio/0/CodecID", "21"}, {"Audio/0/Format", ""}, {"Video/0/Format", ""}}, "Avc kind=2 avcC"},
        {"MPEG-2 video, 4:2:2", 0x65, 4, 0, 0, 0, Stream_None,
         {{"Video/0/Format", "MPEG Video"}, {"Video/0/Format_Profile", "4:2:2"}, {"Video/0/Format_Version", "Version 2"}},
         "Mpegv kind=1 whole"},
        {"EVRC", 0xD1, 5, 0, 0, 0, Stream_None, {{"Audio/0/SamplingRate", "8000"}, {"Audio/0/Channel(s)", "1"}}, "none"},
        {"system, no kind", 0x01, 1, 0, 0, 0, Stream_None, {{"General/0/Format", ""}, {"Audio/0/CodecID", ""}},
         "Descriptors"},
        {"system core, no kind", 0x02, 1, 0, 0, 0, Stream_None, {{"Audio/0/CodecID", ""}}, "none"},
        {"system, stream type 2", 0x01, 2, 0, 0, 0, Stream_None, {}, "none"},
        {"system in an audio track", 0x01, 1, 0, 0, 0, Stream_Audio,
         {{"Audio/0/Format", "System"}, {"Audio/0/Codec", "System"}}, "Descriptors"},
        {"3GPP2", 0xA2, 4, 0, 0, 0, Stream_Video, {{"Video/0/Format", "3GPP2"}, {"Video/0/Codec", "MPEG-4V"}}, "none"},
        {"Vorbis", 0xDD, 5, 0, 0, 0, Stream_Audio, {{"Audio/0/Format", "Ogg"}}, "Ogg"},
        {"an unlisted type", 0x99, 5, 0, 0, 0, Stream_None, {{"Audio/0/CodecID", ""}}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Descriptors_Result r = Parse_Descriptors(
            Es(1, Decoder_Config(c.Object_Type, c.Stream_Type, c.Buffer, c.Maximum, c.Average)), c.Kind);
        const auto fields = Parse_Fields(r.Streams);
        for (const auto& [name, value] : c.Fields) {
            const auto found = fields.find(name);
            EXPECT_EQ(found == fields.end() ? "" : found->second, value) << name;
        }
        EXPECT_TRUE(Has_Words(r.Parser, c.Parser));
    }
}

TEST(Mpeg4_Descriptors, SyncLayerConfiguration)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Predefined 0: the flags (time stamps off, duration on), resolutions and lengths,
    // then the duration fields and the two start time stamps of timeStampLength bits.
    auto sl = [](std::uint8_t length, const Bytes& stamps) {
        return Descriptor(0x06, Cat({U8(0), U8(0x01), U32(90000), U32(0), U8(length), U8(0), U8(0), U8(0), U16(0),
                                     U32(25), U16(1), U16(1), stamps}));
    };
    Descriptors_Result r = Parse_Descriptors(sl(40, Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00, 0x07}));
    ASSERT_TRUE(r.Has_SL);
    EXPECT_EQ(r.SL.timeStampResolution, 90000u);
    EXPECT_EQ(r.SL.timeScale, 25u);
    EXPECT_EQ(r.SL.startDecodingTimeStamp, 0x0102030405u);
    EXPECT_EQ(r.SL.startCompositionTimeStamp, 7u);
    // 255 bits do not fit the field: passed, left 0.
    r = Parse_Descriptors(sl(255, Bytes(64, 0xFF)));
    ASSERT_TRUE(r.Has_SL);
    EXPECT_EQ(r.SL.timeStampLength, 255);
    EXPECT_EQ(r.SL.startDecodingTimeStamp, 0u);
    EXPECT_EQ(r.SL.startCompositionTimeStamp, 0u);
    // Predefined 1: 32-bit stamps at a resolution of 1000.
    r = Parse_Descriptors(Descriptor(0x06, Cat({U8(1), U32(5), U32(6)})));
    EXPECT_EQ(r.SL.timeStampLength, 32);
    EXPECT_EQ(r.SL.startDecodingTimeStamp, 5u);
    EXPECT_EQ(r.SL.startCompositionTimeStamp, 6u);
}

TEST(Mpeg4_Descriptors, CraftedNestingEnds)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // System streams 1000 deep, each the decoder-specific information of the one above.
    Bytes nested;
    for (int i = 0; i < 1000; ++i)
        nested = Decoder_Config(0x01, 1, 0, 0, 0, Descriptor(0x05, nested));
    Descriptors_Result r = Parse_Descriptors(nested, Stream_None);
    EXPECT_EQ(r.Nested_Depth, int(File_Mpeg4_Descriptors::Nesting_Limit));
    // Object descriptors 1000 deep: deeper than the element stack, passed.
    Bytes objects = Es(5, {});
    for (int i = 0; i < 1000; ++i)
        objects = Descriptor(0x01, Cat({U16(0x004F), objects}));
    r = Parse_Descriptors(objects, Stream_None);
    EXPECT_EQ(r.Es_Id, 0);
}
