// Format detection by trial: the first recogniser in list order wins, refusing
// candidates drop out, the null parser takes what every candidate refused, and the
// survivor reports its end once.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Feed_Helper.h"
#include "Test_Parsers.h"
#include "framework/File_Unknown.h"
#include "framework/File__MultipleParsing.h"

namespace QuorvintaTest {
namespace {

// Bytes each candidate had been given when it was deleted, by parser name.
std::map<std::u16string, std::uint64_t> Fed_At_Deletion;

// Recognises an input that starts with its magic, and refuses any other. With
// `at_end`, it waits for the whole input before deciding (formats recognised only at
// their end).
class Magic_Parser : public File__Analyze {
public:
    Magic_Parser(const char* magic, const char16_t* name, bool at_end = false) : Magic(magic), At_End(at_end)
    {
        Parser_Name = name;
    }
    ~Magic_Parser() override { Fed_At_Deletion[Parser_Name] = Bytes_Fed; }

    bool Check_File_Header() override
    {
        if (At_End && (Input_Size == All_Ones || Sat_Add(Buffer_Start, Buffer_Length) < Input_Size))
            return false;
        if (Buffer_Length < Magic.size())
            return false;
        if (std::memcmp(Buffer, Magic.data(), Magic.size()) != 0) {
            Refuse_Format();
            return false;
        }
        return true;
    }
    void Read_File_Header() override
    {
        Pass_Bytes(Magic.size());
        Confirm_Format();
    }
    void On_Populate_Streams() override { Put_Field_Named(Stream_General, 0, "Format", Parser_Name); }

    std::string Magic;
    bool At_End;
};

File__Analyze* Make_Refuser_A() { return new Magic_Parser("AAAA", u"RefuserA"); }
File__Analyze* Make_Refuser_B() { return new Magic_Parser("BBBB", u"RefuserB"); }
File__Analyze* Make_First() { return new Magic_Parser("TLV1", u"First"); }
File__Analyze* Make_Second() { return new Magic_Parser("TLV", u"Second"); }
File__Analyze* Make_End_First() { return new Magic_Parser("TLV1", u"EndFirst", true); }
File__Analyze* Make_End_Second() { return new Magic_Parser("TLV1", u"EndSecond", true); }
File__Analyze* Make_Tlv() { return new Tlv_Parser(); }

std::vector<std::uint8_t> Tlv_Input()
{
    std::vector<std::uint8_t> file = {'T', 'L', 'V', '1'};
    const std::string title = "Detected";
    Append_Tlv(file, 1, std::vector<std::uint8_t>(title.begin(), title.end()));
    for (std::uint32_t i = 0; i < 4; ++i)
        Append_Tlv(file, 3, Counter_Bytes(i, 5));
    return file;
}

// What the analysis instance does with a detector: the instance's tables and settings,
// blocks until a candidate is recognised, the survivor taken over and driven to the end.
struct Detection_Run {
    StreamValueTable Values;
    StreamExtraTable Extras;
    Options_PerFile Config;
    Event_Log Log;
    std::unique_ptr<File__MultipleParsing> Detector;
    std::unique_ptr<File__Analyze> Survivor;

    Detection_Run(const Detection_Candidate_List& list, const std::vector<std::uint8_t>& input, std::size_t block,
                  bool size_known = true)
        : Detection_Run(std::make_unique<File__MultipleParsing>(list), input, block, size_known)
    {
    }
    Detection_Run(std::unique_ptr<File__MultipleParsing> detector, const std::vector<std::uint8_t>& input,
                  std::size_t block, bool size_known = true)
    {
        Ensure_Global_Defaults();
        Register_Log(Config, Log);
        Detector = std::move(detector);
        Detector->Attach_Stream_Tables(&Values, &Config, &Extras);
        Detector->Feed_Start(size_known ? input.size() : All_Ones);
        for (std::size_t position = 0; position < input.size(); position += block) {
            const std::size_t length = std::min(block, input.size() - position);
            if (Survivor) {
                Survivor->Feed_Bytes(input.data() + position, length);
                continue;
            }
            Detector->Feed_Bytes(input.data() + position, length);
            if (Detector->Is_Recognised()) {
                Survivor = Detector->Hand_Over_Survivor();
                EXPECT_NE(Survivor, nullptr);
                Detector.reset();
            }
        }
        if (Survivor)
            Survivor->Feed_End();
        else
            Detector->Feed_End();
        if (Detector && Detector->Is_Recognised()) {
            Survivor = Detector->Hand_Over_Survivor();
            Detector.reset();
        }
    }

    std::size_t Count(std::uint32_t word) const
    {
        return std::size_t(std::count(Log.Words.begin(), Log.Words.end(), word));
    }
    // A General field of the instance's tables, read through the survivor.
    std::string General(const char* name) const
    {
        return Survivor ? Survivor->Read_Field_Named(Stream_General, 0, name).Encode_Utf8() : std::string();
    }
};

TEST(File__MultipleParsing, The_First_Recogniser_In_List_Order_Wins)
{
    Fed_At_Deletion.clear();
    const std::vector<std::uint8_t> input = Tlv_Input();
    Detection_Run run({{Make_Refuser_A, Make_First, Make_Second}, nullptr}, input, input.size());

    ASSERT_NE(run.Survivor, nullptr);
    EXPECT_EQ(run.Survivor->Parser_Name, u"First");
    EXPECT_TRUE(run.Survivor->Is_Done());
    EXPECT_EQ(run.General("Format"), "First");
    // The refuser saw the block; the later recogniser was deleted before its turn.
    EXPECT_EQ(Fed_At_Deletion[u"RefuserA"], input.size());
    EXPECT_EQ(Fed_At_Deletion.count(u"Second"), 1u);
    EXPECT_EQ(Fed_At_Deletion[u"Second"], 0u);
    EXPECT_EQ(run.Count(Accepted_Event_Word), 1u);
    EXPECT_EQ(run.Count(End_Event_Word), 1u);
}

// What every candidate refused goes to File_Unknown, which describes it with a General
// stream only; with no candidate at all it takes the input from the start.
TEST(File__MultipleParsing, Every_Candidate_Refused_Gives_File_Unknown)
{
    const std::vector<std::uint8_t> input = {'Z', 'Z', 'Z', 'Z', 1, 2, 3, 4, 5, 6};
    for (std::size_t block : {input.size(), std::size_t(3), std::size_t(1)}) {
        SCOPED_TRACE(block);
        Detection_Run run({{Make_Refuser_A, Make_Refuser_B}, nullptr}, input, block);
        EXPECT_NE(dynamic_cast<File_Unknown*>(run.Survivor.get()), nullptr);
        EXPECT_EQ(run.Values.Kinds[Stream_General].size(), 1u);
        EXPECT_EQ(run.Values.Kinds[Stream_Video].size(), 0u);
        EXPECT_EQ(run.Count(End_Event_Word), 1u);
    }
    Detection_Run run(std::make_unique<File__MultipleParsing>(std::vector<File__Analyze*>{}), input, 4);
    EXPECT_NE(dynamic_cast<File_Unknown*>(run.Survivor.get()), nullptr);
    EXPECT_EQ(run.Count(End_Event_Word), 1u);
}

// Candidates built by the caller (the registry builds one of every candidate class).
TEST(File__MultipleParsing, Takes_Over_Built_Candidates)
{
    const std::vector<std::uint8_t> input = Tlv_Input();
    Detection_Run run(std::make_unique<File__MultipleParsing>(std::vector<File__Analyze*>{Make_Refuser_A(), nullptr,
                                                                                         Make_First()}),
                      input, 3);
    ASSERT_NE(run.Survivor, nullptr);
    EXPECT_EQ(run.Survivor->Parser_Name, u"First");
}

// Candidates that decide only once the whole input is there still compete on the last
// block, in list order.
TEST(File__MultipleParsing, Candidates_Recognising_At_The_End_Compete_On_The_Last_Block)
{
    Fed_At_Deletion.clear();
    const std::vector<std::uint8_t> input = Tlv_Input();
    Detection_Run run({{Make_Refuser_B, Make_End_First, Make_End_Second}, nullptr}, input, 5);
    ASSERT_NE(run.Survivor, nullptr);
    EXPECT_EQ(run.Survivor->Parser_Name, u"EndFirst");
    EXPECT_EQ(run.Count(End_Event_Word), 1u);
}

// Input pushed without a size: the end is known only when the input ends, and the
// candidates decide then.
TEST(File__MultipleParsing, Pushed_Input_Without_Size)
{
    const std::vector<std::uint8_t> input = Tlv_Input();
    Detection_Run run({{Make_Refuser_B, Make_End_First}, nullptr}, input, 7, false);
    ASSERT_NE(run.Survivor, nullptr);
    EXPECT_EQ(run.Survivor->Parser_Name, u"EndFirst");
    EXPECT_EQ(run.General("Format"), "EndFirst");
    EXPECT_EQ(run.Count(Accepted_Event_Word), 1u);
    EXPECT_EQ(run.Count(End_Event_Word), 1u);
}

// A survivor that concluded on the last block has sent its End_Event; ending its input
// again after the hand-over, as the analysis instance does, sends no second one.
TEST(File__MultipleParsing, A_Survivor_Ended_On_The_Last_Block_Ends_Once)
{
    const std::vector<std::uint8_t> input = Tlv_Input();
    Detection_Run run({{Make_Refuser_A, Make_Tlv}, nullptr}, input, input.size());
    ASSERT_NE(run.Survivor, nullptr);
    run.Survivor->Feed_End();
    EXPECT_EQ(run.Count(End_Event_Word), 1u);
}

// The winner parses the same whatever the blocks: it saw every byte from the start.
TEST(File__MultipleParsing, The_Survivor_Parses_As_If_Alone)
{
    const std::vector<std::uint8_t> input = Tlv_Input();
    for (std::size_t block : {input.size(), std::size_t(1), std::size_t(2), std::size_t(7)}) {
        SCOPED_TRACE(block);
        Detection_Run run({{Make_Refuser_A, Make_Second, Make_Tlv}, nullptr}, input, block);
        ASSERT_NE(run.Survivor, nullptr);
        // "Second" recognises "TLV" as soon as it has 3 bytes, before the TLV parser
        // has its 4-byte header: with any split it wins, being earlier in the list.
        EXPECT_EQ(run.Survivor->Parser_Name, u"Second");
    }
    for (std::size_t block : {input.size(), std::size_t(1), std::size_t(3)}) {
        SCOPED_TRACE(block);
        Detection_Run run({{Make_Refuser_A, Make_Tlv}, nullptr}, input, block);
        auto* tlv = dynamic_cast<Tlv_Parser*>(run.Survivor.get());
        ASSERT_NE(tlv, nullptr);
        EXPECT_EQ(tlv->Title, u"Detected");
        EXPECT_EQ(tlv->Frames, 4u);
        EXPECT_EQ(tlv->Bytes_Parsed, input.size());
    }
}

TEST(File__MultipleParsing, Candidates_Come_From_The_Registry)
{
    const Detection_Candidates_Provider previous = Registered_Detection_Candidates();
    Register_Detection_Candidates([] { return Detection_Candidate_List{{Make_Refuser_A, Make_First}, nullptr}; });
    File__MultipleParsing detector;
    Register_Detection_Candidates(previous);
    ASSERT_EQ(detector.Candidates.size(), 2u);
    EXPECT_EQ(detector.Candidates[1]->Parser_Name, u"First");
    EXPECT_EQ(detector.Hand_Over_Survivor(), nullptr); // two remain
}

} // namespace
} // namespace QuorvintaTest
