// Nested analyses as parsers run them (framework/Nested_Analysis.h): a parser that
// analyses the file its input names and merges its streams, the settings a nested
// analysis keeps on itself while a host thread reads the process-wide ones, the bound
// on nesting, and the nested events that reach the owner's receiver.
#include "Engine_Test_Support.h"
#include "Http_Test_Server.h"

#include "config/Options_Global.h"
#include "engine/Parser_Registry.h"
#include "framework/Feed_Helper.h"
#include "framework/Nested_Analysis.h"

#include <latch>

namespace Engine_Test {
namespace {

// The bytes after a 4-byte tag at the start of the input, once the whole input is in
// the buffer; false (the element waits) until then, or when the tag differs.
bool Whole_Input_After_Tag(File__Analyze& parser, const char* tag, std::string& rest)
{
    if (parser.Element_Length < 4 || parser.Element_Length < parser.Input_Size) {
        parser.Ask_More_Data();
        return false;
    }
    const char* bytes = reinterpret_cast<const char*>(parser.Buffer + parser.Parse_Offset);
    if (std::memcmp(bytes, tag, 4) != 0) {
        parser.Refuse_Format();
        return false;
    }
    rest.assign(bytes + 4, parser.Element_Length - 4);
    return true;
}

// A stand-in for the containers and lists to come: input "NAME" followed by a file
// name; the named file is analysed in a nested analysis and its streams merged.
class Naming_Parser : public File__Analyze {
protected:
    void On_Raw_Buffer() override
    {
        std::string name;
        if (Is_Recognised() || !Whole_Input_After_Tag(*this, "NAME", name))
            return;
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"Reference");
        if (std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis())
            if (nested->Run_On_Name(W(name)))
                Absorb_Instance_Streams(nested.get());
        Enough_Seen();
        Pass_Rest_Of_Element();
    }
};

class Nested_Analysis_Test : public Folder_Test {
protected:
    Scoped_Parser_Registration tagged{{"Tagged_Parser", {u"Tagged"}, Make<Tagged_Parser>, 0, 1}};
    Scoped_Parser_Registration naming{{"Naming_Parser", {u"Naming"}, Make<Naming_Parser>, 0, 1}};
};

TEST_F(Nested_Analysis_Test, ParserMergesTheStreamsOfTheFileItNames)
{
    const WideText inner = Write_File("inner.qtag", "QTST" + std::string(100, '.'));
    const WideText outer = Write_File("outer.ref", "NAME" + U8(inner));
    Quorvinta_Internal instance;
    ASSERT_EQ(instance.Run_On_Name(outer), 1u);
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "Reference");
    // The referenced file describes the content, the owner its own file.
    EXPECT_EQ(instance.Field_By_Name(Stream_General, 0, u"CompleteName"), outer);
    ASSERT_EQ(instance.Tally(Stream_Audio), 1u);
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_Audio, 0, u"BitRate")), "96000");
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_Audio, 0, u"Channel(s)")), "2");

    // A name that is no file: nothing is merged, the owner is described all the same.
    const WideText dangling = Write_File("dangling.ref", "NAME" + Native("missing.qtag"));
    ASSERT_EQ(instance.Run_On_Name(dangling), 1u);
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "Reference");
    EXPECT_EQ(instance.Tally(Stream_Audio), 0u);
}

// Records the settings it was built with and, on its first buffer, lets the host thread
// look at the process-wide options while it waits.
struct Probe_Sight {
    float Parse_Speed = -1;
    std::uint8_t Demux_Mask = 0xFF;
    std::uint64_t Scan_Limit = 0;
    std::latch* Inside = nullptr;
    std::latch* Host_Done = nullptr;
};
Probe_Sight Sight;

class Probe_Parser : public File__Analyze {
public:
    Probe_Parser()
    {
        Sight.Parse_Speed = Parse_Speed;
        Sight.Demux_Mask = Demux_Mask;
    }

protected:
    void On_Raw_Buffer() override
    {
        if (!Is_Recognised()) {
            Confirm_Format();
            Sight.Scan_Limit = Scan_Limit;
            if (Sight.Inside) {
                Sight.Inside->count_down();
                Sight.Host_Done->wait();
            }
        }
        Pass_Rest_Of_Element();
    }
};

TEST_F(Nested_Analysis_Test, SettingsStayOnTheNestedAnalysis)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f).With_Demux(2).With_Maximum_Offset(0);
    Scoped_Parser_Registration probe({"Probe_Parser", {u"Probe"}, Make<Probe_Parser>, 0, 1});
    const WideText file = Write_File("probe.bin", std::string(1000, 'p'));

    std::latch inside(1), host_done(1);
    Sight = Probe_Sight{};
    Sight.Inside = &inside;
    Sight.Host_Done = &host_done;
    WideText host_speed, host_demux, host_limit;
    std::thread host([&] {
        inside.wait();
        Options_Global& global = Global_Options();
        host_speed = global.Apply_Option(u"ParseSpeed_Get", u"");
        host_demux = global.Apply_Option(u"Demux_Get", u"");
        host_limit = global.Apply_Option(u"FormatDetection_MaximumOffset_Get", u"");
        host_done.count_down();
    });

    std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(U8(nested->Apply_Option(u"ParseSpeed", u"0")), "");
    EXPECT_EQ(U8(nested->Apply_Option(u"Demux", u"")), "");
    EXPECT_EQ(U8(nested->Apply_Option(u"FormatDetection_MaximumOffset", u"4096")), "");
    EXPECT_EQ(nested->Run_On_Name(file), 1u);
    host.join();

    // The nested parser was built with the nested settings ...
    EXPECT_EQ(Sight.Parse_Speed, 0.0f);
    EXPECT_EQ(Sight.Demux_Mask, 0u);
    EXPECT_EQ(Sight.Scan_Limit, 4096u);
    EXPECT_EQ(U8(nested->Apply_Option(u"ParseSpeed_Get", u"")), "0.000");
    EXPECT_EQ(U8(nested->Apply_Option(u"Demux_Get", u"")), "");
    EXPECT_EQ(U8(nested->Apply_Option(u"FormatDetection_MaximumOffset_Get", u"")), "4096");
    // ... while the host thread saw the process-wide ones, which never changed.
    EXPECT_EQ(U8(host_speed), "1.000");
    EXPECT_EQ(U8(host_demux), "Container");
    EXPECT_EQ(U8(host_limit), "0");
    EXPECT_EQ(Global_Options().Read_ParseSpeed(), 1.0f);
    EXPECT_EQ(Global_Options().Read_Demux(), 2u);

    // A parser built outside the nested analysis takes the process-wide settings again;
    // a nested analysis given none reads them too.
    Sight = Probe_Sight{};
    Quorvinta_Internal top;
    EXPECT_EQ(top.Run_On_Name(file), 1u);
    EXPECT_EQ(Sight.Parse_Speed, 1.0f);
    EXPECT_EQ(Sight.Demux_Mask, 2u);
    std::unique_ptr<Nested_Analysis> plain = Make_Nested_Analysis();
    EXPECT_EQ(U8(plain->Apply_Option(u"ParseSpeed_Get", u"")), "1.000");
    EXPECT_EQ(U8(plain->Apply_Option(u"Demux_Get", u"")), "Container");
    // A nested analysis runs in the thread that drives it: no worker is started.
    EXPECT_EQ(U8(plain->Apply_Option(u"Thread", u"1")), "");
    EXPECT_EQ(plain->Run_On_Name(file), 1u);
}

// Input "LINK" followed by the name of the next file of the chain, or nothing at its
// end: each one analyses the next in a nested analysis.
std::atomic<int> Chain_Runs{0};
std::vector<std::uint32_t> Chain_Answers;
class Chain_Parser : public File__Analyze {
protected:
    void On_Raw_Buffer() override
    {
        std::string next;
        if (Is_Recognised() || !Whole_Input_After_Tag(*this, "LINK", next))
            return;
        Confirm_Format();
        ++Chain_Runs;
        if (!next.empty()) {
            std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis();
            const std::uint32_t found = nested->Run_On_Name(W(next));
            Chain_Answers.push_back(found);
            if (found)
                Absorb_Instance_Streams(nested.get());
        }
        Enough_Seen();
        Pass_Rest_Of_Element();
    }
};

TEST_F(Nested_Analysis_Test, NestingStopsAtSixteen)
{
    Scoped_Parser_Registration chain({"Chain_Parser", {u"Chain"}, Make<Chain_Parser>, 0, 1});
    Log_Capture logs;
    WideText next;
    for (int i = 19; i >= 0; --i)
        next = Write_File("chain_" + std::to_string(i) + ".bin", "LINK" + U8(next));
    Chain_Runs = 0;
    Chain_Answers.clear();

    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(next), 1u);
    // The host's analysis and sixteen nested ones ran; the seventeenth was refused.
    EXPECT_EQ(Chain_Runs, 17);
    ASSERT_EQ(Chain_Answers.size(), 17u);
    EXPECT_EQ(Chain_Answers.front(), 0u); // the innermost answer comes first
    EXPECT_EQ(std::count(Chain_Answers.begin(), Chain_Answers.end(), 1u), 16);
    ASSERT_EQ(logs.Messages.size(), 1u) << logs.All();
    EXPECT_EQ(logs.Messages[0].Text, "Nested analysis refused: more than 16 analyses deep");
    EXPECT_EQ(logs.Messages[0].Code, Log_Code_Nesting_Limit);

    // Nothing of the refusal stays: the same chain analysed again gives the same.
    Chain_Runs = 0;
    Chain_Answers.clear();
    EXPECT_EQ(instance.Run_On_Name(next), 1u);
    EXPECT_EQ(Chain_Runs, 17);
}

// Emits its first four bytes as one frame, under parser id 0x33 and a 4-digit level.
class Framing_Parser : public File__Analyze {
public:
    Framing_Parser()
    {
        Level_Source_Ids[0] = 0x33;
        Level_Id_Digits[0] = 4;
    }

protected:
    void On_Raw_Buffer() override
    {
        if (!Is_Recognised()) {
            Confirm_Format();
            Element_Id = 0x1234;
            Emit_Demux_Event(4, Buffer + Parse_Offset, 0);
        }
        Pass_Rest_Of_Element();
    }
};

// The owner: parser id 0x42 on a 2-digit level; its nested analysis delivers under
// the owner's level with id 7.
class Relaying_Parser : public File__Analyze {
public:
    Relaying_Parser()
    {
        Level_Source_Ids[0] = 0x42;
        Level_Id_Digits[0] = 2;
    }
    static inline WideText Inner;

protected:
    void On_Raw_Buffer() override
    {
        if (!Is_Recognised()) {
            Confirm_Format();
            std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis();
            nested->Deliver_Events_To_Owner(*this, 7);
            nested->Apply_Option(u"File_ForceParser", u"Framing");
            nested->Apply_Option(u"Demux", u"frame");
            nested->Run_On_Name(Inner);
            Enough_Seen();
        }
        Pass_Rest_Of_Element();
    }
};

TEST_F(Nested_Analysis_Test, NestedFramesReachTheOwnersReceiverUnderItsLevels)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(0);
    Scoped_Parser_Registration framing({"Framing_Parser", {u"Framing"}, Make<Framing_Parser>, 0, 1});
    Scoped_Parser_Registration relaying({"Relaying_Parser", {u"Relaying"}, Make<Relaying_Parser>, 0, 0});
    // The forced name is no format name: the trial order finds the framing parser.
    Relaying_Parser::Inner = Write_File("inner.bin", "ABCDEFGH");

    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    instance.Apply_Option(u"File_ForceParser", u"Relaying");
    instance.Input_Start(4, u"");
    instance.Input_Bytes(reinterpret_cast<const std::uint8_t*>("from"), 4);
    instance.Input_End();

    std::vector<std::string> frames;
    for (const std::string& line : log.Lines)
        if (line.rfind("payload v3 ", 0) == 0)
            frames.push_back(line);
    // Level 0 is the owner's (id 7, 2 digits, parser 0x42), level 1 the nested parser's.
    ASSERT_EQ(frames.size(), 1u) << log.Text();
    EXPECT_NE(frames[0].find("word=33AF0003 "), std::string::npos) << frames[0];
    EXPECT_NE(frames[0].find("levels=[7/2/66,1234/4/51]"), std::string::npos) << frames[0];
    EXPECT_NE(frames[0].find("length=4 "), std::string::npos) << frames[0];
    // The nested analysis's own events came too: its acceptance beside the owner's.
    EXPECT_EQ(std::count_if(log.Lines.begin(), log.Lines.end(),
                            [](const std::string& line) { return line.rfind("accepted", 0) == 0; }),
              2);
}

} // namespace
} // namespace Engine_Test
