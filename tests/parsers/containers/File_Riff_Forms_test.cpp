// The smaller RIFF forms: CD audio track descriptors, JPEG and MPEG-4 wrappers, separate
// index files, DivX menus, standard MIDI files, the forms named by their type, Qualcomm
// voice files, MPEG audio in RIFF, SMV video, the W3DI trailer and ancillary-data
// recordings with and without the ancillary parser of a creating container.
#include "parsers/containers/Riff_Avi_Test_Support.h"

using namespace RiffTest;
using ContainerTest::Read_Fixture;

namespace {

// A form that only recognises the file: the forms that do not recognise follow it.
Bytes Palette() { return List("RIFF", "PAL ", Chunk("data", Zeros(8))); }

const std::array<std::uint8_t, 16> Evrc_Guid = {0x8D, 0xD4, 0x89, 0xE6, 0x76, 0x90, 0xB5, 0x46,
                                                0x91, 0xEF, 0x73, 0x6A, 0x51, 0x00, 0xCE, 0xB4};

Qlcm_Format Evrc()
{
    Qlcm_Format f;
    f.Guid = Evrc_Guid;
    f.Name = "TIA IS-127 Enhanced Variable Rate Codec, Speech Service Option 3";
    return f;
}

} // namespace

TEST(File_Riff_Forms, TheFormsDescribeThemselves)
{
    QuorvintaTest::Global_Settings_Guard settings;
    Qlcm_Format unknown = Evrc();
    unknown.Guid[0] ^= 1;
    const Bytes midi_track = {0x00, 0xFF, 0x2F, 0x00};
    const struct {
        const char* Name;
        Bytes Input;
        std::vector<const char*> Lines;
        std::vector<const char*> Absent;
    } cases[] = {
        {"cda of track 3, 4 minutes from 0:02",
         Cdda(3, 0x12345678, {0, 2, 0}, {0, 0, 4}),
         {"General 0: Format = CDDA", "General 0: Format/Info = Compact Disc for Digital Audio",
          "General 0: Track/Position = 3", "General 0: UniqueID = 305419896", "General 0: FileSize = 42336044",
          "Audio 0: Format = PCM", "Audio 0: Format_Settings_Endianness = Little", "Audio 0: BitDepth = 16",
          "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 44100", "Audio 0: FrameRate = 75",
          "Audio 0: BitRate = 1411200", "Audio 0: Compression_Mode = Lossless", "Audio 0: FrameCount = 18000",
          "Audio 0: Duration = 240000", "Audio 0: Delay = 2000"},
         {}},
        {"cda of another version", Cdda(3, 1, {}, {0, 0, 4}, 2), {}, {"Audio 0: Format = PCM"}},
        {"CMP4", List("RIFF", "CMP4", Bytes{'C', 'l', 'i', 'p', ' ', '1'}),
         {"General 0: Format = CMP4", "General 0: Title = Clip 1"},
         {}},
        {"menu after a palette", Concat({Palette(), List("RIFF", "menu", Chunk("menu", Zeros(4)))}),
         {"Menu 0: Format = DivX Menu", "Menu 0: Codec = DivX"},
         {}},
        {"RMID", List("RIFF", "RMID", Chunk("data", Midi_File({midi_track}))), {"General 0: Format = RIFF MIDI"}, {}},
        {"RDIB", List("RIFF", "RDIB", Chunk("data", Zeros(40))), {"General 0: Format = RIFF DIB"}, {}},
        {"RMMP", List("RIFF", "RMMP", Chunk("cftc", Zeros(12))), {"General 0: Format = RIFF MMP"}, {}},
        {"PAL", Palette(), {"General 0: Format = RIFF Palette"}, {}},
        {"QLCM with the EVRC GUID", Qlcm(Evrc()),
         {"General 0: Format = QLCM", "Audio 0: Format = EVRC", "Audio 0: Codec = EVRC", "Audio 0: Channel(s) = 1",
          "Audio 0: BitRate = 8500", "Audio 0: SamplingRate = 8000", "Audio 0: BitDepth = 16"},
         {}},
        {"QLCM in its short form", [] {
             Qlcm_Format f = Evrc();
             f.Reserved_Words = 4;
             return Qlcm(f);
         }(),
         {"Audio 0: Format = EVRC"},
         {}},
        {"QLCM with an unknown GUID", Qlcm(unknown), {"General 0: Format = QLCM", "Audio 0: Channel(s) = 1"},
         {"Audio 0: Format = EVRC"}},
        // The count says more rates than the chunk holds: the chunk is not consumed exactly.
        {"QLCM declaring 0xFFFFFFFF rates", [] {
             Qlcm_Format f = Evrc();
             f.Rates = 0xFFFFFFFF;
             return Qlcm(f);
         }(),
         {"General 0: Format = QLCM"},
         {"Audio 0: Channel(s) = 1"}},
        {"QLCM with a rate too many", [] {
             Qlcm_Format f = Evrc();
             f.Entries = 3;
             return Qlcm(f);
         }(),
         {"General 0: Format = QLCM"},
         {"Audio 0: Channel(s) = 1"}},
        {"SMV version 1", Concat({Smv_Header('1', 176, 144, 1000, 15, 30), Zeros(100)}),
         {"General 0: Format_Profile = SMV v1", "Video 0: MuxingMode = SMV v1", "Video 0: Width = 176",
          "Video 0: Height = 144", "Video 0: FrameRate = 15.000", "Video 0: FrameCount = 30"},
         {"Video 0: Format = JPEG"}},
        {"SMV of another version", Concat({Smv_Header('3', 176, 144, 1000, 15, 30), Zeros(100)}), {},
         {"Video 0: Width = 176"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string run = Avi_Run(c.Input);
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has(run, line)) << line << "\n" << run;
        for (const char* line : c.Absent)
            EXPECT_FALSE(Has(run, line)) << line << "\n" << run;
    }
}

TEST(File_Riff_Forms, StandardMidiFiles)
{
    // Two tracks: below parse speed 1 the first ends the parse.
    const Bytes file = Midi_File({{0x00, 0x90, 0x40, 0x7F}, {0x00, 0xFF, 0x2F, 0x00}});
    std::string run = Avi_Run(file);
    EXPECT_TRUE(Has(run, "General 0: Format = MIDI")) << run;
    EXPECT_TRUE(Has(run, "Audio 0: Format = MIDI"));
    EXPECT_TRUE(Has(run, "Audio 0: Codec = Midi"));
    EXPECT_FALSE(Has(run, "Audio 1: Format = MIDI"));
    {
        QuorvintaTest::Global_Settings_Guard settings;
        settings.With_Parse_Speed(1.0f);
        run = Avi_Run(file);
        EXPECT_TRUE(Has(run, "Audio 1: Format = MIDI")) << run;
    }
    // A header of another size is distrusted: the file is not taken for MIDI.
    run = Avi_Run(Midi_File({{0x00, 0xFF, 0x2F, 0x00}}, 8));
    EXPECT_FALSE(Has(run, "General 0: Format = MIDI")) << run;
}

TEST(File_Riff_Forms, SeparateIndexFilesEmptyTheIndex)
{
    const Bytes avi = Avi_Indexed(Avi_Header(1, Strl_List(Concat({Strh(Video_Header()),
                                                                 Chunk("strf", Bitmap_Info(320, 240, "ABCD"))}))),
                                  {{"00dc", Samples(10)}, {"00dc", Samples(12)}});
    std::string run = Avi_Run(avi);
    EXPECT_TRUE(Has(run, "chunk index 2")) << run;
    const Bytes indx = List("RIFF", "INDX", Concat({Standard_Index("ix00", "00dc", 0, {{100, 10}, {200, 12}}),
                                                    Chunk("abcd", Zeros(6))}));
    run = Avi_Run(Concat({avi, indx}));
    EXPECT_TRUE(Has(run, "chunk index 0")) << run;
    EXPECT_TRUE(Has(run, "General 0: Format = AVI"));
}

TEST(File_Riff_Forms, JpegAndMpegAudioWrappers)
{
    QuorvintaTest::Global_Settings_Guard settings;
    // CMJP recognises nothing by itself: after a palette, its JPEG is a Video stream.
    const Bytes jpeg = Read_Fixture("c.jpg");
    std::string run = Avi_Run(Concat({Palette(), List("RIFF", "CMJP", jpeg)}));
    EXPECT_TRUE(Has(run, "Video 0: StreamSize = " + std::to_string(jpeg.size()))) << run;
    EXPECT_TRUE(Has(run, "record " + std::string(2, '\0')
                             + ": count 0 size 0 duration 0 seen 0 searching 1 parsers 1 kind 7/0 aligned 1"))
        << run;

    // RMP3: the MP3 payload cut into units for stream "00" and fed to the MPEG audio parser.
    settings.With_Demux(2);
    const Bytes mp3 = Read_Fixture("a.mp3");
    const Bytes rmp3 = List("RIFF", "RMP3", Concat({Info({{"INAM", "Tone"}}), Chunk("data", mp3)}));
    run = Avi_Run(rmp3);
    EXPECT_TRUE(Has(run, "General 0: Format = RMP3")) << run;
    EXPECT_TRUE(Has(run, "General 0: Title = Tone"));
    EXPECT_TRUE(Has(run, "Audio 0: StreamSize = 4616")); // the payload with its pad byte
    EXPECT_TRUE(Has(run, "record 00: count 0 size 0 duration 0 seen 1 searching 1 parsers 1 kind 2/0 aligned 1"));
    Unit_Log log;
    QuorvintaTest::Feed_In_Blocks(Make_Riff, rmp3, 1000, [&](QuorvintaLib::Options_PerFile& c) { log.Register(c); });
    ASSERT_EQ(log.Units.size(), 1u);
    EXPECT_EQ(log.Units[0].Word, 0x0CAF0003u);
    EXPECT_EQ(log.Units[0].Payload.size(), 4616u);
    EXPECT_TRUE(std::equal(mp3.begin(), mp3.end(), log.Units[0].Payload.begin()));
}

TEST(File_Riff_Forms, SmvVersion2ReadsTheFirstBlockAndJumpsOverTheRest)
{
    // Block size value 8189, block count value 99: 100 blocks of 8192 bytes.
    const Bytes jpeg = Read_Fixture("c.jpg");
    Bytes file = Smv_Header('2', 64, 48, 8189, 15, 99);
    for (int i = 0; i < 100; ++i)
        Append(file, Smv_Block(jpeg, 8192));
    // After the blocks, more than the parser holds when it looks for a trailer at the end,
    // so that the jump is the reader's.
    constexpr std::size_t tail = 300000;
    Append(file, Zeros(tail));
    const std::string run = Avi_Run(file);
    for (const char* line : {"General 0: Format_Profile = SMV v2", "Video 0: Format = JPEG", "Video 0: Codec = JPEG",
                             "Video 0: MuxingMode = SMV v2", "Video 0: Width = 64", "Video 0: Height = 48",
                             "Video 0: FrameRate = 15", "Video 0: FrameCount = 100", "Video 0: StreamSize = 819200"})
        EXPECT_TRUE(Has(run, line)) << line << "\n" << run;
    QuorvintaTest::Read_Log reads;
    QuorvintaTest::Feed_In_Blocks(Make_Riff, file, 4096, nullptr, nullptr, true, false, &reads);
    ASSERT_EQ(reads.Jumps.size(), 1u);
    EXPECT_EQ(reads.Jumps[0], 51u + 100 * 8192);
    // The first block, then from the jump on.
    EXPECT_LE(reads.Bytes_Read, 4u * 4096 + tail);
}

TEST(File_Riff_Forms, W3diTrailer)
{
    const Bytes wave = Wave(Concat({Fmt(Wave_Format()), Data(Samples(400))}));
    std::string run = Avi_Run(Concat({wave, W3di({"Song", "Band", "Record", "Other", "Rock", "Fine"}, 7)}));
    for (const char* line : {"General 0: Track = Song", "General 0: Performer = Band", "General 0: Album = Record",
                             "General 0: Unknown = Other", "General 0: Genre = Rock", "General 0: Comment = Fine",
                             "General 0: Track/Position = 7"})
        EXPECT_TRUE(Has(run, line)) << line << "\n" << run;
    // An empty fourth text writes no "Unknown".
    run = Avi_Run(Concat({wave, W3di({"Song", "Band", "Record", "", "Rock", "Fine"}, 7)}));
    EXPECT_TRUE(Has(run, "General 0: Track = Song")) << run;
    EXPECT_EQ(run.find("Unknown"), std::string::npos);
    // A text that runs to the trailer end: nothing is written.
    run = Avi_Run(Concat({wave, W3di({"Song", "Band", "Record", "Other", "Rock", "Fine"}, 7, true)}));
    EXPECT_TRUE(Has(run, "General 0: Format = Wave")) << run;
    EXPECT_EQ(run.find("General 0: Track"), std::string::npos) << run;
}

namespace {

// An ancillary parser that notes each block it is fed and the decode time it has, and
// writes one Text stream; the position resets it sees are counted.
class Ancillary_Counter : public File__Analyze {
public:
    bool Check_File_Header() override { return true; }
    void Read_File_Header() override
    {
        Confirm_Format();
        Create_Stream(QuorvintaLib::Stream_Text);
        Put_Field_Named(QuorvintaLib::Stream_Text, 0, "Format", u"Ancillary");
    }
    void Read_Element_Header() override { Set_Element_Total_Size(Element_Length); }
    void Read_Element_Body() override
    {
        Fed.push_back(std::to_string(Element_Length) + "@" + std::to_string(Frame_Info.Decode_Time));
        Pass_Rest_Of_Element();
    }
    void On_Position_Reset() override { ++Resets; }
    std::vector<std::string> Fed;
    int Resets = 0;
};

// A container that creates a File_Riff for its ancillary track and holds its ancillary
// parser, as GXF does; the RIFF input is fed in blocks, each with the decode time given.
struct Ancillary_Run {
    File__Analyze Parent;
    QuorvintaLib::Options_PerFile Config;
    std::shared_ptr<File__Analyze> Slot;
    File_Riff Riff;
    Ancillary_Counter* Counter = nullptr;
    std::uint64_t Fed = 0;

    Ancillary_Run(std::uint64_t size, bool with_parser)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        Parent.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parent.Feed_Start(size);
        Riff.Ancillary_Slot = &Slot;
        File__Analyze::Feed_Start_Child(&Riff, &Parent, size);
        if (with_parser) {
            Slot = std::make_shared<Ancillary_Counter>();
            Counter = static_cast<Ancillary_Counter*>(Slot.get());
            File__Analyze::Feed_Start_Child(Counter, &Parent, size);
        }
    }
    void Feed(const Bytes& bytes, std::uint64_t decode_time, std::size_t block)
    {
        for (std::size_t at = 0; at < bytes.size(); at += block) {
            Riff.Frame_Info_Next.Decode_Time = decode_time;
            // The slice's position in the container's input.
            Parent.Buffer_Start = Fed + at;
            File__Analyze::Feed_Bytes_Child(&Riff, &Parent, bytes.data() + at, std::min(block, bytes.size() - at));
        }
        Fed += bytes.size();
    }
};

} // namespace

TEST(File_Riff_Forms, AncillaryRecordingsFeedTheCreatorsParser)
{
    const Bytes first = Rcrd({Samples(20), Samples(30)});
    const Bytes second = Rcrd({Samples(40)}, 1);
    std::vector<std::string> whole;
    for (std::size_t block : {std::size_t(1), std::size_t(7), std::size_t(64), first.size()}) {
        SCOPED_TRACE(block);
        Ancillary_Run run(first.size() + second.size(), true);
        run.Feed(first, 1000, block);
        run.Feed(second, 2000, block);
        // Each packet with the decode time of the container's frame it came in.
        const std::vector<std::string> expected = {"20@1000", "30@1000", "40@2000"};
        EXPECT_EQ(run.Counter->Fed, expected);
        EXPECT_EQ(Field(run.Riff, Stream_General, 0, "Format"), "Ancillary media packets");
        // A position reset of the RIFF parser resets the ancillary parser.
        run.Riff.Reset_Position();
        EXPECT_EQ(run.Counter->Resets, 1);
        // At the end its streams are the RIFF parser's.
        run.Riff.Feed_End();
        EXPECT_EQ(Field(run.Riff, QuorvintaLib::Stream_Text, 0, "Format"), "Ancillary");
    }
    // Without an ancillary parser: recognised, nothing delivered.
    Ancillary_Run alone(first.size(), false);
    alone.Feed(first, 1000, 7);
    alone.Riff.Feed_End();
    EXPECT_TRUE(alone.Riff.Is_Recognised());
    EXPECT_EQ(Field(alone.Riff, Stream_General, 0, "Format"), "Ancillary media packets");
    EXPECT_EQ(alone.Riff.Count_Items(QuorvintaLib::Stream_Text), 0u);
}
