// What each nested analysis is told when its entry opens, the seeks forwarded to the
// entries, and the sizes the owner reports.
#include "parsers/disc/Linked_Files_Test_Support.h"

#include "config/Base64.h"
#include "parsers/broadcast/Dv_Test_Support.h"

namespace Linked_Test {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// The lists written here name small description files, and a recorder stands in for the nested
// analyses that the owner starts on them. A test runs a list through List, then finds the analysis
// of one entry by the name it ran on and compares the options or seeks logged for it. The seek
// fixture further down reuses the same files and the same record. Clear the record before
// analysing a name a second time, because the lookup returns the oldest match.
class Linked_Options : public Linked_Files_Test {
protected:
    void SetUp() override
    {
        Linked_Files_Test::SetUp();
        Write_File("a.qdsc", "QDSC\nVideo Format=AVC;ID=1\n");
        Write_File("b.qdsc", "QDSC\nVideo Format=AVC;ID=1\n");
    }
    // Analyse sets File_KeepInfo before these options, so a test can still override it. A test
    // that ignores the result destroys the owner at once; the log stays readable because the
    // record shares ownership of it.
    std::unique_ptr<Quorvinta_Internal> List(const std::string& lines, const Options& options = {})
    {
        Write_File("list.qlst", "QLST\n" + lines);
        return Analyse("list.qlst", options);
    }
    // The options of the nested analysis that ran on `name`.
    const Nested_Record::One* Opened(const std::string& name) const
    {
        // An analysis that was created but never ran has no name to compare, so it is skipped.
        for (const auto& one : record.Instances)
            if (!one->Runs.empty() && one->Runs[0] == Native(name))
                return one.get();
        return nullptr;
    }
    static std::string Keys(const Nested_Record::One& one)
    {
        std::string keys;
        for (const auto& [key, value] : one.Options)
            keys += key + "=" + value + "\n";
        return keys;
    }

    // Declared before the scope that holds its address, so it is destroyed after it. Assigning a
    // fresh Nested_Record keeps that address valid.
    Nested_Record record;
    Recording_Scope recording{record};
};

TEST_F(Linked_Options, EachEntryIsOpenedWithTheOwnersSettings)
{
    List("a.qdsc\tid=2\n");
    ASSERT_NE(Opened("a.qdsc"), nullptr);
    // One string comparison covers the values, their order and the absence of further options. The
    // list gives no rate, so no File_Demux_Rate row appears.
    EXPECT_EQ(Keys(*Opened("a.qdsc")), "File_IsReferenced=1\n"
                                       "File_FileNameFormat=CSV\n"
                                       "File_KeepInfo=1\n"
                                       "File_ID_OnlyRoot=0\n"
                                       "File_DvDif_DisableAudioIfIsInContainer=0\n"
                                       "File_SubFile_IDs_Set=-1,0,0\n"
                                       "File_Demux_InitData=Event\n");

    // Every row that the owner's settings switch on.
    record = Nested_Record{};
    // Must outlive the analysis, as the registration text carries this object's address.
    Frame_Record frames;
    List("#digits=8\na.qdsc\tid=2\trate=25\n",
         {{"File_ID_OnlyRoot", "1"}, {"File_DvDif_DisableAudioIfIsInContainer", "1"},
          {"File_MpegTs_ForceMenu", "1"}, {"File_NextPacket", "1"}, {"File_Event_CallBackFunction", U8(frames.Registration())},
          {"File_Demux_Unpacketize", "1"}, {"File_Demux_InitData", "Field"}});
    ASSERT_NE(Opened("a.qdsc"), nullptr);
    // Compared with the first list, "#digits=8" is added and the id chain now reads 2,8,0 instead
    // of -1,0,0.
    EXPECT_EQ(Keys(*Opened("a.qdsc")), "File_IsReferenced=1\n"
                                       "File_FileNameFormat=CSV\n"
                                       "File_KeepInfo=1\n"
                                       "File_ID_OnlyRoot=1\n"
                                       "File_DvDif_DisableAudioIfIsInContainer=1\n"
                                       "File_MpegTs_ForceMenu=1\n"
                                       "File_NextPacket=1\n"
                                       "File_Event_CallBackFunction=" + U8(frames.Registration()) + "\n"
                                       "File_SubFile_IDs_Set=2,8,0\n"
                                       "File_Demux_Unpacketize=1\n"
                                       "File_Demux_Rate=25.0000000000000000000000000\n"
                                       "File_Demux_InitData=Field\n");
}

TEST_F(Linked_Options, TwoEntriesForceTheMenuOfEach)
{
    List("a.qdsc\nb.qdsc\n");
    for (const char* name : {"a.qdsc", "b.qdsc"}) {
        ASSERT_NE(Opened(name), nullptr);
        EXPECT_EQ(Opened(name)->Option("File_MpegTs_ForceMenu"), "1") << name;
    }
    // Without this reset, Opened would return the analysis from the two-entry list, which does
    // have the option.
    record = Nested_Record{};
    List("a.qdsc\n");
    EXPECT_FALSE(Opened("a.qdsc")->Has("File_MpegTs_ForceMenu"));
}

TEST_F(Linked_Options, TheEntrysIndexIsHandedOnAsAnIbiDocument)
{
    List("a.qdsc\n");
    EXPECT_FALSE(Opened("a.qdsc")->Has("File_Ibi"));

    record = Nested_Record{};
    // Points are offset:frame:dts. Frame 3 is at 3 * 144000 = 432000 bytes and 3 * 40000000 =
    // 120000000 ns; frame 2 has no point, so frame numbers must be carried rather than counted.
    List("a.qdsc\tindex=0:0:0;144000:1:40000000;432000:3:120000000\n");
    const std::string document = Opened("a.qdsc")->Option("File_Ibi");
    ASSERT_NE(document, "<none>");
    const std::string bytes = Decode_Base64(document);
    Frame_Index_Stream read;
    ASSERT_TRUE(Read_Frame_Index_Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), read));
    ASSERT_EQ(read.Entries.size(), 3u);
    const std::uint64_t expected[3][3] = {{0, 0, 0}, {144000, 1, 40000000}, {432000, 3, 120000000}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.Entries[i].StreamOffset, expected[i][0]);
        EXPECT_EQ(read.Entries[i].FrameNumber, expected[i][1]);
        EXPECT_EQ(read.Entries[i].Dts, expected[i][2]);
    }
}

class Linked_Seek : public Linked_Options {
protected:
    // Seeks the owner's entries (kept open by File_KeepInfo): the answer, then each text
    // the entries were sent.
    std::string Seek(Quorvinta_Internal& instance, std::uint64_t method, std::uint64_t value)
    {
        // Texts logged by an earlier seek would otherwise show up in this answer.
        for (auto& one : record.Instances)
            one->Seeks.clear();
        // Calls the linked files directly. The entries' replies come from Seek_Answer, whose empty
        // default means accepted.
        const int answer = Linked_Of(instance)->Seek(method, value, All_Ones);
        std::string text = std::to_string(answer);
        for (const std::string& seek : record.All_Seeks())
            text += " " + seek;
        return text;
    }
    std::uint64_t Total(Quorvinta_Internal& instance) { return instance.Config.Total_Size; }
};

TEST_F(Linked_Seek, TheFourMethodsSendTheirTexts)
{
    auto ten_minutes = List("#duration=600000\na.qdsc\nb.qdsc\n");
    const std::uint64_t total = Total(*ten_minutes);
    EXPECT_EQ(Seek(*ten_minutes, 0, 0), "1 0 0");
    // The list has 36 bytes and its entries 27 each, 90 in total; byte 45 is half of 600000 ms,
    // hence five minutes.
    EXPECT_EQ(Seek(*ten_minutes, 0, total / 2), "1 00:05:00.000 00:05:00.000");
    // One byte past the end is refused with 2 and no entry is told; the end itself is accepted, as
    // the last check of this test shows.
    EXPECT_EQ(Seek(*ten_minutes, 0, total + 1), "2");
    // Method 2 takes nanoseconds: 90500000000 is 90.5 s.
    EXPECT_EQ(Seek(*ten_minutes, 2, 90500000000), "1 00:01:30.500 00:01:30.500");
    EXPECT_EQ(Seek(*ten_minutes, 3, 250), "1 Frame=250 Frame=250");
    EXPECT_EQ(Seek(*ten_minutes, 7, 1), "0");

    auto hour = List("#duration=3600000\na.qdsc\n");
    // Method 1 counts in ten-thousandths: 2500 of 3600000 ms is 900000 ms, a quarter of an hour.
    // With no duration to scale, the share itself is sent as a percentage.
    EXPECT_EQ(Seek(*hour, 1, 2500), "1 00:15:00.000");
    auto no_duration = List("a.qdsc\n");
    EXPECT_EQ(Seek(*no_duration, 1, 2500), "1 25.000%");

    // Hours in as many digits as they need, past 32 bits of milliseconds too.
    auto hundred_hours = List("#duration=360000000\na.qdsc\n");
    EXPECT_EQ(Seek(*hundred_hours, 1, 10000), "1 100:00:00.000");
    // 7200000000 ms is above 4294967295, the largest 32-bit value, and makes 2000 hours.
    auto long_one = List("#duration=7200000000\na.qdsc\n");
    EXPECT_EQ(Seek(*long_one, 0, Total(*long_one)), "1 2000:00:00.000");
}

TEST_F(Linked_Seek, ARefusalGivesEachMethodsAnswer)
{
    auto instance = List("#duration=600000\na.qdsc\nb.qdsc\n");
    // Any non-empty reply counts as a refusal. Methods 0 and 1 still ask both entries, but answer
    // -1 and 2.
    record.Seek_Answer = "Invalid value";
    EXPECT_EQ(Seek(*instance, 0, Total(*instance) / 2), "-1 00:05:00.000 00:05:00.000");
    EXPECT_EQ(Seek(*instance, 1, 5000), "2 00:05:00.000 00:05:00.000");
    // Methods 2 and 3 stop at the first refusal.
    EXPECT_EQ(Seek(*instance, 2, 1000000000), "2 00:00:01.000");
    EXPECT_EQ(Seek(*instance, 3, 25), "2 Frame=25");
}

TEST_F(Linked_Seek, MeasuringTheDurationChangesNoProcessWideSetting)
{
    Options_Global& global = Global_Options();
    const WideText speed = global.Apply_Option(u"ParseSpeed_Get", u"");
    const WideText demux = global.Apply_Option(u"Demux_Get", u"");

    auto instance = List("#duration=600000\na.qdsc\n");
    EXPECT_EQ(Seek(*instance, 0, Total(*instance) / 2), "1 00:05:00.000");
    EXPECT_EQ(global.Apply_Option(u"ParseSpeed_Get", u""), speed);
    EXPECT_EQ(global.Apply_Option(u"Demux_Get", u""), demux);
    // The measuring analysis was given them for itself.
    const Nested_Record::One* measure = Opened("list.qlst");
    // The owner is not a nested analysis, so a recorded run on the list itself is the measuring
    // one.
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->Option("ParseSpeed"), "0");
    EXPECT_EQ(measure->Option("Demux"), "");

    // A measurement that fails (the list is gone) answers -1 and changes nothing either.
    auto gone = List("#duration=600000\na.qdsc\n");
    // Removed after the owner has finished, so it is the later measurement that fails.
    std::filesystem::remove(Native("list.qlst"));
    EXPECT_EQ(Seek(*gone, 0, 10), "-1");
    EXPECT_EQ(global.Apply_Option(u"ParseSpeed_Get", u""), speed);
    EXPECT_EQ(global.Apply_Option(u"Demux_Get", u""), demux);
}

TEST_F(Linked_Seek, EntriesAlreadyReleasedAreDroppedAndTheOthersSought)
{
    // In next-packet mode, without File_KeepInfo: the first entry is released once read.
    Write_File("a.qfrm", Timed_Frames(40, 2, 'A'));
    Write_File("b.qfrm", Timed_Frames(40, 3, 'B'));
    const std::string list = "QLST\na.qfrm\nb.qfrm\n";
    Write_File("list.qlst", list);
    // Puts the process-wide Demux setting back for the tests that follow.
    QuorvintaTest::Global_Settings_Guard restore;
    Global_Options().Apply_Option(u"Demux", u"all");
    Quorvinta_Internal instance;
    Frame_Record frames;
    Pull_Mode(instance, frames);
    ASSERT_EQ(instance.Run_On_Name(Wide("list.qlst")), 1u);
    for (int i = 0; i < 3; ++i)
        instance.Input_Pull_Packet(); // A's two frames, then B's first: A is released
    EXPECT_EQ(frames.Joined(), "A0 A40 B0");
    File__Linked_Files* linked = Linked_Of(instance);
    ASSERT_NE(linked, nullptr);
    const std::uint64_t total = instance.Config.Total_Size;
    // 19 bytes of list, two headers of 16 and five frames of 100 give 551, with A counted although
    // it is released.
    EXPECT_EQ(total, list.size() + 2 * Timed_Header + 5 * Timed_Frame);

    // One text for two listed entries: the seek skips A and removes it from Entry_List.
    EXPECT_EQ(Seek(instance, 3, 1), "1 Frame=1");
    EXPECT_EQ(linked->Entry_List.size(), 1u);
    EXPECT_EQ(instance.Config.Total_Size, total);

    // Told for real, B goes back to its start and is stepped again from there.
    record.Answer_Seeks = false;
    // With Answer_Seeks off, the seek text reaches the real nested analysis and moves it.
    EXPECT_EQ(linked->Seek(0, 0, All_Ones), 1);
    frames.Frames.clear();
    // Bit 0x100 reports a delivered frame; the limit of 10 ends the loop if frames never stop.
    for (int pulls = 0; pulls < 10 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
    }
    EXPECT_EQ(frames.Joined(), "B0 B40 B80");
    // What the dropped entry measured stays in the owner's size.
    EXPECT_EQ(instance.Config.Total_Size, total);
}

TEST_F(Linked_Options, TheOwnersSizeHoldsTheEntries)
{
    const DvTest::Bytes dv = DvTest::Generate({"--frames", "2"});
    Write_File("a.dv", std::string(dv.begin(), dv.end()));
    Write_File("b.qdsc", "QDSC\nVideo Format=AVC\n");
    const std::string list = "QLST\na.dv\tkind=Video\nb.qdsc\nmissing.dv\tkind=Audio\n";
    Write_File("list.qlst", list);
    // The sizes must not depend on whether the entries stay open or are released.
    for (const char* keep : {"0", "1"}) {
        Quorvinta_Internal instance;
        instance.Apply_Option(u"File_KeepInfo", W(keep));
        ASSERT_EQ(instance.Run_On_Name(Wide("list.qlst")), 1u);
        // The missing entry adds nothing to FileSize, while StreamSize below holds the list's own
        // bytes alone.
        EXPECT_EQ(Field(instance, Stream_General, 0, u"FileSize"),
                  std::to_string(list.size() + dv.size() + std::string("QDSC\nVideo Format=AVC\n").size()))
            << keep;
        EXPECT_EQ(Field(instance, Stream_General, 0, u"StreamSize"), std::to_string(list.size())) << keep;
    }
}

} // namespace
} // namespace Linked_Test
