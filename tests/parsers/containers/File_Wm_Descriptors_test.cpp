// ASF: the descriptive header objects and what the end of the parse makes of the records:
// frame rates, languages, codec descriptions, descriptors; hostile counts.
#include "parsers/containers/Wm_Test_Support.h"

using namespace WmTest;

namespace {

Bytes Properties()
{
    File_Properties_Fields f;
    // Must stay equal to the layout size in Timed_Packets: the parser takes the packet length from
    // this object, so a mismatch would misplace the packet boundaries.
    f.Packet_Size = 64;
    return File_Properties(f);
}

Bytes Video_Stream(std::uint16_t stream)
{
    return Stream_Properties(Video_Media_Guid, stream, Video_Data("WMV2", 320, 240, 24));
}

Bytes Audio_Stream(std::uint16_t stream)
{
    return Stream_Properties(Audio_Media_Guid, stream, Audio_Data(0x161, 2, 44100, 16000, 16));
}

// The time per frame is in 100-ns units: 400000 is 40 ms, or 25 frames per second, and 0 gives no
// rate. The default index 0xFFFF refers to no entry of the language list.
Bytes Extended(std::uint16_t stream, std::uint64_t average_time_per_frame, std::uint16_t language_index = 0xFFFF)
{
    Extended_Stream_Fields f;
    f.Stream = stream;
    f.Average_Time_Per_Frame = average_time_per_frame;
    f.Language_Index = language_index;
    return Extended_Stream_Properties(f);
}

// Packets of one payload of stream 1 at each time.
std::vector<Bytes> Timed_Packets(const std::vector<std::uint32_t>& times)
{
    Packet_Layout layout;
    layout.Size = 64;
    std::vector<Bytes> packets;
    for (std::size_t i = 0; i < times.size(); ++i)
        packets.push_back(Packet(layout, {{1, std::uint32_t(i), 0, Replicated(10, times[i]), Bytes(10, 0)}}));
    return packets;
}

// Times from the preroll (3100) on, stepping by each interval in turn, `count` steps.
std::vector<std::uint32_t> Stepping(std::initializer_list<std::uint32_t> intervals, std::size_t count)
{
    std::vector<std::uint32_t> times;
    std::uint32_t t = 3100;
    const std::vector<std::uint32_t> steps(intervals);
    for (std::size_t i = 0; i < count; ++i) {
        // The step is added before the time is stored, so the first time is 3100 plus the first
        // interval. Stepping({40}, 10) gives 3140, 3140, 3180, 3220, 3260, 3260 and so on: 14
        // times, 10 of them different, 9 intervals. The interval list must not be empty, as its
        // size is the divisor.
        t += steps[i % steps.size()];
        times.push_back(t);
        if (i % 3 == 0)
            times.push_back(t); // several payloads of one frame add no interval
    }
    return times;
}

std::string Describe(const std::vector<Bytes>& header, const std::vector<Bytes>& packets = {})
{
    return Run_Wm(File_Of(header, packets));
}

} // namespace

// ---- Finishing ---------------------------------------------------------------------------

TEST(File_Wm_Finishing, FrameRateFromThePresentationTimes)
{
    // Thirty steps of 40 ms end at 4300 and the loop adds 4350 to 4550, which makes 29 intervals
    // of 40 ms and 5 of 50 ms. For this mix the header's rate is expected: 500000, or 20 frames
    // per second.
    std::vector<std::uint32_t> mixed = Stepping({40}, 30);
    for (std::uint32_t t = mixed.back() + 50, i = 0; i < 5; ++i, t += 50)
        mixed.push_back(t);
    struct Case {
        const char* Name;
        // The alternating case expects 1000 / 33.5 = 29.851, from the mean of the two lengths.
        // With 40, 41 and 42 about equally frequent no single rate is expected, but VFR with the
        // header's rate as the nominal one.
        std::vector<std::uint32_t> Times;
        // The header rate is 10000000 / value: 417083 gives 23.976 and 333667 gives 29.970.
        std::uint64_t Average_Time_Per_Frame;
        std::vector<const char*> Lines;
        // Parts of lines that must not occur. The space that ends "Video 0: FrameRate " keeps it
        // from matching FrameRate_Mode or FrameRate_Nominal.
        std::vector<const char*> Absent;
    } cases[] = {
        // The stream rules fold a nominal rate equal to the rate away.
        {"40 ms throughout", Stepping({40}, 40), 400000, {"Video 0: FrameRate = 25.000"},
         {"Video 0: FrameRate_Mode = VFR", "Video 0: FrameRate_Nominal"}},
        {"40 ms throughout, another nominal rate", Stepping({40}, 40), 417083,
         {"Video 0: FrameRate = 25.000", "Video 0: FrameRate_Nominal = 23.976"}, {}},
        {"33 and 34 alternating", Stepping({33, 34}, 62), 0, {"Video 0: FrameRate = 29.851"}, {"Video 0: FrameRate_Nominal"}},
        {"three frequent intervals", Stepping({40, 41, 42}, 93), 400000,
         {"Video 0: FrameRate_Mode = VFR", "Video 0: FrameRate_Nominal = 25.000"}, {}},
        {"too few intervals", Stepping({40}, 10), 333667, {"Video 0: FrameRate = 29.970"}, {"Video 0: FrameRate_Nominal"}},
        {"too few intervals, no header rate", Stepping({40}, 10), 0, {}, {"Video 0: FrameRate "}},
        {"one reliable and two frequent", mixed, 500000, {"Video 0: FrameRate = 20.000"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string described = Describe(
            {Properties(), Video_Stream(1), Header_Extension({Extended(1, c.Average_Time_Per_Frame)})},
            Timed_Packets(c.Times));
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
        for (const char* part : c.Absent)
            EXPECT_TRUE(Lines_With(described, part).empty()) << part << "\n" << described;
    }
}

TEST(File_Wm_Finishing, LanguagesByIndexOrFromTheDescriptor)
{
    const Bytes wm_language = Extended_Content_Description({{"WM/Language", Text_Value("de")}});
    struct Case {
        const char* Name;
        std::vector<std::string> Languages;
        // Counted from 0: index 1 is the second of two languages, but already outside a list of
        // one, where the "de" of WM/Language steps in. An empty language keeps its place, so "fr"
        // after it is still found at 1.
        std::uint16_t Index;
        const char* Language; // empty: none
    } cases[] = {
        {"in range", {"en", "fr"}, 1, "fr"},
        {"one past the list", {"en"}, 1, "de"},
        {"after an empty language", {"", "fr"}, 1, "fr"},
        {"no index", {"en"}, 0xFFFF, "de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string described = Describe({Properties(), wm_language, Audio_Stream(1),
                                                Header_Extension({Language_List(c.Languages), Extended(1, 0, c.Index)})});
        EXPECT_TRUE(Has_Line(described, std::string("Audio 0: Language = ") + c.Language)) << described;
        EXPECT_TRUE(Has_Line(described, "codec entries 0, languages " + std::to_string(c.Languages.size())));
    }
}

TEST(File_Wm_Finishing, CodecListDescribesTheStreamsOfItsType)
{
    // Each entry has a type (1 video, 2 audio), a name, a description and extra bytes. Entries go
    // to streams by type, not by position, so both audio streams get the last audio entry. Name
    // and description are joined by " - "; an empty description leaves the name alone.
    const std::string described =
        Describe({Properties(), Audio_Stream(1), Audio_Stream(2), Video_Stream(3),
                  Codec_List({{2, "First", "", {1, 2}}, {1, "Video codec", "", {1, 2, 3, 4}},
                              {2, "Second", "44 kHz", {}}})});
    for (const char* line : {"Audio 0: Codec_Description = Second - 44 kHz", "Audio 1: Codec_Description = Second - 44 kHz",
                             "Audio 1: CodecID_Description = Second - 44 kHz", "Video 0: Codec_Description = Video codec"})
        EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
}

TEST(File_Wm_Finishing, AudioOnlyFilesAreWindowsMediaAudio)
{
    EXPECT_TRUE(Has_Line(Describe({Properties(), Audio_Stream(1)}), "General 0: InternetMediaType = audio/x-ms-wma"));
    EXPECT_FALSE(Has_Line(Describe({Properties(), Audio_Stream(1), Video_Stream(2)}),
                          "General 0: InternetMediaType = audio/x-ms-wma"));
}

// ---- Descriptors ----------------------------------------------------------------------

TEST(File_Wm_Descriptors, ExtendedContentDescriptionNamesDecide)
{
    // 18 bytes: a two-byte value, then two pairs of four-byte values. Its case puts WM/Composer
    // behind it, so finding the composer shows that reading resumed at the right byte.
    const Bytes leaky = [] {
        Bytes b;
        Le(b, 0, 2);
        Le(b, 128000, 4);
        Le(b, 3000, 4);
        Le(b, 64000, 4);
        Le(b, 5000, 4);
        return b;
    }();
    struct Case {
        const char* Name;
        // Order counts: WM/TrackNumber stands before WM/Track and WM/Genre before WM/GenreID, and
        // the earlier value must stay. WM/Track counts from 0, so 0 alone becomes position 1. In
        // the unique identifier the first semicolon alone becomes " / ", and a value with nothing
        // before it is dropped.
        std::vector<std::pair<std::string, Value>> Descriptors;
        // WM/EncodingTime counts 100-ns units from 1601: 13222407845 seconds, less the 11644473600
        // up to 1970, is 1577934245, or 2020-01-02 03:04:05 UTC.
        std::vector<const char*> Lines;
        std::vector<const char*> Absent;
    } cases[] = {
        {"track alone", {{"WM/Track", Dword_Value(0)}}, {"General 0: Track/Position = 1"}, {}},
        {"track after track number", {{"WM/TrackNumber", Text_Value("5")}, {"WM/Track", Dword_Value(0)}},
         {"General 0: Track/Position = 5"}, {}},
        {"tool name and version", {{"WM/ToolName", Text_Value("Encoder")}, {"WM/ToolVersion", Text_Value("9.0")}},
         {"General 0: Encoded_Application = Encoder 9.0"}, {}},
        {"unique identifier", {{"WM/UniqueFileIdentifier", Text_Value("a;b;c")}}, {"General 0: UniqueID = a / b;c"}, {}},
        {"unique identifier dropped", {{"WM/UniqueFileIdentifier", Text_Value(";x")}}, {}, {"General 0: UniqueID"}},
        {"encoding time", {{"WM/EncodingTime", Qword_Value(132224078450000000ull)}},
         {"General 0: Encoded_Date = UTC 2020-01-02 03:04:05"}, {}},
        {"is VBR", {{"IsVBR", Bool_Value(true, 4)}}, {"General 0: OverallBitRate_Mode = VBR"}, {}},
        {"genre id after genre", {{"WM/Genre", Text_Value("Jazz")}, {"WM/GenreID", Text_Value("8")}},
         {"General 0: Genre = Jazz"}, {}},
        {"picture", {{"WM/Picture", Value{1, Bytes(30, 1)}}}, {"General 0: Cover = Y"}, {}},
        {"leaky buckets, then more", {{"ASFLeakyBucketPairs", Value{1, leaky}}, {"WM/Composer", Text_Value("Bach")}},
         {"General 0: Composer = Bach"}, {"General 0: ASFLeakyBucketPairs"}},
        {"named fields", {{"WM/Provider", Text_Value("P")}, {"Custom Name", Text_Value("V")}},
         {"General 0: Provider = P", "General 0: Custom Name = V"}, {}},
        {"ignored", {{"WMFSDKVersion", Text_Value("12.0")}}, {}, {"General 0: WMFSDKVersion"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string described = Describe({Extended_Content_Description(c.Descriptors), Audio_Stream(1)});
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
        for (const char* part : c.Absent)
            EXPECT_TRUE(Lines_With(described, part).empty()) << part << "\n" << described;
    }
}

TEST(File_Wm_Descriptors, MetadataObjectFillsTheStreamRecords)
{
    // Stream 2 is Video 0 and stream 3 is Video 1. The ratio 4 / 3 = 1.333 comes from one text and
    // one number, so both forms have to be read. Booleans take 2 bytes here, against 4 in the
    // Extended Content Description.
    const std::string described = Describe(
        {Properties(), Audio_Stream(1), Video_Stream(2), Video_Stream(3),
         Header_Extension({Metadata({{2, "AspectRatioX", Text_Value("4")},
                                     {2, "AspectRatioY", Dword_Value(3)},
                                     {1, "IsVBR", Bool_Value(true, 2)},
                                     {2, "DeviceConformanceTemplate", Text_Value("MP@ML")},
                                     {3, "DeviceConformanceTemplate", Text_Value("@")},
                                     {1, "WM/WMADRCPeakReference", Dword_Value(5)},
                                     {1, "Other", Text_Value("x")}})})});
    for (const char* line : {"Video 0: PixelAspectRatio = 1.333", "Video 0: Format_Profile = MP@ML",
                             "Audio 0: BitRate_Mode = VBR", "Audio 0: Other = x"})
        EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
    // A template of just "@" gives no profile, and the WMADRC item is dropped, while the unknown
    // name Other becomes a field of its stream.
    for (const char* part : {"Video 1: Format_Profile", "WMADRC"})
        EXPECT_TRUE(Lines_With(described, part).empty()) << part << "\n" << described;
}

TEST(File_Wm_Descriptors, ContentDescriptionEncryptionAndMarkers)
{
    const std::string described =
        Describe({Content_Description("Title", "Author", "(c)", "Text", "R"),
                  Content_Encryption("http://licence.example/get"), Marker(2, {"one", "two"}), Audio_Stream(1)});
    for (const char* line : {"General 0: Title = Title", "General 0: Performer = Author", "General 0: Copyright = (c)",
                             "General 0: Rating = R", "General 0: Encryption = http://licence.example/get",
                             "Menu 0: StreamKind = Menu"})
        EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
}

// ---- Hostile counts ----------------------------------------------------------------------

TEST(File_Wm_Hostile, CountsFromTheFileStopAtTheObjectEnd)
{
    // The inner extension holds a list of one language. The expected count of 0 shows that an
    // extension inside another is not descended into.
    Bytes nested_extension = Header_Extension({Header_Extension({Language_List({"en"})})});
    // The last argument is the declared count, apart from the two records written. Stream 1 gets
    // 1000 before its Stream Properties arrive, and keeps it over their 16000 * 8 = 128000. Stream
    // 2 has no other object, so its record stays at kind 7.
    Bytes bitrates = Stream_Bitrate_Properties({{1, 1000}, {2, 2000}}, 65535);
    struct Case {
        const char* Name;
        Bytes Object;
        std::vector<const char*> Lines;
    } cases[] = {
        {"codec list of 0x10005", Codec_List({{2, "A", "", {}}, {2, "B", "", {}}, {2, "C", "", {}}}, 0x10005),
         {"codec entries 3, languages 0", "Audio 0: Codec_Description = C"}},
        {"codec list of 0xFFFFFFFF", Codec_List({{2, "A", "", {}}}, 0xFFFFFFFF),
         {"codec entries 1, languages 0", "Audio 0: Codec_Description = A"}},
        {"markers of 0xFFFFFFFF", Marker(0xFFFFFFFF, {"one"}), {"Menu 0: StreamKind = Menu"}},
        {"65535 bitrate records", bitrates, {"record 2: kind 7 wanted 0 intervals 0", "Audio 0: BitRate = 1000"}},
        {"header extension in a header extension", nested_extension, {"codec entries 0, languages 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string described = Describe({Properties(), c.Object, Audio_Stream(1)});
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
        // One record for the audio stream, and in the bitrate case a second one for stream 2. That
        // case is picked by the '6' that starts its name, so no other case name may start with
        // that character.
        EXPECT_EQ(Lines_With(described, "record ").size(), c.Name[0] == '6' ? 2u : 1u) << described;
    }
}
