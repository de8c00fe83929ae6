// The movi chunks: their demux times, the index chunks and JUNK among them, "rec " lists,
// idx1 with file offsets, the candidate parsers kept and dropped, the stop rules, an
// OpenDML file read along its standard indexes, and a chunk claiming 4 GiB.
#include "parsers/containers/Riff_Avi_Test_Support.h"

using namespace RiffTest;
using QuorvintaLib::Riff_Codec_Maker;
using QuorvintaLib::Riff_Codec_Maker_Slot;

namespace {

// A candidate parser that takes each block it is fed as one element, notes it, and
// recognises, refuses or concludes as told.
enum class Act { Nothing, Refuse_First, Recognise_First, Done_After_Two };

class Candidate : public File__Analyze {
public:
    Candidate(std::string name, Act act) : Name(std::move(name)), Behaviour(act) {}
    bool Check_File_Header() override { return true; }
    void Read_Element_Header() override { Set_Element_Total_Size(Element_Length); }
    void Read_Element_Body() override
    {
        Made().push_back(Name + " fed " + std::to_string(Element_Length));
        Pass_Rest_Of_Element();
        ++Fed;
        if (Behaviour == Act::Refuse_First)
            Refuse_Format();
        else if (Behaviour == Act::Recognise_First)
            Confirm_Format();
        else if (Behaviour == Act::Done_After_Two && Fed == 2) {
            Confirm_Format();
            Conclude_Parsing();
        }
    }
    std::string Name;
    Act Behaviour;
    int Fed = 0;
};

// Candidates in the place of the parsers of two makers for the length of a scope.
class Candidate_Makers {
public:
    Candidate_Makers(Riff_Codec first, Act first_act, Riff_Codec second = Riff_Codec::Count, Act second_act = Act::Nothing)
        : First(first), Second(second)
    {
        Made().clear();
        Acts()[0] = first_act;
        Acts()[1] = second_act;
        Saved_First = Riff_Codec_Maker_Slot(first);
        Riff_Codec_Maker_Slot(first) = &Make<0>;
        if (second != Riff_Codec::Count) {
            Saved_Second = Riff_Codec_Maker_Slot(second);
            Riff_Codec_Maker_Slot(second) = &Make<1>;
        }
    }
    ~Candidate_Makers()
    {
        Riff_Codec_Maker_Slot(First) = Saved_First;
        if (Second != Riff_Codec::Count)
            Riff_Codec_Maker_Slot(Second) = Saved_Second;
        Made().clear();
    }
    Candidate_Makers(const Candidate_Makers&) = delete;
    Candidate_Makers& operator=(const Candidate_Makers&) = delete;

private:
    static std::array<Act, 2>& Acts()
    {
        static std::array<Act, 2> acts{};
        return acts;
    }
    template <int N> static File__Analyze* Make(const QuorvintaLib::Riff_Codec_Settings&)
    {
        return new Candidate(N == 0 ? "first" : "second", Acts()[N]);
    }
    Riff_Codec First, Second;
    Riff_Codec_Maker Saved_First = nullptr, Saved_Second = nullptr;
};

Bytes Audio_Strl(std::uint16_t tag, const Stream_Header& header = Audio_Header(0, 16000, 1, 0))
{
    Wave_Format format;
    format.Tag = tag;
    format.Byte_Rate = 16000;
    return Strl_List(Concat({Strh(header), Chunk("strf", Format_Body(format))}));
}

Bytes Video_Strl(const std::string& code, const Stream_Header& header = Video_Header())
{
    return Strl_List(Concat({Strh(header), Chunk("strf", Bitmap_Info(320, 240, code))}));
}

std::vector<Unit> Units_Of(const Bytes& input, std::size_t block = 0)
{
    Unit_Log log;
    QuorvintaTest::Feed_In_Blocks(Make_Riff, input, block,
                                  [&](QuorvintaLib::Options_PerFile& config) { log.Register(config); });
    return log.Units;
}

} // namespace

TEST(File_Riff_Avi_Movi, DemuxTimesAndChunksThatAreNoFrames)
{
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(1.0f);
    // Stream 01 at 30000/1001 frames a second; the index chunks and JUNK among its chunks
    // send nothing; a "rec " list holds chunks as movi does.
    std::vector<Movi_Entry> chunks;
    for (int i = 0; i < 12; ++i)
        chunks.push_back({"01dc", Samples(10 + i)});
    chunks.insert(chunks.begin() + 3, {"JUNK", Zeros(6)});
    const Bytes strls = Concat({Video_Strl("ABCD"), Video_Strl("ABCD", Video_Header(12, 30000, 1001))});
    for (const bool absolute : {false, true}) {
        SCOPED_TRACE(absolute);
        const Bytes avi = Avi_Indexed(Avi_Header(12, strls, 2), chunks, absolute);
        const std::vector<Unit> units = Units_Of(avi);
        ASSERT_EQ(units.size(), 12u);
        EXPECT_EQ(units[9].Ordinal, 9u);
        EXPECT_EQ(units[9].Decode, 300300000u);
        EXPECT_EQ(units[9].Stream, 0x30310000u);
        EXPECT_EQ(units[9].Payload, Samples(19));
        EXPECT_EQ(Units_Of(avi, 7).size(), 12u);
        const std::string run = Avi_Run(avi);
        EXPECT_NE(run.find("record 01: count 12 "), std::string::npos) << run;
        EXPECT_TRUE(Has(run, "chunk index 13"));
    }

    // In "rec " lists.
    const Bytes rec = Avi_Indexed(Avi_Header(12, strls, 2), {{"01dc", Samples(10)}, {"01dc", Samples(11)}}, false, {},
                                  true, true);
    EXPECT_EQ(Units_Of(rec).size(), 2u);
    EXPECT_TRUE(Has(Avi_Run(rec), "General 0: Format_Settings = rec"));
}

TEST(File_Riff_Avi_Movi, IndexChunksInMovi)
{
    // ix01 and 01ix inside movi are standard indexes of stream 01, read where they lie
    // when super indexes name them.
    const Bytes strls = Concat({Video_Strl("ABCD", Video_Header(2)), Video_Strl("ABCD", Video_Header(2))});
    const auto build = [&](const std::vector<Super_Entry>& named) {
        Bytes hdrl = Avi_Header(2, Concat({Video_Strl("ABCD", Video_Header(2)),
                                           Strl_List(Concat({Strh(Video_Header(2)), Chunk("strf", Bitmap_Info(16, 16, "ABCD")),
                                                             Super_Index("01dc", named)}))}), 2);
        const std::size_t movi_type = 12 + Hdrl(hdrl).size() + 8;
        const std::size_t first = movi_type + 4 + Chunk("01dc", Samples(10)).size();
        const Bytes ix1 = Standard_Index("ix01", "01dc", 0, {{std::uint32_t(movi_type + 4 + 8), 10}});
        const std::size_t second = first + ix1.size() + Chunk("01dc", Samples(12)).size();
        const Bytes ix2 = Standard_Index("01ix", "01dc", 0, {{std::uint32_t(first + ix1.size() + 8), 12}});
        const Bytes movi = Concat({Chunk("01dc", Samples(10)), ix1, Chunk("01dc", Samples(12)), ix2, Junk("", 8)});
        return std::make_tuple(hdrl, movi, first, second);
    };
    auto [hdrl0, movi0, first, second] = build({{0, 0, 1}, {0, 0, 1}});
    (void)hdrl0;
    (void)movi0;
    auto [hdrl, movi, first_again, second_again] = build({{first, 32, 1}, {second, 32, 1}});
    ASSERT_EQ(first, first_again);
    const Bytes avi = List("RIFF", "AVI ", Concat({Hdrl(hdrl), Movi(movi)}));
    const std::string run = Avi_Run(avi);
    EXPECT_NE(run.find("record 01: count 2 size 22 duration 2 "), std::string::npos) << run;
    EXPECT_TRUE(Has(run, "chunk index 2"));
    EXPECT_TRUE(Has(run, "Video 1: StreamSize = 22"));
}

TEST(File_Riff_Avi_Movi, OpenDmlFileWithAnExtensionForm)
{
    // Two RIFF parts, each movi ending with the standard index of its chunks, named by
    // the super index of stream 00.
    const auto build = [](std::uint64_t ix_1, std::uint64_t ix_2) {
        const Bytes hdrl = Avi_Header(
            2, Concat({Strl_List(Concat({Strh(Video_Header(4)), Chunk("strf", Bitmap_Info(16, 16, "ABCD")),
                                         Super_Index("00dc", {{ix_1, 40, 2}, {ix_2, 40, 2}})})),
                       Odml(4)}));
        const std::size_t movi_type = 12 + Hdrl(hdrl).size() + 8;
        const std::size_t c0 = movi_type + 4;
        const std::size_t c1 = c0 + 8 + 100;
        const std::size_t ix_at = c1 + 8 + 100;
        const Bytes ix = Standard_Index("ix00", "00dc", 0, {{std::uint32_t(c0 + 8), 100}, {std::uint32_t(c1 + 8), 100}});
        const Bytes part1 =
            List("RIFF", "AVI ", Concat({Hdrl(hdrl), Movi(Concat({Chunk("00dc", Samples(100)), Chunk("00dc", Samples(100)), ix}))}));
        const std::size_t d0 = part1.size() + 12 + 12;
        const std::size_t d1 = d0 + 8 + 90;
        const std::size_t ix2_at = d1 + 8 + 90;
        const Bytes ix2 = Standard_Index("ix00", "00dc", 0, {{std::uint32_t(d0 + 8), 90}, {std::uint32_t(d1 + 8), 90}});
        const Bytes part2 = List("RIFF", "AVIX", Movi(Concat({Chunk("00dc", Samples(90)), Chunk("00dc", Samples(90)), ix2})));
        return std::make_tuple(Concat({part1, part2}), ix_at, ix2_at);
    };
    const auto [draft, ix_1, ix_2] = build(0, 0);
    (void)draft;
    const auto [file, ix_1_again, ix_2_again] = build(ix_1, ix_2);
    ASSERT_EQ(ix_2, ix_2_again);
    for (const float speed : {0.5f, 1.0f}) {
        QuorvintaTest::Global_Settings_Guard settings;
        settings.With_Parse_Speed(speed);
        const std::string run = Avi_Run(file);
        EXPECT_TRUE(Has(run, "General 0: Format_Profile = OpenDML")) << run;
        EXPECT_NE(run.find("record 00: count 4 size 380 duration 4 "), std::string::npos);
        EXPECT_TRUE(Has(run, "Video 0: Duration = 160"));
        EXPECT_TRUE(Has(run, "Video 0: StreamSize = 380"));
    }
}

TEST(File_Riff_Avi_Movi, CandidatesKeptAndDropped)
{
    // DTS in AVI gets two candidates. The first refuses its first chunk: the second is fed
    // that chunk in the same round and every later one.
    const std::vector<Movi_Entry> chunks = {{"00wb", Samples(100)}, {"00wb", Samples(101)}, {"00wb", Samples(102)}};
    const Bytes avi = Avi_Indexed(Avi_Header(1, Audio_Strl(0x2001)), chunks);
    {
        Candidate_Makers makers(Riff_Codec::Dts, Act::Refuse_First, Riff_Codec::Aes3, Act::Nothing);
        QuorvintaTest::Feed_In_Blocks(Make_Riff, avi, 0);
        EXPECT_EQ(Made_Text(), "first fed 100\nsecond fed 100\nsecond fed 101\nsecond fed 102\n");
        Made().clear();
        EXPECT_NE(Avi_Run(avi).find("record 00: count 3 size 303 duration 0 seen 3 searching 1 parsers 1 "),
                  std::string::npos);
    }
    {
        // The first recognises: the second goes, and the first alone is fed.
        Candidate_Makers makers(Riff_Codec::Dts, Act::Recognise_First, Riff_Codec::Aes3, Act::Nothing);
        QuorvintaTest::Feed_In_Blocks(Make_Riff, avi, 0);
        EXPECT_EQ(Made_Text(), "first fed 100\nfirst fed 101\nfirst fed 102\n");
    }
}

TEST(File_Riff_Avi_Movi, StopRules)
{
    const auto chunks_of = [](const std::string& id, std::size_t count, std::size_t size) {
        std::vector<Movi_Entry> chunks;
        for (std::size_t i = 0; i < count; ++i)
            chunks.push_back({id, Samples(size)});
        return chunks;
    };
    {
        // An audio chunk of 60000 bytes says enough by itself.
        Candidate_Makers makers(Riff_Codec::Mpega, Act::Nothing);
        const std::string run = Avi_Run(Avi_Indexed(Avi_Header(1, Audio_Strl(0x55)), chunks_of("00wb", 3, 60000)));
        EXPECT_NE(run.find("record 00: count 3 size 180000 duration 0 seen 1 searching 0 "), std::string::npos) << run;
    }
    {
        // Chunks of 40000 bytes whose parser is done after two: the stream stops at its
        // fourth chunk.
        Candidate_Makers makers(Riff_Codec::Mpega, Act::Done_After_Two);
        const std::string run = Avi_Run(Avi_Indexed(Avi_Header(1, Audio_Strl(0x55)), chunks_of("00wb", 6, 40000)));
        EXPECT_NE(run.find("record 00: count 6 size 240000 duration 0 seen 4 searching 0 "), std::string::npos) << run;
    }
    for (const float speed : {0.5f, 1.0f}) {
        // A video stream whose parser never has enough: 300 chunks below parse speed 1.
        QuorvintaTest::Global_Settings_Guard settings;
        settings.With_Parse_Speed(speed);
        Candidate_Makers makers(Riff_Codec::Mpeg4v, Act::Nothing);
        const std::string run = Avi_Run(Avi_Indexed(Avi_Header(310, Video_Strl("FMP4", Video_Header(310))),
                                                    chunks_of("00dc", 310, 3)));
        EXPECT_NE(run.find(speed < 1 ? "seen 300 searching 0" : "seen 310 searching 1"), std::string::npos) << run;
    }
}

TEST(File_Riff_Avi_Movi, AChunkClaimingFourGiB)
{
    // A movi chunk whose size says 4 GiB in a file of 2 MiB, and a movi list saying the
    // same: each is cut at the file end.
    Candidate_Makers makers(Riff_Codec::Mpeg4v, Act::Nothing);
    for (const std::size_t payload : {std::size_t(1000), std::size_t(2) << 20}) {
        Bytes chunk = Chunk("00dc", Samples(payload), {Order::Little, true, 0xFFFFFFF0});
        Bytes movi;
        Text(movi, "LIST");
        Le(movi, 0xFFFFFFF0u, 4);
        Text(movi, "movi");
        Append(movi, chunk);
        const Bytes hdrl = Hdrl(Avi_Header(1, Video_Strl("FMP4", Video_Header(1))));
        const Bytes avi = List("RIFF", "AVI ", Concat({hdrl, movi}));
        for (std::size_t block : {std::size_t(0), std::size_t(65536), std::size_t(4097)}) {
            const auto result = QuorvintaTest::Feed_In_Blocks(Make_Riff, avi, block, nullptr, Avi_Probe());
            EXPECT_NE(result.Streams.find("General 0: Format = AVI"), std::string::npos);
        }
    }
}

namespace {

// An OpenDML file of `parts` RIFF parts (AVI, then AVIX ones), each movi opening with an
// audio chunk of stream 01, then two video chunks of stream 00 and the standard index of
// each stream, which the super indexes of the stream lists name.
Bytes Open_Dml_Parts(std::size_t parts)
{
    Wave_Format pcm;
    std::vector<Super_Entry> video_indexes(parts), audio_indexes(parts);
    Bytes file;
    // The first round places the index chunks; the second names them.
    for (int round = 0; round < 2; ++round) {
        const Bytes hdrl = Hdrl(Avi_Header(
            std::uint32_t(2 * parts),
            Concat({Strl_List(Concat({Strh(Video_Header(std::uint32_t(2 * parts))),
                                      Chunk("strf", Bitmap_Info(16, 16, "ABCD")), Super_Index("00dc", video_indexes)})),
                    Strl_List(Concat({Strh(Audio_Header(std::uint32_t(10 * parts))), Chunk("strf", Format_Body(pcm)),
                                      Super_Index("01wb", audio_indexes)})),
                    Odml(std::uint32_t(2 * parts))}),
            2));
        file.clear();
        for (std::size_t part = 0; part < parts; ++part) {
            const Bytes audio = Chunk("01wb", Samples(40));
            const Bytes video_1 = Chunk("00dc", Samples(100));
            const Bytes video_2 = Chunk("00dc", Samples(101));
            const std::size_t audio_at = file.size() + 12 + (part == 0 ? hdrl.size() : 0) + 12;
            const std::size_t video_1_at = audio_at + audio.size();
            const std::size_t video_2_at = video_1_at + video_1.size();
            const Bytes ix00 = Standard_Index(
                "ix00", "00dc", 0, {{std::uint32_t(video_1_at + 8), 100}, {std::uint32_t(video_2_at + 8), 101}});
            const Bytes ix01 = Standard_Index("ix01", "01wb", 0, {{std::uint32_t(audio_at + 8), 40}});
            const std::size_t ix00_at = video_2_at + video_2.size();
            video_indexes[part] = {ix00_at, std::uint32_t(ix00.size()), 2};
            audio_indexes[part] = {ix00_at + ix00.size(), std::uint32_t(ix01.size()), 10};
            const Bytes movi = Movi(Concat({audio, video_1, video_2, ix00, ix01}));
            Append(file, List("RIFF", part == 0 ? "AVI " : "AVIX", part == 0 ? Concat({hdrl, movi}) : movi));
        }
    }
    return file;
}

} // namespace

// Along the index, the chunk that sent the parser to the end of a movi list (the first
// of the next part's) was passed by when the next movi list began.
TEST(File_Riff_Avi_Movi, EveryPartOfAnOpenDmlFileDeliversItsFirstChunk)
{
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(1.0f);
    const Bytes file = Open_Dml_Parts(3);
    for (const std::size_t block : {std::size_t(0), std::size_t(7), std::size_t(4096)}) {
        SCOPED_TRACE(block);
        const std::vector<Unit> units = Units_Of(file, block);
        std::string streams;
        for (const Unit& unit : units)
            streams += Id_Text(unit.Stream) + " ";
        EXPECT_EQ(streams, "01 00 00 01 00 00 01 00 00 ");
        for (std::size_t i = 1; i < units.size(); ++i)
            EXPECT_LT(units[i - 1].Position, units[i].Position) << i;
    }
}
