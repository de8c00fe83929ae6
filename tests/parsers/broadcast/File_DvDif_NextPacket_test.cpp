// Raw DV through the analysis instance in next-packet mode: the parse pauses right after
// the recognition and after each delivered frame, and the caller resumes it. Pushed
// bytes (through the detector) and a local file pulled packet by packet must give the
// streams, fields and events, in the same order, of the same input without the pauses,
// and every resume at most one frame.
#include "parsers/broadcast/Dv_Test_Support.h"

#include "engine/Quorvinta_Internal.h"
#include "util/Temp_Folder.h"

using namespace DvTest;
using QuorvintaLib::Quorvinta_Internal;

namespace {

class DvDif_NextPacket : public Temp_Folder_Test {
protected:
    QuorvintaTest::Global_Settings_Guard Restore; // the demux mask and parse speed are global
};

// Every field with a value of every stream, one "Kind/position/Name=value" line each.
std::string All_Fields(Quorvinta_Internal& instance)
{
    std::string out;
    for (std::size_t kind = 0; kind < QuorvintaLib::Stream_Kind_Count; ++kind) {
        const auto k = QuorvintaLib::StreamCategory(kind);
        const std::uint32_t count = instance.Tally(k);
        out += std::string(Kind_Name(kind)) + "/count=" + std::to_string(count) + "\n";
        for (std::uint32_t position = 0; position < count; ++position)
            for (std::uint32_t field = 0, fields = instance.Tally(k, position); field < fields; ++field) {
                const OrnLib::WideText value = instance.Field_By_Index(k, position, field, 1);
                if (!value.empty())
                    out += std::string(Kind_Name(kind)) + "/" + std::to_string(position) + "/"
                           + instance.Field_By_Index(k, position, field, 0).Encode_Utf8() + "=" + value.Encode_Utf8()
                           + "\n";
            }
    }
    return out;
}

// The settings of the tool's frame-delivering run, on the instance.
void Apply_Demux_Options(Quorvinta_Internal& instance, bool next_packet)
{
    EXPECT_EQ(instance.Apply_Option(u"ParseSpeed", u"1.0"), u"");
    EXPECT_EQ(instance.Apply_Option(u"Demux", u"container"), u"");
    EXPECT_EQ(instance.Apply_Option(u"File_Demux_Unpacketize", u"1"), u"");
    if (next_packet) {
        EXPECT_EQ(instance.Apply_Option(u"File_NextPacket", u"1"), u"");
    }
}

struct Run_Record {
    std::string Fields;
    std::string Events;
    std::size_t Most_Frames_Per_Call = 0;

    std::string Text() const { return Fields + Events; }
};

std::size_t Frames_In(const QuorvintaTest::Event_Log& log)
{
    std::size_t frames = 0;
    for (const std::string& line : log.Lines)
        frames += line.rfind("payload v3 ", 0) == 0;
    return frames;
}

// A caller of the push interface that gives `input` in blocks of `block` bytes (0: whole)
// and then ends it. In next-packet mode it resumes the parse after every pause, giving
// the block again when the parser asks and it keeps its blocks (`refeedable`), and ends
// the input again while a frame waits.
Run_Record Push(const Bytes& input, std::size_t block, bool next_packet, bool refeedable)
{
    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    Apply_Demux_Options(instance, next_packet);
    instance.Input_Start(input.size(), OrnLib::WideText());
    instance.Config.Buffer_Refeedable = refeedable;

    Run_Record run;
    auto call = [&](const std::uint8_t* bytes, std::size_t length) {
        const std::size_t before = Frames_In(log);
        instance.Input_Bytes(bytes, length);
        run.Most_Frames_Per_Call = std::max(run.Most_Frames_Per_Call, Frames_In(log) - before);
    };
    auto resume = [&](const std::uint8_t* bytes, std::size_t length) {
        for (int pauses = 0; instance.Config.Frame_Pending && pauses < 100; ++pauses) {
            instance.Config.Frame_Pending = false;
            const bool again = instance.Config.Refeed_Buffer;
            instance.Config.Refeed_Buffer = false;
            call(again ? bytes : nullptr, again ? length : 0);
        }
    };
    const std::size_t step = block ? block : input.size();
    for (std::size_t position = 0; position < input.size(); position += step) {
        const std::size_t length = std::min(step, input.size() - position);
        call(input.data() + position, length);
        resume(input.data() + position, length);
        EXPECT_EQ(instance.Input_Wanted_Position(), QuorvintaLib::All_Ones) << "a jump at " << position;
    }
    for (int ends = 0; instance.Input_End() == 0 && instance.Config.Frame_Pending && ends < 100; ++ends)
        resume(nullptr, 0);

    run.Fields = All_Fields(instance);
    run.Events = log.Text();
    return run;
}

// The file analysed by the instance's local-file reader; in next-packet mode the caller
// then pulls packet after packet until the reader no longer stops after a frame.
Run_Record Pull_File(const OrnLib::WideText& name, bool next_packet)
{
    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    Apply_Demux_Options(instance, next_packet);
    Run_Record run;
    EXPECT_EQ(instance.Run_On_Name(name), 1u);
    run.Most_Frames_Per_Call = Frames_In(log);
    for (int pulls = 0; next_packet && pulls < 1000; ++pulls) {
        const std::size_t before = Frames_In(log);
        const std::uint32_t status = instance.Input_Pull_Packet();
        run.Most_Frames_Per_Call = std::max(run.Most_Frames_Per_Call, Frames_In(log) - before);
        if (!(status & 0x100))
            break;
    }
    run.Fields = All_Fields(instance);
    run.Events = log.Text();
    return run;
}

} // namespace

TEST_F(DvDif_NextPacket, PushedInputGivesWhatNormalModeGives)
{
    // Regression: with the whole input in one block the detector ended its candidate
    // right after the block although the candidate had paused with the block unparsed,
    // so that a 625/50 stream was described as NTSC, without audio and with a wrong bit
    // rate.
    for (const Named_Input& input : Next_Packet_Inputs()) {
        const Bytes bytes = Generate(input.Args);
        for (const std::size_t block : Next_Packet_Block_Sizes(bytes.size())) {
            const Run_Record normal = Push(bytes, block, false, false);
            for (const bool refeedable : {false, true}) {
                SCOPED_TRACE(std::string(input.Name) + ", blocks of " + std::to_string(block)
                             + (refeedable ? ", blocks given again" : ", blocks copied"));
                const Run_Record pulled = Push(bytes, block, true, refeedable);
                EXPECT_EQ(QuorvintaTest::First_Difference(normal.Text(), pulled.Text()), "");
                EXPECT_EQ(pulled.Most_Frames_Per_Call, 1u);
            }
        }
    }
}

TEST_F(DvDif_NextPacket, PulledFileGivesWhatNormalModeGives)
{
    for (const Named_Input& input : Next_Packet_Inputs()) {
        SCOPED_TRACE(input.Name);
        const Bytes bytes = Generate(input.Args);
        Write_File("input.dv", std::string(bytes.begin(), bytes.end()));
        const Run_Record normal = Pull_File(Wide("input.dv"), false);
        const Run_Record pulled = Pull_File(Wide("input.dv"), true);
        EXPECT_EQ(QuorvintaTest::First_Difference(normal.Text(), pulled.Text()), "");
        // The first call stops right after the recognition, each pull after one frame.
        EXPECT_EQ(pulled.Most_Frames_Per_Call, 1u);
    }
}

TEST_F(DvDif_NextPacket, AnEarlierInputLeavesNothingPending)
{
    // Regression: a local file pulled up to a frame left its reader's settings behind, a
    // frame pending and its blocks marked as given again on request. Bytes pushed next
    // were then dropped at the first pause, as if the caller would give them again.
    const Bytes bytes = Generate({"--system", "pal", "--frames", "3"});
    Write_File("input.dv", std::string(bytes.begin(), bytes.end()));
    const Run_Record fresh = Push(bytes, 0, true, false);

    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    Apply_Demux_Options(instance, true);
    EXPECT_EQ(instance.Run_On_Name(Wide("input.dv")), 1u);
    EXPECT_NE(instance.Input_Pull_Packet() & 0x100, 0u); // frame 0 delivered, frame 1 not yet
    instance.Shut();
    log.Lines.clear();

    instance.Input_Start(bytes.size(), OrnLib::WideText());
    instance.Input_Bytes(bytes.data(), bytes.size());
    for (int pauses = 0; pauses < 100; ++pauses) {
        while (instance.Config.Frame_Pending) {
            instance.Config.Frame_Pending = false;
            instance.Input_Bytes(nullptr, 0);
        }
        if (instance.Input_End() == 1)
            break;
    }
    EXPECT_EQ(QuorvintaTest::First_Difference(fresh.Text(), All_Fields(instance) + log.Text()), "");
}
