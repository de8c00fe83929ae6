// The parse pass: trust budget and refusal, waiting and untrusted elements, jumps,
// synchronisation limits, the element stack limits and the held-bytes limit.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "Scripted_Parser.h"
#include "Test_Parsers.h"

using namespace QuorvintaTest;

namespace {

// The content carries no pattern, so what the tests fed with it check depends on block lengths and
// on the hooks they install, not on the data.
std::vector<std::uint8_t> Zeros(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }

} // namespace

// The cases fit max(2, length / 8192) times the multiplier, with the division rounding down: 4096
// bytes still give 2, 16385 gives 2, 24576 gives 3, and 1 MiB gives 128. The multiplier applies
// last, so 24576 bytes with multiplier 2 give 6.
TEST(TrustBudget, IsTwoPer16KiBThenOnePer8KiBTimesTheMultiplier)
{
    struct Case {
        std::size_t length;
        std::uint32_t multiplier;
        std::uint32_t budget;
    };
    for (const Case c : {Case{4096, 1, 2}, Case{16384, 1, 2}, Case{16385, 1, 2}, Case{24576, 1, 3},
                         Case{24576, 2, 6}, Case{1 << 20, 1, 128}}) {
        Parser_Fixture f;
        // With the header check pending, no element is read, so the budget seen after the feed is
        // the one computed from the block length with nothing spent from it.
        f->File_Header_Check = [](Scripted_Parser&) { return false; }; // waits for ever
        f->Trust_Multiplier = c.multiplier;
        f->Feed_Start(QuorvintaLib::All_Ones);
        f.Feed(Zeros(c.length));
        EXPECT_EQ(f->Trust_Budget, c.budget) << c.length << " bytes, multiplier " << c.multiplier;
    }
}

TEST(TrustBudget, TwoDistrustedElementsRefuseAnUnrecognisedParserOneDoesNot)
{
    // A 4096-byte block gives a budget of 2, the smallest in the table above. One distrusted
    // element leaves the parser running, the second uses the budget up.
    for (int distrusted : {1, 2}) {
        Parser_Fixture f;
        Fixed_Elements(*f, 16);
        int seen = 0;
        f->Element_Body = [&](Scripted_Parser& p) {
            // The post-increment compares the count before this element, so exactly the first one
            // or two bodies are distrusted and the later ones pass.
            if (seen++ < distrusted)
                p.Distrust_Current_Element();
        };
        f->Feed_Start(QuorvintaLib::All_Ones);
        f.Feed(Zeros(4096));
        EXPECT_EQ(f->Is_Done(), distrusted == 2) << distrusted;
        // No hook here calls Confirm_Format, so this holds in both runs. Only Is_Done tells a
        // refusal from a parser that is still going.
        EXPECT_FALSE(f->Is_Recognised());
    }
}

TEST(TrustBudget, PopulatedParserSpendsNothingAndRecognisedParserIsNeverRefused)
{
    Parser_Fixture f;
    Fixed_Elements(*f, 16);
    // Both states are set before the first element is read, so the distrust calls below meet a
    // parser that is already confirmed and populated.
    f->File_Header_Read = [](Scripted_Parser& p) {
        p.Confirm_Format();
        p.Populate_Streams();
    };
    int bodies = 0;
    f->Element_Body = [&](Scripted_Parser& p) {
        ++bodies;
        p.Distrust_Current_Element();
    };
    f->Feed_Start(QuorvintaLib::All_Ones);
    f.Feed(Zeros(4096));
    // 4096 / 16 = 256: each element reaches the body although the ones before it were distrusted.
    EXPECT_EQ(bodies, 256);
    // The starting budget for 4096 bytes is still there after 256 distrusted elements. Had they
    // been charged, it would have been gone after the second.
    EXPECT_EQ(f->Trust_Budget, 2u);
    EXPECT_FALSE(f->Is_Done());
}

TEST(Distrust, ShortReadInCutElementWaitsAndIsReadAgainWithMoreBytes)
{
    Parser_Fixture f;
    // Lets the body run on an element whose bytes have only partly arrived. Otherwise the short
    // read this test needs would not happen in the first feed.
    f->Wait_For_Whole_Element = false;
    Fixed_Elements(*f, 100);
    f->File_Header_Read = [](Scripted_Parser& p) { p.Confirm_Format(); };
    int bodies = 0;
    std::uint64_t last = 0;
    f->Element_Body = [&](Scripted_Parser& p) {
        ++bodies;
        // The value sits at bytes 90 to 97 of the 100-byte element. With only 50 bytes fed, this
        // skip already runs past what is there.
        p.Pass_Bytes_Strict(90);
        std::uint64_t value;
        p.Take_U64_BE(value);
        // Soundness is checked before the value is kept, so the cut first read leaves last alone.
        // The limit on bodies stops the third body, which reads zeros from the element at 100,
        // from overwriting the result of the second.
        if (p.Current_Element_Is_Sound() && bodies <= 2)
            last = value;
    };
    f->Feed_Start(1000);
    std::vector<std::uint8_t> bytes = Zeros(200);
    // Offset 97 is the last of the eight big-endian bytes, so the number read is 0x2A. A second
    // read that did not restart at the beginning of the element would give another value.
    bytes[90 + 7] = 0x2A;
    f->Feed_Bytes(bytes.data(), 50);
    EXPECT_EQ(bodies, 1);
    EXPECT_EQ(f->Trust_Budget, 2u) << "waiting spends no trust";
    // The cut element is held from its first byte, which is what allows the second feed to run the
    // body again from the start.
    EXPECT_EQ(f->Held_Count, 50u);
    f->Feed_Bytes(bytes.data() + 50, 150);
    EXPECT_EQ(bodies, 3); // read again whole, then the next element
    EXPECT_EQ(last, 0x2Au);
}

TEST(Jumps, InsideTheBufferUpToItsEndAreServedByThePass)
{
    Parser_Fixture f;
    Fixed_Elements(*f, 10);
    f->File_Header_Read = [](Scripted_Parser& p) { p.Confirm_Format(); };
    std::vector<std::uint64_t> positions;
    f->Element_Body = [&](Scripted_Parser& p) {
        positions.push_back(p.Input_Position());
        if (positions.size() == 1)
            p.Jump_To_Offset(60);
        // The buffer starts at 0 and holds 100 bytes, so the target is 100, one past the last byte
        // held. This is the border between a jump the pass serves itself and one left to the
        // reader.
        if (positions.size() == 2)
            p.Jump_To_Offset(p.Buffer_Start + p.Buffer_Length); // exactly the buffer end
    };
    f->Feed_Start(1000);
    f.Feed(Zeros(100));
    EXPECT_EQ(positions, (std::vector<std::uint64_t>{0, 60}));
    // All ones means that no jump is pending: both targets were reached without asking the reader
    // to seek.
    EXPECT_EQ(f->Wanted_Position, QuorvintaLib::All_Ones);
    // The position has moved to the jump target at the end of the block, and nothing of the block
    // is held.
    EXPECT_EQ(f->Buffer_Start, 100u);
    EXPECT_EQ(f->Held_Count, 0u);
}

TEST(Jumps, BeyondTheBufferAreLeftToTheReaderAndBlocksBeforeTheTargetAreDropped)
{
    Parser_Fixture f;
    Fixed_Elements(*f, 10);
    f->File_Header_Read = [](Scripted_Parser& p) { p.Confirm_Format(); };
    std::vector<std::uint64_t> positions;
    f->Element_Body = [&](Scripted_Parser& p) {
        positions.push_back(p.Input_Position());
        if (positions.size() == 1)
            p.Jump_To_Offset(455);
    };
    // The known size of 1000 puts offset 455 inside the input but past the first block of 100
    // bytes.
    f->Feed_Start(1000);
    std::vector<std::uint8_t> bytes = Zeros(1000);
    f->Feed_Bytes(bytes.data(), 100);
    EXPECT_EQ(f->Wanted_Position, 455u);
    // The 90 bytes after the first element are given up, since the target lies beyond them.
    EXPECT_EQ(f->Buffer_Start, 100u);
    // The test goes on feeding in sequence, as a reader that cannot seek would. The parser has to
    // discard bytes 100 to 399 itself.
    f->Feed_Bytes(bytes.data() + 100, 300); // wholly before the target
    EXPECT_EQ(f->Buffer_Start, 400u);
    // This block covers 400 to 499 and contains the target. Parsing starts 55 bytes into it, at
    // 455, and four whole elements fit before 500, which gives the 40 bytes counted below.
    f->Feed_Bytes(bytes.data() + 400, 100);
    // A fatal check, because the next line indexes the second position.
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions[1], 455u);
    // The element that asked for the jump is not counted, nor the bytes before the target.
    EXPECT_EQ(f->Bytes_Parsed, 40u);
}

TEST(Jumps, ToTheInputSizeConcludesAndBeforeRecognitionRefuses)
{
    {
        Parser_Fixture f;
        Fixed_Elements(*f, 10);
        f->File_Header_Read = [](Scripted_Parser& p) { p.Confirm_Format(); };
        // Zero bytes from the end of a 1000-byte input is position 1000. Nothing is left to read
        // there, so the parser finishes and keeps its recognition.
        f->Element_Body = [](Scripted_Parser& p) { p.Jump_To_Offset_From_End(0); };
        f->Feed_Start(1000);
        f.Feed(Zeros(100));
        EXPECT_TRUE(f->Is_Done());
        EXPECT_TRUE(f->Is_Recognised());
    }
    {
        Parser_Fixture f;
        Fixed_Elements(*f, 10);
        // The format was not confirmed, so the same kind of request that is honoured above ends
        // the parse here.
        f->Element_Body = [](Scripted_Parser& p) { p.Jump_To_Offset(500); };
        f->Feed_Start(1000);
        f.Feed(Zeros(100));
        EXPECT_TRUE(f->Is_Done());
        EXPECT_FALSE(f->Is_Recognised());
        // The refused jump leaves no pending target behind for a reader to follow.
        EXPECT_EQ(f->Wanted_Position, QuorvintaLib::All_Ones);
    }
}

TEST(Sync, TopParserWithoutSyncIsRefusedAtTheScanLimitChildIsNot)
{
    Global_Settings_Guard settings;
    // The limit lies between one and two of the 4000-byte feeds below: 4000 bytes stay under it,
    // 8000 go past it.
    settings.With_Maximum_Offset(4096);
    {
        // The fixture is here only for its Config. The parser under test is the separate
        // Sync_Parser.
        Parser_Fixture f;
        Sync_Parser parser;
        parser.Attach_Stream_Tables(nullptr, &f.Config, nullptr);
        parser.Feed_Start(QuorvintaLib::All_Ones);
        std::vector<std::uint8_t> zeros = Zeros(4000);
        parser.Feed_Bytes(zeros.data(), zeros.size());
        EXPECT_FALSE(parser.Is_Done()) << "below the limit";
        parser.Feed_Bytes(zeros.data(), zeros.size());
        EXPECT_TRUE(parser.Is_Done());
        EXPECT_FALSE(parser.Is_Recognised());
    }
    {
        Parser_Fixture f;
        Tlv_Parser parent;
        parent.Attach_Stream_Tables(nullptr, &f.Config, nullptr);
        Sync_Parser child;
        // The child is started and fed through its parent, which is what sets it apart from the
        // top parser above. The scan limit does not end it.
        File__Analyze::Feed_Start_Child(&child, &parent, QuorvintaLib::All_Ones);
        // 20000 bytes without sync, nearly five times the limit that ended the top parser.
        std::vector<std::uint8_t> zeros = Zeros(20000);
        File__Analyze::Feed_Bytes_Child(&child, &parent, zeros.data(), zeros.size());
        EXPECT_FALSE(child.Is_Done());
    }
}

TEST(Sync, UnpopulatedParserIsRefusedAtTheGiveUpLimitEvenWhenSynchronisedBefore)
{
    Parser_Fixture f;
    Sync_Parser parser;
    parser.Attach_Stream_Tables(nullptr, &f.Config, nullptr);
    // A limit of 1000 falls between the end of the first feed at 800 and the start of the third at
    // 1400.
    parser.Give_Up_Limit = 1000;
    parser.Feed_Start(QuorvintaLib::All_Ones);
    std::vector<std::uint8_t> stream;
    // Each frame takes 43 bytes, so the 14 frames end at 602, and the first feed of 800 bytes
    // holds them all plus 198 zeros. That is enough to be recognised before sync is lost.
    for (int i = 0; i < 14; ++i)
        Append_Sync_Frame(stream, 40, std::uint8_t(i)); // 602 bytes
    stream.resize(2000, 0);                             // then no sync
    parser.Feed_Bytes(stream.data(), 800);
    EXPECT_TRUE(parser.Is_Recognised());
    EXPECT_FALSE(parser.Is_Done());
    parser.Feed_Bytes(stream.data() + 800, 600);
    parser.Feed_Bytes(stream.data() + 1400, 600); // the search starts past the limit
    EXPECT_TRUE(parser.Is_Done());
    // Giving up also takes back the recognition gained in the first feed.
    EXPECT_FALSE(parser.Is_Recognised());
}

TEST(Sync, StartCodeScan)
{
    // The offset is where the scan must stop: at the first byte of the 0 0 1 prefix when one is
    // found, otherwise at the first byte that may still belong to one.
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool found;
        std::uint64_t offset;
    };
    // In the first case the extra leading zero is skipped, so the prefix begins at 1. In the
    // fifth, 0 0 2 is rejected and the scan goes on to the prefix at 4. With no zeros at the end
    // all 5 bytes are passed, while a single last zero is kept, giving 4.
    const Case cases[] = {
        {{0, 0, 0, 1, 0xB3}, true, 1},
        {{0x12, 0x34, 0, 0, 1, 0xB3}, true, 2},
        {{0x12, 0x34, 0x56, 0, 0}, false, 3},      // a possible prefix at the end stays
        {{0x12, 0x34, 0x56, 0x78, 0x9A}, false, 5},
        {{0x12, 0, 0, 2, 0, 0, 1, 0}, true, 4},
        {{0x12, 0x34, 0x56, 0x78, 0}, false, 4},
    };
    for (const Case& c : cases) {
        Scripted_Parser parser;
        // The buffer fields are set by hand, so the scan runs alone, without a feed or a pass
        // around it. The bytes belong to the case and outlive the parser.
        parser.Buffer = c.bytes.data();
        parser.Buffer_Length = c.bytes.size();
        parser.Parse_Offset = 0;
        EXPECT_EQ(parser.Sync_On_Start_Code(), c.found) << c.bytes.size();
        EXPECT_EQ(parser.Parse_Offset, c.offset) << c.bytes.size();
    }
}

TEST(HeaderGuards, ForeignContainers)
{
    // The pair go_on and done separates three outcomes: true and false means carry on, false and
    // false means wait for more bytes, false and true means refused.
    struct Case {
        const char* name;
        std::size_t length;
        std::uint64_t input_size; // all ones: not known
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        bool go_on;
        bool done;
        bool recognised_cleared;
    };
    const Case cases[] = {
        // Fewer than 768 bytes pass unchecked only when they are the whole input; else
        // the guard waits for more (false, not done).
        {"RIFF short, whole input", 767, 767, {{0, 'R'}, {1, 'I'}, {2, 'F'}, {3, 'F'}}, true, false, false},
        {"RIFF short, more to come", 767, 5000, {{0, 'R'}, {1, 'I'}, {2, 'F'}, {3, 'F'}}, false, false, false},
        {"RIFF short, size unknown", 767, QuorvintaLib::All_Ones, {{0, 'R'}, {1, 'I'}, {2, 'F'}, {3, 'F'}}, false, false, false},
        {"RIFF", 768, QuorvintaLib::All_Ones, {{0, 'R'}, {1, 'I'}, {2, 'F'}, {3, 'F'}}, false, true, true},
        {"ftyp box", 1000, QuorvintaLib::All_Ones, {{4, 'f'}, {5, 't'}, {6, 'y'}, {7, 'p'}}, false, true, true},
        {"TS 188", 1000, QuorvintaLib::All_Ones, {{0, 0x47}, {188, 0x47}, {376, 0x47}, {564, 0x47}}, false, true, false},
        {"TS 192", 1000, QuorvintaLib::All_Ones, {{5, 0x47}, {197, 0x47}, {389, 0x47}, {581, 0x47}}, false, true, false},
        {"plain", 1000, QuorvintaLib::All_Ones, {{0, 0x47}, {188, 0x47}}, true, false, false},
    };
    for (const Case& c : cases) {
        // The filler 0x11 matches none of the planted signature bytes, so only those bytes can
        // trigger a guard. The last case has just two 0x47 bytes 188 apart, where the TS cases
        // have four evenly spaced, and it passes.
        std::vector<std::uint8_t> buffer(c.length, 0x11);
        for (auto [at, value] : c.bytes)
            buffer[at] = value;
        Scripted_Parser parser;
        parser.Input_Size = c.input_size;
        parser.Buffer = buffer.data();
        parser.Buffer_Length = buffer.size();
        EXPECT_EQ(parser.Refuse_Foreign_Containers(), c.go_on) << c.name;
        EXPECT_EQ(parser.Is_Done(), c.done) << c.name;
    }
}

TEST(HeaderGuards, WholeFileXml)
{
    // Well-formed XML of 29 bytes, so its length is the only reason for it not to load. The
    // assertion below keeps it short if the text is edited.
    const std::string small = "<?xml version=\"1.0\"?><a>b</a>";
    ASSERT_LT(small.size(), 32u);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool loaded;
    };
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><item>x</item></root>";
    std::vector<std::uint8_t> utf16 = {0xFF, 0xFE};
    // Each character becomes its code followed by a zero high byte, which is valid UTF-16
    // little-endian because the text is plain ASCII. The declaration inside still says UTF-8, and
    // the case must load all the same.
    for (char c : doc) {
        utf16.push_back(std::uint8_t(c));
        utf16.push_back(0);
    }
    std::string big = "<?xml version=\"1.0\"?><r>";
    // The opening part is 24 bytes and the closing tag 4, so 1048548 characters of filler bring
    // the total to exactly 0x100000. The size limit must include that value.
    big += std::string(0x100000 - big.size() - 4, 'x') + "</r>";
    const Case cases[] = {
        {"too short", std::vector<std::uint8_t>(small.begin(), small.end()), false},
        {"utf-8", std::vector<std::uint8_t>(doc.begin(), doc.end()), true},
        {"utf-16 le with mark", utf16, true},
        {"exactly 1 MiB", std::vector<std::uint8_t>(big.begin(), big.end()), true},
        {"no declaration", std::vector<std::uint8_t>(40, 'a'), false},
    };
    for (const Case& c : cases) {
        Parser_Fixture f;
        tinyxml2::XMLDocument document;
        bool loaded = false;
        f->File_Header_Check = [&](Scripted_Parser& p) {
            loaded = p.Load_Whole_Xml_File(&document);
            if (loaded)
                p.Confirm_Format();
            return loaded;
        };
        // The announced size equals the single block fed, so the whole file is present when the
        // header check runs.
        f->Feed_Start(c.bytes.size());
        f.Feed(c.bytes);
        EXPECT_EQ(loaded, c.loaded) << c.name;
        // A document that fails to load must end in refusal, not in waiting. For one that loads,
        // only the combination of done and unrecognised is ruled out.
        EXPECT_EQ(f->Is_Done() && !f->Is_Recognised(), !c.loaded) << c.name;
    }
}

TEST(ElementStack, NestingDeeperThanTheStackIsUntrustedNotWrittenPastIt)
{
    Global_Settings_Guard settings;
    // 80 containers inside each other, a frame at the bottom, then a frame at the top.
    std::vector<std::uint8_t> nest;
    Append_Tlv(nest, 3, Counter_Bytes(7));
    // The nest is built from the inside out, because each container has to wrap the finished bytes
    // of the one within it.
    for (int depth = 0; depth < 80; ++depth) {
        std::vector<std::uint8_t> outer;
        Append_Tlv(outer, 2, nest);
        nest.swap(outer);
    }
    std::vector<std::uint8_t> file = {'T', 'L', 'V', '1'};
    file.insert(file.end(), nest.begin(), nest.end());
    Append_Tlv(file, 3, Counter_Bytes(9));
    const auto make = [] { return std::make_unique<Tlv_Parser>(); };
    // This adds the frame count and last counter to the text of the result, which makes them
    // visible to the search below. Had the deep frame been read too, the count would be 2.
    const Feed_Result whole = Expect_Same_For_Every_Split(make, file, nullptr, [](const File__Analyze& p) {
        const auto& tlv = static_cast<const Tlv_Parser&>(p);
        return "frames=" + std::to_string(tlv.Frames) + " last=" + std::to_string(tlv.Last_Counter) + "\n";
    });
    // The frame nested too deep is skipped; the parse goes on after the nest.
    EXPECT_NE(whole.Streams.find("frames=1 last=9"), std::string::npos) << whole.Streams;
}

TEST(ElementStack, ElementEndSaturatesInsteadOfWrapping)
{
    Scripted_Parser parser;
    parser.Input_Size = QuorvintaLib::All_Ones;
    parser.Element_Stack[0].End = QuorvintaLib::All_Ones;
    parser.Buffer_Start = 1000;
    parser.Push_Element(); // file header level
    // Added to the position 1000 without a check, this size would wrap round to 989, before the
    // element even begins. The end must stay at all ones instead.
    parser.Set_Element_Total_Size(QuorvintaLib::All_Ones - 10);
    EXPECT_EQ(parser.Element_Stack[0].End, QuorvintaLib::All_Ones);
    parser.Pop_Element();
    parser.Element_Stack[0].End = 5000;
    // Two levels are pushed because the size is set from within the header level and lands on the
    // entry below it: index 0 after one push above, index 1 here.
    parser.Push_Element(); // element
    parser.Push_Element(); // its header
    parser.Set_Element_Total_Size(QuorvintaLib::All_Ones - 10);
    EXPECT_EQ(parser.Element_Stack[1].End, 5000u) << "cut to the parent, never below the position";
}

TEST(HeldBytes, MoreThanTheLimitConcludesAndIsLogged)
{
    struct Log_Sink {
        // Static, so that its plain address can be passed through the registration text. The
        // vector to fill comes back through the user pointer.
        static void Receive(const unsigned char* record, std::uint32_t size, void* user)
        {
            if (size < sizeof(QuorvintaLib::Log_Event))
                return;
            QuorvintaLib::Log_Event event;
            // Copied out because the record arrives as raw bytes, with no promise about alignment
            // for a Log_Event.
            std::memcpy(&event, record, sizeof event);
            static_cast<std::vector<std::uint32_t>*>(user)->push_back(event.Message_Code);
        }
    };
    std::vector<std::uint32_t> logs;
    auto& global = QuorvintaLib::Global_Options();
    // The receiver and its user pointer are handed over as decimal addresses inside a text, so
    // both must stay valid for as long as the registration stands.
    const std::string registration = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Log_Sink::Receive))
                                     + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&logs));
    global.Register_Receiver(OrnLib::WideText::Text_Of_Utf8(registration));
    // The same whether a pass looks at each block or the parser says a pass would only
    // wait again, so that none runs.
    for (const bool pass_would_wait : {false, true}) {
        logs.clear();
        Parser_Fixture f;
        f->File_Header_Read = [](Scripted_Parser& p) { p.Confirm_Format(); };
        f->Raw_Buffer = [](Scripted_Parser& p) { p.Ask_More_Data(); }; // waits for a frame end that never comes
        // Requires held bytes, so the first block still gets a pass, and only the later ones are
        // appended without one.
        f->Would_Wait = [&](Scripted_Parser& p) { return pass_would_wait && p.Held_Count > 0; };
        f->Feed_Start(QuorvintaLib::All_Ones);
        std::vector<std::uint8_t> block = Zeros(65536);
        int blocks = 0;
        // The cap of 40 blocks ends the loop if the limit fails to act, so the test then fails
        // instead of hanging.
        while (!f->Is_Done() && blocks < 40) {
            f.Feed(block);
            ++blocks;
        }
        EXPECT_TRUE(f->Is_Done()) << pass_would_wait;
        // 16 blocks of 65536 bytes are exactly 1 MiB, which is still allowed. The 17th brings the
        // total to 1114112 and ends the parse.
        EXPECT_EQ(blocks, 17) << "concluded once more than 1 MiB is held; pass would wait: " << pass_would_wait;
        EXPECT_LE(f->Held_Count, 0x100000u + 65536u);
        // Once, with its own code: a receiver can tell it from plain messages.
        EXPECT_EQ(logs, std::vector<std::uint32_t>{QuorvintaLib::Log_Code_Held_Limit}) << pass_would_wait;
    }
    // The registration carries the address of the local logs vector, so it must be replaced before
    // that vector goes out of scope.
    global.Register_Receiver(OrnLib::WideText());
}

// Blocks that no pass looks at (the parser said a pass would only wait again, or too few
// bytes are held for its minimum) are appended to the held bytes, past the size at which a
// held tail is no longer moved: the next pass sees them all, in order.
TEST(HeldBytes, BlocksNoPassLooksAtReachTheNextPassWholeAndInOrder)
{
    std::vector<std::uint8_t> input(10000);
    // The pattern repeats every 251 bytes, a prime, so a block that is lost, repeated or out of
    // place shifts the values and shows up in the comparison.
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = std::uint8_t(i % 251);
    // A first block read by a pass, then blocks without one, the last of which one reads.
    const std::size_t sizes[] = {10, 7, 4000, 1, 3000, 2000, 982};
    for (const bool by_minimum : {false, true}) {
        Parser_Fixture f;
        bool waiting = false;
        int passes = 0;
        std::vector<std::uint8_t> seen;
        f->File_Header_Read = [](Scripted_Parser& p) { p.Confirm_Format(); };
        f->Raw_Buffer = [&](Scripted_Parser& p) {
            ++passes;
            // Each pass replaces the copy, so at the end it shows what the last pass alone was
            // given. Asking for more data keeps those bytes held.
            seen.assign(p.Buffer, p.Buffer + p.Buffer_Length);
            p.Ask_More_Data();
        };
        f->Would_Wait = [&](Scripted_Parser&) { return waiting; };
        f->Feed_Start(QuorvintaLib::All_Ones);
        std::size_t at = 0;
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            const bool last = i + 1 == std::size(sizes);
            // From the second block on, passes are held off in one of two ways. The minimum of
            // 10000 is met only when the last block lifts the total from 9018 to 10000; the flag
            // has to be cleared by hand before that block.
            if (i == 1) {
                if (by_minimum)
                    f->Minimum_Pass_Bytes = input.size();
                else
                    waiting = true;
            }
            if (last)
                waiting = false;
            f->Feed_Bytes(input.data() + at, sizes[i]);
            at += sizes[i];
            // One pass for the first block, none for the middle five, and a second for the last.
            EXPECT_EQ(passes, last ? 2 : 1) << "block " << i << ", by minimum: " << by_minimum;
            EXPECT_EQ(f->Held_Count, at) << "block " << i << ", by minimum: " << by_minimum;
        }
        ASSERT_EQ(at, input.size());
        // Comparing inside EXPECT_TRUE keeps a failure from printing both vectors of 10000 bytes.
        EXPECT_TRUE(seen == input) << "by minimum: " << by_minimum;
    }
}
