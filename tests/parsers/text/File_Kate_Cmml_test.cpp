// Kate and CMML headers, fed packet by packet as the Ogg parser feeds them, and in Ogg
// pages through the Ogg parser.
#include "parsers/text/Text_Test_Support.h"
#include "parsers/containers/File_Ogg.h"
#include "parsers/text/File_Cmml.h"
#include "parsers/text/File_Kate.h"

using namespace TextTest;
using QuorvintaLib::File_Cmml;
using QuorvintaLib::File_Kate;
using QuorvintaLib::Stream_Text;

namespace {

// Runs one File_Kate over the packets and flattens its first Text stream into
// "Format|Codec|Language|Language_More|count", with " done" added when the parser has finished. An
// input that was not recognised gives "-" before any field is read, so a refusal cannot be
// mistaken for empty fields.
std::string Kate_Fields(const std::vector<Bytes>& packets)
{
    QuorvintaLib::Options_PerFile config;
    File_Kate kate;
    Feed_Packets(kate, config, packets);
    if (!kate.Is_Recognised())
        return "-";
    return Field(kate, Stream_Text, 0, "Format") + "|" + Field(kate, Stream_Text, 0, "Codec") + "|"
           + Field(kate, Stream_Text, 0, "Language") + "|" + Field(kate, Stream_Text, 0, "Language_More") + "|"
           + std::to_string(kate.Count_Items(Stream_Text)) + (kate.Is_Done() ? " done" : "");
}

// Title holds what Field returns, while Title_Set comes from Read_Field_Named, so a test can ask
// whether a title was written apart from what it says.
struct Cmml_Result {
    std::string Title;
    bool Title_Set = false;
    bool Done = false;
};

// The identification packet is put in front here, so callers pass just what follows it. Format and
// Codec are checked on each call, so a case that expects no title still has to give a CMML stream.
Cmml_Result Cmml_Fields(const std::vector<Bytes>& later_packets)
{
    std::vector<Bytes> packets = {Cmml_Identification()};
    packets.insert(packets.end(), later_packets.begin(), later_packets.end());
    QuorvintaLib::Options_PerFile config;
    File_Cmml cmml;
    Feed_Packets(cmml, config, packets);
    EXPECT_EQ(Field(cmml, Stream_Text, 0, "Format"), "CMML");
    EXPECT_EQ(Field(cmml, Stream_Text, 0, "Codec"), "CMML");
    Cmml_Result result;
    result.Title = Field(cmml, Stream_Text, 0, "Title");
    result.Title_Set = !cmml.Read_Field_Named(Stream_Text, 0, "Title").empty();
    result.Done = cmml.Is_Done();
    return result;
}

// Fed only up to the packet before the end of input, so that "done" shows what the
// parser decided itself.
bool Cmml_Ends_At(const std::vector<Bytes>& later_packets)
{
    std::vector<Bytes> packets = {Cmml_Identification()};
    packets.insert(packets.end(), later_packets.begin(), later_packets.end());
    // The parser gets the address of config. Declared first, config is destroyed after the parser
    // that points to it.
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Ensure_Global_Defaults();
    File_Cmml cmml;
    cmml.Attach_Stream_Tables(nullptr, &config, nullptr);
    // The size announced is far above what these short packets add up to, and Feed_End is not
    // called, so the parser cannot take the last packet for the end of the input.
    cmml.Feed_Start(1000000);
    for (const Bytes& packet : packets)
        cmml.Feed_Bytes(packet.data(), packet.size());
    return cmml.Is_Done();
}

} // namespace

TEST(File_Kate, IdentificationHeader)
{
    const Bytes italian = Kate_Identification("it", "CC");
    // One byte short of a whole 64-byte header. Its language is "it" and the next packet's is
    // "en", so the result shows which of the two was read; the category is "CC" in both and would
    // not tell.
    const Bytes cut(italian.begin(), italian.begin() + 63);
    // Category codes are matched whole and by case: "SUB" becomes "Subtitles", while "sub" and
    // "SUBX" match nothing and are written as they stand.
    const struct {
        const char* Name;
        std::vector<Bytes> Packets;
        const char* Expected;
    } cases[] = {
        {"SUB", {Kate_Identification("en", "SUB")}, "Kate|Kate|en|Subtitles|1 done"},
        {"sub", {Kate_Identification("en", "sub")}, "Kate|Kate|en|sub|1 done"},
        {"SUBX", {Kate_Identification("fr", "SUBX")}, "Kate|Kate|fr|SUBX|1 done"},
        {"K-SLD-T", {Kate_Identification("de", "K-SLD-T")}, "Kate|Kate|de|Slides, as text|1 done"},
        {"63 bytes, then a whole header",
         {cut, Kate_Identification("en", "CC")},
         "Kate|Kate|en|Closed caption|1 done"},
        {"63 bytes only", {Bytes(63, 0x80)}, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Kate_Fields(c.Packets), c.Expected) << c.Name;

    // At parse speed 1 the parse goes on: later packets are not read as headers again.
    QuorvintaTest::Global_Settings_Guard settings;
    // Set after the loop, so the cases above have already run at the speed in force before.
    settings.With_Parse_Speed(1.0f);
    // The second packet is a complete header with another language and category. Reading it would
    // change "en" or "Subtitles", or raise the stream count above 1.
    EXPECT_EQ(Kate_Fields({Kate_Identification("en", "SUB"), Kate_Identification("fr", "CC")}),
              "Kate|Kate|en|Subtitles|1 done");
}

TEST(File_Cmml, HeadAndClip)
{
    const Bytes head = Text_Bytes("<head><title>News</title></head>");
    const Cmml_Result titled = Cmml_Fields({head});
    EXPECT_EQ(titled.Title, "News");

    // A title counts just inside a head that is closed: here the head is absent, and on the next
    // line its end tag is.
    EXPECT_FALSE(Cmml_Fields({Text_Bytes("<title>News</title>")}).Title_Set);
    EXPECT_FALSE(Cmml_Fields({Text_Bytes("<head><title>News</title>")}).Title_Set);
    // A head with no title is still accepted as CMML, and its title stays empty.
    EXPECT_EQ(Cmml_Fields({Text_Bytes("<head><meta name=\"x\"/></head>")}).Title, "");

    // A packet with a clip ends the analysis, after its title is written.
    const Bytes both = Text_Bytes("<head><title>News</title></head><clip id=\"a\" start=\"npt:0\"/>");
    EXPECT_EQ(Cmml_Fields({both}).Title, "News");
    EXPECT_TRUE(Cmml_Ends_At({both}));
    // The clip may also come in a later packet than the head. The check after this one, with the
    // head alone, shows that it is the clip that ends the parse.
    EXPECT_TRUE(Cmml_Ends_At({head, Text_Bytes("<clip id=\"b\"/>")}));
    EXPECT_FALSE(Cmml_Ends_At({head}));
    // Undecodable UTF-8: an empty text, which neither names a title nor ends the parse.
    const Bytes bad = Text_Bytes("<head><title>News\xC3(</title></head><clip/>");
    // 0xC3 opens a two-byte sequence, but "(" is 0x28, outside the 0x80 to 0xBF of a continuation
    // byte. The packet also holds a clip, which would end the parse if the text were decoded.
    EXPECT_FALSE(Cmml_Ends_At({bad}));
    EXPECT_FALSE(Cmml_Fields({bad}).Title_Set);
}

TEST(Ogg_Text_Streams, KateAndCmmlInOggPages)
{
    const auto make = [] { return std::make_unique<QuorvintaLib::File_Ogg>(); };
    // The ten zero bytes after the header are a packet that is no identification header; the
    // language and category expected below are still those of the first packet.
    const Bytes kate = In_Ogg_Pages({Kate_Identification("en", "SUB"), Bytes{0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    const auto kate_run =
        QuorvintaTest::Expect_Same_For_Every_Split(make, kate, nullptr,
                                                   Fields_Probe(Stream_Text, {"Format", "Language", "Language_More"}));
    EXPECT_NE(kate_run.Streams.find("Format = Kate\nLanguage = en\nLanguage_More = Subtitles\n"), std::string::npos)
        << kate_run.Streams;

    // The title is in the second packet and the clip in the third, so the title has to outlast the
    // end of the analysis.
    const Bytes cmml = In_Ogg_Pages({Cmml_Identification(), Text_Bytes("<head><title>News</title></head>"),
                                     Text_Bytes("<clip id=\"a\" start=\"npt:0\"/>")});
    const auto cmml_run =
        QuorvintaTest::Expect_Same_For_Every_Split(make, cmml, nullptr, Fields_Probe(Stream_Text, {"Format", "Title"}));
    EXPECT_NE(cmml_run.Streams.find("Format = CMML\nTitle = News\n"), std::string::npos) << cmml_run.Streams;
}
