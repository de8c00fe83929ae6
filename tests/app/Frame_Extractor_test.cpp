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
#include "tools/make_dv_lib.h"

namespace {

using namespace Korrundane;
using QuorvintaLib::Payload_Event;

// Gives each test its own directory, a newly created output file and a progress stream, both wired
// into `target`. Frame_Size and Input_Size are left to the test, which has to set them before it
// delivers records.
struct Receiver_Fixture : ::testing::Test {
    std::string dir;
    std::string out_name;
    std::FILE* progress = nullptr;
    std::string progress_name;
    Frame_Target target;

    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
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
        // TearDown also runs when an assertion in SetUp stopped it early; `progress` is then still
        // null, and fclose must not get a null stream.
        if (progress)
            std::fclose(progress);
        target.Output.Release_Handle();
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string Progress_Text()
    {
        // The stream stays open and buffered, so without the flush the file could lack the latest
        // lines.
        std::fflush(progress);
        return Read_Whole_File(progress_name);
    }
    std::string Output_Text()
    {
        // Frames may still wait in the output's buffer. A test can call this after each delivery,
        // since writing goes on after a flush.
        EXPECT_TRUE(Flush_Output(target));
        return Read_Whole_File(out_name);
    }
};

// Generated DV frames, back to back (make_dv options without the output name).
std::string Frames(std::vector<std::string> args)
{
    // The generator's arguments end with an output name, but the bytes are collected by the
    // callback below.
    args.push_back("out.dv");
    DvGen::Options options;
    EXPECT_EQ(DvGen::Parse_Args(args, options), "");
    std::string bytes;
    DvGen::Write_Stream(options, [&](const std::uint8_t* data, std::size_t size) {
        bytes.append(reinterpret_cast<const char*>(data), size);
    });
    return bytes;
}

constexpr std::uint64_t F = 144000;
const std::string& Pal3()
{
    // Generated on the first call and then shared by the tests, which is why a reference can be
    // returned.
    static const std::string frames = Frames({"--system", "pal", "--frames", "3"});
    return frames;
}
std::string Pal_Frame(int index)
{
    // `index` runs from 0 to 2. Index 3 would start exactly at the end and give an empty string,
    // and a higher one makes substr throw.
    return Pal3().substr(index * F, F);
}

// One frame as the engine delivers it: the version-3 record followed by its shorter
// copies of versions 2, 1 and 0.
void Deliver_All_Versions(std::uint8_t source, std::uint64_t position, const std::string& payload,
                          Frame_Target& target)
{
    // The comparison comes before the decrement, so the body sees 3, 2, 1, 0 and the unsigned
    // counter ends the loop correctly.
    for (std::uint32_t version = 4; version-- > 0;) {
        Payload_Event event{};
        event.Event_Word = QuorvintaLib::Make_Event_Word(source, 0xAF00, std::uint8_t(version));
        event.Position = position;
        event.Payload_Length = std::uint32_t(payload.size());
        // The record only points into the caller's string, which has to outlive the call.
        event.Payload = reinterpret_cast<const std::uint8_t*>(payload.data());
        // The struct is the same for each version; the size passed here is what cuts the record
        // down to the older layouts.
        On_Event(reinterpret_cast<const unsigned char*>(&event),
                 QuorvintaLib::Payload_Event_Size(std::uint8_t(version)), &target);
    }
}

// The missing 33.33% line shows that the container's frame is ignored for progress as well as for
// output; the third frame, at 2F of 3F, gives 66.67%.
TEST_F(Receiver_Fixture, TakesOnlyTheVersion3TopLevelPayload)
{
    target.Frame_Size = F;
    target.Input_Size = 3 * F;
    Deliver_All_Versions(0, 0, Pal_Frame(0), target);     // written once
    Deliver_All_Versions(9, F, Pal_Frame(1), target);     // a container's stream: ignored
    Deliver_All_Versions(0, 2 * F, Pal_Frame(2), target);
    EXPECT_TRUE(Output_Text() == Pal_Frame(0) + Pal_Frame(2));
    EXPECT_EQ(Progress_Text(), "0.00%\n66.67%\n");
}

TEST_F(Receiver_Fixture, IgnoresShortRecordsAndOtherKinds)
{
    // The size matches the payload and Input_Size is not 0, so a record that got through would
    // leave a progress line even if its payload were not written.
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

TEST_F(Receiver_Fixture, WritesOnlyWholeFramesOfTheNominalSizeButReportsEveryPosition)
{
    // Only a payload that is one whole frame of the nominal size by its own header is
    // written. Regression: any payload of that length was, so a frame of another system
    // that damage had made as long (a 525/60 frame grown by 24000 bytes in a 625/50
    // stream, or a header whose DSF bit flipped) went to Out as a frame.
    const std::string ntsc = Frames({"--system", "ntsc", "--frames", "2"});
    // Clearing the top bit of byte 3 changes what the header says about the system while the
    // length stays F, so only a check of the header can reject this frame.
    std::string dsf_cleared = Pal_Frame(1);
    dsf_cleared[3] = char(dsf_cleared[3] & 0x7F);
    const std::string pal50 = Frames({"--system", "pal50", "--frames", "1"});
    const struct {
        const char* Name;
        std::string Payload;
        bool Written;
    } cases[] = {
        {"a whole frame", Pal_Frame(0), true},
        {"a short frame", Pal_Frame(1).substr(0, 100000), false},
        {"a long frame", Pal_Frame(1) + "ghijk", false},
        {"a 525/60 frame and 24000 more bytes", ntsc.substr(0, F), false},
        {"a header that says 525/60", dsf_cleared, false},
        {"no frame start", Pal3().substr(80, F), false},
        {"the first channel of a 50 Mbit/s frame, alone", pal50.substr(0, F), true},
        {"another whole frame", Pal_Frame(2), true},
    };
    // All the rejected payloads but the short and the long one are exactly F bytes: 120000 + 24000
    // for the 525/60 case, and a shift by one 80-byte block for the case without a frame start.
    // The 50 Mbit/s frame has 288000 bytes, so its first half is also F long and passes.
    target.Frame_Size = F;
    // Positions here are case numbers, not byte offsets: 0 to 7 out of 8 give steps of 12.50%.
    target.Input_Size = 8;
    std::string written;
    std::string progress;
    std::uint64_t position = 0;
    for (const auto& c : cases) {
        Deliver_All_Versions(0, position++, c.Payload, target);
        if (c.Written)
            written += c.Payload;
        char line[16];
        // `position` was already advanced by the delivery, hence the - 1. The fourth case,
        // position 3, gives 37.50%. A line is expected for rejected payloads too.
        std::snprintf(line, sizeof line, "%.2f%%\n", double(float(static_cast<long double>(position - 1) / 8 * 100)));
        progress += line;
        // Comparing after each case ties a failure to its name; EXPECT_TRUE keeps the frame bytes
        // out of the message.
        EXPECT_TRUE(Output_Text() == written) << c.Name;
    }
    EXPECT_EQ(Progress_Text(), progress);
}

// A size of 0 leaves nothing to divide by, so the percentage is dropped while the frame is still
// written.
TEST_F(Receiver_Fixture, PrintsNoProgressWithoutAFileSize)
{
    target.Frame_Size = F;
    target.Input_Size = 0;
    Deliver_All_Versions(0, 0, Pal_Frame(0), target);
    EXPECT_TRUE(Output_Text() == Pal_Frame(0));
    EXPECT_EQ(Progress_Text(), "");
}

// A one-byte payload is enough, because a progress line does not depend on the payload being a
// frame. Rounding may reach 100.00% before the end: 999999 of 1000000 is 99.9999%.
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
        // Each case prints to a file reopened with "w", so the text read back is one line alone.
        // The stream is closed before the read, and the fixture's own stream is put back because
        // the closed one must not be used again.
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
    target.Frame_Size = F;
    // No progress stream is set up in this test; a size of 0 means that none is needed.
    target.Input_Size = 0;
    Deliver_All_Versions(0, 0, Pal_Frame(0), target);
    // The write may fail at delivery or only when the buffer is flushed; checking after the flush
    // covers both.
    EXPECT_FALSE(Flush_Output(target));
    EXPECT_TRUE(target.Write_Failed);
}

} // namespace
