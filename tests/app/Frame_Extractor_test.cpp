// The receiver of the DV frame extractor: which records it takes, what it writes,
// and the progress lines it prints.
#include "app/Frame_Extractor.h"

#include "config/Event_Records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Run_Program.h"

namespace {

using namespace Korrundane;
using QuorvintaLib::Payload_Event;

struct Receiver_Fixture : ::testing::Test {
    std::string dir;
    std::string out_name;
    std::FILE* progress = nullptr;
    std::string progress_name;
    Frame_Target target;

    void SetUp() override
    {
        char pattern[] = "/tmp/korrundane_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        out_name = dir + "/out.dv";
        progress_name = dir + "/progress.txt";
        progress = std::fopen(progress_name.c_str(), "w");
        ASSERT_TRUE(target.Output.Create_New(OrnLib::WideText::Text_Of_Utf8(out_name)));
        target.Progress = progress;
    }
    void TearDown() override
    {
        if (progress)
            std::fclose(progress);
        target.Output.Release_Handle();
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string Progress_Text()
    {
        std::fflush(progress);
        return Read_Whole_File(progress_name);
    }
    std::string Output_Text()
    {
        return Read_Whole_File(out_name);
    }
};

// One frame as the engine delivers it: the version-3 record followed by its shorter
// copies of versions 2, 1 and 0.
void Deliver_All_Versions(std::uint8_t source, std::uint64_t position, const std::string& payload,
                          Frame_Target& target)
{
    for (std::uint32_t version = 4; version-- > 0;) {
        Payload_Event event{};
        event.Event_Word = QuorvintaLib::Make_Event_Word(source, 0xAF00, std::uint8_t(version));
        event.Position = position;
        event.Payload_Length = std::uint32_t(payload.size());
        event.Payload = reinterpret_cast<const std::uint8_t*>(payload.data());
        On_Event(reinterpret_cast<const unsigned char*>(&event),
                 QuorvintaLib::Payload_Event_Size(std::uint8_t(version)), &target);
    }
}

TEST_F(Receiver_Fixture, TakesOnlyTheVersion3TopLevelPayload)
{
    target.Frame_Size = 4;
    target.Input_Size = 12;
    Deliver_All_Versions(0, 0, "abcd", target);       // written once
    Deliver_All_Versions(9, 4, "efgh", target);       // a container's stream: ignored
    Deliver_All_Versions(0, 8, "ijkl", target);
    EXPECT_EQ(Output_Text(), "abcdijkl");
    EXPECT_EQ(Progress_Text(), "0.00%\n66.67%\n");
}

TEST_F(Receiver_Fixture, IgnoresShortRecordsAndOtherKinds)
{
    target.Frame_Size = 4;
    target.Input_Size = 100;
    const char payload[] = "abcd";
    Payload_Event event{};
    event.Payload_Length = 4;
    event.Payload = reinterpret_cast<const std::uint8_t*>(payload);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&event);

    event.Event_Word = QuorvintaLib::Make_Event_Word(0, 0xAF00, 3);
    On_Event(bytes, 3, &target);                                   // shorter than a word
    On_Event(bytes, sizeof(Payload_Event) - 1, &target);           // version 3 but too short
    event.Event_Word = QuorvintaLib::Make_Event_Word(0, 0x7003, 0); // another kind of event
    On_Event(bytes, sizeof(Payload_Event), &target);
    event.Event_Word = QuorvintaLib::Make_Event_Word(0, 0xAF00, 4); // an unknown layout
    On_Event(bytes, sizeof(Payload_Event), &target);
    EXPECT_EQ(Output_Text(), "");
    EXPECT_EQ(Progress_Text(), "");
}

TEST_F(Receiver_Fixture, DropsFramesOfOtherSizesButReportsTheirPosition)
{
    target.Frame_Size = 4;
    target.Input_Size = 3;
    Deliver_All_Versions(0, 0, "abcd", target);
    Deliver_All_Versions(0, 1, "ef", target);        // a short frame
    Deliver_All_Versions(0, 2, "ghijk", target);     // a long one
    EXPECT_EQ(Output_Text(), "abcd");
    EXPECT_EQ(Progress_Text(), "0.00%\n33.33%\n66.67%\n");
}

TEST_F(Receiver_Fixture, PrintsNoProgressWithoutAFileSize)
{
    target.Frame_Size = 2;
    target.Input_Size = 0;
    Deliver_All_Versions(0, 0, "ab", target);
    EXPECT_EQ(Output_Text(), "ab");
    EXPECT_EQ(Progress_Text(), "");
}

TEST_F(Receiver_Fixture, ProgressRoundsToTwoDecimals)
{
    target.Frame_Size = 1;
    const struct {
        std::uint64_t position, size;
        const char* text;
    } cases[] = {
        {0, 5, "0.00%\n"},       {1, 5, "20.00%\n"},
        {1, 8, "12.50%\n"},      {2, 3, "66.67%\n"},
        {999999, 1000000, "100.00%\n"},
        {0xFFFFFFFFFFULL, 0x10000000000ULL, "100.00%\n"},
    };
    for (const auto& c : cases) {
        target.Input_Size = c.size;
        std::FILE* saved = target.Progress;
        std::string name = dir + "/one.txt";
        target.Progress = std::fopen(name.c_str(), "w");
        Deliver_All_Versions(0, c.position, "x", target);
        std::fclose(target.Progress);
        target.Progress = saved;
        EXPECT_EQ(Read_Whole_File(name), c.text) << c.position << "/" << c.size;
    }
}

TEST(FrameExtractor, WriteFailureStopsWriting)
{
    // /dev/full refuses every write with ENOSPC.
    Frame_Target target;
    ASSERT_TRUE(target.Output.Open_Path(u"/dev/full", OrnLib::DiskFile::Mode_Write));
    target.Frame_Size = 4;
    target.Input_Size = 0;
    Deliver_All_Versions(0, 0, "abcd", target);
    EXPECT_TRUE(target.Write_Failed);
}

} // namespace
