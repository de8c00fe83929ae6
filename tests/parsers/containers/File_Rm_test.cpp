// The RealMedia container: the fixture made by ffmpeg, the MIME table, the type-specific
// data, the metadata tree, the end of the parse, and the codec-private modes.
#include "parsers/containers/Container_Test_Support.h"
#include "parsers/containers/Rm_Chunk_Writer.h"

using namespace ContainerTest;
using namespace RmTest;
using QuorvintaTest::Expect_Same_For_Every_Split;

namespace {

// A factory rather than a parser object, so that the test helpers can start a run on a fresh
// File_Rm.
std::unique_ptr<File__Analyze> Make_Rm() { return std::make_unique<File_Rm>(); }

// A file of the header chunks given, then a data chunk.
Bytes File_Of(std::initializer_list<Bytes> chunks)
{
    // The Rmf() chunk opens the file and Data() closes it, whatever the list holds. A chunk meant
    // to stand behind the data has to be appended by the caller, as
    // DataChunkEndsTheParseBelowParseSpeedOne does.
    Bytes file = Rmf();
    for (const Bytes& chunk : chunks)
        Append(file, chunk);
    Append(file, Data());
    return file;
}

// Every stream with its non-empty fields among those the container writes.
std::string Described(const File__Analyze& parser)
{
    std::string out;
    static const char* const kinds[] = {"General", "Video", "Audio", "Text"};
    // The numbers 0 to 3 are cast to StreamCategory, so the names in kinds must stand in the order
    // of its values, or streams would be printed under the wrong name.
    for (std::uint32_t kind = 0; kind < 4; ++kind) {
        const auto k = StreamCategory(kind);
        for (std::uint32_t s = 0, n = parser.Count_Items(k); s < n; ++s) {
            out += std::string(kinds[kind]) + ":";
            // The expected strings follow the order of this list, not the order in which the
            // parser fills the fields. A name inserted here shifts the text that the tests
            // compare.
            for (const char* name : {"ID", "Format", "Codec", "Encryption", "Width", "Height", "FrameRate", "BitRate",
                                     "Delay", "Delay_Source", "Duration", "SamplingRate", "BitDepth", "Channel(s)",
                                     "OverallBitRate", "Title", "Performer", "Copyright", "Comment"}) {
                const std::string value = Field(parser, k, s, name);
                // General's Format and Codec are left out, so a file that fills nothing else in
                // General gives the bare line "General:".
                if (!value.empty() && !(kind == 0 && (std::string(name) == "Format" || std::string(name) == "Codec")))
                    out += std::string(" ") + name + "=" + value;
            }
            // The line is ended even for a stream without fields, so its presence still shows in a
            // comparison.
            out += "\n";
        }
    }
    return out;
}

QuorvintaTest::Result_Probe Probe()
{
    // The leading marker line lets Probed find this text again inside the Streams text of a run.
    return [](const File__Analyze& parser) { return "described\n" + Described(parser); };
}

std::string Probed(const QuorvintaTest::Feed_Result& run)
{
    // The marker is nine letters and a newline, hence the 10 skipped below; the two must change
    // together. A run without the marker gives an empty string instead of an out-of-range substr.
    const std::size_t at = run.Streams.find("described\n");
    return at == std::string::npos ? std::string() : run.Streams.substr(at + 10);
}

// The streams of a run but General, whose duration and bit rate the completion rules
// derive from the streams when the file gives none.
std::string Streams_Probed(const QuorvintaTest::Feed_Result& run)
{
    // Relies on Described writing category 0 first and on there being one General stream: only the
    // first line is cut off, and everything after its newline is kept.
    const std::string all = Probed(run);
    const std::size_t line_end = all.find('\n');
    return line_end == std::string::npos ? all : all.substr(line_end + 1);
}

// The fields not set here keep the defaults of Mdpr_Fields, which the expectations show as
// BitRate=64000, Delay=0 and Duration=5000. The stream number comes out as the ID.
Mdpr_Fields Media(const std::string& mime, Bytes type_data = {}, std::uint16_t stream = 0)
{
    Mdpr_Fields f;
    f.Stream_Number = stream;
    f.Mime = mime;
    f.Type_Data = std::move(type_data);
    return f;
}

} // namespace

TEST(File_Rm, FixtureThroughTheReportProgram)
{
    const std::string output = Run_Tool(std::string(QUORVINTA_FIXTURES) + "/containers/r.rm");
    // The numbers agree with each other: 396000 is the sum of the two stream bit rates, 300000 and
    // 96000, and 1010 is the longer of the durations 1000 and 1010.
    for (const char* line : {"General 0: Format = RealMedia", "General 0: OverallBitRate = 396000", "General 0: Duration = 1010",
                             "General 0: Title = T", "General 0: Performer = A", "General 0: Copyright = C",
                             "General 0: Comment = K", "Video 0: ID = 0", "Video 0: Codec = RV10",
                             "Video 0: Format = RealVideo 1", "Video 0: Width = 320", "Video 0: Height = 240",
                             "Video 0: FrameRate = 25.000", "Video 0: BitRate = 300000", "Video 0: Delay = 0",
                             "Video 0: Delay_Source = Container", "Video 0: Duration = 1000", "Audio 0: ID = 1",
                             "Audio 0: Codec = dnet", "Audio 0: Format = AC-3", "Audio 0: SamplingRate = 44100",
                             "Audio 0: BitDepth = 16", "Audio 0: Channel(s) = 2", "Audio 0: BitRate = 96000",
                             "Audio 0: Duration = 1010"})
        EXPECT_TRUE(Has_Line(output, line)) << line << "\n" << output;
}

TEST(File_Rm, FixtureIsTheSameForEverySplitAndStopsAtTheDataChunk)
{
    const Bytes file = Read_Fixture("r.rm");
    const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Rm, file, nullptr, Probe());
    // The same values as in the report test above, but compared as one string, so an extra stream
    // or an unexpected field among those in Described's list fails too.
    EXPECT_EQ(Probed(run),
              "General: Duration=1010 OverallBitRate=396000 Title=T Performer=A Copyright=C Comment=K\n"
              "Video: ID=0 Format=RealVideo 1 Codec=RV10 Width=320 Height=240 FrameRate=25.000 BitRate=300000 Delay=0 "
              "Delay_Source=Container Duration=1000\n"
              "Audio: ID=1 Format=AC-3 Codec=dnet BitRate=96000 Delay=0 Delay_Source=Container Duration=1010 "
              "SamplingRate=44100 BitDepth=16 Channel(s)=2\n");
    // The data chunk ends the parse: the packets are not read.
    EXPECT_LT(run.Bytes_Parsed, 1000u);
}

TEST(File_Rm, MimeTypesDecideTheStream)
{
    // The multirate and logical types below get the same well-formed type data as the accepted
    // ones, so an empty result is due to the MIME type and not to data that could not be read.
    const Bytes video = Video_Type_Data("RV40", 320, 240, 25);
    const Bytes audio = Audio_Type_Data_V45(4, 480000, 44100, 16, 2, "cook");
    // An empty Expected means that the chunk must create no stream besides General. Cases with
    // empty Type_Data show what the MIME type alone decides.
    struct Case {
        const char* Mime;
        Bytes Type_Data;
        const char* Expected; // after the General line
    } cases[] = {
        {"audio/x-pn-multirate-realaudio", audio, ""},
        {"video/x-pn-multirate-realvideo", video, ""},
        {"logical-audio/x-pn-multirate-realaudio", audio, ""},
        {"logical-audio/other", audio, ""},
        {"application/octet-stream", audio, ""},
        {"audio/X-MP3-draft-00", {}, "Audio: ID=3 Format=MPEG Audio Codec=MPEG1AL3 BitRate=64000 Delay=0 Delay_Source=Container Duration=5000\n"},
        {"audio/x-pn-realaudio-encrypted", audio,
         "Audio: ID=3 Format=Cooker Codec=cook Encryption=Y BitRate=64000 Delay=0 Delay_Source=Container Duration=5000 "
         "SamplingRate=44100 BitDepth=16 Channel(s)=2\n"},
        {"video/x-pn-realvideo-encrypted", video,
         "Video: ID=3 Format=RealVideo 4 Codec=RV40 Encryption=Y Width=320 Height=240 FrameRate=25.000 BitRate=64000 "
         "Delay=0 Delay_Source=Container Duration=5000\n"},
        {"audio/x-ralf-mpeg4", {}, "Audio: ID=3 Format=RealAudio Lossless Codec=ralf BitRate=64000 Delay=0 Delay_Source=Container Duration=5000\n"},
        {"audio/x-ralf-mpeg4-generic", {}, "Audio: ID=3 Format=RealAudio Lossless Codec=ralf BitRate=64000 Delay=0 Delay_Source=Container Duration=5000\n"},
        {"audio/mpeg", {}, "Audio: ID=3 BitRate=64000 Delay=0 Delay_Source=Container Duration=5000\n"},
        {"video/text", {}, "Text: ID=3 BitRate=64000 Delay=0 Delay_Source=Container Duration=5000\n"},
        {"video/other", {}, "Video: ID=3 BitRate=64000 Delay=0 Delay_Source=Container Duration=5000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mime);
        // The only stream carries the number 3, so ID=3 in the result proves that the ID is taken
        // from the chunk and is not a count of streams.
        const QuorvintaTest::Feed_Result run =
            Expect_Same_For_Every_Split(Make_Rm, File_Of({Mdpr(Media(c.Mime, c.Type_Data, 3))}), nullptr, Probe());
        // No Prop chunk is written here, so General's values would be derived ones; the comparison
        // leaves that line out.
        EXPECT_EQ(Streams_Probed(run), c.Expected);
    }
}

TEST(File_Rm, LogicalFileInformationIsReadAndNothingStored)
{
    // Written field by field, so the counts and lengths must be kept in step with the bytes by
    // hand: two properties are announced, and the loop writes two.
    Bytes info;
    Be(info, 40, 4); // size
    Be(info, 0, 2);  // object_version
    Be(info, 1, 2);  // num_physical_streams
    Be(info, 0, 6);
    Be(info, 2, 2);  // num_rules
    Be(info, 0, 4);
    Be(info, 2, 2);  // num_properties
    // The two properties differ only in their type; name and value bytes are the same. Neither may
    // leave a field behind.
    for (std::uint32_t type : {0u, 2u}) {
        Be(info, 20, 4);
        Be(info, 0, 2);
        // The length of "Name", which follows without a terminator. A different name needs a
        // different number here, or the fields after it are read from the wrong place.
        Be(info, 4, 1);
        Text(info, "Name");
        Be(info, type, 4);
        // The value's length, which has to match the four bytes written next.
        Be(info, 4, 2);
        Be(info, 0x01020304, 4);
    }
    // The ordinary audio chunk behind it shows that the parser finds the next chunk again after
    // reading this one; its number 5 tells it apart from a stream made by mistake for the first
    // chunk.
    const Bytes file = File_Of({Mdpr(Media("logical-fileinfo", info)), Mdpr(Media("audio/mpeg", {}, 5))});
    const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Rm, file, nullptr, Probe());
    EXPECT_EQ(Streams_Probed(run), "Audio: ID=5 BitRate=64000 Delay=0 Delay_Source=Container Duration=5000\n");
}

TEST(File_Rm, VideoFrameRateIntegerParts)
{
    // Integer parts 23 and 29 are taken as the NTSC rates, 24000/1001 = 23.976 and 30000/1001 =
    // 29.970. The case 25 checks that other values are left as they are.
    struct Case {
        std::uint16_t Integer_Part;
        const char* Frame_Rate;
    } cases[] = {{23, "23.976"}, {29, "29.970"}, {25, "25.000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Integer_Part);
        const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(
            Make_Rm, File_Of({Mdpr(Media("video/x-pn-realvideo", Video_Type_Data("RV40", 320, 240, c.Integer_Part)))}),
            nullptr, Probe());
        EXPECT_EQ(Streams_Probed(run), "Video: ID=0 Format=RealVideo 4 Codec=RV40 Width=320 Height=240 FrameRate="
                                   + std::string(c.Frame_Rate)
                                   + " BitRate=64000 Delay=0 Delay_Source=Container Duration=5000\n");
    }
}

TEST(File_Rm, RealAudioVersions)
{
    struct Case {
        const char* Name;
        Bytes Type_Data;
        const char* Expected;
    } cases[] = {
        {"version 3", Audio_Type_Data_V3(1, "Song", "lpcJ"),
         "General: Title=Song Performer=author Copyright=copy Comment=note\n"
         "Audio: ID=0 Format=VSELP Codec=lpcJ BitRate=64000 Delay=0 Delay_Source=Container Duration=5000 "
         "SamplingRate=8000 BitDepth=16 Channel(s)=1\n"},
        {"version 4", Audio_Type_Data_V45(4, 480000, 22050, 16, 2, "dnet"),
         "General:\nAudio: ID=0 Format=AC-3 Codec=dnet BitRate=64000 Delay=0 Delay_Source=Container Duration=5000 "
         "SamplingRate=22050 BitDepth=16 Channel(s)=2\n"},
        {"version 5", Audio_Type_Data_V45(5, 0, 44100, 16, 2, "cook"),
         "General:\nAudio: ID=0 Format=Cooker Codec=cook BitRate=64000 Delay=0 Delay_Source=Container Duration=5000 "
         "SamplingRate=44100 BitDepth=16 Channel(s)=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(
            Make_Rm, File_Of({Prop(128000, 60000), Mdpr(Media("audio/x-pn-realaudio", c.Type_Data))}), nullptr, Probe());
        std::string expected = c.Expected;
        // The 8 is the length of "General:". Duration and OverallBitRate come before Title in
        // Described's list, so inserting them right there fits all versions: "General: Title=Song"
        // becomes "General: Duration=60000 OverallBitRate=128000 Title=Song".
        expected.replace(expected.find("General:") + 8, 0, " Duration=60000 OverallBitRate=128000");
        EXPECT_EQ(Probed(run), expected);
    }
    // Version 4 alone: bytes_per_minute 480000 give 64000 bit/s.
    const QuorvintaTest::Feed_Result v4 = Expect_Same_For_Every_Split(
        Make_Rm, File_Of({Mdpr(Media("audio/x-pn-realaudio", Audio_Type_Data_V45(4, 480000, 22050, 16, 2, "dnet")))}));
    // 480000 bytes a minute are 480000 * 8 / 60 = 64000 bit/s. The two spaces before the name keep
    // an OverallBitRate line from matching.
    EXPECT_NE(v4.Streams.find("  BitRate = 64000\n"), std::string::npos) << v4.Streams;
    // Version 6 and later: passed, no stream.
    Bytes v6;
    // Only the signature and the version number mean something in this block; the zeros after them
    // give the parser bytes to pass over.
    Text(v6, ".ra\xFD");
    Be(v6, 6, 2);
    Be(v6, 0, 20);
    const QuorvintaTest::Feed_Result later =
        Expect_Same_For_Every_Split(Make_Rm, File_Of({Mdpr(Media("audio/x-pn-realaudio", v6))}), nullptr, Probe());
    EXPECT_EQ(Probed(later).find("Audio:"), std::string::npos) << Probed(later);
}

TEST(File_Rm, MetadataTreeGivesFieldsNamedByTheirPath)
{
    // Track and Comments have empty values and serve only as steps of the path. Of the three
    // leaves, Title must come out, while DataSize and MimeType must not, although they have values
    // as well.
    Property root = Text_Property("Track", "", {Text_Property("Comments", "", {Text_Property("Title", "x"),
                                                                               Text_Property("DataSize", "12"),
                                                                               Text_Property("MimeType", "text/plain")})});
    Property number;
    // A property of type 4 holds a number. Its value is stored low byte first, 1234 as D2 04 00
    // 00, unlike the big-endian fields of the property header.
    number.Type = 4;
    number.Name = "Number";
    Le(number.Value, 1234, 4);
    // Added behind Comments as its sibling, so the parser has to drop "Comments" from the path
    // before it reads this one; otherwise the field would be named Track/Comments/Number.
    root.Subs.push_back(number);
    const Bytes file = File_Of({Rjmd(root)});
    const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Rm, file);
    // The leading spaces pin the match to the start of a field name, so a longer path that merely
    // ends in this one does not pass.
    EXPECT_NE(run.Streams.find("  Track/Comments/Title = x\n"), std::string::npos) << run.Streams;
    EXPECT_NE(run.Streams.find("  Track/Number = 1234\n"), std::string::npos) << run.Streams;
    EXPECT_EQ(run.Streams.find("DataSize"), std::string::npos) << run.Streams;
    EXPECT_EQ(run.Streams.find("MimeType"), std::string::npos) << run.Streams;
}

TEST(File_Rm, DataChunkEndsTheParseBelowParseSpeedOne)
{
    // A media-properties chunk after the data chunk is read only at parse speed 1.
    Bytes file = File_Of({Mdpr(Media("video/other"))});
    // File_Of has already closed the file with the data chunk, so this second stream lies behind
    // it.
    Append(file, Mdpr(Media("audio/mpeg", {}, 1)));
    {
        // This run takes the settings as they stand and relies on a default parse speed below 1.
        const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Rm, file, nullptr, Probe());
        EXPECT_EQ(Probed(run).find("Audio:"), std::string::npos) << Probed(run);
        // Status is a set of bits and may carry others, so only the Done bit is compared.
        EXPECT_EQ(run.Status & QuorvintaLib::Status_Done, QuorvintaLib::Status_Done);
    }
    // Declared after the first run, which must not see parse speed 1.
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Parse_Speed(1.0f);
    const QuorvintaTest::Feed_Result full = Expect_Same_For_Every_Split(Make_Rm, file, nullptr, Probe());
    EXPECT_NE(Probed(full).find("Audio: ID=1"), std::string::npos) << Probed(full);
}

TEST(File_Rm, TagAtTheEndIsPassed)
{
    // Built without File_Of, because its data chunk would end the parse by itself and hide what
    // the tag does.
    Bytes file = Rmf();
    Append(file, Prop(128000, 60000));
    Bytes tag;
    Text(tag, "TAG");
    // An ID3v1 tag is 128 bytes long and starts with "TAG"; the filler brings the three letters up
    // to that length.
    tag.resize(128, 'z');
    Append(file, tag);
    // If the parser read on behind the tag, Title=never and the other three fields would show up
    // in the General line.
    Append(file, Cont("never", "read", "after", "tag"));
    const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Rm, file, nullptr, Probe());
    EXPECT_EQ(Probed(run), "General: Duration=60000 OverallBitRate=128000\n");
}

// ---- Codec-private modes -----------------------------------------------------------------

namespace {

std::unique_ptr<File__Analyze> Carrier_Of(std::uint32_t kind)
{
    // The inner lambda may be called after Carrier_Of has returned, so it holds kind by value; a
    // reference would dangle.
    return std::make_unique<Container_Fuzz::Carrier>([kind] {
        auto* rm = new File_Rm;
        // Set before the parser gets its first byte, because it decides whether the input is read
        // as a bare block or as a whole file.
        rm->Codec_Private_Kind = kind;
        return rm;
    });
}

} // namespace

TEST(File_Rm, CodecPrivateModes)
{
    // The first two kinds have no media-properties chunk around them, so ID, Delay and the 5000 ms
    // duration are missing. At 64000 bit/s a millisecond is 8 bytes, so the Duration=9 of the
    // audio case stands for a block of about 72 bytes and changes with the block's size.
    struct Case {
        const char* Name;
        std::uint32_t Kind;
        Bytes Block;
        const char* Expected;
    } cases[] = {
        // As Matroska hands them over: the codec, without a format of its own.
        {"RealVideo block", 1, Video_Type_Data("RV30", 640, 480, 29),
         "Video: Codec=RV30 Width=640 Height=480 FrameRate=29.970\n"},
        {"RealAudio block", 2, Audio_Type_Data_V45(4, 480000, 44100, 16, 2, "dnet"),
         // (the duration from the block's size and bit rate, by the completion rules)
         "Audio: Codec=dnet BitRate=64000 Duration=9 SamplingRate=44100 BitDepth=16 Channel(s)=2\n"},
        // As FLV hands one over: a whole file.
        {"RealMedia file", 7, File_Of({Cont("T", "A", "C", "K"), Mdpr(Media("video/x-pn-realvideo", Video_Type_Data("RV10", 176, 144, 15)))}),
         "Video: ID=0 Format=RealVideo 1 Codec=RV10 Width=176 Height=144 FrameRate=15.000 BitRate=64000 Delay=0 "
         "Delay_Source=Container Duration=5000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::uint32_t kind = c.Kind;
        const QuorvintaTest::Feed_Result run =
            Expect_Same_For_Every_Split([kind] { return Carrier_Of(kind); }, c.Block, nullptr, Probe());
        EXPECT_EQ(Streams_Probed(run), c.Expected);
        // Streams_Probed has dropped the General line, so the content description of the
        // whole-file case is checked here. The newline at the end makes sure that nothing follows
        // the comment field.
        if (kind == 7) {
            EXPECT_NE(Probed(run).find(" Title=T Performer=A Copyright=C Comment=K\n"), std::string::npos) << Probed(run);
        }
    }
}

// "raac" and "racp" carry an AudioSpecificConfig after a first byte: the AAC parser reads
// it, in a file and in a block as Matroska hands one over.
TEST(File_Rm, AacCodecDataGoesToTheAacParser)
{
    const struct {
        const char* File;
        std::vector<const char*> Lines;
    } cases[] = {
        {"raac.rm",
         {"Audio 0: Format = AAC", "Audio 0: Format_Profile = LC", "Audio 0: CodecID = raac",
          "Audio 0: SamplingRate = 44100", "Audio 0: Channel(s) = 2", "Audio 0: ChannelPositions = Front: L R"}},
        {"racp.rm",
         {"Audio 0: Format = AAC", "Audio 0: Format_Profile = HE-AAC / LC", "Audio 0: CodecID = racp",
          "Audio 0: Format_Settings_SBR = Yes (Implicit)", "Audio 0: SamplingRate = 88200 / 44100", "Audio 0: ChannelPositions = Front: L R"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string output = Run_Tool(std::string(QUORVINTA_FIXTURES) + "/audio/" + c.File);
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has_Line(output, line)) << line << "\n" << output;
        // Read_Fixture starts from the containers folder, as Read_Fixture("r.rm") shows, so the
        // audio fixtures are reached by going up one level.
        const Bytes file = Read_Fixture("../audio/" + std::string(c.File));
        // The returned run is not needed; the call is here for its own comparison of the
        // differently cut inputs.
        Expect_Same_For_Every_Split(Make_Rm, file);
        // The RealAudio block alone, as a Matroska A_REAL/ track's codec data.
        const std::size_t at = std::string(file.begin(), file.end()).find(".ra\xFD");
        // An ASSERT, because the position is used for iterator arithmetic next, and npos would
        // lead far outside the file.
        ASSERT_NE(at, std::string::npos);
        // The block runs from the signature up to the last 18 bytes of the file, which are left
        // off. A fixture made anew with another ending needs another number here.
        const Bytes block(file.begin() + std::ptrdiff_t(at), file.end() - 18);
        const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split([] { return Carrier_Of(2); }, block);
        EXPECT_NE(run.Streams.find("ChannelPositions = Front: L R"), std::string::npos) << run.Streams;
    }
}

// ---- Hostile inputs ------------------------------------------------------------------------

TEST(File_Rm, CountsFromTheFileStopAtTheChunkEnd)
{
    // A property that declares 0xFFFFFFFF sub-properties and has one (its entries then
    // take up the property's bytes); an index that declares 0xFFFFFFFF records and has
    // two. The chunks after them are read.
    Property root = Text_Property("Track", "", {Text_Property("Title", "x")});
    // Only the declared count changes; Subs still holds one entry, so count and content disagree.
    root.Declared_Subs = 0xFFFFFFFF;
    // Prop stands last on purpose: its bit rate of 1000 is found only if the parser left both the
    // metadata and the index at their proper ends.
    const Bytes file = File_Of({Rjmd(root), Indx(0xFFFFFFFF, 2), Prop(1000, 2000)});
    const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Rm, file, nullptr, Probe());
    EXPECT_NE(Probed(run).find("OverallBitRate=1000"), std::string::npos) << Probed(run);
}

TEST(File_Rm, DeeplyNestedPropertiesArePassedBelowEightLevels)
{
    // 10000 properties each holding the next: written level after level.
    constexpr std::uint32_t Depth = 10000;
    // The 28 fixed bytes are size, type, 12 zero bytes, sub-property count and name length: 4 + 4
    // + 12 + 4 + 4. With name, value and entry a level takes 42 bytes.
    const std::size_t header = 28 + 1 + 4 + 1 + 8; // fixed fields, name "a", value "v", one entry
    Bytes chain;
    chain.reserve(Depth * header + 8);
    Text(chain, "RJMD");
    Be(chain, 0, 4);
    for (std::uint32_t level = 0; level < Depth; ++level) {
        // A property's size covers itself and all levels nested in it: 10000 * 42 = 420000 for the
        // outermost, 42 for the innermost.
        Be(chain, (Depth - level) * header, 4);
        Be(chain, 1, 4); // text
        Be(chain, 0, 12);
        // Each level announces one sub-property, except the last, which ends the chain.
        Be(chain, level + 1 < Depth ? 1 : 0, 4);
        Be(chain, 1, 4);
        Text(chain, "a");
        Be(chain, 1, 4);
        Text(chain, "v");
        Be(chain, 0, 8);
    }
    const Bytes file = File_Of({chain, Prop(1000, 2000)});
    // Feeds the file with block size 0 and, further down, in blocks of 4097 bytes, and compares
    // just these two runs.
    const QuorvintaTest::Feed_Result run = QuorvintaTest::Feed_In_Blocks(Make_Rm, file, 0, nullptr, Probe());
    // The eighth level is the last that may give a field, and the ninth must give none. The output
    // on failure is cut to 2000 characters, as the text may be very long.
    EXPECT_NE(run.Streams.find("  a/a/a/a/a/a/a/a = v\n"), std::string::npos) << run.Streams.substr(0, 2000);
    EXPECT_EQ(run.Streams.find("  a/a/a/a/a/a/a/a/a = v\n"), std::string::npos);
    EXPECT_NE(Probed(run).find("OverallBitRate=1000"), std::string::npos) << Probed(run);
    // 4097 is 97 * 42 + 23, so the cuts move through the 42 bytes of a level and do not always hit
    // the same field.
    const QuorvintaTest::Feed_Result split = QuorvintaTest::Feed_In_Blocks(Make_Rm, file, 4097, nullptr, Probe());
    EXPECT_EQ(QuorvintaTest::First_Difference(run.Text(), split.Text()), "");
}
