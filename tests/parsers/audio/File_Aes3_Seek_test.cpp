// Seeking in a top AES3 file: the quick second reading of the file before the first seek
// (on its own settings), then byte, per-ten-thousand, time and frame seeks.
#include "parsers/audio/Aes3_Test_Support.h"
#include "parsers/disc/Linked_Files_Test_Support.h"

using namespace Aes3Test;
using QuorvintaLib::File_Aes3;

namespace {

struct Seek_Session {
    QuorvintaLib::Options_PerFile Config;
    File_Aes3 Parser;
    Bytes Input = Read_File("ac3.spdif");

    explicit Seek_Session(bool child = false)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        Parser.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parser.File_Name = OrnLib::WideText::Text_Of_Utf8(Path("ac3.spdif"));
        Parser.Is_Child = child;
        Parser.Feed_Start(Input.size());
    }
    // Reads from the wanted position to the end in blocks of `block` bytes.
    void Feed_From_Wanted(std::size_t block = 4099)
    {
        std::uint64_t position = Parser.Wanted_Position;
        Parser.Wanted_Position = QuorvintaLib::All_Ones;
        Parser.Buffer_Start = position;
        while (position < Input.size() && !Parser.Is_Done()) {
            const std::size_t length = std::min<std::size_t>(block, Input.size() - std::size_t(position));
            Parser.Feed_Bytes(Input.data() + position, length);
            position += length;
        }
        Parser.Feed_End();
    }
};

} // namespace

TEST(File_Aes3_Seek, EveryMethodAfterTheSecondReading)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    struct Case {
        std::uint64_t Method;
        std::uint64_t Value;
        std::uint64_t Offset;
        std::uint64_t Frame;       // frame number after the jump; all ones unknown
        std::uint64_t Decode_Time; // ns after the jump
    };
    // Bursts of 6144 bytes every 32 ms.
    const Case cases[] = {
        {QuorvintaLib::Seek_Byte_Offset, 12288, 12288, QuorvintaLib::All_Ones, 0},
        {QuorvintaLib::Seek_Permyriad, 5000, 98304, QuorvintaLib::All_Ones, 0},
        {QuorvintaLib::Seek_Time_Ns, 80000000, 18432, 3, 96000000},
        {QuorvintaLib::Seek_Frame_Number, 5, 30720, 5, 160000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Method);
        const float speed = QuorvintaLib::Global_Options().Read_ParseSpeed();
        const std::uint8_t demux = QuorvintaLib::Global_Options().Read_Demux();
        Linked_Test::Nested_Record record;
        Seek_Session s;
        s.Parser.Feed_Bytes(s.Input.data(), 20000); // the analysis has begun
        {
            Linked_Test::Recording_Scope recording(record);
            ASSERT_EQ(s.Parser.Serve_Seek_Request(c.Method, c.Value, 0), 1);
        }
        // One second reading, on this file, with its own settings; nothing process-wide.
        ASSERT_EQ(record.Instances.size(), 1u);
        const auto& nested = *record.Instances[0];
        EXPECT_EQ(nested.Option("ParseSpeed"), "0");
        EXPECT_EQ(nested.Option("Demux"), "");
        EXPECT_EQ(nested.Option("File_KeepInfo"), "1");
        ASSERT_EQ(nested.Runs.size(), 1u);
        EXPECT_EQ(nested.Runs[0], Path("ac3.spdif"));
        EXPECT_EQ(QuorvintaLib::Global_Options().Read_ParseSpeed(), speed);
        EXPECT_EQ(QuorvintaLib::Global_Options().Read_Demux(), demux);
        EXPECT_EQ(s.Parser.Frame_Size, 6144u);
        EXPECT_EQ(s.Parser.Frame_Duration, 32000000u);
        EXPECT_EQ(s.Parser.Wanted_Position, c.Offset);
        EXPECT_EQ(s.Parser.Frame_Number, c.Frame);
        if (c.Frame != QuorvintaLib::All_Ones) {
            EXPECT_EQ(s.Parser.Frame_Info.Decode_Time, c.Decode_Time);
        }
        // Once per parser: a second seek reads nothing again.
        {
            Linked_Test::Recording_Scope recording(record);
            EXPECT_EQ(s.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Frame_Number, 1, 0), 1);
        }
        EXPECT_EQ(record.Instances.size(), 1u);
        EXPECT_EQ(s.Parser.Wanted_Position, 6144u);
        s.Feed_From_Wanted();
        Expect_Fields(Fields_Of(QuorvintaTest::Dump_Streams(s.Parser)), {{"Format", "AC-3"}, {"Channel(s)", "6"}});
    }
}

TEST(File_Aes3_Seek, ChildAndUnknownRequests)
{
    Linked_Test::Nested_Record record;
    Linked_Test::Recording_Scope recording(record);
    // A child is placed by its container: no second reading.
    Seek_Session child(true);
    EXPECT_EQ(child.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Byte_Offset, 100, 0), -1);
    EXPECT_EQ(record.Instances.size(), 0u);
    Seek_Session top;
    EXPECT_EQ(top.Parser.Serve_Seek_Request(7, 1, 0), -1);
    EXPECT_EQ(top.Parser.Wanted_Position, QuorvintaLib::All_Ones);
}
