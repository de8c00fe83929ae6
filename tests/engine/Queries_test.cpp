// Queries and options of an instance, and the push interface's view of wanted positions.
#include "Engine_Test_Support.h"

#include "engine/Parser_Registry.h"
#include "engine/Seek_Request.h"

namespace Engine_Test {
namespace {

// Checks what an instance answers once an input has been described: the fixture writes a small
// tagged file, runs the instance on it by name, and the tests read the resulting stream tables.
// Tests outside the fixture start from a bare instance, checking options, seek strings and the
// push calls in the order start, bytes, end.
class Queries_Test : public Folder_Test {
protected:
    // The assertion stops a test before its body if the tagged file does not give exactly one
    // input, so the bodies can rely on filled tables.
    void SetUp() override
    {
        Folder_Test::SetUp();
        ASSERT_EQ(instance.Run_On_Name(Write_File("tagged.qtag", "QTST" + std::string(100, '.'))), 1u);
    }

    // Declared before the instance, so the parser is registered before the instance exists and, as
    // members are destroyed in reverse order, stays so until the instance is gone.
    Scoped_Parser_Registration tagged{{"Tagged_Parser", {u"Tagged"}, Make<Tagged_Parser>, 0, 1}};
    Quorvinta_Internal instance;
};

TEST_F(Queries_Test, FieldsByNameAnswerTheirOlderNames)
{
    struct Case {
        StreamCategory Kind;
        const char16_t* Name;
        const char* Value;
    };
    const Case cases[] = {
        {Stream_General, u"OverallBitRate", "1234"},
        {Stream_General, u"BitRate", "1234"},         // General only: the overall bit rate
        {Stream_Audio, u"BitRate", "96000"},          // other kinds look it up unchanged
        {Stream_Audio, u"Channels", "2"},             // every kind: "Channel(s)"
        {Stream_Audio, u"Channel(s)", "2"},
        {Stream_General, u"Format", "QTest"},
        {Stream_General, u"No such field", ""},
        {Stream_Audio, u"Channels_String", ""},       // becomes Channels/String, no older name
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(instance.Field_By_Name(c.Kind, 0, c.Name)), c.Value) << U8(c.Name);
}

TEST_F(Queries_Test, OutOfRangeQueriesAnswerEmpty)
{
    // With a kind alone, Tally counts streams; with a stream number too, it counts that stream's
    // fields. One General stream means that number 0 is valid and 1 is the first one out of range.
    EXPECT_EQ(instance.Tally(Stream_General), 1u);
    EXPECT_EQ(instance.Tally(Stream_Audio), 1u);
    EXPECT_EQ(instance.Tally(Stream_Video), 0u);
    EXPECT_EQ(instance.Tally(Stream_None), 0u);
    EXPECT_EQ(instance.Tally(Stream_General, 1), 0u);
    EXPECT_GT(instance.Tally(Stream_General, 0), 0u);

    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 1, u"Format")), "");     // stream = count
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format", 9)), "");  // info kind 9
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_None, 0, u"Format")), "");
    // The field count used as an index is one past the last field.
    EXPECT_EQ(U8(instance.Field_By_Index(Stream_General, 0, instance.Tally(Stream_General, 0))), "");
    EXPECT_EQ(U8(instance.Field_By_Index(Stream_General, 0, 0, 9)), "");
}

TEST_F(Queries_Test, EveryFieldByIndexHasItsName)
{
    // Walking the fields by index finds each named value under its name.
    bool found_format = false;
    // Info kind 0 gives a field's name and kind 1 its value.
    const std::uint32_t fields = instance.Tally(Stream_General, 0);
    for (std::uint32_t i = 0; i < fields; ++i) {
        if (U8(instance.Field_By_Index(Stream_General, 0, i, 0)) == "Format") {
            EXPECT_EQ(U8(instance.Field_By_Index(Stream_General, 0, i, 1)), "QTest");
            found_format = true;
        }
    }
    // Without this check the test would also pass if the walk met no Format field at all.
    EXPECT_TRUE(found_format);
}

TEST_F(Queries_Test, TablesStayUntilTheNextRun)
{
    EXPECT_EQ(instance.Parser, nullptr); // released at the end of the input
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "QTest");
    // Shutting the instance empties the tables that outlived the parser.
    instance.Shut();
    EXPECT_EQ(instance.Tally(Stream_General), 0u);
    EXPECT_EQ(instance.Run_On_Name(u""), 0u);
}

TEST_F(Queries_Test, ApiAnswersGeneralStreamZero)
{
    // The API object runs its own instance on the fixture's file; its lookup takes only a name, so
    // BitRate gives the General value 1234, not the audio stream's 96000.
    Quorvinta_Api api;
    ASSERT_EQ(api.Internal->Run_On_Name(Wide("tagged.qtag")), 1u);
    EXPECT_EQ(U8(api.Field_By_Name(u"Format")), "QTest");
    EXPECT_EQ(U8(api.Field_By_Name(u"BitRate")), "1234");
    EXPECT_EQ(U8(api.Apply_Option(u"File_IsSeekable_Get", u"")), "1");
}

TEST(Instance_Options_Test, OwnKeys)
{
    Quorvinta_Internal instance;
    EXPECT_EQ(U8(instance.Apply_Option(u"", u"x")), "");
    EXPECT_EQ(U8(instance.Apply_Option(u"File_Seek", u"50%")), "Error: Reader pointer is empty");
    EXPECT_EQ(U8(instance.Apply_Option(u"info_capacities", u"")), "Option removed");
    // Only the exact spelling is answered here; others go to the global settings.
    EXPECT_NE(U8(instance.Apply_Option(u"INFO_CAPACITIES", u"")), "Option removed");
    EXPECT_EQ(instance.Thread_Mode, 0u);
    // The upper-case key is accepted, and an empty value is enough to move the mode from 0 to 1.
    EXPECT_EQ(U8(instance.Apply_Option(u"THREAD", u"")), "");
    EXPECT_EQ(instance.Thread_Mode, 1u);
    EXPECT_EQ(U8(instance.Apply_Option(u"File_No_Such_Key", u"1")), "Option not known");
    EXPECT_EQ(U8(instance.Apply_Option(u"File_KeepInfo", u"1")), "");
    // The value set under the mixed-case key is read back through a lower-case one.
    EXPECT_EQ(U8(instance.Apply_Option(u"file_keepinfo_get", u"")), "1");
}

TEST(Seek_Request_Test, Grammar)
{
    // All bits set marks an absent value or stream id; an absent method is -1.
    constexpr std::uint64_t None = ~std::uint64_t(0);
    struct Case {
        const char16_t* Value;
        int Method;
        std::uint64_t Seek_Value, Stream_Id;
    };
    // Percentages come out in hundredths, so 12.34% gives 1234. Times come out in nanoseconds:
    // "1:2" is one hour and two minutes, 3720 seconds, and digits after the ninth decimal are
    // dropped.
    const Case cases[] = {
        {u"50%", 1, 5000, None},
        {u"12.34%", 1, 1234, None},
        {u"123456", 0, 123456, None},
        {u"00:01:02.5", 2, 62500000000ull, None},
        {u"01:00:00", 2, 3600000000000ull, None},
        {u"1:2", 2, 3720000000000ull, None},
        {u"00:00:00.123456789123", 2, 123456789, None},
        {u"Frame=100,ID=2", 3, 100, 2},
        {u"ID=7", -1, None, 7},
        {u"5,Frame=9", 3, 9, None},       // a later item overrides
        {u"", -1, None, None},
        {u"%50", -1, None, None},         // the "%" must end the item
    };
    for (const Case& c : cases) {
        Seek_Request request = Parse_Seek_Request(c.Value);
        EXPECT_EQ(request.Method, c.Method) << U8(c.Value);
        EXPECT_EQ(request.Value, c.Seek_Value) << U8(c.Value);
        EXPECT_EQ(request.Stream_Id, c.Stream_Id) << U8(c.Value);
    }
}

TEST(Push_Interface_Test, ShortForwardJumpsAreNotReported)
{
    Scoped_Parser_Registration tagged({"Tagged_Parser", {u"Tagged"}, Make<Tagged_Parser>, 0, 0});
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Input_Wanted_Position(), ~std::uint64_t(0)); // no parser
    ASSERT_TRUE(instance.Make_Parser_Named(u"Tagged"));
    ASSERT_EQ(instance.Input_Start(1000000, u""), 1);

    struct Case {
        std::uint64_t Wanted;
        bool Reported;
    };
    // The distance counts from the buffer's start: 5000 + 65535 = 70535 is still a short jump and
    // answers all ones, while 70536 is reported. Going back by even one byte is reported.
    const std::uint64_t start = 5000;
    const Case cases[] = {
        {start + 0xFFFF, false},
        {start, false},
        {start + 0x10000, true},
        {start - 1, true}, // backward
    };
    for (const Case& c : cases) {
        // Both fields are set afresh for each row, so no case depends on the one before.
        instance.Parser->Buffer_Start = start;
        instance.Parser->Wanted_Position = c.Wanted;
        EXPECT_EQ(instance.Input_Wanted_Position(), c.Reported ? c.Wanted : ~std::uint64_t(0)) << c.Wanted;
    }

    // A position note moves the parser's buffer and drops its wish.
    EXPECT_TRUE(instance.Input_Position_Note(7000));
    EXPECT_EQ(instance.Parser->Buffer_Start, 7000u);
    EXPECT_EQ(instance.Parser->Wanted_Position, ~std::uint64_t(0));
}

TEST(Push_Interface_Test, PushedBytesWithoutParserAreDescribed)
{
    Event_Log events;
    Quorvinta_Internal instance;
    // Attached before the first call, so that the single accepted event counted at the end covers
    // the whole run.
    events.Attach(instance);
    // Before a start there is no parser, and the calls answer with fixed codes: 0 for bytes, 0 for
    // the end, 15 for a packet.
    EXPECT_EQ(instance.Input_Bytes(reinterpret_cast<const std::uint8_t*>("x"), 1), 0u);
    EXPECT_EQ(instance.Input_End(), 0);
    EXPECT_EQ(instance.Input_Pull_Packet(), 15u);
    // Starting creates a parser when none was chosen.
    ASSERT_EQ(instance.Input_Start_At(10, ~std::uint64_t(0)), 1);
    ASSERT_NE(instance.Parser, nullptr);
    // The ten bytes fill the stated size of 10; the status is a set of bits, so only the
    // recognised bit is tested.
    std::uint32_t status = instance.Input_Bytes(reinterpret_cast<const std::uint8_t*>("0123456789"), 10);
    EXPECT_TRUE(status & Status_Recognised);
    EXPECT_EQ(instance.Input_End(), 1);
    EXPECT_EQ(instance.Parser, nullptr);
    EXPECT_EQ(instance.Tally(Stream_General), 1u);
    EXPECT_EQ(events.Values_Of(Accepted_Event_Word).size(), 1u);
}

TEST(Push_Interface_Test, ForcedParserNameIsUsedForPushedInput)
{
    Scoped_Parser_Registration tagged({"Tagged_Parser", {u"Tagged"}, Make<Tagged_Parser>, 0, 0});
    Quorvinta_Internal instance;
    // Set before Input_Start, which already has the forced parser in place before a byte is
    // pushed.
    instance.Apply_Option(u"File_ForceParser", u"Tagged");
    const std::string bytes = "QTST" + std::string(20, '-');
    instance.Input_Start(bytes.size(), u"");
    // Checked before Input_End, because the parser is released there; the fields are still
    // readable afterwards.
    EXPECT_NE(dynamic_cast<Tagged_Parser*>(instance.Parser.get()), nullptr);
    instance.Input_Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    instance.Input_End();
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "QTest");
}

} // namespace
} // namespace Engine_Test
