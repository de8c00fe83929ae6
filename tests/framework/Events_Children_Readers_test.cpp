// Demux deliveries, child parsers, recognition events, and every reader at and past the
// end of its element.
#include <gtest/gtest.h>

#include "Scripted_Parser.h"
#include "Test_Parsers.h"
#include "util/Unsigned128.h"

using namespace QuorvintaTest;

// Puts parsers into hand-set states and checks what they produce: demux events in the fixture's
// log, offsets and times passed to a child, status events and stream fields, and the results of
// the readers. The demux, child and status tests mostly use Parser_Fixture and look at its Log and
// Config after a call. The reader tests use Reader, which makes a list of bytes the current
// element without running a parse. Failed reads show in entry 0 of the element stack, as Untrusted
// for bad data or Waiting for bytes still to come.
TEST(Demux, EachPayloadIsDeliveredInFourVersionsAndOnlyForTheParsersLevel)
{
    struct Case {
        std::uint8_t mask;
        std::uint8_t level;
        std::size_t deliveries;
    };
    const std::uint8_t payload[3] = {1, 2, 3};
    // An event goes out when mask and level share a bit: 7 and 4 do, 2 and 1 do not. The second,
    // empty event adds nothing, so the count is 4 or 0.
    for (const Case c : {Case{1, 1, 4}, Case{2, 1, 0}, Case{7, 1, 4}, Case{7, 4, 4}, Case{2, 2, 4}, Case{0, 1, 0}}) {
        Global_Settings_Guard settings;
        settings.With_Demux(c.mask);
        Parser_Fixture f;
        f->Demux_Level = c.level;
        f->Emit_Demux_Event(3, payload, 0);
        f->Emit_Demux_Event(0, payload, 0); // never delivered
        ASSERT_EQ(f.Log.Words.size(), c.deliveries) << int(c.mask) << "/" << int(c.level);
        if (c.deliveries) {
            // The largest form comes first, and the low byte of the event word falls with the
            // size: 3 goes with 120 bytes, 0 with 96.
            EXPECT_EQ(f.Log.Sizes, (std::vector<std::uint32_t>{120, 112, 104, 96}));
            EXPECT_EQ(f.Log.Words[0] & 0xFF, 3u);
            EXPECT_EQ(f.Log.Words[3] & 0xFF, 0u);
        }
    }
}

TEST(Demux, HeldDemuxNextPacketAndTheTopLevelCut)
{
    Global_Settings_Guard settings;
    settings.With_Demux(7);
    const std::uint8_t payload[4] = {9, 8, 7, 6};
    {
        Parser_Fixture f;
        f.Config.Demux_Held = true;
        // The mask is the same as in the next block, yet a held demux logs nothing.
        f->Emit_Demux_Event(4, payload, 0);
        EXPECT_TRUE(f.Log.Words.empty());
    }
    {
        Parser_Fixture f;
        f.Config.Write_NextPacket(true);
        f->Emit_Demux_Event(4, payload, 0);
        // In next-packet mode an emitted event leaves this flag set in the configuration.
        EXPECT_TRUE(f.Config.Frame_Pending);
    }
    {
        // A top parser cuts with Level_Count 1: the event has no level and no id is touched.
        Parser_Fixture f;
        f->Level_Source_Ids[0] = 0x33;
        f->Level_Ids[0] = 0x1234;
        f->Buffer = payload;
        f->Buffer_Length = 4;
        f->Cut_Point = 4;
        f->Emit_Cut_Frame(1);
        ASSERT_EQ(f.Log.Words.size(), 4u);
        EXPECT_EQ(f.Log.Words[0], 0x00AF0003u);
        EXPECT_NE(f.Log.Lines[0].find("levels=[] kind=0 length=4"), std::string::npos) << f.Log.Lines[0];
        // The count is back at 1 although the event reported no levels, so the parser's own chain
        // survives the cut.
        EXPECT_EQ(f->Level_Count, 1u);
        EXPECT_EQ(f->Level_Ids[0], 0x1234u);
        // The cut point is used up, and the next window starts where this frame ended, at 4.
        EXPECT_EQ(f->Cut_Point, 0u);
        EXPECT_EQ(f->Cut_Window_Start, 4u);
    }
    {
        // A cut point past the buffer never reads past it.
        Parser_Fixture f;
        f->Buffer = payload;
        f->Buffer_Length = 4;
        f->Cut_Point = 400;
        f->Emit_Cut_Frame(1);
        // The space after the 4 matters: without it the search would also match "length=400".
        EXPECT_NE(f.Log.Lines[0].find("length=4 "), std::string::npos) << f.Log.Lines[0];
    }
}

TEST(Demux, FileSequenceCutAsksForTheWholeFileWithinTheCap)
{
    Parser_Fixture f;
    std::uint32_t hint = 0;
    // The option carries the address of hint as decimal text and the parser writes through it, so
    // hint must outlive the calls below.
    f.Config.Apply_Option(u"file_buffer_size_hint_pointer",
                          OrnLib::WideText::Text_Of_U64(reinterpret_cast<std::uintptr_t>(&hint)));
    f.Config.File_Sizes = {1000, 5000000000ull};
    // The index is one past the current file: 1 selects the size 1000, and 2 below selects
    // 5000000000.
    f.Config.Next_Name_Index = 1;
    // One byte short of the file's 1000, so no frame can be cut yet and the hint asks for the
    // whole file.
    std::vector<std::uint8_t> bytes(999, 1);
    f->Buffer = bytes.data();
    f->Buffer_Length = bytes.size();
    EXPECT_FALSE(f->Cut_Frame_From_File_Sequence());
    EXPECT_EQ(hint, 1000u);
    f.Config.Next_Name_Index = 2; // a file larger than 4 GiB: the hint stays capped
    EXPECT_FALSE(f->Cut_Frame_From_File_Sequence());
    // Stored uncapped in 32 bits, 5000000000 would wrap to 705032704.
    EXPECT_EQ(hint, File__Analyze::Buffer_Size_Hint_Cap);
}

TEST(Children, LevelChainTimesAndHeldBytes)
{
    Global_Settings_Guard settings;
    Parser_Fixture f;
    Tlv_Parser parent;
    parent.Attach_Stream_Tables(nullptr, &f.Config, nullptr);
    parent.Element_Id = 0xC1;
    Parser_Fixture child_fixture;
    Scripted_Parser child;
    child.Level_Source_Ids[0] = 0x77;
    child.Level_Id_Digits[0] = 4;
    // The parent's chain goes in front of the child's. The child's own entry (0x77, 4 digits)
    // moves from index 0 to 1, and index 0 takes the parent's Element_Id 0xC1 with its source id
    // 0x42 and 2 digits.
    File__Analyze::Feed_Start_Child(&child, &parent, 5000);
    EXPECT_EQ(child.Level_Count, 2u);
    EXPECT_EQ(child.Level_Ids[0], 0xC1u);
    EXPECT_EQ(child.Level_Source_Ids[0], 0x42);
    EXPECT_EQ(child.Level_Id_Digits[0], 2);
    EXPECT_EQ(child.Level_Source_Ids[1], 0x77);
    EXPECT_EQ(child.Level_Id_Digits[1], 4);
    EXPECT_TRUE(child.Is_Child);
    // The configuration is shared with the parent, while the stream tables are the child's own.
    EXPECT_EQ(child.Config, &f.Config);
    EXPECT_TRUE(child.Owns_Stream_Tables);

    // The child keeps 10 bytes: the next slice starts 10 bytes into its buffer, and the
    // times given for it apply from there.
    child.Raw_Buffer = [](Scripted_Parser& p) {
        if (p.Buffer_Length < 20)
            p.Ask_More_Data();
    };
    std::vector<std::uint8_t> bytes(100, 0);
    parent.Buffer = bytes.data();
    parent.Buffer_Length = bytes.size();
    // The element's content starts at input offset 1000 + 30 = 1030 and is 40 bytes long; the
    // offsets expected below follow from this.
    parent.Buffer_Start = 1000;
    parent.Parse_Offset = 30;
    parent.Element_Cursor = 0;
    parent.Element_Length = 40;
    f.Config.Frame_Pending = true;
    // Ten bytes are fewer than the 20 the child's handler wants, so it asks for more and the child
    // holds them.
    File__Analyze::Feed_Bytes_Child(&child, &parent, bytes.data(), 10);
    EXPECT_TRUE(f.Config.Frame_Pending) << "the flag is set again after the child's call";
    EXPECT_EQ(child.Held_Count, 10u);
    f.Config.Frame_Pending = false;
    // Moves the parent on to the second slice, which starts at 1030 + 10 = 1040.
    parent.Element_Cursor = 10;
    child.Frame_Info_Next.Decode_Time = 5000;
    child.Frame_Info_Next.Show_Time = 6000;
    std::uint64_t seen_start = 0;
    std::uint64_t seen_span = 0;
    child.Raw_Buffer = [&](Scripted_Parser& p) {
        seen_start = p.Buffer_Start;
        seen_span = p.Frame_Info.Span_End;
    };
    File__Analyze::Feed_Bytes_Child(&child, &parent, bytes.data(), 10);
    // The child's buffer now begins with the 10 held bytes, so its start lies 10 before the slice:
    // 1040 - 10 = 1030.
    EXPECT_EQ(seen_start, 1000u + 30 + 10 - 10);
    // The first 10 bytes belong to the earlier slice, so the span ends there and the new times do
    // not cover them.
    EXPECT_EQ(seen_span, 10u);

    // Asking for more bytes than the window holds feeds nothing but still advances.
    const std::uint64_t before = child.Bytes_Fed;
    parent.Element_Cursor = 35;
    // Only 5 of the 10 bytes remain at cursor 35 of 40. The cursor still moves to 45, so code that
    // runs after this may find it past Element_Length.
    parent.Feed_Child_Bytes(&child, 10);
    EXPECT_EQ(child.Bytes_Fed, before);
    EXPECT_EQ(parent.Element_Cursor, 45u);
}

TEST(Status, RecognitionEventsAndTheEnd)
{
    Parser_Fixture f;
    f->Parser_Name = u"A_very_long_parser_name";
    f->File_Header_Read = [](Scripted_Parser& p) {
        // Confirmed twice on purpose: the callback count below must still be 1.
        p.Confirm_Format();
        p.Confirm_Format();
    };
    f->Feed_Start(10);
    f.Feed(std::vector<std::uint8_t>(10, 0));
    EXPECT_EQ(f->Format_Confirmed_Calls, 1);
    ASSERT_FALSE(f.Log.Lines.empty());
    EXPECT_EQ(f.Log.Lines[0], "accepted A_very_long_par") << "15 bytes of the name";
    f->Feed_End();
    f->Feed_End();
    EXPECT_EQ(f.Count_Events(QuorvintaLib::End_Event_Word), 1u) << "one End_Event however often the end comes";

    // This parser ends without having confirmed a format, so its end produces no End_Event.
    Parser_Fixture refused;
    refused->Feed_Start(10);
    refused->Feed_End();
    EXPECT_EQ(refused.Count_Events(QuorvintaLib::End_Event_Word), 0u);
}

TEST(Status, InstantaneousBitRateOnlyFromTimesRunningForward)
{
    struct Case {
        const char* name;
        std::uint64_t input_size;
        std::uint64_t bytes;
        std::uint64_t first_show;
        std::uint64_t show;
        // Expected text of the field; an empty one means that no rate may be written.
        const char* rate;
    };
    // The rate is bytes x 8e9 / (show - first_show), with times in nanoseconds: 1000 x 8e9 / 1e9 =
    // 8000. An Input_Size of All_Ones stands for an unknown length; with a known one no rate is
    // written.
    const Case cases[] = {
        {"forward", QuorvintaLib::All_Ones, 1000, 0, 1000000000, "8000"},
        {"size given", 5000, 1000, 0, 1000000000, ""},
        {"same time", QuorvintaLib::All_Ones, 1000, 7, 7, ""},
        {"backward", QuorvintaLib::All_Ones, 1000, 2000000000, 1000000000, ""},
        // 3e9 bytes x 8e9 does not fit 64 bits.
        {"large", QuorvintaLib::All_Ones, 3000000000u, 0, 1000000000, "24000000000"},
    };
    for (const Case& c : cases) {
        Parser_Fixture f;
        f->Confirm_Format();
        f->Create_Stream(QuorvintaLib::Stream_Video);
        f->Input_Size = c.input_size;
        f->Bytes_Parsed = c.bytes;
        f->First_Show_Time = c.first_show;
        f->Frame_Info.Show_Time = c.show;
        f->Populate_Streams();
        EXPECT_EQ(f->Read_Field_Named(QuorvintaLib::Stream_Video, 0, "BitRate_Instantaneous").Encode_Utf8(), c.rate)
            << c.name;
        const auto& extras = f->Stream_Extras->Kinds[QuorvintaLib::Stream_Video][0];
        if (*c.rate) {
            ASSERT_EQ(extras.size(), 1u) << c.name;
            EXPECT_EQ(extras[0][3], u"N NI") << c.name;
        }
    }
}

TEST(Status, ElementaryStreamSizeAtFullSpeedGoesToVideoForText)
{
    Parser_Fixture f;
    f->Parse_Speed = 1.0f;
    f->Is_Elementary = true;
    f->Confirm_Format();
    f->Create_Stream(QuorvintaLib::Stream_Text);
    f->Create_Stream(QuorvintaLib::Stream_Video);
    // Text is the current kind and was created first, so the size reaches the video stream only if
    // concluding picks that kind itself.
    f->Last_Kind = QuorvintaLib::Stream_Text;
    f->Bytes_Parsed = 77;
    f->Conclude_Parsing();
    EXPECT_TRUE(f->Is_Done());
    EXPECT_EQ(f->Last_Kind, QuorvintaLib::Stream_Video);
    EXPECT_EQ(f->Read_Field_Named(QuorvintaLib::Stream_Video, 0, "StreamSize").Encode_Utf8(), "77");
    EXPECT_EQ(f->Read_Field_Named(QuorvintaLib::Stream_Text, 0, "StreamSize").Encode_Utf8(), "");
}

TEST(Status, EnoughSeenAtFullSpeedPopulatesWithoutConcluding)
{
    Global_Settings_Guard settings;
    // Has to come before the fixture: Budget_Check_Done is already true right after the parser is
    // built.
    settings.With_Parse_Speed(1.0f);
    Parser_Fixture f;
    EXPECT_TRUE(f->Budget_Check_Done);
    f->Status |= QuorvintaLib::Status_Recognised;
    f->Enough_Seen();
    EXPECT_TRUE(f->Is_Populated());
    EXPECT_FALSE(f->Is_Done());
}

TEST(Status, ScanLimitsFromTheGlobalOffset)
{
    Global_Settings_Guard settings;
    {
        settings.With_Maximum_Offset(0);
        Scripted_Parser parser;
        // The limits are fixed when the parser is built, so the setting comes first. The second
        // lies 0x4000000 above the first: 0x100000 + 0x4000000 = 0x4100000.
        EXPECT_EQ(parser.Scan_Limit, 0x100000u);
        EXPECT_EQ(parser.Give_Up_Limit, 0x4100000u);
    }
    {
        settings.With_Maximum_Offset(QuorvintaLib::All_Ones - 100);
        Scripted_Parser parser;
        // Adding the margin to an offset this close to All_Ones would wrap to a small limit, so
        // the sum stops at All_Ones.
        EXPECT_EQ(parser.Give_Up_Limit, QuorvintaLib::All_Ones);
    }
}

// ---- Readers -----------------------------------------------------------------------------

namespace {

// A parser whose current element is `window` bytes of `bytes`, all in the buffer.
struct Reader {
    Scripted_Parser P;
    std::vector<std::uint8_t> Bytes;
    explicit Reader(std::vector<std::uint8_t> bytes, std::uint64_t window = QuorvintaLib::All_Ones)
        : Bytes(std::move(bytes))
    {
        // P reads straight from Bytes, so Bytes must not be resized or replaced once the parser
        // points at it.
        P.Buffer = Bytes.data();
        P.Buffer_Length = Bytes.size();
        // Larger than the inputs used here, so the input does not end with the buffer; the unknown
        // EBML size below is computed from it.
        P.Input_Size = 1000;
        P.Element_Length = std::min<std::uint64_t>(window, Bytes.size());
        // Filled by position, so the values must follow the order of the fields. The last one
        // marks the element as whole: a read past its end is then bad data, not a reason to wait.
        P.Element_Stack[0] = {0, P.Element_Length, false, false, true};
        P.Status = QuorvintaLib::Status_Recognised;
    }
    bool Untrusted() const { return P.Element_Stack[0].Untrusted; }
};

} // namespace

TEST(Readers, FixedWidthsAtAndPastTheEnd)
{
    Reader r({0x01, 0x02, 0x03});
    // Preset to a nonzero value, so the zero below proves that a failed read clears its result.
    std::uint32_t u32 = 7;
    r.P.Take_U32_BE(u32);
    EXPECT_EQ(u32, 0u);
    EXPECT_TRUE(r.Untrusted());
    std::uint8_t u8 = 7;
    r.P.Take_U8(u8);
    EXPECT_EQ(u8, 0u) << "every later read of the element fails too";

    Reader exact({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    std::uint64_t u64;
    exact.P.Look_U64_BE(u64);
    EXPECT_EQ(u64, 0x123456789ABCDEF0u);
    // Look left the cursor at 0, so this reads the same eight bytes again in the other order.
    exact.P.Take_U64_LE(u64);
    EXPECT_EQ(u64, 0xF0DEBC9A78563412u);
    EXPECT_FALSE(exact.Untrusted());
    EXPECT_EQ(exact.P.Element_Cursor, 8u);

    // Cut by the buffer end (not whole): the element waits instead.
    Reader cut({0x01});
    cut.P.Element_Stack[0].Whole = false;
    cut.P.Take_U32_LE(u32);
    EXPECT_TRUE(cut.P.Element_Stack[0].Waiting);
    EXPECT_FALSE(cut.Untrusted());
}

TEST(Readers, WideIntegersFloatsAndFixedPoint)
{
    std::vector<std::uint8_t> sixteen;
    for (int i = 1; i <= 16; ++i)
        sixteen.push_back(std::uint8_t(i));
    OrnLib::Unsigned128 value;
    Reader be(sixteen);
    be.P.Take_U128_BE(value);
    EXPECT_EQ(value.High, 0x0102030405060708u);
    EXPECT_EQ(value.Low, 0x090A0B0C0D0E0F10u);
    Reader guid(sixteen);
    guid.P.Take_Guid(value);
    // The first eight bytes are reversed as one unit, while the last eight keep their order.
    EXPECT_EQ(value.High, 0x0807060504030201u);
    EXPECT_EQ(value.Low, 0x090A0B0C0D0E0F10u);
    Reader le(sixteen);
    le.P.Take_U128_LE(value);
    EXPECT_EQ(value.Low, 0x0807060504030201u);
    EXPECT_EQ(value.High, 0x100F0E0D0C0B0A09u);

    float fixed;
    Reader f({0x00, 0x01, 0x80, 0x00});
    f.P.Take_Fixed_32(16, fixed);
    // 16 is the number of fraction bits: 0x00018000 / 65536 = 98304 / 65536 = 1.5.
    EXPECT_FLOAT_EQ(fixed, 1.5f);
    double f80;
    // The exponent 0x400E less the bias 16383 is 15. The mantissa starts with 0xAC44 = 44100 and
    // has an explicit integer bit, so 44100 / 2^15 x 2^15 gives the value.
    Reader e({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});
    e.P.Take_F80_BE(f80);
    EXPECT_DOUBLE_EQ(f80, 44100.0);
    std::uint32_t dual;
    // The number is stored twice, little-endian first and then big-endian; both copies are
    // consumed, hence the cursor of 8.
    Reader d({0x04, 0x03, 0x02, 0x01, 0x01, 0x02, 0x03, 0x04});
    d.P.Take_U32_Dual_Order(dual);
    EXPECT_EQ(dual, 0x01020304u);
    EXPECT_EQ(d.P.Element_Cursor, 8u);
}

TEST(Readers, TextsAndSkips)
{
    OrnLib::WideText text;
    Reader utf8({'a', 0xC3, 0xA9, 0, 'x'});
    utf8.P.Take_Text_Utf8(5, text);
    EXPECT_EQ(text, u"a\u00E9") << "the text ends at the first zero";
    // The whole field of 5 bytes is consumed, including the 'x' behind the zero, so the next read
    // starts after the field.
    EXPECT_EQ(utf8.P.Element_Cursor, 5u);
    Reader spelt_zero({'a', 0xC0, 0x80, 'b'});
    spelt_zero.P.Take_Text_Utf8(4, text);
    EXPECT_EQ(text, OrnLib::WideText(u"a\0b", 3)) << "C0 80 decodes to a zero unit, which is text";
    // FE FF is the byte order mark: it selects big-endian and does not become part of the text.
    Reader utf16({0xFE, 0xFF, 0x00, 'A', 0x00, 'B'});
    utf16.P.Take_Text_Utf16(6, text);
    EXPECT_EQ(text, u"AB");
    Reader latin1({0xE9});
    latin1.P.Take_Text_Latin1(1, text);
    EXPECT_EQ(text, u"\u00E9");
    Reader short_text({'a', 'b'});
    short_text.P.Take_Text_Local(3, text);
    // Two bytes are there and three were asked for; no partial text is returned.
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(short_text.Untrusted());

    // Pass_Bytes to exactly the element's end is accepted even past the window.
    Reader pass({1, 2, 3, 4});
    pass.P.Element_Stack[0].End = 100;
    pass.P.Pass_Bytes(100);
    EXPECT_EQ(pass.P.Element_Cursor, 100u);
    EXPECT_FALSE(pass.Untrusted());
    Reader pass_more({1, 2, 3, 4});
    pass_more.P.Element_Stack[0].End = 100;
    // One byte past End is refused, although exactly End was accepted above.
    pass_more.P.Pass_Bytes(101);
    EXPECT_TRUE(pass_more.Untrusted());
    Reader huge({1, 2, 3, 4});
    huge.P.Pass_Bytes_Strict(QuorvintaLib::All_Ones); // no wrap
    EXPECT_TRUE(huge.Untrusted());

    // The fallback for an element without a handler drops what is left of it, however
    // much was read before.
    Reader as_text({'a', 'b', 'c', 'd'});
    as_text.P.Element_Cursor = 2;
    as_text.P.Pass_Element_As_Text();
    EXPECT_EQ(as_text.P.Element_Cursor, 4u);
    EXPECT_FALSE(as_text.Untrusted());

    // The length byte and the text together are rounded up to an even count: 1 + 2 = 3 becomes 4,
    // and 1 + 3 = 4 stays.
    for (auto [length, skipped] : {std::pair<std::uint8_t, std::uint64_t>{2, 4}, {3, 4}}) {
        Reader counted({length, 'a', 'b', 'c', 0, 9});
        counted.P.Pass_Counted_Text_Even();
        EXPECT_EQ(counted.P.Element_Cursor, skipped) << int(length);
    }
}

TEST(Readers, EbmlAndBase128)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint64_t value;
        std::uint64_t cursor;
        bool untrusted;
    };
    // The leading zero bits of the first byte give the length: 0x40 0x01 is two bytes with value
    // 1, and 0x1A begins four bytes whose value keeps the 0xA. A first byte of 0x00 has no length
    // marker, and 0x40 alone lacks its second byte; both give 0 and Untrusted.
    const Case cases[] = {
        {{0x81}, 1, 1, false},
        {{0x40, 0x01}, 1, 2, false},
        {{0x1A, 0x45, 0xDF, 0xA3}, 0xA45DFA3, 4, false},
        {{0x00, 0x01}, 0, 2, true},
        {{0x40}, 0, 1, true},
    };
    for (const Case& c : cases) {
        Reader r(c.bytes);
        std::uint64_t value = 77;
        r.P.Take_Ebml_Size(value);
        EXPECT_EQ(value, c.value) << c.bytes.size();
        EXPECT_EQ(r.Untrusted(), c.untrusted) << c.bytes.size();
    }
    // With all value bits set, the size is unknown in EBML. The result is then Input_Size less
    // Buffer_Start: 1000 - 100 = 900.
    Reader unknown({0xFF, 0, 0});
    unknown.P.Buffer_Start = 100;
    std::uint64_t size;
    unknown.P.Take_Ebml_Size(size);
    EXPECT_EQ(size, 900u) << "the bytes left to the input end";
    std::int64_t lace;
    // A signed value is the unsigned one less half its range: one byte subtracts 63, so 0xBF (63)
    // gives 0; two bytes subtract 8191, so 0x40 0x00 gives -8191.
    Reader signed_lace({0xBF});
    signed_lace.P.Take_Ebml_Signed(lace);
    EXPECT_EQ(lace, 0);
    Reader signed_two({0x40, 0x00});
    signed_two.P.Take_Ebml_Signed(lace);
    EXPECT_EQ(lace, -8191);

    std::uint64_t number;
    Reader base128({0x81, 0x00, 0x7F});
    base128.P.Take_Var_U64_7Bit(number);
    // 0x81 contributes 1 and continues, 0x00 ends the number: 1 x 128 + 0 = 128. The third byte is
    // left unread.
    EXPECT_EQ(number, 128u);
    EXPECT_EQ(base128.P.Element_Cursor, 2u);
    Reader at_end({0x81, 0x00});
    at_end.P.Take_Var_U64_7Bit(number);
    EXPECT_EQ(number, 128u) << "a number ending exactly at its element's end";
    EXPECT_FALSE(at_end.Untrusted());
    Reader cut_number({0x81});
    cut_number.P.Element_Stack[0].End = 100;
    cut_number.P.Take_Var_U64_7Bit(number);
    EXPECT_EQ(number, 0u) << "a continuation bit on the last byte: the number is cut, not 1";
    EXPECT_TRUE(cut_number.Untrusted());
    // Each byte carries seven bits and asks for another; a 64-bit number needs ten at most, so
    // twelve without an end are bad data.
    Reader too_long(std::vector<std::uint8_t>(12, 0x80));
    too_long.P.Take_Var_U64_7Bit(number);
    EXPECT_EQ(number, 0u);
    EXPECT_TRUE(too_long.Untrusted());
}

TEST(Readers, BitsExpGolombDiracAndVlc)
{
    struct Golomb {
        std::uint8_t byte;
        std::uint32_t unsigned_value;
        std::int32_t signed_value;
    };
    // Bit strings 1, 010, 011, 00100 (padded with ones).
    for (const Golomb g : {Golomb{0xFF, 0, 0}, Golomb{0x5F, 1, 1}, Golomb{0x7F, 2, -1}, Golomb{0x27, 3, 2}}) {
        Reader r({g.byte, 0xFF});
        r.P.Bits_Start();
        std::uint32_t u;
        r.P.Take_ExpGolomb_Unsigned(u);
        EXPECT_EQ(u, g.unsigned_value) << int(g.byte);
        Reader s({g.byte, 0xFF});
        s.P.Bits_Start();
        std::int32_t v;
        s.P.Take_ExpGolomb_Signed(v);
        // Odd codes map to positive numbers and even ones to negative: 1 gives 1, 2 gives -1, 3
        // gives 2.
        EXPECT_EQ(v, g.signed_value) << int(g.byte);
    }
    // Dirac interleaved: 1, 001, 011 give 0, 1, 2.
    for (auto [byte, value] : {std::pair<std::uint8_t, std::uint32_t>{0x80, 0}, {0x20, 1}, {0x60, 2}}) {
        Reader r({byte});
        r.P.Bits_Start();
        std::uint32_t out;
        // Each 0 bit announces one data bit and a 1 bit ends the code; the result is the data
        // behind a leading 1, less 1. For 0x60 (0, 1, 1) that is binary 11 - 1 = 2.
        r.P.Take_ExpGolomb_Interleaved(out);
        EXPECT_EQ(out, value) << int(byte);
    }
    // Forty zero bits never reach the 1 that ends the prefix, so the length of the code stays
    // unknown.
    Reader zeros({0, 0, 0, 0, 0});
    zeros.P.Bits_Start();
    std::uint32_t out = 5;
    zeros.P.Take_ExpGolomb_Unsigned(out);
    EXPECT_EQ(out, 0u);
    EXPECT_TRUE(zeros.Untrusted());
    // 32 leading zeros: 2^32 - 1 plus 32 bits must still fit 32 bits; a larger code is
    // bad data, never a wrapped value. The signed form cannot map 2^32 - 1.
    struct Wide_Code {
        std::vector<std::uint8_t> bytes;
        std::uint32_t value;
        bool untrusted;
    };
    // Bit 32 ends the prefix and the 32 bits after it run into the ninth byte. Its top bit is the
    // lowest of them: 0 gives 2^32 - 1, and 1 gives 2^32, which no longer fits.
    for (const Wide_Code& c : {Wide_Code{{0, 0, 0, 0, 0x80, 0, 0, 0, 0}, 0xFFFFFFFFu, false},
                               Wide_Code{{0, 0, 0, 0, 0x80, 0, 0, 0, 0x80}, 0, true}}) {
        Reader r(c.bytes);
        r.P.Bits_Start();
        out = 5;
        r.P.Take_ExpGolomb_Unsigned(out);
        EXPECT_EQ(out, c.value) << c.untrusted;
        EXPECT_EQ(r.Untrusted(), c.untrusted);
    }
    Reader signed_edge({0, 0, 0, 0, 0x80, 0, 0, 0, 0});
    signed_edge.P.Bits_Start();
    std::int32_t signed_out = 5;
    signed_edge.P.Take_ExpGolomb_Signed(signed_out);
    // The odd code 2^32 - 1 would map to 2^31, one more than a signed 32-bit integer holds.
    EXPECT_EQ(signed_out, 0);
    EXPECT_TRUE(signed_edge.Untrusted());
    // Dirac interleaved: 32 data bits still fit (0xFFFFFFFF); 36 do not.
    for (const Wide_Code& c : {Wide_Code{{0, 0, 0, 0, 0, 0, 0, 0, 0x80}, 0xFFFFFFFFu, false},
                               Wide_Code{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, 0, true}}) {
        // Eight zero bytes are 32 pairs of 0 and a data bit, giving 2^32 - 1; nine are 36 pairs,
        // giving 2^36 - 1, which does not fit.
        Reader r(c.bytes);
        r.P.Bits_Start();
        out = 5;
        r.P.Take_ExpGolomb_Interleaved(out);
        EXPECT_EQ(out, c.value) << c.bytes.size();
        EXPECT_EQ(r.Untrusted(), c.untrusted) << c.bytes.size();
    }

    // Fixed widths, markers and the span's advance.
    Reader bits({0xB5, 0x0F, 0xAA});
    bits.P.Bits_Start();
    std::uint8_t three;
    std::uint16_t nine;
    bits.P.Take_Bits_U8(3, three);
    bits.P.Take_Bits_U16(9, nine);
    EXPECT_EQ(three, 5);
    EXPECT_EQ(nine, 0x150);
    bits.P.Expect_Bit_One();
    EXPECT_FALSE(bits.Untrusted());
    bits.P.Bits_Stop();
    EXPECT_EQ(bits.P.Element_Cursor, 2u) << "every byte begun counts";
    std::uint32_t wide;
    bits.P.Bits_Start();
    // One byte is left, so nine bits are one too many.
    bits.P.Take_Bits_U32(9, wide);
    EXPECT_TRUE(bits.Untrusted());
    Reader marker({0x00});
    marker.P.Bits_Start();
    marker.P.Expect_Bit_One();
    EXPECT_TRUE(marker.Untrusted());
    // A wrong marker is bad data even in an element that already asked for more bytes.
    for (bool expect_one : {true, false}) {
        Reader wrong({std::uint8_t(expect_one ? 0x00 : 0x80)});
        wrong.P.Ask_More_Data();
        wrong.P.Bits_Start();
        if (expect_one)
            wrong.P.Expect_Bit_One();
        else
            wrong.P.Expect_Bit_Zero();
        EXPECT_TRUE(wrong.Untrusted()) << expect_one;
        // Waiting has to be cleared as well, since more bytes could not make the marker right.
        EXPECT_FALSE(wrong.P.Element_Stack[0].Waiting) << expect_one;
    }

    // A span started past the window holds no bits, not those of an earlier span.
    Reader past({0xFF, 0xFF});
    // The end at 100 lets Pass_Bytes move the cursor past the two bytes in the buffer.
    past.P.Element_Stack[0].End = 100;
    past.P.Bits_Start();
    past.P.Pass_Bytes(100);
    past.P.Bits_Start();
    // Preset to true, and the earlier span held only ones, so a false result cannot come from
    // either.
    bool bit = true;
    past.P.Take_Bit(bit);
    EXPECT_FALSE(bit);
    EXPECT_TRUE(past.Untrusted());

    Reader le({0xB5, 0x0F});
    le.P.Bits_Start_LE();
    std::uint8_t low;
    // Bits come from the low end of each byte here: the lowest three of 1011 0101 are 101, which
    // is 5.
    le.P.Take_Bits_LE_U8(3, low);
    EXPECT_EQ(low, 5);
    le.P.Bits_Stop_LE();
    EXPECT_EQ(le.P.Element_Cursor, 1u);

    // A VLC table: 0 -> row 0, 10 -> row 1, 11 -> row 2.
    static const QuorvintaLib::Vlc_Row rows[] = {{0, 1}, {2, 1}, {3, 0}, {0, 255}};
    QuorvintaLib::Vlc_Table table;
    table.Rows = rows;
    table.Lookup_Bits = 2;
    // Has to run before Take_Vlc uses the table; Lookup_Bits is 2, the length of the longest code.
    File__Analyze::Build_Vlc_Lookup(table);
    Reader vlc({0x6C}); // 0 11 0 11 00
    vlc.P.Bits_Start();
    std::vector<std::uint32_t> decoded;
    for (int i = 0; i < 5; ++i) {
        std::uint32_t row;
        vlc.P.Take_Vlc(row, table);
        decoded.push_back(row);
    }
    // The five codes use 1 + 2 + 1 + 2 + 1 = 7 of the 8 bits, so the last zero stays unread.
    EXPECT_EQ(decoded, (std::vector<std::uint32_t>{0, 2, 0, 2, 0}));
    EXPECT_FALSE(vlc.Untrusted());
}
