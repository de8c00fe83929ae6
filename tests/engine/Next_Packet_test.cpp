// Next-packet mode: the reader returns to its caller after each delivered frame and
// goes on at the next pull; a seek lets a parser that was done read again.
#include "Engine_Test_Support.h"

#include "config/Options_Global.h"
#include "engine/Parser_Registry.h"

namespace Engine_Test {
namespace {

constexpr std::uint64_t Frame_Size = 1000;

// Cuts its input into frames of 1000 bytes and delivers each as a payload.
class Framing_Parser : public File__Analyze {
protected:
    void On_Raw_Buffer() override
    {
        if (!Is_Recognised())
            Confirm_Format();
    }
    void Read_Element_Header() override
    {
        Element_Id = 1;
        Set_Element_Total_Size(Frame_Size);
    }
    void Read_Element_Body() override
    {
        Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, 0);
        Pass_Rest_Of_Element();
    }
};

// Positions of the version-3 payload records delivered.
struct Frame_Log {
    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        Payload_Event event;
        if (Payload_V3_Of(record, size, event))
            static_cast<Frame_Log*>(user)->Positions.push_back(event.Position);
    }
    std::vector<std::uint64_t> Positions;
};

class Next_Packet_Test : public Folder_Test {
protected:
    void SetUp() override
    {
        Folder_Test::SetUp();
        saved_demux = Global_Options().Read_Demux();
        Global_Options().Apply_Option(u"Demux", u"all");
        name = Write_File("frames.qfrm", std::string(50 * Frame_Size, 'f'));
        const std::string registration =
            "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Frame_Log::Receive)) +
            ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&frames));
        ASSERT_EQ(U8(instance.Apply_Option(u"File_Event_CallBackFunction", W(registration))), "");
        ASSERT_EQ(U8(instance.Apply_Option(u"File_NextPacket", u"1")), "");
    }
    void TearDown() override
    {
        Global_Options().Write_Demux(saved_demux);
        Folder_Test::TearDown();
    }

    // Pulls until no frame is pending; checks that each pull delivers one frame.
    void Pull_All()
    {
        for (int pulls = 0; pulls < 200; ++pulls) {
            const std::size_t before = frames.Positions.size();
            const std::uint32_t status = instance.Input_Pull_Packet();
            if (!(status & 0x100))
                return;
            ASSERT_EQ(frames.Positions.size(), before + 1) << "pull " << pulls;
        }
        FAIL() << "the frames never ended";
    }

    std::vector<std::uint64_t> Expected_Positions() const
    {
        std::vector<std::uint64_t> positions;
        for (std::uint64_t p = 0; p < 50 * Frame_Size; p += Frame_Size)
            positions.push_back(p);
        return positions;
    }

    Scoped_Parser_Registration framing{{"Framing_Parser", {}, Make<Framing_Parser>, 0, 1}};
    std::uint8_t saved_demux = 0;
    WideText name;
    Frame_Log frames;
    Quorvinta_Internal instance;
};

TEST_F(Next_Packet_Test, EachPullDeliversOneFrame)
{
    // The run pauses right after the format is recognised, before the first frame.
    EXPECT_EQ(instance.Run_On_Name(name), 1u);
    EXPECT_TRUE(frames.Positions.empty());
    EXPECT_LT(instance.Progress_Permyriad(), 10000);
    Pull_All();
    EXPECT_EQ(frames.Positions, Expected_Positions());
}

TEST_F(Next_Packet_Test, SeekLetsADoneParserReadAgain)
{
    ASSERT_EQ(U8(instance.Apply_Option(u"File_KeepInfo", u"1")), "");
    EXPECT_EQ(instance.Run_On_Name(name), 1u);
    Pull_All();
    ASSERT_EQ(frames.Positions.size(), 50u);
    ASSERT_NE(instance.Parser, nullptr); // kept
    EXPECT_TRUE(instance.Parser->Is_Done());

    frames.Positions.clear();
    EXPECT_EQ(U8(instance.Apply_Option(u"File_Seek", u"0")), "");
    Pull_All();
    EXPECT_EQ(frames.Positions, Expected_Positions());
}

} // namespace
} // namespace Engine_Test
