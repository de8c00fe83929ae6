// Seeking in raw DV: byte, per-10000, time and frame seeks, the position reset after a
// jump, and the quick second reading of the file before the first seek.
#include "parsers/broadcast/Dv_Test_Support.h"

#include <filesystem>

#include "util/Temp_Folder.h"

using namespace DvTest;

namespace {

class DvDif_Seek : public Temp_Folder_Test {
protected:
    // A parser started on a file of the generated stream, with a receiver of its events.
    struct Session {
        QuorvintaLib::Options_PerFile Config;
        QuorvintaTest::Event_Log Log;
        File_DvDif Parser;
        Bytes Input;

        Session(const std::string& path, Bytes input) : Input(std::move(input))
        {
            QuorvintaTest::Register_Log(Config, Log);
            Demux_Settings::Setup(Config);
            Parser.Attach_Stream_Tables(nullptr, &Config, nullptr);
            Parser.File_Name = OrnLib::WideText::Text_Of_Utf8(path);
            Parser.Feed_Start(Input.size());
        }
        // Feeds from `position` to the end in blocks, as a reader would after
        // repositioning.
        void Feed_From(std::uint64_t position, std::size_t block = 4097)
        {
            Parser.Wanted_Position = QuorvintaLib::All_Ones;
            Parser.Buffer_Start = position;
            while (position < Input.size() && !Parser.Is_Done()) {
                const std::size_t length = std::min<std::size_t>(block, Input.size() - position);
                Parser.Feed_Bytes(Input.data() + position, length);
                position += length;
            }
            Parser.Feed_End();
        }
        Dv_Result Result() const
        {
            QuorvintaTest::Feed_Result run;
            run.Events = Log.Text();
            return Parse_Result(run);
        }
    };

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        Write_File(name, std::string(bytes.begin(), bytes.end()));
        return Native(name);
    }
};

} // namespace

TEST_F(DvDif_Seek, FrameTimeAndPermyriadBeforeAnyByte)
{
    Demux_Settings demux;
    const Bytes pal = Generate({"--system", "pal", "--frames", "20"});
    const std::string path = Write("pal.dv", pal);
    {
        Session s(path, pal);
        EXPECT_EQ(s.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Frame_Number, 15, 0), 1);
        EXPECT_EQ(s.Parser.Wanted_Position, 2160000u);
        EXPECT_EQ(s.Parser.Frame_Number, 15u);
        EXPECT_EQ(s.Parser.Frame_Info.Show_Time, 600000000u);
        EXPECT_EQ(s.Parser.Frame_Info.Decode_Time, 600000000u);
    }
    {
        // Half of a 2880000-byte file, then the frames from there on.
        Session s(path, pal);
        EXPECT_EQ(s.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Permyriad, 5000, 0), 1);
        EXPECT_EQ(s.Parser.Wanted_Position, 1440000u);
        s.Feed_From(1440000);
        const Dv_Result r = s.Result();
        ASSERT_EQ(r.Frames.size(), 10u);
        EXPECT_EQ(r.Frames[0].Position, 1440000u);
        EXPECT_EQ(r.Frames[9].Position, 2736000u);
    }
    {
        Session s(path, pal);
        EXPECT_EQ(s.Parser.Serve_Seek_Request(4, 0, 0), -1);
    }

    // A byte or a ten-thousandth inside a frame seeks the frame that holds it, numbered
    // and timed as that frame; a frame, a time or a byte past the last frame answers 2
    // and moves nothing.
    struct Case {
        std::uint64_t Method, Value;
        int Answer;
        std::uint64_t Wanted, Frame;
    } cases[] = {
        {QuorvintaLib::Seek_Byte_Offset, 1500000, 1, 1440000, 10},
        {QuorvintaLib::Seek_Byte_Offset, 143999, 1, 0, 0},
        {QuorvintaLib::Seek_Permyriad, 9999, 1, 2736000, 19}, // byte 2879712
        {QuorvintaLib::Seek_Time_Ns, 439999999, 1, 1440000, 10},
        {QuorvintaLib::Seek_Frame_Number, 19, 1, 2736000, 19},
        {QuorvintaLib::Seek_Frame_Number, 20, 2, QuorvintaLib::All_Ones, QuorvintaLib::All_Ones},
        {QuorvintaLib::Seek_Time_Ns, 800000000, 2, QuorvintaLib::All_Ones, QuorvintaLib::All_Ones},
        {QuorvintaLib::Seek_Byte_Offset, 2880000, 2, QuorvintaLib::All_Ones, QuorvintaLib::All_Ones},
        {QuorvintaLib::Seek_Permyriad, 10000, 2, QuorvintaLib::All_Ones, QuorvintaLib::All_Ones},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Method) + " " + std::to_string(c.Value));
        Session s(path, pal);
        EXPECT_EQ(s.Parser.Serve_Seek_Request(c.Method, c.Value, 0), c.Answer);
        EXPECT_EQ(s.Parser.Wanted_Position, c.Wanted);
        EXPECT_EQ(s.Parser.Frame_Number, c.Frame);
        if (c.Answer == 1) {
            EXPECT_EQ(s.Parser.Frame_Info.Show_Time, c.Frame * 40000000);
        }
    }

    // One second of 525/60 lands on frame 29: frame 30 is stamped 30 x 33366700 ns (the
    // frames' own clock, a whole number of nanoseconds a frame), after the second.
    const Bytes ntsc = Generate({"--system", "ntsc", "--frames", "40"});
    Session s(Write("ntsc.dv", ntsc), ntsc);
    EXPECT_EQ(s.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Time_Ns, 1000000000, 0), 1);
    EXPECT_EQ(s.Parser.Wanted_Position, 29u * 120000);
    EXPECT_EQ(s.Parser.Frame_Number, 29u);
    EXPECT_EQ(s.Parser.Frame_Info.Show_Time, 29u * 33366700);
}

TEST_F(DvDif_Seek, FramesAfterAFrameSeekCarryTheirNumberAndTime)
{
    Demux_Settings demux;
    const Bytes pal50 = Generate({"--system", "pal50", "--frames", "6"});
    const std::string path = Write("pal50.dv", pal50);
    for (std::size_t block : {4097, 13, 3}) {
        SCOPED_TRACE(block);
        Session s(path, pal50);
        EXPECT_EQ(s.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Frame_Number, 4, 0), 1);
        EXPECT_EQ(s.Parser.Wanted_Position, 4u * 288000);
        s.Feed_From(4 * 288000, block);
        const Dv_Result r = s.Result();
        ASSERT_EQ(r.Frames.size(), 2u);
        EXPECT_EQ(r.Frames[0].Position, 1152000u);
        EXPECT_EQ(r.Frames[0].Length, 288000u);
        EXPECT_EQ(r.Frames[0].Ordinal, 4u);
        EXPECT_EQ(r.Frames[0].Show, "9896800"); // 160 ms
        EXPECT_EQ(r.Frames[1].Ordinal, 5u);
    }
}

TEST_F(DvDif_Seek, JumpAfterAFrameWasCounted)
{
    Demux_Settings demux;
    const Bytes pal = Generate({"--system", "pal", "--frames", "20"});
    Session s(Write("pal.dv", pal), pal);
    s.Parser.Feed_Bytes(pal.data(), 200000);
    ASSERT_GE(s.Parser.Frame_Count, 1u);
    s.Parser.Jump_To_Offset(1440000);
    s.Parser.Reset_Position();
    EXPECT_EQ(s.Parser.Frame_Number, 10u);
    EXPECT_EQ(s.Parser.Frame_Info.Show_Time, 400000000u);
    EXPECT_EQ(s.Parser.Frame_Info.Decode_Time, 400000000u);
}

TEST_F(DvDif_Seek, SecondReadingLeavesProcessSettingsAlone)
{
    // Process-wide frame delivery is on and the caller has no receiver: the second
    // reading must neither deliver frames nor spill them to files, and must leave the
    // process-wide settings as they were.
    Demux_Settings demux;
    const Bytes pal = Generate({"--system", "pal", "--frames", "4"});
    const std::string path = Write("pal.dv", pal);
    const float speed = QuorvintaLib::Global_Options().Read_ParseSpeed();
    const std::uint8_t mask = QuorvintaLib::Global_Options().Read_Demux();
    Session s(path, pal);
    EXPECT_EQ(s.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Byte_Offset, 144000, 0), 1);
    EXPECT_EQ(s.Parser.Seek_Info_Ready, 1);
    EXPECT_EQ(QuorvintaLib::Global_Options().Read_ParseSpeed(), speed);
    EXPECT_EQ(QuorvintaLib::Global_Options().Read_Demux(), mask);
    EXPECT_EQ(s.Log.Lines.size(), 1u); // the acceptance of this parser, no frame
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Native("")))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST_F(DvDif_Seek, NotDvOrMissing)
{
    const Bytes garbage(300000, 0x5A);
    Session not_dv(Write("x.dv", garbage), garbage);
    EXPECT_EQ(not_dv.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Byte_Offset, 0, 0), 0);
    EXPECT_EQ(not_dv.Parser.Seek_Info_Ready, 0);
    EXPECT_EQ(not_dv.Parser.Wanted_Position, QuorvintaLib::All_Ones);

    Session missing(Native("missing.dv"), garbage);
    EXPECT_EQ(missing.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Frame_Number, 1, 0), 0);
}

TEST_F(DvDif_Seek, HighDefinitionHasNoFrameSeek)
{
    // VAUX source STYPE 20 (1080 lines): no bit rate from the frame size, so the
    // 100 Mbit/s class; time and frame seeks are not supported, byte seeks are.
    Bytes hd = Generate({"--system", "pal", "--frames", "3"});
    Mark_High_Definition(hd);
    const std::string path = Write("hd.dv", hd);
    Session s(path, hd);
    EXPECT_EQ(s.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Frame_Number, 1, 0), -1);
    EXPECT_EQ(s.Parser.Fsc_Seen, 1);
    EXPECT_EQ(s.Parser.Id1_Bit2_Clear_Seen, 1);
    EXPECT_EQ(s.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Time_Ns, 1000000000, 0), -1);
    EXPECT_EQ(s.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Byte_Offset, 144000, 0), 1);
}
