// DVB subtitles on PES data fields (ETSI EN 300 743): the payloads of dvbsub.ts, built
// segments for the region records, the frame budget, frame cutting; the RLE, PGS and
// teletext stubs; and the container rows that make these parsers.
#include "parsers/text/Text_Test_Support.h"

#include <algorithm>
#include <sstream>

#include "parsers/containers/Ogg_Codec_Makers.h"
#include "parsers/containers/Riff_Codec_Makers.h"
#include "parsers/mpeg_systems/MpegPs_Codec_Makers.h"
#include "parsers/text/File_Cmml.h"
#include "parsers/text/File_DvbSubtitle.h"
#include "parsers/text/File_Kate.h"
#include "parsers/text/File_OtherText.h"
#include "parsers/text/File_Pgs.h"
#include "parsers/text/File_Rle.h"
#include "parsers/text/File_Teletext.h"

using namespace TextTest;
using QuorvintaLib::File_DvbSubtitle;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Text;

namespace {

// Expect_Same_For_Every_Split takes a function that makes a parser, not a parser, so the class
// under test is passed in this form.
std::unique_ptr<File__Analyze> Make_Dvb() { return std::make_unique<File_DvbSubtitle>(); }

// Appends 16 bits, high byte first: 500 is 0x01F4 and goes out as 01 F4. Bits above the low 16 are
// dropped without notice, so callers keep values below 65536.
void Put16(Bytes& out, unsigned value)
{
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

// Frames a body as one segment: sync byte 0x0F, type, page id, then the body length in bytes. The
// six header bytes are not part of that length, so a 16-byte region body carries 00 10 and takes
// 22 bytes in all. The length follows the body given, so a case can pass a short body and still
// have a segment that is well framed.
Bytes Segment(std::uint8_t type, unsigned page, const Bytes& body)
{
    Bytes out = {0x0F, type};
    Put16(out, page);
    Put16(out, unsigned(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Where a page places one region. Region has to match the id given to Region_Composition for the
// address and the size to end up in the same row of the report.
struct Page_Entry {
    std::uint8_t Region;
    unsigned X, Y;
};

// Builds the segment that gives regions their addresses. The body is 2 bytes plus 6 per entry, so
// two entries make a length of 14.
Bytes Page_Composition(unsigned page, const std::vector<Page_Entry>& entries)
{
    Bytes body = {0x0F, 0x04}; // time-out, version 0 / mode change
    for (const auto& e : entries) {
        // One entry is 6 bytes: region id, a filler byte, then X and Y. The case with an entry cut
        // short stops after the first two of these.
        body.push_back(e.Region);
        body.push_back(0xFF);
        Put16(body, e.X);
        Put16(body, e.Y);
    }
    return Segment(0x10, page, body);
}

// Builds the segment that gives a region its size and depth; it holds no screen address, which
// comes from the page composition. The depth argument is the coded value and not a number of bits:
// codes 1, 2 and 3 are reported as 2, 4 and 8.
Bytes Region_Composition(unsigned page, std::uint8_t region, unsigned width, unsigned height, std::uint8_t depth)
{
    Bytes body = {region, 0x07};
    Put16(body, width);
    Put16(body, height);
    // The shift binds tighter than the OR, so depth 2 gives 0x20 | 0x08 = 0x28. A depth above 7
    // would run into the level bits.
    body.push_back(std::uint8_t(0x20 | depth << 2)); // level 1, depth
    body.push_back(0);                               // CLUT id
    body.push_back(0);
    body.push_back(0);
    // One object of type 0 (basic bitmap): id, type and position.
    Put16(body, 0);
    // The object type sits in the top bits of this word and the horizontal position below it. The
    // next word has its four top bits set and a vertical position of 0.
    Put16(body, 0x0000);
    Put16(body, 0xF000);
    return Segment(0x11, page, body);
}

// A PES data field: header, segments, end marker.
Bytes Pes_Data(std::initializer_list<Bytes> segments)
{
    // The second byte is the subtitle stream id. It has to be 0 here: the case that sends 0x01 in
    // its place is not recognised.
    Bytes out = {0x20, 0x00};
    for (const Bytes& s : segments)
        out.insert(out.end(), s.begin(), s.end());
    // This marker closes the data field. The parser counts one frame for it, which the frame
    // budget test relies on.
    out.push_back(0xFF);
    return out;
}

// The extra fields of Text 0 and its Format, one line each.
std::string Regions(const File__Analyze& parser)
{
    // A field that is not filled leaves nothing after the equals sign, so a missing value shows up
    // in the comparison instead of being skipped.
    std::string out = "Format = " + Field(parser, Stream_Text, 0, "Format") + "\n";
    for (const char* name : {"subtitle_stream_id", "page_id", "region_id", "region_horizontal_address",
                             "region_vertical_address", "region_width", "region_height", "region_depth"})
        out += std::string(name) + " = " + Field(parser, Stream_Text, 0, name) + "\n";
    return out;
}

// Feeds the packets to a fresh parser and returns its region report, or "-" when the parser did
// not recognise the input. That keeps a refusal apart from a recognised stream whose fields are
// empty.
std::string Run_Packets(const std::vector<Bytes>& packets, QuorvintaLib::Options_PerFile* config_in = nullptr)
{
    // Declared ahead of the parser so that it is destroyed after it.
    QuorvintaLib::Options_PerFile own;
    QuorvintaLib::Options_PerFile& config = config_in ? *config_in : own;
    File_DvbSubtitle parser;
    Feed_Packets(parser, config, packets);
    return parser.Is_Recognised() ? Regions(parser) : "-";
}

} // namespace

TEST(File_DvbSubtitle, PayloadsOfTheFixture)
{
    const std::vector<Bytes> payloads = Cut_Pes_Payloads(Read_Fixture("dvbsub.ts"), 0x100);
    ASSERT_EQ(payloads.size(), 2u);
    // The split check cuts one continuous run of bytes at different places, so the two payloads
    // are put end to end first.
    Bytes joined;
    for (const Bytes& p : payloads)
        joined.insert(joined.end(), p.begin(), p.end());
    const std::string expected = "Format = DVB Subtitle\nsubtitle_stream_id = 0\npage_id = 1\nregion_id = 0\n"
                                 "region_horizontal_address = 100\nregion_vertical_address = 500\n"
                                 "region_width = 201\nregion_height = 41\nregion_depth = 2\n";
    EXPECT_EQ(Run_Packets(payloads), expected);
    // Regions is passed as the describing function, so its text becomes part of what is compared
    // between splits. It is then searched for in the run's stream dump, which ties the split
    // result to the same expected values as the packet run.
    const auto run = QuorvintaTest::Expect_Same_For_Every_Split(Make_Dvb, joined, nullptr, Regions);
    EXPECT_NE(run.Streams.find(expected), std::string::npos) << run.Streams;
    // The region fields are kept out of the normal report.
    File_DvbSubtitle parser;
    QuorvintaLib::Options_PerFile config;
    Feed_Packets(parser, config, payloads);
    // Column 0 of a row is the field name, used as the failure message, and column 3 holds its
    // display options.
    for (const auto& row : parser.Stream_Extras->Kinds[Stream_Text][0])
        EXPECT_EQ(row[3].Encode_Utf8(), "N NI") << row[0].Encode_Utf8();
}

TEST(File_DvbSubtitle, Regions)
{
    // The cases pair up region data by id. In the two-region case the page lists region 1 first,
    // yet the report starts with region 0, and 10 / 30 shows that the addresses followed their
    // ids. A size without an address, or an address without a size, is still reported with the
    // other half left empty.
    const struct {
        const char* Name;
        // The 0x14 segment in the last case has a body made of 0x0F, the sync value. It has to be
        // passed by its length: searching for the next sync byte would land inside the body.
        std::vector<Bytes> Packets;
        // "-" stands for not recognised. The cut region composition differs from that: the stream
        // is recognised, but no region is recorded and the fields stay empty.
        const char* Expected;
    } cases[] = {
        {"header with another stream id", {{0x20, 0x01, 0x0F, 0x10, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0xFF}}, "-"},
        {"depth code 5",
         {Pes_Data({Page_Composition(1, {{0, 10, 20}}), Region_Composition(1, 0, 64, 32, 5)})},
         "Format = DVB Subtitle\nsubtitle_stream_id = 0\npage_id = 1\nregion_id = 0\n"
         "region_horizontal_address = 10\nregion_vertical_address = 20\nregion_width = 64\nregion_height = 32\n"
         "region_depth = 0\n"},
        {"region composition only",
         {Pes_Data({Region_Composition(3, 7, 64, 32, 3)})},
         "Format = DVB Subtitle\nsubtitle_stream_id = 0\npage_id = 3\nregion_id = 7\n"
         "region_horizontal_address = \nregion_vertical_address = \nregion_width = 64\nregion_height = 32\n"
         "region_depth = 8\n"},
        {"two regions of one page",
         {Pes_Data({Page_Composition(1, {{1, 30, 40}, {0, 10, 20}}), Region_Composition(1, 0, 64, 32, 1),
                    Region_Composition(1, 1, 128, 16, 2)})},
         "Format = DVB Subtitle\nsubtitle_stream_id = 0 / 0\npage_id = 1 / 1\nregion_id = 0 / 1\n"
         "region_horizontal_address = 10 / 30\nregion_vertical_address = 20 / 40\nregion_width = 64 / 128\n"
         "region_height = 32 / 16\nregion_depth = 2 / 4\n"},
        {"page entry cut short keeps the entries before it",
         {Pes_Data({Segment(0x10, 1, {0x0F, 0x04, 0x02, 0xFF, 0x00, 0x05, 0x00, 0x06, 0x03, 0xFF})})},
         "Format = DVB Subtitle\nsubtitle_stream_id = 0\npage_id = 1\nregion_id = 2\n"
         "region_horizontal_address = 5\nregion_vertical_address = 6\nregion_width = \nregion_height = \n"
         "region_depth = \n"},
        {"region composition cut short is not recorded",
         {Pes_Data({Segment(0x11, 1, {0x04, 0x07, 0x00, 0x10})})},
         "Format = DVB Subtitle\nsubtitle_stream_id = \npage_id = \nregion_id = \nregion_horizontal_address = \n"
         "region_vertical_address = \nregion_width = \nregion_height = \nregion_depth = \n"},
        {"other segment types passed",
         {Pes_Data({Segment(0x14, 1, Bytes(5, 0x0F)), Segment(0x80, 1, {}), Region_Composition(1, 2, 8, 8, 2)})},
         "Format = DVB Subtitle\nsubtitle_stream_id = 0\npage_id = 1\nregion_id = 2\n"
         "region_horizontal_address = \nregion_vertical_address = \nregion_width = 8\nregion_height = 8\n"
         "region_depth = 4\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run_Packets(c.Packets), c.Expected) << c.Name;
        // Packet borders are lost on purpose here; the parser has to find the data fields by
        // itself in the joined bytes.
        Bytes joined;
        for (const Bytes& p : c.Packets)
            joined.insert(joined.end(), p.begin(), p.end());
        // This checks that the splits agree with one another. The expected text was already
        // compared in the packet run above.
        QuorvintaTest::Expect_Same_For_Every_Split(Make_Dvb, joined, nullptr, Regions);
    }
    // Codes outside 1 to 3 give 0 instead of a guessed depth, which is also why the case with
    // depth code 5 reports region_depth = 0.
    EXPECT_EQ(QuorvintaLib::Dvb_DepthBits(0), 0);
    EXPECT_EQ(QuorvintaLib::Dvb_DepthBits(3), 8);
    EXPECT_EQ(QuorvintaLib::Dvb_DepthBits(7), 0);
}

TEST(File_DvbSubtitle, PopulatesAfterTheFrameBudget)
{
    // The budget at speed 0.3 is the same as at 0.5, while 0.2 needs far fewer markers, so the
    // step lies between 0.2 and 0.3.
    const struct {
        float Speed;
        std::size_t Markers; // the end marker at which the parser populates
    } cases[] = {{0.5f, 33}, {0.3f, 33}, {0.2f, 3}};
    // One whole data field with one end marker, so the number of feeds equals the number of
    // markers seen.
    const Bytes field = Pes_Data({Region_Composition(1, 0, 64, 32, 2)});
    for (const auto& c : cases) {
        QuorvintaTest::Global_Settings_Guard settings;
        settings.With_Parse_Speed(c.Speed);
        QuorvintaLib::Options_PerFile config;
        File_DvbSubtitle parser;
        QuorvintaTest::Ensure_Global_Defaults();
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        // The input size is given as All_Ones and Feed_End is not called, so reaching the end of
        // the input cannot be what populates the parser.
        parser.Feed_Start(QuorvintaLib::All_Ones);
        // Starts at 1 to stop one field short of the budget: for 33 markers it feeds 32 fields,
        // and the next feed below is the 33rd.
        for (std::size_t i = 1; i < c.Markers; ++i)
            parser.Feed_Bytes(field.data(), field.size());
        // Without this check a parser that populated too early would pass as well.
        EXPECT_FALSE(parser.Is_Populated()) << c.Speed;
        parser.Feed_Bytes(field.data(), field.size());
        EXPECT_TRUE(parser.Is_Populated()) << c.Speed;
        EXPECT_TRUE(parser.Is_Done()) << c.Speed;
        EXPECT_EQ(parser.Frame_Count, c.Markers) << c.Speed;
    }
}

TEST(File_DvbSubtitle, KeepsAtMost256Regions)
{
    // 1000 distinct regions in one PES data field: described at the end of the input.
    Bytes field = {0x20, 0x00};
    // The region id keeps just the low 8 bits of i, and the page takes the rest, so the pairs stay
    // distinct: i = 300 gives page 1, region 44.
    for (unsigned i = 0; i < 1000; ++i) {
        const Bytes segment = Region_Composition(i / 256, std::uint8_t(i), 8, 8, 1);
        field.insert(field.end(), segment.begin(), segment.end());
    }
    field.push_back(0xFF);
    QuorvintaLib::Options_PerFile config;
    File_DvbSubtitle parser;
    Feed_Packets(parser, config, {field});
    EXPECT_EQ(parser.Regions.size(), File_DvbSubtitle::Most_Regions);
    const std::string ids = Field(parser, Stream_Text, 0, "region_id");
    // 256 values joined by a separator hold 255 slashes.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), '/'), 255);
    // The first region kept is from page 0. Had the parser dropped old regions for new ones, the
    // last 256 (i from 744 to 999) would be left, and the list would start at page 2.
    EXPECT_EQ(Field(parser, Stream_Text, 0, "page_id").substr(0, 4), "0 / ");
}

TEST(File_DvbSubtitle, CutsOneFramePerPesDataField)
{
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2);
    const Bytes first = Pes_Data({Page_Composition(1, {{0, 10, 20}}), Region_Composition(1, 0, 64, 32, 2)});
    // The body is 300 bytes of 0xFF, the end marker's own value. The cut must come after the
    // segment length has been used up, not at the first 0xFF.
    const Bytes second = Pes_Data({Segment(0x80, 1, Bytes(300, 0xFF))});
    Bytes input = first;
    input.insert(input.end(), second.begin(), second.end());
    // Frame cutting needs this per-file option as well as the global demux setting above.
    const auto setup = [](QuorvintaLib::Options_PerFile& config) {
        config.Apply_Option(u"File_Demux_Unpacketize", u"1");
    };
    const auto run = QuorvintaTest::Expect_Same_For_Every_Split(Make_Dvb, input, setup);
    // Each frame: the segments with their end marker, without the data field header.
    std::vector<std::string> lengths;
    std::istringstream lines(run.Events);
    // The rfind call with position 0 tests whether the line starts with the text. From such a line
    // the part beginning at "length=" is kept.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("payload v3", 0) == 0)
            lengths.push_back(line.substr(line.find("length=")));
    // Has to be fatal, since the two lines after it index the vector.
    ASSERT_EQ(lengths.size(), 2u) << run.Events;
    // The data field header is 2 bytes, hence the subtraction: the first field is 2 + 14 + 22 + 1
    // = 39 bytes and its frame 37.
    EXPECT_EQ(lengths[0].substr(0, lengths[0].find(' ')), "length=" + std::to_string(first.size() - 2));
    EXPECT_EQ(lengths[1].substr(0, lengths[1].find(' ')), "length=" + std::to_string(second.size() - 2));
}

TEST(Subtitle_Stubs, NameTheirStreamAtTheFirstBuffer)
{
    // Arbitrary filler: these parsers name their stream without needing a valid payload.
    const Bytes payload(100, 0x42);
    {
        QuorvintaLib::Options_PerFile config;
        QuorvintaLib::File_Rle rle;
        Feed_Packets(rle, config, {payload});
        EXPECT_EQ(Field(rle, Stream_General, 0, "Format"), "RLE");
        EXPECT_EQ(Field(rle, Stream_Text, 0, "Format"), "RLE");
        EXPECT_EQ(Field(rle, Stream_Text, 0, "Codec"), "RLE");
        EXPECT_EQ(rle.Count_Items(Stream_General), 1u);
    }
    {
        QuorvintaLib::Options_PerFile config;
        QuorvintaLib::File_Pgs pgs;
        // Two buffers, to show that the second one does not add another text stream.
        Feed_Packets(pgs, config, {payload, payload});
        EXPECT_EQ(Field(pgs, Stream_Text, 0, "Format"), "PGS");
        EXPECT_EQ(Field(pgs, Stream_Text, 0, "Codec"), "PGS");
        EXPECT_EQ(pgs.Count_Items(Stream_Text), 1u);
    }
    for (float speed : {0.5f, 1.0f}) {
        QuorvintaTest::Global_Settings_Guard settings;
        settings.With_Parse_Speed(speed);
        QuorvintaLib::Options_PerFile config;
        QuorvintaLib::File_Teletext teletext;
        QuorvintaTest::Ensure_Global_Defaults();
        teletext.Attach_Stream_Tables(nullptr, &config, nullptr);
        // The announced size is two payloads, so the first feed leaves half of the input
        // outstanding and Is_Done cannot be true merely because the end was reached.
        teletext.Feed_Start(payload.size() * 2);
        teletext.Feed_Bytes(payload.data(), payload.size());
        EXPECT_TRUE(teletext.Is_Recognised()) << speed;
        // At speed 1.0 the parser goes on past the first buffer; at 0.5 it is finished there,
        // although it has recognised the stream in both cases.
        EXPECT_EQ(teletext.Is_Done(), speed != 1.0f) << speed;
        teletext.Feed_Bytes(payload.data(), payload.size());
        teletext.Feed_End();
        EXPECT_EQ(teletext.Count_Items(Stream_Text), 1u) << speed;
    }
}

TEST(Subtitle_Stubs, ContainersMakeTheRealParsers)
{
    using QuorvintaLib::MpegPs_Codec;
    // Takes ownership of the parser pointer in the maker's result, so it is freed at the end of
    // the statement that uses it.
    const auto made = [](MpegPs_Codec codec) {
        return std::unique_ptr<File__Analyze>(QuorvintaLib::Make_MpegPs_Codec_Parser(codec, {}, false).Parser);
    };
    // The cast gives null for a parser of another class, so a placeholder in the maker's table
    // would fail here.
    EXPECT_TRUE(dynamic_cast<QuorvintaLib::File_Rle*>(made(MpegPs_Codec::Rle).get()));
    EXPECT_TRUE(dynamic_cast<File_DvbSubtitle*>(made(MpegPs_Codec::DvbSubtitle).get()));
    EXPECT_TRUE(dynamic_cast<QuorvintaLib::File_Teletext*>(made(MpegPs_Codec::Teletext).get()));
    EXPECT_TRUE(dynamic_cast<QuorvintaLib::File_Pgs*>(made(MpegPs_Codec::Pgs).get()));
    // The DVB row must also ask for the demux rule; checking the parser class alone would not
    // notice its loss.
    EXPECT_TRUE(QuorvintaLib::MpegPs_Codec_Row_Of(MpegPs_Codec::DvbSubtitle).Demux_Rule);

    const std::unique_ptr<File__Analyze> kate(QuorvintaLib::Make_Ogg_Codec_Parser(QuorvintaLib::Ogg_Codec::Kate));
    const std::unique_ptr<File__Analyze> cmml(QuorvintaLib::Make_Ogg_Codec_Parser(QuorvintaLib::Ogg_Codec::Cmml));
    EXPECT_TRUE(dynamic_cast<QuorvintaLib::File_Kate*>(kate.get()));
    EXPECT_TRUE(dynamic_cast<QuorvintaLib::File_Cmml*>(cmml.get()));
    const std::unique_ptr<File__Analyze> text(
        QuorvintaLib::Make_Riff_Codec_Parser(QuorvintaLib::Riff_Codec::OtherText, {}));
    EXPECT_TRUE(dynamic_cast<QuorvintaLib::File_OtherText*>(text.get()));
}
