// The AVI header chunks: the main header, stream lists and their ids, the OpenDML
// indexes, the stream header's rate and duration, video properties, INFO items, the
// JUNK signatures, MD5, Tdat and CADP, and hostile counts and sizes.
#include "parsers/containers/Riff_Avi_Test_Support.h"

using namespace RiffTest;

namespace {

// A video stream list whose code has no sub-parser.
Bytes Plain_Video_Strl(const Stream_Header& header = Video_Header(), std::uint32_t width = 320,
                       const Bytes& more = {})
{
    // Whatever is passed as more lands behind strf in the same list, which is how the tests attach
    // an index or video properties to one stream.
    return Strl_List(Concat({Strh(header), Chunk("strf", Bitmap_Info(width, 240, "ABCD")), more}));
}

Bytes Avi_Of(const Bytes& hdrl_chunks, const std::vector<Movi_Entry>& chunks = {}, const Bytes& after = {})
{
    return Avi_Indexed(hdrl_chunks, chunks, false, after, !chunks.empty());
}

} // namespace

TEST(File_Riff_Avi_Header, MainHeaderAndStreamLists)
{
    // 40000 microseconds a frame: 25 frames a second.
    std::string run = Avi_Run(Avi_Of(Avi_Header(75, Plain_Video_Strl())));
    // 1000000 / 40000 = 25.
    EXPECT_TRUE(Has(run, "avih rate 25.000000 frames 75")) << run;
    EXPECT_TRUE(Has(run, "General 0: Format = AVI"));

    // Twelve lists: the last one is stream "11", and its chunks map to it.
    Bytes strls;
    // The twelve lists are identical, so a stream's number can come from nothing but the place of
    // its list.
    for (int i = 0; i < 12; ++i)
        Append(strls, Plain_Video_Strl());
    // The two chunks of stream 11 add up to 10 + 20 = 30. The 00dc chunk of 5 bytes would show in
    // that sum if the ids were mixed up.
    run = Avi_Run(Avi_Of(Avi_Header(1, strls), {{"11dc", Samples(10)}, {"11dc", Samples(20)}, {"00dc", Samples(5)}}));
    EXPECT_TRUE(Has(run, "Video 11: ID = 11")) << run;
    EXPECT_TRUE(Has(run, "Video 11: StreamSize = 30"));
    EXPECT_NE(run.find("record 11: count 2 size 30"), std::string::npos);

    // From stream 100 on the tens character runs past '9': stream 100 is ":0".
    strls.clear();
    for (int i = 0; i < 101; ++i)
        Append(strls, Plain_Video_Strl());
    // For stream 100 the tens are 10, and '0' + 10 is ':', followed by '0' for the ones. The 7 and
    // 5 bytes show that ":0" and "00" stay apart.
    run = Avi_Run(Avi_Of(Avi_Header(1, strls), {{":0dc", Samples(7)}, {"00dc", Samples(5)}}));
    EXPECT_TRUE(Has(run, "Video 100: ID = 100"));
    EXPECT_TRUE(Has(run, "Video 100: StreamSize = 7"));
    EXPECT_TRUE(Has(run, "Video 0: StreamSize = 5"));
}

TEST(File_Riff_Avi_Header, StreamListsPastTheIdRangeMakeNoStream)
{
    // 300 lists: the 257th is stream 256, not stream 0 again.
    Bytes strls;
    // Each list has its own width, 100 + i, so a reused number would show: stream 0 must keep 100
    // and stream 256 must have 356.
    for (int i = 0; i < 300; ++i)
        Append(strls, Plain_Video_Strl(Video_Header(), std::uint32_t(100 + i)));
    std::string run = Avi_Run(Avi_Of(Avi_Header(1, strls), {{"00dc", Samples(5)}}));
    EXPECT_TRUE(Has(run, "General 0: VideoCount = 300")) << run;
    EXPECT_TRUE(Has(run, "Video 0: Width = 100"));
    EXPECT_TRUE(Has(run, "Video 256: ID = 256"));
    EXPECT_TRUE(Has(run, "Video 256: Width = 356"));

    // The last number a byte holds as its tens character is 2079; the lists after it make
    // no stream (a parser that met 2079 lists already).
    EXPECT_EQ(File_Riff::Avi_Stream_Id(2079), 0xFF390000u);
    // 2079 has 207 tens and 9 ones: '0' + 207 is 48 + 207 = 255, the byte 0xFF, and '9' is 0x39.
    // 2080 would need 256 in the tens byte, so it gets the id that stands for no stream.
    EXPECT_EQ(File_Riff::Avi_Stream_Id(2080), File_Riff::No_Stream_Id);
    EXPECT_EQ(File_Riff::Avi_Stream_Number(0xFF390000u), 2079u);
    // Starting the counter at 2079 reaches the limit without building that many lists. It is a
    // factory, as a parser that has already run could not be used for another split.
    const auto late = [] {
        auto riff = std::make_unique<File_Riff>();
        riff->Streams_Searching = 2079;
        return std::unique_ptr<File__Analyze>(std::move(riff));
    };
    const Bytes two = Avi_Of(Avi_Header(1, Concat({Plain_Video_Strl(Video_Header(), 200), Plain_Video_Strl(Video_Header(), 300)})));
    run = Probed(QuorvintaTest::Expect_Same_For_Every_Split(late, two, nullptr, Avi_Probe()));
    // The first list takes number 2079 and the second gets none. The widths 200 and 300 tell which
    // of the two was kept.
    EXPECT_TRUE(Has(run, "General 0: VideoCount = 1")) << run;
    EXPECT_TRUE(Has(run, "Video 0: ID = 2079"));
    EXPECT_TRUE(Has(run, "Video 0: Width = 200"));
}

TEST(File_Riff_Avi_Header, StandardSuperAndFieldIndexes)
{
    // 1000 entries of stream 00: the first 300 are placed below parse speed 1, all are
    // counted; the later video offset is entry 100's.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        // Entry i has offset 1000 + 100 * i and size 10 + i, so the sizes add up to 10000 + 499500
        // = 509500.
        entries.emplace_back(1000 + 100 * i, 10 + i);
        sum += 10 + i;
    }
    // The flag is set after the sum was taken, so a parser that counted the top bit as size would
    // miss the expected total.
    entries[3].second |= 0x80000000u; // not a key frame: the size is the lower 31 bits
    const Bytes indx = Standard_Index("indx", "00dc", 5000, entries);
    for (const float speed : {0.5f, 1.0f}) {
        QuorvintaTest::Global_Settings_Guard settings;
        settings.With_Parse_Speed(speed);
        const std::string run = Avi_Run(Avi_Of(Avi_Header(1, Plain_Video_Strl(Video_Header(), 320, indx))));
        EXPECT_NE(run.find("record 00: count 1000 size " + std::to_string(sum) + " "), std::string::npos) << run;
        EXPECT_TRUE(Has(run, speed < 1 ? "chunk index 300" : "chunk index 1000"));
        // An index offset points at a chunk's data, and the 8 bytes of the chunk's header lie
        // before it. With base 5000, entry 0 gives 5000 + 1000 - 8 = 5992 and entry 100 gives 5000
        // + 11000 - 8 = 15992.
        EXPECT_TRUE(Has(run, "offsets " + std::to_string(5000 + 1000 - 8) + " " + std::to_string(5000 + 11000 - 8)
                                 + " 0 0"));
    }

    // A super index of two standard indexes lasting 500 and 700.
    std::string run = Avi_Run(Avi_Of(Avi_Header(
        1, Plain_Video_Strl(Video_Header(), 320, Super_Index("00dc", {{100000, 4000, 500}, {200000, 4000, 700}})))));
    // A super index adds its durations, 500 + 700 = 1200, but counts no chunks and no bytes by
    // itself.
    EXPECT_NE(run.find("record 00: count 0 size 0 duration 1200 "), std::string::npos) << run;

    // Counts from the file drive no loop past the chunk, and entries whose base and
    // offset put the chunk before the file start name no chunk.
    Bytes huge_super = Index_Header(0, 0, 0xFFFFFFFF, "00dc", 4);
    // These 12 bytes only fill the fixed part between the index header and the entries, so the
    // count claims some four billion entries where there are none. The field index below is built
    // the same way.
    Append(huge_super, Zeros(12));
    Bytes huge_field = Index_Header(1, 1, 0xFFFFFFFF, "00dc", 3);
    Append(huge_field, Zeros(12));
    Bytes below = Index_Header(1, 0, 2, "00dc");
    Le(below, 0, 8); // base 0
    Le(below, 0, 4);
    // The pairs are offset and size. With base 0, offset 4 less the 8 header bytes falls before
    // the file start, while 12 - 8 = 4 is a position. Both sizes still count: 100 + 200 = 300.
    for (std::uint32_t v : {4u, 100u, 12u, 200u})
        Le(below, v, 4);
    Bytes wrapping = Index_Header(1, 0, 1, "01wb");
    // Added in 64 bits, this base and the offset 0x100 wrap round to 0xF0, which would look like a
    // place near the file start. The entry must count its 50 bytes but name no chunk.
    Le(wrapping, 0xFFFFFFFFFFFFFFF0ull, 8);
    Le(wrapping, 0, 4);
    Le(wrapping, 0x100, 4);
    Le(wrapping, 50, 4);
    run = Avi_Run(Avi_Of(Avi_Header(1, Concat({Plain_Video_Strl(Video_Header(), 320,
                                                                     Concat({Chunk("indx", huge_super),
                                                                             Chunk("indx", huge_field),
                                                                             Chunk("indx", below)})),
                                                    Strl_List(Concat({Strh(Audio_Header(10)),
                                                                      Chunk("strf", Format_Body(Wave_Format())),
                                                                      Chunk("indx", wrapping)}))}))));
    EXPECT_NE(run.find("record 00: count 2 size 300 duration 0 "), std::string::npos) << run;
    EXPECT_NE(run.find("record 01: count 1 size 50 "), std::string::npos);
    EXPECT_TRUE(Has(run, "chunk index 1")); // the entry at 12 - 8 only
    EXPECT_TRUE(Has(run, "offsets 0 0 0 0")); // entry 0 named no chunk
}

TEST(File_Riff_Avi_Header, InformationalChunks)
{
    // The url value holds colons of its own, so a line has to be split at its first colon only.
    const std::string gmet = "title:A title\ndescription:More\nurl:http://example.org:8080/a?b=c\ndocid:123\nother:x";
    std::string run = Avi_Run(Avi_Of(Concat({Avi_Header(1, Plain_Video_Strl())}), {},
                                      Concat({Text_Chunk("GMET", gmet, false),
                                              List("LIST", "exif", Concat({Text_Chunk("ecor", "Maker"),
                                                                           Text_Chunk("ever", "0220"),
                                                                           Text_Chunk("exyz", "other")})),
                                              Chunk("Cr8r", Zeros(12)), Chunk("cset", Zeros(8))})));
    EXPECT_TRUE(Has(run, "General 0: Title = A title")) << run;
    EXPECT_TRUE(Has(run, "General 0: Title/More = More"));
    EXPECT_TRUE(Has(run, "General 0: Title/Url = http://example.org:8080/a?b=c"));
    EXPECT_TRUE(Has(run, "General 0: UniqueID = 123"));
    EXPECT_TRUE(Has(run, "General 0: Make = Maker"));
    EXPECT_TRUE(Has(run, "General 0: exyz = other"));
    // The ever value is looked for anywhere in the run, since it must not turn up under any field
    // name. An unlisted id such as exyz, by contrast, becomes a field of that name.
    EXPECT_EQ(run.find("0220"), std::string::npos);

    run = Avi_Run(Avi_Of(Avi_Header(1, Plain_Video_Strl()), {}, List("LIST", "goog", Chunk("GDAT", Zeros(8)))));
    EXPECT_TRUE(Has(run, "General 0: Format = Google Video")) << run;
}

TEST(File_Riff_Avi_Header, StreamHeaderRateAndDuration)
{
    // The arguments are in the order rate, scale, length, so that a row reads like a fraction;
    // Video_Header takes the length first.
    const auto video = [](std::uint32_t rate, std::uint32_t scale, std::uint32_t length) {
        return Video_Header(length, rate, scale);
    };
    // The expected size is the difference of the edges, 650 - 10 = 640 by 480 - 0 = 480. Its rows
    // pass a bitmap width of 0, and the bitmap height is 0 in all rows, so the size can come from
    // the rectangle alone.
    Stream_Header rect = video(25, 1, 10);
    rect.Left = 10;
    rect.Right = 650;
    rect.Top = 0;
    rect.Bottom = 480;
    Stream_Header flat = rect;
    flat.Right = flat.Left;
    // 300 frames at 30000/1001 last 10010 ms. Snapping shows in the long row: 300000 frames give
    // 10010000 ms, where an exact 2997/100 would give about 10010010. In the row outside the
    // window the stream claims 200 frames, 8000 ms, against 100 in the main header, and that
    // duration must not be reported.
    const struct {
        const char* Name;
        std::uint32_t Microseconds, Frames;
        Stream_Header Header;
        std::uint32_t Bitmap_Width;
        std::vector<std::string> Lines, Absent;
    } cases[] = {
        {"29.97 from 30000/1001", 33367, 300, video(30000, 1001, 300), 320,
         {"Video 0: FrameRate = 29.970", "Video 0: Duration = 10010"}, {}},
        {"2997/100 snapped to 30000/1001", 33367, 300000, video(2997, 100, 300000), 320,
         {"Video 0: FrameRate = 29.970", "Video 0: Duration = 10010000"}, {}},
        {"no main header frames", 40000, 0, video(25, 1, 100), 320, {"Video 0: FrameRate = 25.000"},
         {"Video 0: Duration = 4000"}},
        {"outside the window", 40000, 100, video(25, 1, 200), 320, {}, {"Video 0: Duration = 8000"}},
        {"the rectangle", 40000, 10, rect, 0, {"Video 0: Width = 640", "Video 0: Height = 480"}, {}},
        {"an empty rectangle", 40000, 10, flat, 0, {"Video 0: Height = 480"}, {"Video 0: Width = 0"}},
        // Rate 1 and scale 0xFFFFFFFF: a frame rate near 0, a duration no integer holds.
        {"a tiny rate", 40000, 0, video(1, 0xFFFFFFFF, 0xFFFFFFFF), 320, {}, {}},
        {"a tiny rate with main frames", 0, 5, video(1, 0xFFFFFFFF, 0xFFFFFFFF), 320, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes avi = Avi_Of(Concat({Avih(c.Microseconds, c.Frames, 1),
                                         Strl_List(Concat({Strh(c.Header), Chunk("strf", Bitmap_Info(c.Bitmap_Width, 0, "ABCD"))}))}));
        const std::string run = Avi_Run(avi);
        for (const std::string& line : c.Lines)
            EXPECT_TRUE(Has(run, line)) << line << "\n" << run;
        for (const std::string& line : c.Absent)
            EXPECT_FALSE(Has(run, line)) << line;
        // 18446744 are the leading digits of 2^64, so this catches a duration that overflowed or
        // wrapped an unsigned 64-bit integer, whatever digits follow.
        EXPECT_EQ(run.find("Video 0: Duration = 18446744"), std::string::npos);
    }

    // An audio stream header: a duration, no frame rate and no size.
    Stream_Header audio = Audio_Header(48000 * 2, 48000, 1, 4);
    audio.Right = 100;
    audio.Bottom = 100;
    const std::string run = Avi_Run(Avi_Of(Concat(
        {Avih(40000, 50, 1), Strl_List(Concat({Strh(audio), Chunk("strf", Format_Body(Wave_Format()))}))})));
    EXPECT_TRUE(Has(run, "Audio 0: Duration = 2000")) << run;
    EXPECT_EQ(run.find("Audio 0: FrameRate"), std::string::npos);
    EXPECT_EQ(run.find("Audio 0: Width"), std::string::npos);
}

TEST(File_Riff_Avi_Header, VideoPropertiesNameAndInfoItems)
{
    Bytes vprp;
    // The 20 bytes stand for the five fields before the aspect ratio. The ratio is two 16-bit
    // halves with the vertical part first, so 9 and then 16 give 16 / 9 = 1.778.
    Append(vprp, Zeros(20));
    Le(vprp, 9, 2);  // vertical part
    Le(vprp, 16, 2); // horizontal part
    Append(vprp, Zeros(8));
    Le(vprp, 1, 4);
    Append(vprp, Zeros(32));
    Bytes mids;
    Stream_Header midi = Audio_Header(0);
    midi.Type = "mids";
    mids.clear();
    // Three MIDI streams with empty formats but different names, so that a title or the language
    // of IAS3 set on the wrong one shows. IAS3 counts from one and belongs to Audio 2.
    for (int i = 0; i < 3; ++i)
        Append(mids, Strl_List(Concat({Strh(midi), Chunk("strf", {}), Text_Chunk("strn", "track " + std::to_string(i))})));
    const Bytes hdrl = Concat({Avi_Header(1, Plain_Video_Strl(Video_Header(), 320, Chunk("vprp", vprp))), mids,
                               Info({{"IAS3", "fre"}, {"ISGN", "Drama"}, {"IGNR", "Comedy"}, {"IXYZ", "abc"},
                                     {"ICRD", "Thu Jan 02 03:04:05 2020"}, {"INAM", ""}, {"ISFT", "Writer"},
                                     {"ISMP", "01:02:03:04"}})});
    const std::string run = Avi_Run(Avi_Of(hdrl));
    EXPECT_TRUE(Has(run, "Video 0: DisplayAspectRatio = 1.778")) << run;
    EXPECT_TRUE(Has(run, "Audio 0: Format = MIDI"));
    EXPECT_TRUE(Has(run, "Audio 0: Codec = Midi"));
    EXPECT_TRUE(Has(run, "Audio 1: Title = track 1"));
    EXPECT_TRUE(Has(run, "Audio 2: Language = fr"));
    EXPECT_TRUE(Has(run, "General 0: Genre = Comedy / Drama"));
    EXPECT_TRUE(Has(run, "General 0: IXYZ = abc"));
    EXPECT_TRUE(Has(run, "General 0: Recorded_Date = 2020-01-02 03:04:05"));
    EXPECT_TRUE(Has(run, "General 0: Encoded_Application = Writer"));
    // This rules out a title with an empty value, which the empty INAM item would otherwise leave.
    EXPECT_FALSE(Has(run, "General 0: Title = "));
    EXPECT_TRUE(Has(run, "tc 01:02:03:04||"));
}

TEST(File_Riff_Avi_Header, JunkSignatures)
{
    // The header's 77 frames are there so that a test can see whether a JUNK body changes them:
    // "odmldmlh" sets them to 0, other signatures leave 77.
    const auto junk_run = [](const Bytes& junks) {
        return Avi_Run(Avi_Of(Avi_Header(1, Concat({Plain_Video_Strl(), Odml(77)})), {}, junks));
    };
    Bytes info_isft;
    Text(info_isft, "INFOISFT");
    Le(info_isft, 4, 4);
    Text(info_isft, "ABCD");
    std::string run = junk_run(Concat({Chunk("JUNK", info_isft), Junk("DivX 503", 16), Junk("odmldmlh", 16)}));
    EXPECT_TRUE(Has(run, "General 0: Encoded_Library = ABCD")) << run;
    EXPECT_TRUE(Has(run, "General 0: Format = DivX"));
    EXPECT_TRUE(Has(run, "dmlh 0"));

    // When two bodies both name a library, the first one stays, here and with the order changed in
    // the next run.
    run = junk_run(Concat({Junk("Lavc58", 16), Junk("[= MPlayer", 16)}));
    EXPECT_TRUE(Has(run, "General 0: Encoded_Library = Lavc58")) << run;
    run = junk_run(Concat({Junk("[= MPlayer", 16), Junk("scenalyzer", 16)}));
    EXPECT_TRUE(Has(run, "General 0: Encoded_Library = MPlayer")) << run;
    EXPECT_TRUE(Has(run, "dmlh 77"));

    // Bodies of 8 to 11 bytes hold no length: nothing is read past them. A declared
    // length past the chunk is cut at the chunk end.
    Bytes long_length;
    Text(long_length, "INFOIENG");
    Le(long_length, 0xFFFFFFF0u, 4);
    Text(long_length, "XY");
    // The signature takes 8 bytes and the length the next 4, so 12 is the first size that holds
    // both. The second chunk then has to supply XY, which shows that the short body set nothing
    // and that parsing went on.
    for (std::size_t size : {8u, 9u, 10u, 11u}) {
        run = junk_run(Concat({Junk("INFOISFT", size), Chunk("JUNK", long_length)}));
        EXPECT_TRUE(Has(run, "General 0: Encoded_Library = XY")) << size << run;
    }
}

TEST(File_Riff_Avi_Header, Md5TdatAndCadp)
{
    Bytes md5;
    // The bytes count up from 0 to 15 so that their order shows: the text form begins with the
    // last byte, 0f. In the second digest the 0x0A stored last is likewise printed first.
    for (int i = 0; i < 16; ++i)
        md5.push_back(std::uint8_t(i));
    for (int i = 0; i < 16; ++i)
        md5.push_back(std::uint8_t(i == 15 ? 0x0A : 0));
    // The digests go to the streams in the order of their lists, the first to the video and the
    // second to the audio.
    const Bytes two_streams = Concat({Plain_Video_Strl(Video_Header(10)),
                                      Strl_List(Concat({Strh(Audio_Header(10)), Chunk("strf", Format_Body(Wave_Format()))}))});
    std::string run = Avi_Run(Avi_Of(Avi_Header(10, two_streams), {},
                                     Concat({Chunk("MD5 ", md5), Tdat({{"tc_A", "01:00:00:00"}, {"tc_O", "01:00:00.00"},
                                                                       {"rn_A", "x"}})})));
    EXPECT_TRUE(Has(run, "md5 0f0e0d0c0b0a09080706050403020100")) << run;
    EXPECT_TRUE(Has(run, "md5 0a000000000000000000000000000000"));
    EXPECT_TRUE(Has(run, "Video 0: MD5 = 0f0e0d0c0b0a09080706050403020100"));
    EXPECT_TRUE(Has(run, "Audio 0: MD5 = 0a000000000000000000000000000000"));
    // The last place stays empty although a tc_O item is given: its value has a full stop where a
    // time code has its last colon.
    EXPECT_TRUE(Has(run, "tc |01:00:00:00|"));
    for (const char* kind : {"Video 0", "Audio 0"}) {
        // One hour is 3600000 ms, and the single tc_A value becomes the delay of both streams.
        EXPECT_TRUE(Has(run, std::string(kind) + ": Delay = 3600000")) << kind;
        EXPECT_TRUE(Has(run, std::string(kind) + ": Delay_Source = Container (tc_A)"));
        EXPECT_TRUE(Has(run, std::string(kind) + ": Delay/String4 = 01:00:00:00"));
    }

    // A CADP form after the AVI form.
    run = Avi_Run(Concat({Avi_Of(Avi_Header(1, Plain_Video_Strl())), Cadp("Adpc", 1000)}));
    EXPECT_TRUE(Has(run, "Audio 0: Format = ADPCM")) << run;
    EXPECT_TRUE(Has(run, "Audio 0: StreamSize = 1000"));
}
