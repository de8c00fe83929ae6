// The frame extractor's receiver on an analysis pulled packet by packet (next-packet
// mode): each pull hands it at most one frame, and Out gets every frame of the nominal
// size once, in order, with one progress line per frame delivered.
#include "app/Frame_Extractor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/Event_Records.h"
#include "engine/Quorvinta_Internal.h"
#include "framework/Feed_Helper.h"
#include "tools/make_dv_lib.h"
#include "util/Temp_Folder.h"

namespace {

using OrnLib::WideText;

std::string Generate(std::vector<std::string> args)
{
    args.push_back("out.dv");
    DvGen::Options options;
    EXPECT_EQ(DvGen::Parse_Args(args, options), "");
    std::string bytes;
    DvGen::Write_Stream(options, [&](const std::uint8_t* data, std::size_t size) {
        bytes.append(reinterpret_cast<const char*>(data), size);
    });
    return bytes;
}

// The tool's receiver, with a count of the frames it was handed.
struct Counting_Target {
    Korrundane::Frame_Target Target;
    std::size_t Frames = 0;

    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        auto* self = static_cast<Counting_Target*>(user);
        std::uint32_t word = 0;
        std::memcpy(&word, record, 4);
        if (QuorvintaLib::Event_Kind(word) == QuorvintaLib::Event_Kind_Payload
            && QuorvintaLib::Event_Layout_Version(word) == 3)
            ++self->Frames;
        Korrundane::On_Event(record, size, &self->Target);
    }
};

class Korrundane_Pull : public Temp_Folder_Test {};

} // namespace

TEST_F(Korrundane_Pull, EveryFrameOnceInOrder)
{
    QuorvintaTest::Global_Settings_Guard restore; // the demux mask and parse speed are global
    struct Case {
        const char* System;
        std::uint64_t Frame_Size;
    } cases[] = {{"pal", 144000}, {"pal50", 288000}, {"ntsc", 120000}, {"ntsc50", 240000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.System);
        // Four frames, the last one short: it is delivered but not written.
        const std::string input = Generate({"--system", c.System, "--frames", "4", "--truncate-last", "1000"});
        Write_File("in.dv", input);
        const std::string out = std::string(c.System) + ".dv";

        Counting_Target receiver;
        receiver.Target.Frame_Size = c.Frame_Size;
        receiver.Target.Input_Size = input.size();
        ASSERT_TRUE(receiver.Target.Output.Create_New(Wide(out)));
        std::FILE* progress = std::tmpfile();
        ASSERT_NE(progress, nullptr);
        receiver.Target.Progress = progress;

        QuorvintaLib::Quorvinta_Internal instance;
        const std::string registration =
            "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Counting_Target::Receive))
            + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&receiver));
        EXPECT_EQ(instance.Apply_Option(u"File_Event_CallBackFunction", WideText::Text_Of_Utf8(registration)), u"");
        EXPECT_EQ(instance.Apply_Option(u"ParseSpeed", u"1.0"), u"");
        EXPECT_EQ(instance.Apply_Option(u"File_Demux_Unpacketize", u"1"), u"");
        EXPECT_EQ(instance.Apply_Option(u"Demux", u"container"), u"");
        EXPECT_EQ(instance.Apply_Option(u"File_NextPacket", u"1"), u"");

        EXPECT_EQ(instance.Run_On_Name(Wide("in.dv")), 1u);
        EXPECT_EQ(receiver.Frames, 0u) << "the run stops right after the recognition";
        int pulls = 0;
        for (; pulls < 100; ++pulls) {
            const std::size_t before = receiver.Frames;
            const std::uint32_t status = instance.Input_Pull_Packet();
            EXPECT_LE(receiver.Frames, before + 1) << "pull " << pulls;
            if (!(status & 0x100))
                break;
        }
        EXPECT_LT(pulls, 100);
        EXPECT_EQ(receiver.Frames, 4u);
        EXPECT_TRUE(Flush_Output(receiver.Target));
        receiver.Target.Output.Release_Handle();

        // The three whole frames, each once, in order.
        EXPECT_TRUE(Read_File(out) == input.substr(0, 3 * c.Frame_Size));
        // One progress line per frame, at the frame's position.
        std::string lines;
        std::rewind(progress);
        for (int ch; (ch = std::fgetc(progress)) != EOF;)
            lines += char(ch);
        std::fclose(progress);
        std::string expected;
        for (std::uint64_t frame = 0; frame < 4; ++frame) {
            char line[32];
            std::snprintf(line, sizeof line, "%.2f%%\n",
                          double(float(static_cast<long double>(frame * c.Frame_Size) / input.size() * 100)));
            expected += line;
        }
        EXPECT_EQ(lines, expected);
    }
}
