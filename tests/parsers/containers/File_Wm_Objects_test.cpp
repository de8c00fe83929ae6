// ASF: the object layer and the objects that describe the file and its streams, with
// the ASF writer.
#include "parsers/containers/Wm_Test_Support.h"

using namespace WmTest;
using QuorvintaTest::Global_Settings_Guard;

namespace {

Bytes Audio(std::uint16_t stream, std::uint16_t tag, const Bytes& codec_data = {})
{
    return Stream_Properties(Audio_Media_Guid, stream, Audio_Data(tag, 2, 44100, 16000, 16, codec_data));
}

// The height is signed because a negative one marks a top-down picture. The code is four
// characters long, hence the space in "DVR ".
Bytes Video(std::uint16_t stream, const char* code, std::int32_t height = 240, std::uint16_t bits = 24,
            const Bytes& codec_private = {})
{
    return Stream_Properties(Video_Media_Guid, stream, Video_Data(code, 320, height, bits, codec_private));
}

// A parser that notes where the reading of each Stream Properties Object stopped, once
// the object was whole.
class Cursor_Probe : public File_Wm {
public:
    void Read_Element_Body() override
    {
        // The base has to run first: it moves Element_Cursor and settles whether the object is
        // still waiting for bytes. A cursor noted while it waits would be a false entry.
        File_Wm::Read_Element_Body();
        // The key takes the first three GUID fields, 4 + 2 + 2 = 8 bytes, the part by which the
        // parser tells objects apart.
        if (Element_Id == QuorvintaLib::Wm_Guid_Key(0xB7DC0791, 0xA9B7, 0x11CF) && !Current_Entry().Waiting)
            Cursors.push_back(Element_Cursor);
    }
    // Positions count from the start of the object's body, after its 24-byte header.
    std::vector<std::uint64_t> Cursors;
};

} // namespace

// ---- Object layer ------------------------------------------------------------------------

TEST(File_Wm_Objects, GuidsAreToldApartByTheirFirstEightBytes)
{
    const auto file = [](bool other_tails) {
        const auto g = [&](const Guid& guid) { return other_tails ? With_Other_Tail(guid) : guid; };
        // An object written by the writer, under another GUID.
        const auto as = [](const Guid& guid, const Bytes& object) {
            // Drops the old header, 16 bytes of GUID and 8 of size, and has Object write a new one
            // around the same body. The object passed in must therefore be at least 24 bytes long.
            return Object(guid, Bytes(object.begin() + 24, object.end()));
        };
        return Cat({Header_Of({as(g(File_Properties_Guid), File_Properties()),
                               as(g(Stream_Properties_Guid), Audio(1, 0x161)),
                               as(g(Content_Description_Guid), Content_Description("T", "A", "", "", ""))},
                              g(Header_Guid)),
                    as(g(Data_Guid), Data_Object({}))});
    };
    // The fields are checked before the comparison below, since two files that were both not
    // recognised could also give equal reports.
    const std::string usual = Run_Wm(file(false));
    for (const char* line : {"General 0: Format = Windows Media", "General 0: Duration = 2046", "General 0: Title = T",
                             "Audio 0: Codec = 161", "General 0: HeaderSize = 272"})
        EXPECT_TRUE(Has_Line(usual, line)) << line << "\n" << usual;
    EXPECT_EQ(Run_Wm(file(true)), usual);
}

TEST(File_Wm_Objects, HeaderIsRecognisedBeforeItsChildrenAreBuffered)
{
    const Bytes file = File_Of({File_Properties(), Content_Description("T", "", "", "", "")});
    // Declared before the parser, which is handed a pointer to it, so that it is destroyed after
    // the parser.
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Ensure_Global_Defaults();
    File_Wm parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(file.size());
    parser.Feed_Bytes(file.data(), 30 + 50); // the Header Object's own fields and half a child
    // The Header Object's 30 bytes are enough for the format. File Properties is not whole yet, so
    // Duration must still be empty; a value would mean that half an object had been read.
    EXPECT_TRUE(parser.Is_Recognised());
    EXPECT_EQ(parser.Read_Field_Named(QuorvintaLib::Stream_General, 0, "Format"), u"Windows Media");
    EXPECT_TRUE(parser.Read_Field_Named(QuorvintaLib::Stream_General, 0, "Duration").empty());
    // Continues at 80 = 30 + 50, where the first call stopped; the two offsets have to change
    // together.
    parser.Feed_Bytes(file.data() + 80, file.size() - 80);
    parser.Feed_End();
    EXPECT_EQ(parser.Read_Field_Named(QuorvintaLib::Stream_General, 0, "Duration"), u"2046");
    EXPECT_EQ(parser.Read_Field_Named(QuorvintaLib::Stream_General, 0, "Title"), u"T");
}

TEST(File_Wm_Objects, UnlistedTopLevelObjectIsPassedByAJump)
{
    const Guid unlisted{0x12345678, 0x1234, 0x5678, 0x0102030405060708ull};
    // Far larger than the 20000 bytes allowed below, so reading through the object instead of
    // jumping over it would exceed that limit.
    const Bytes big = Object(unlisted, Bytes(300000, 0xEE));
    const Bytes file = Cat({Header_Of({File_Properties(), Audio(1, 0x161)}), big,
                            Header_Of({Content_Description("After", "", "", "", "")})});
    QuorvintaTest::Read_Log reads;
    const auto run = QuorvintaTest::Feed_In_Blocks(Make_Wm, file, 4096, nullptr, Probe(), true, false, &reads);
    EXPECT_TRUE(Has_Line(Probed(run), "General 0: Title = After")) << Probed(run);
    // ASSERT, because the next line reads Jumps[0]. The target is the first byte after the
    // unlisted object, worked out as the file size less the size of the last header.
    ASSERT_EQ(reads.Jumps.size(), 1u);
    EXPECT_EQ(reads.Jumps[0], file.size() - Header_Of({Content_Description("After", "", "", "", "")}).size());
    EXPECT_LT(reads.Bytes_Read, 20000u);
    EXPECT_TRUE(Has_Line(Run_Wm(file), "General 0: Title = After"));
}

TEST(File_Wm_Objects, ObjectsAfterTheDataObjectAreReadAsObjects)
{
    // No stream is wanted: the first packet ends the data pass, and the objects that
    // follow the Data Object are read as objects again.
    const Bytes packet = Packet({}, {{1, 0, 0, Replicated(10, 3100), Bytes(10, 1)}});
    // Three packets go in and one may be counted. The Simple Index lies between the data and the
    // second header, so the title is found only if the parser gets past both the unread packets
    // and the index.
    const Bytes file = File_Of({File_Properties(), Audio(1, 0x161)}, {packet, packet, packet},
                               Cat({Simple_Index(), Header_Of({Content_Description("After", "", "", "", "")})}));
    const std::string described = Run_Wm(file);
    EXPECT_TRUE(Has_Line(described, "General 0: Title = After")) << described;
    EXPECT_TRUE(Has_Line(described, "packets 1"));
}

TEST(File_Wm_Objects, DataObjectBeforeFilePropertiesMakesOnePacketOfTheRest)
{
    // Tag 0x55 gives the stream an MPEG audio parser, and the recording rows show how many bytes
    // it is fed.
    Recording_Rows rows;
    Packet_Layout layout;
    layout.Padding_Type = 0;
    layout.Size = 200;
    const Bytes packet = Packet(layout, {{1, 0, 0, Replicated(400, 3100), Bytes(200, 7)}});
    // No File Properties Object: the "packet" runs to the end of the Data Object, so its
    // single payload takes the second packet's bytes too.
    const Bytes file = File_Of({Audio(1, 0x55)}, {packet, Bytes(200, 9)});
    EXPECT_TRUE(Has_Line(Run_Wm(file), "packets 1"));
    const std::string seen = Seen_In_Every_Split(file);
    // Taken off is what precedes the payload data: 3 bytes of error correction, 2 of flags, 6 of
    // send time and duration, 1 of stream number, 1 of object number, 4 of offset, 1 of replicated
    // length and 8 of replicated data, 26 in all. The 200 added are the second packet.
    EXPECT_TRUE(Has_Line(seen, "mpega fed " + std::to_string(packet.size() + 200 - 3 - 2 - 6 - 1 - 1 - 4 - 1 - 8)))
        << seen;
}

// ---- File Properties ----------------------------------------------------------------------

TEST(File_Wm_Objects, FilePropertiesDurationAndMaximumBitrate)
{
    struct Case {
        // Duration is in milliseconds, less the 3100 ms preroll: 51460000 / 10000 = 5146, and 5146
        // - 3100 = 2046. 31009999 is cut to 3100 and leaves 0, which is not written. 10000000 is
        // 1000 ms, where an unsigned subtraction would wrap, so again no line is expected.
        std::uint64_t Play_Duration; // 100-ns units
        std::uint32_t Maximum_Bitrate;
        const char* Duration;        // empty: none written
        const char* Maximum;
    } cases[] = {
        {51460000, 628000, "2046", "628000"},
        {31000000, 628000, "", "628000"}, // the preroll exactly
        {31009999, 1, "", "1"},           // above the preroll by less than a millisecond
        {10000000, 0, "", ""},            // shorter than the preroll; no maximum
    };
    for (const Case& c : cases) {
        File_Properties_Fields f;
        f.Play_Duration = c.Play_Duration;
        f.Maximum_Bitrate = c.Maximum_Bitrate;
        const std::string described = Run_Wm(File_Of({File_Properties(f)}));
        // The whole list is compared, so a line too many fails as well as a missing one.
        // *c.Duration is the first character, zero for an empty string, and then no line may
        // exist.
        EXPECT_EQ(Lines_With(described, "General 0: Duration = "),
                  *c.Duration ? std::vector<std::string>{std::string("General 0: Duration = ") + c.Duration}
                              : std::vector<std::string>{})
            << described;
        EXPECT_EQ(Lines_With(described, "General 0: OverallBitRate_Maximum = "),
                  *c.Maximum ? std::vector<std::string>{std::string("General 0: OverallBitRate_Maximum = ") + c.Maximum}
                             : std::vector<std::string>{})
            << described;
    }
}

// ---- Stream Properties -------------------------------------------------------------------

TEST(File_Wm_Objects, AudioFormatTagsChooseCodecAndParser)
{
    struct Case {
        std::uint16_t Tag;
        Bytes Codec_Data;
        // Codec is the tag in hexadecimal without a prefix. The word parser ends the record of
        // 0x55, which is wanted, and is missing from that of 0x161, which is not.
        std::vector<const char*> Lines;
    } cases[] = {
        {0x55, {}, {"Audio 0: Codec = 55", "Audio 0: Format = MPEG Audio", "record 1: kind 2 wanted 1 intervals 0 parser"}},
        {0x161, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {"Audio 0: Codec = 161", "Audio 0: Format = WMA", "record 1: kind 2 wanted 0 intervals 0"}},
        {0x7A21, {2, 0, 0, 0}, {"Audio 0: Codec = 7A21", "Audio 0: BitRate_Mode = VBR"}},
        {0x7A22, {1, 0, 0, 0}, {"Audio 0: Codec = 7A22", "Audio 0: BitRate_Mode = CBR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tag);
        const std::string described = Run_Wm(File_Of({File_Properties(), Audio(1, c.Tag, c.Codec_Data)}));
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
        if (c.Tag >= 0x7A21)
            continue; // AMR: the format's own rules write a channel count of their own
        for (const char* line : {"Audio 0: ID = 1", "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 44100",
                                 "Audio 0: BitRate = 128000", "Audio 0: BitDepth = 16"})
            EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
    }
    // A stream without a parser is not wanted: the data pass ends at its first packet.
    const Bytes packet = Packet({}, {{1, 0, 0, Replicated(10, 3100), Bytes(10, 1)}});
    EXPECT_TRUE(Has_Line(Run_Wm(File_Of({File_Properties(), Audio(1, 0x161)}, {packet, packet})), "packets 1"));
    // The same two packets under a tag that has a parser are both counted, so the early stop above
    // comes from the stream and not from the packets.
    EXPECT_TRUE(Has_Line(Run_Wm(File_Of({File_Properties(), Audio(1, 0x55)}, {packet, packet})), "packets 2"));
}

TEST(File_Wm_Objects, VideoPictureAndAspect)
{
    // These file-wide values stand before the stream in their cases. 16/9 and 4/3 are expected as
    // display ratios, 2/1 as a pixel ratio. In the Metadata Object, which names a stream, 4/3 is
    // expected as a pixel ratio instead.
    const auto aspect = [](std::uint32_t x, std::uint32_t y) {
        return Extended_Content_Description({{"AspectRatioX", Dword_Value(x)}, {"AspectRatioY", Dword_Value(y)}});
    };
    struct Case {
        const char* Name;
        std::vector<Bytes> Objects;
        // 24 bits per pixel are reported as a depth of 8, a third, while 16 stays 16. A height of
        // -240 comes out as 240.
        std::vector<const char*> Lines;
    } cases[] = {
        {"24-bit", {Video(1, "WMV2", 240, 24)},
         {"Video 0: Codec = WMV2", "Video 0: Format = WMV2", "Video 0: Width = 320", "Video 0: Height = 240",
          "Video 0: BitDepth = 8", "Video 0: ID = 1"}},
        {"16-bit", {Video(1, "WMV2", 240, 16)}, {"Video 0: BitDepth = 16"}},
        {"top-down", {Video(1, "WMV2", -240, 24)}, {"Video 0: Height = 240"}},
        {"16/9", {aspect(16, 9), Video(1, "WMV2")}, {"Video 0: DisplayAspectRatio = 1.778"}},
        {"4/3", {aspect(4, 3), Video(1, "WMV2")}, {"Video 0: DisplayAspectRatio = 1.333"}},
        {"2/1", {aspect(2, 1), Video(1, "WMV2")}, {"Video 0: PixelAspectRatio = 2.000"}},
        {"MPEG-2", {Video(3, "DVR ")}, {"Video 0: Format = MPEG Video", "record 3: kind 1 wanted 1 intervals 0 parser"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Bytes> objects = {File_Properties()};
        objects.insert(objects.end(), c.Objects.begin(), c.Objects.end());
        const std::string described = Run_Wm(File_Of(objects));
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
    }
}

TEST(File_Wm_Objects, Wmv3SequenceHeaderIsDeliveredThenFed)
{
    Global_Settings_Guard guard;
    guard.With_Demux(2);
    const Bytes sequence_header = {0x4B, 0xF9, 0x0A, 0x01};
    const Bytes file = File_Of({File_Properties(), Video(5, "WMV3", 240, 24, sequence_header)});
    {
        // The recorder lives in this block alone, so the field checks after it run without it. It
        // shows the order: the VC-1 parser is made, fed the 4 header bytes, then told to expect
        // raw frames without having to synchronise.
        Recording_Rows rows;
        EXPECT_EQ(Seen_In_Every_Split(file), "vc1 made wmv3 1 frame per block 1\nvc1 fed 4\n"
                                             "vc1 raw frames, must synchronise 0\n");
        Payload_Capture capture;
        QuorvintaTest::Feed_In_Blocks(Make_Wm, file, 0, capture.Setup());
        // ASSERT guards the indexing below. The one unit must carry stream number 5 and the four
        // bytes unchanged.
        ASSERT_EQ(capture.Units.size(), 1u);
        EXPECT_EQ(capture.Units[0].Word, 0x0DAF0003u);
        EXPECT_EQ(capture.Units[0].Kind, 2u);
        EXPECT_EQ(capture.Units[0].Stream, 5u);
        EXPECT_EQ(capture.Units[0].Data, sequence_header);
        EXPECT_TRUE(Has_Line(Run_Wm(file), "record 5: kind 1 wanted 1 intervals 0 parser"));
    }
    // As a field instead of an event.
    Payload_Capture capture;
    const auto as_field = capture.Setup([](QuorvintaLib::Options_PerFile& config) {
        config.Apply_Option(u"file_demux_initdata", u"field");
    });
    const auto run = QuorvintaTest::Feed_In_Blocks(Make_Wm, file, 0, as_field, Probe());
    // With the option set no unit may be delivered; the bytes 4B F9 0A 01 stand in the report as
    // Base64 instead, S/kKAQ==.
    EXPECT_TRUE(capture.Units.empty());
    EXPECT_TRUE(Has_Line(Probed(run), "Video 0: Demux_InitBytes = S/kKAQ==")) << Probed(run);
    // Without a capture the option must give the same report, so the field does not depend on a
    // receiver for the units.
    EXPECT_EQ(Run_Wm(file, [](QuorvintaLib::Options_PerFile& config) {
                  config.Apply_Option(u"file_demux_initdata", u"field");
              }),
              Probed(run));

    // A VC-1 parser done with the sequence header is concluded and merged at once.
    Recording_Rows done_at_once(1);
    const std::string described = Run_Wm(file);
    EXPECT_TRUE(Has_Line(described, "Video 0: Format = vc1 stream")) << described;
    // The expected record no longer ends in the word parser, unlike the one checked earlier,
    // because the parser is gone once merged.
    EXPECT_TRUE(Has_Line(described, "record 5: kind 1 wanted 1 intervals 0"));
}

TEST(File_Wm_Objects, JpegAndBinaryStreams)
{
    const Guid file_transfer{0x91BD222C, 0xF21C, 0x497A, 0x8B6D5AA86BFC0185ull};
    const Guid unknown{0x01020304, 0x0506, 0x0708, 0ull};
    // Streams 1 and 2 become images. The binary, file transfer and unknown types get a record of
    // kind 7 that is not wanted.
    const std::string described =
        Run_Wm(File_Of({File_Properties(), Stream_Properties(Jfif_Media_Guid, 1, Jfif_Data(640, 480)),
                        Stream_Properties(Degradable_Jpeg_Media_Guid, 2, Degradable_Jpeg_Data(64, 48, {})),
                        Stream_Properties(Binary_Media_Guid, 3, Binary_Data({1, 2, 3})),
                        Stream_Properties(file_transfer, 4, Binary_Data()),
                        Stream_Properties(unknown, 6, Bytes(9, 0))}));
    for (const char* line : {"Image 0: Format = JPEG", "Image 0: Codec = JPEG", "Image 0: Width = 640",
                             "Image 0: Height = 480", "Image 0: ID = 1", "Image 1: Format = JPEG", "Image 1: Width = 64",
                             "Image 1: Height = 48", "Image 1: ID = 2", "record 3: kind 7 wanted 0 intervals 0",
                             "record 4: kind 7 wanted 0 intervals 0", "record 6: kind 7 wanted 0 intervals 0"})
        EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
    // An Image stream and no video: still not an audio file.
    EXPECT_FALSE(Has_Line(described, "General 0: InternetMediaType = audio/x-ms-wma"));
    // General and the two images; a fourth would mean that a stream of kind 7 had been given an
    // entry of its own.
    EXPECT_EQ(Lines_With(described, "StreamKind = ").size(), 3u);
}

TEST(File_Wm_Objects, DegradableJpegPassesItsInterchangeData)
{
    struct Case {
        Bytes Interchange;
        // 54 bytes of Stream Properties fields and 16 of picture fields come before the
        // interchange data. Empty data still takes one byte, so reading stops at 54 + 16 + 1 = 71,
        // against 73 for three bytes.
        std::uint64_t Cursor; // where the reading of the object stopped
    } cases[] = {{{}, 54 + 16 + 1}, {{1, 2, 3}, 54 + 16 + 3}};
    for (const Case& c : cases) {
        // Room after the data, so that reading one byte too many would not run out.
        Bytes type_data = Degradable_Jpeg_Data(64, 48, c.Interchange);
        // Supplies the byte that is passed over even when the interchange length is 0.
        if (c.Interchange.empty())
            type_data.push_back(0xAA);
        Append(type_data, Bytes(8, 0x55));
        const Bytes file = File_Of({Stream_Properties(Degradable_Jpeg_Media_Guid, 2, type_data)});
        const auto run = QuorvintaTest::Expect_Same_For_Every_Split(
            [] { return std::make_unique<Cursor_Probe>(); }, file, nullptr, [](const File__Analyze& parser) {
                std::string out = "cursors";
                // The cast holds because the factory above makes nothing but Cursor_Probe.
                for (std::uint64_t cursor : static_cast<const Cursor_Probe&>(parser).Cursors)
                    out += " " + std::to_string(cursor);
                return out + "\n";
            });
        // The newline makes the match exact: a second cursor or a further digit would break it.
        EXPECT_NE(run.Streams.find("cursors " + std::to_string(c.Cursor) + "\n"), std::string::npos) << run.Streams;
    }
}

// ---- Extended Stream Properties and Stream Bitrate Properties ----------------------------

TEST(File_Wm_Objects, ExtendedStreamPropertiesAndItsEmbeddedStreamProperties)
{
    const Bytes embedded_body = Stream_Properties_Body(Audio_Media_Guid, 2, Audio_Data(0x161, 1, 22050, 8000, 16));
    const Bytes embedded = Object(Stream_Properties_Guid, embedded_body);
    struct Case {
        const char* Name;
        // Object's third argument replaces the size field: 16 is less than the 24-byte object
        // header, and embedded.size() + 10 ends ten bytes too far. The last case has a fitting
        // size, but the GUID of another object.
        Bytes Embedded;
        bool Parsed;
    } cases[] = {
        {"well formed", embedded, true},
        {"too short", Object(Stream_Properties_Guid, {}, 16), false},
        {"ending off the object", Object(Stream_Properties_Guid, embedded_body, embedded.size() + 10), false},
        {"another object", Object(Content_Description_Guid, embedded_body), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Extended_Stream_Fields f;
        f.Stream = 2;
        f.Data_Bitrate = 64000;
        // The names and the extensions of 42 and 4 bytes lie before the embedded object, so it is
        // reached only if their lengths are followed correctly.
        f.Names = {"main", "other"};
        f.Extensions = {{Start_Time_Extension_Guid, 42}, {Other_Extension_Guid, 4}};
        f.Embedded = c.Embedded;
        // Stream 2 already has 64000 from the extended object, so 99000 must not replace it.
        // Stream 3 is named only in the bitrate object, which still makes a record of kind 7 for
        // it.
        const std::string described = Run_Wm(
            File_Of({File_Properties(), Header_Extension({Extended_Stream_Properties(f)}),
                     Stream_Bitrate_Properties({{2, 99000}, {3, 32000}})}));
        // Comparing with Parsed checks both ways: where the embedded object is not accepted, the
        // line must be missing.
        EXPECT_EQ(Has_Line(described, "Audio 0: SamplingRate = 22050"), c.Parsed) << described;
        EXPECT_EQ(Has_Line(described, "Audio 0: BitRate = 64000"), c.Parsed) << described;
        // The Stream Bitrate Properties fill only the bit rates still unknown.
        EXPECT_TRUE(Has_Line(described, "record 3: kind 7 wanted 0 intervals 0"));
    }
}
