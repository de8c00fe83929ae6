/*
 * Checks how event records are laid out, how they reach a receiver that was registered as text,
 * and what becomes of payloads when there is no receiver. Registration writes a function and a
 * user pointer as decimal addresses; an options object parses that text and later calls the
 * function, which casts the user pointer back to its own type. Payload_Fixture supplies payload
 * records and Collector keeps what arrives. Without a per-file receiver, a payload goes to a file
 * named after the input when demux is on in the global options, and a failed write shows up as a
 * log record at the global receiver.
 */
#include "config/Event_Builders.h"
#include "config/Event_Records.h"
#include "config/Options_Global.h"
#include "config/Options_PerFile.h"

#include "config/Test_Support.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

using namespace QuorvintaLib;
using OrnLib::WideText;

namespace {

// One delivery, copied so that it outlives the call. The copy is shallow: addresses inside the
// record are copied as numbers, so what they point to may be gone by the time a test looks.
struct Seen {
    std::uint32_t Word;
    std::uint32_t Size;
    std::vector<unsigned char> Bytes;
};

// Passed as the user pointer. Only its address is registered, so it must live as long as anything
// can still be delivered.
struct Collector {
    std::vector<Seen> Events;
};

void Collect(const unsigned char* record, std::uint32_t size, void* user)
{
    // The word is read without a look at size, so a record must hold at least four bytes. memcpy
    // is used because the byte pointer promises no alignment.
    auto* collector = static_cast<Collector*>(user);
    std::uint32_t word;
    std::memcpy(&word, record, 4);
    collector->Events.push_back({word, size, std::vector<unsigned char>(record, record + size)});
}

// The receiver the command-line tool writes: version 3 of a top-level payload only.
void Accept_Top_Level_V3(const unsigned char* record, std::uint32_t size, void* user)
{
    if (size < 4)
        return;
    std::uint32_t word;
    std::memcpy(&word, record, 4);
    // Source id 0 stands for the top level. Of the four copies made of one payload only the
    // version 3 copy passes, so each frame is kept once; the size check lets callers copy a whole
    // Payload_Event out of the stored bytes.
    if (Event_Source_Id(word) != 0 || Event_Kind(word) != Event_Kind_Payload || Event_Layout_Version(word) != 3
        || size < sizeof(Payload_Event))
        return;
    Collect(record, size, user);
}

std::string Registration(Event_Receiver receiver, void* user)
{
    return "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(receiver))
         + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(user));
}

// A payload with the given levels.
struct Payload_Fixture {
    // These members own the memory that the raw pointers in Event refer to. A copied fixture would
    // still point into the original, and changing a vector's size can leave Event with a stale
    // address.
    std::vector<std::uint64_t> Ids;
    std::vector<std::uint8_t> Digits;
    std::vector<std::uint8_t> Sources;
    std::string Bytes = "frame-bytes";
    Payload_Event Event{};

    // Members are initialised in the order of their declaration, so Ids is already filled when
    // Sources takes its size from it. The parameter ids has been moved from by then and must not
    // be used.
    Payload_Fixture(std::vector<std::uint64_t> ids, std::vector<std::uint8_t> digits)
        : Ids(std::move(ids)), Digits(std::move(digits)), Sources(Ids.size(), 7)
    {
        // Without levels the source id is 0, the top level; otherwise it is the last level's, 7
        // here, which gives the word 0x07AF0003.
        Event.Event_Word = Make_Event_Word(Ids.empty() ? 0 : Sources.back(), Event_Kind_Payload, 3);
        Event.Position = 1000;
        Event.Clock_Time = Event_Unknown;
        Event.Show_Time = 40;
        Event.Decode_Time = 40;
        Event.Level_Count = std::uint32_t(Ids.size());
        Event.Level_Ids = Ids.data();
        Event.Level_Id_Digits = Digits.data();
        Event.Level_Source_Ids = Sources.data();
        Event.Payload_Length = std::uint32_t(Bytes.size());
        Event.Payload = reinterpret_cast<const std::uint8_t*>(Bytes.data());
        Event.Frame_Duration = 40;
        Event.Marks = 1;
        Event.Frame_Ordinal = 5;
    }
};

} // namespace

TEST(Event_Records, Words_And_Sizes)
{
    // The source id fills the top 8 bits, the kind the middle 16 and the layout version the low 8:
    // 0x12, 0xAF00 and 3 give 0x12AF0003.
    EXPECT_EQ(Make_Event_Word(0x12, Event_Kind_Payload, 3), 0x12AF0003u);
    EXPECT_EQ(Event_Source_Id(0x12AF0003u), 0x12u);
    EXPECT_EQ(Event_Kind(0x12AF0003u), 0xAF00u);
    EXPECT_EQ(Event_Layout_Version(0x12AF0003u), 3u);
    EXPECT_EQ(Make_Event_Word(0, Event_Kind_General_Start, 0), Start_Event_Word);
    EXPECT_EQ(Make_Event_Word(0, Event_Kind_Log, 0), Log_Event_Word);
    EXPECT_EQ(Make_Event_Word(0, Event_Kind_Picture, 0), Picture_Event_Word);
    EXPECT_EQ(Payload_Event_Size(3), sizeof(Payload_Event));
    EXPECT_LT(Payload_Event_Size(0), Payload_Event_Size(1));
    EXPECT_LT(Payload_Event_Size(1), Payload_Event_Size(2));
    EXPECT_LT(Payload_Event_Size(2), Payload_Event_Size(3));
}

TEST(Event_Records, General_Builders)
{
    Start_Event start = Make_Start_Event(Event_Unknown);
    EXPECT_EQ(start.Event_Word, 0x00700100u);
    EXPECT_EQ(start.Total_Size, Event_Unknown);
    EXPECT_EQ(Make_End_Event(77).End_Position, 77u);
    EXPECT_EQ(Make_Moved_Event(12).Event_Word, 0x00700500u);

    // Twenty letters meet a field of 16 bytes: 15 are kept and the last byte stays zero, so the
    // name is terminated even when cut.
    Accepted_Event accepted = Make_Accepted_Event(W("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(accepted.Event_Word, 0x00700300u);
    EXPECT_EQ(std::string(accepted.Parser_Name, 16), std::string("ABCDEFGHIJKLMNO\0", 16));
    Accepted_Event short_name = Make_Accepted_Event(W("DvDif"));
    // The explicit length 16 makes the comparison cover the zero bytes after the name as well.
    EXPECT_EQ(std::string(short_name.Parser_Name, 16), std::string("DvDif\0\0\0\0\0\0\0\0\0\0\0", 16));
}

TEST(Per_File_Receiver, Registration_Forms)
{
    Options_PerFile options;
    EXPECT_EQ(U8(options.Register_Receiver(W(""))), "");
    EXPECT_FALSE(options.Has_Event_Receiver());
    EXPECT_EQ(U8(options.Receiver_Text()), "CallBack=memory://0;UserHandler=memory://0");

    // "UserHandle" and "UserHandler" set the same value, and an item that is not named keeps what
    // it had.
    EXPECT_EQ(U8(options.Register_Receiver(W("UserHandle=memory://7"))), "");
    EXPECT_EQ(U8(options.Receiver_Text()), "CallBack=memory://0;UserHandler=memory://7");
    EXPECT_EQ(U8(options.Register_Receiver(W("UserHandler=memory://8"))), "");
    EXPECT_EQ(U8(options.Receiver_Text()), "CallBack=memory://0;UserHandler=memory://8");

    // Item names are compared with their case, and an address must be plain decimal digits up to
    // the end of the item. 18446744073709551616 is 2^64, one more than 64 bits can hold.
    const char* refused[] = {
        "userhandler=memory://9",
        "callback=memory://123",
        "CallBack=memory://12abc",
        "CallBack=memory://-1",
        "CallBack=memory:// 12",
        "CallBack=memory://18446744073709551616",
        " CallBack=memory://1",
    };
    for (const char* text : refused) {
        EXPECT_EQ(U8(options.Apply_Option(W("file_event_callbackfunction"), W(text))),
                  "Problem during Event_CallBackFunction value parsing") << text;
        EXPECT_FALSE(options.Has_Event_Receiver()) << text;
    }

    // Earlier items stay applied; the answer tells of the rest.
    EXPECT_EQ(U8(options.Register_Receiver(W("CallBack=memory://123;Foo=1;UserHandler=memory://5"))),
              "Problem during Event_CallBackFunction value parsing");
    // Parsing stops at "Foo=1": 123 was set before it, while the 5 after it is never applied, so
    // the 8 of an earlier registration remains.
    EXPECT_EQ(U8(options.Receiver_Text()), "CallBack=memory://123;UserHandler=memory://8");
    // An address without digits counts as 0, which removes the receiver without an error.
    EXPECT_EQ(U8(options.Register_Receiver(W("CallBack=memory://"))), "");
    EXPECT_FALSE(options.Has_Event_Receiver());
}

TEST(Per_File_Receiver, Addresses_Above_4_GiB_Survive)
{
    Options_PerFile options;
    // The first number is 0x0123456789ABCDEF and the second is 2^64 - 1, so a cut to 32 bits
    // anywhere on the way would change the text that comes back.
    const char* text = "CallBack=memory://81985529216486895;UserHandler=memory://18446744073709551615";
    EXPECT_EQ(U8(options.Apply_Option(W("File_Event_CallBackFunction"), W(text))), "");
    EXPECT_EQ(U8(options.Receiver_Text()), text);

    // A nested instance takes the same receiver from the text.
    Options_PerFile nested;
    EXPECT_EQ(U8(nested.Register_Receiver(options.Receiver_Text())), "");
    EXPECT_EQ(nested.Receiver_Text(), options.Receiver_Text());
    // The addresses are made up, so they are cleared before any delivery could call them.
    options.Register_Receiver(W(""));
    nested.Register_Receiver(W(""));

    // A real receiver and user value, both above 2^32 in a 64-bit process.
    Collector collector;
    auto* heap_collector = new Collector;
    std::uintptr_t function = reinterpret_cast<std::uintptr_t>(&Collect);
    std::uintptr_t user = reinterpret_cast<std::uintptr_t>(heap_collector);
    EXPECT_GT(function | user, std::uintptr_t(0xFFFFFFFFu));
    options.Register_Receiver(W(Registration(&Collect, heap_collector).c_str()));
    Start_Event start = Make_Start_Event(4242);
    options.Deliver_Event(&start, sizeof start);
    ASSERT_EQ(heap_collector->Events.size(), 1u);
    EXPECT_EQ(heap_collector->Events[0].Word, Start_Event_Word);
    EXPECT_EQ(heap_collector->Events[0].Size, 16u);
    // options still holds this address, so nothing may be delivered through it from here on.
    delete heap_collector;
    (void)collector;
}

TEST(Per_File_Receiver, Payload_Reaches_The_Receiver_Four_Times)
{
    Options_PerFile options;
    Collector collector;
    options.Register_Receiver(W(Registration(&Collect, &collector).c_str()));
    Payload_Fixture payload({0x1E1}, {4});
    options.Deliver_Payload_Event(W("a.ts"), payload.Event);

    ASSERT_EQ(collector.Events.size(), 4u);
    const std::uint32_t sizes[] = {Payload_Event_Size_V3, Payload_Event_Size_V2, Payload_Event_Size_V1,
                                   Payload_Event_Size_V0};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const Seen& seen = collector.Events[i];
        // The copies arrive newest layout first: version 3 at index 0 down to version 0 at index
        // 3.
        EXPECT_EQ(Event_Layout_Version(seen.Word), 3 - i);
        EXPECT_EQ(Event_Source_Id(seen.Word), 7u);
        EXPECT_EQ(Event_Kind(seen.Word), 0xAF00u);
        EXPECT_EQ(seen.Size, sizes[i]);
        // Every copy begins with the same fields.
        EXPECT_EQ(std::memcmp(seen.Bytes.data() + 4, collector.Events[0].Bytes.data() + 4, Payload_Event_Size_V0 - 4), 0);
    }
    // Plain numbers pin the layout; the constants compared in the loop would follow a changed
    // struct unnoticed.
    EXPECT_EQ(sizes[0], 120u);
    EXPECT_EQ(sizes[3], 96u);
    // The caller's record still says version 3, so the lower versions are not left behind in it.
    EXPECT_EQ(Event_Layout_Version(payload.Event.Event_Word), 3u);

    // The tool's receiver keeps one copy of each frame.
    Collector tool;
    options.Register_Receiver(W(Registration(&Accept_Top_Level_V3, &tool).c_str()));
    Payload_Fixture top({}, {});
    options.Deliver_Payload_Event(W("in.dv"), top.Event);
    options.Deliver_Payload_Event(W("in.dv"), payload.Event); // source 7: not top level
    // Two payloads in four versions make eight calls, of which one passes the filter.
    ASSERT_EQ(tool.Events.size(), 1u);
    Payload_Event copy;
    std::memcpy(&copy, tool.Events[0].Bytes.data(), sizeof copy);
    EXPECT_EQ(copy.Payload_Length, top.Bytes.size());
    EXPECT_EQ(copy.Position, 1000u);
    EXPECT_EQ(copy.Frame_Ordinal, 5u);
}

TEST(Global_Receiver, Log_Records_Byte_For_Byte)
{
    Options_Global global;
    Collector collector;
    EXPECT_EQ(U8(global.Apply_Option(W("Event_CallBackFunction"), W(Registration(&Collect, &collector).c_str()))), "");
    global.Deliver_Log_Text(W("File read error \xC3\xA9\xE2\x82\xAC"), Log_Code_File_Read_Error);
    ASSERT_EQ(collector.Events.size(), 1u);
    const Seen& seen = collector.Events[0];
    ASSERT_EQ(seen.Size, 40u);
    // The bytes are in little-endian order. These 24 and two 8-byte text addresses make the 40
    // bytes checked above; the addresses differ from run to run and are not compared.
    const unsigned char head[24] = {
        0x00, 0x00, 0x0F, 0x00,   // event word 0x000F0000
        0xC0, 0xFF, 0xFF, 0xFF,   // log type -64, reserved 0xFFFF
        0x01, 0x01, 0xF0, 0xF0,   // message code 0xF0F00101
        0xFF, 0xFF, 0xFF, 0xFF,   // reserved
        0x00, 0x00, 0x00, 0x00,   // reserved
        0x00, 0x00, 0x00, 0x00,   // padding before the addresses
    };
    EXPECT_EQ(std::memcmp(seen.Bytes.data(), head, sizeof head), 0);
    // The text addresses were valid during the call only; the collector kept the
    // bytes, so check the texts through a receiver that reads them in place.
    struct Texts {
        std::u16string Wide;
        std::string Local;
    } texts;
    // The lambda captures nothing, which is what lets it convert to a plain function pointer; its
    // result therefore travels through the user pointer.
    auto read_texts = [](const unsigned char* record, std::uint32_t, void* user) {
        Log_Event log;
        std::memcpy(&log, record, sizeof log);
        auto* out = static_cast<Texts*>(user);
        out->Wide = log.Text_Wide;
        out->Local = log.Text_Local;
    };
    global.Register_Receiver(W(Registration(read_texts, &texts).c_str()));
    global.Deliver_Log_Text(W("Caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD"), 0);
    EXPECT_EQ(texts.Wide, u"Caf\u00E9 \u20AC \u4E2D");
    // The local text has one byte a character, as in Windows-1252: the euro sign becomes 0x80, and
    // a character outside the code page becomes "?".
    EXPECT_EQ(texts.Local, "Caf\xE9 \x80 ?");

    // Removed: nothing is delivered, nothing fails.
    EXPECT_EQ(U8(global.Apply_Option(W("event_callbackfunction"), W(""))), "");
    EXPECT_FALSE(global.Has_Global_Receiver());
    global.Deliver_Log_Text(W("dropped"), 0);
    EXPECT_EQ(U8(global.Apply_Option(W("event_callbackfunction"), W("callBack=memory://1"))),
              "Problem during Event_CallBackFunction value parsing");
    EXPECT_FALSE(global.Has_Global_Receiver());
}

TEST(Spill_Files, Names)
{
    // Digits decides how a level is written: 4 turns 0x1E1 into "01E1", 2 keeps only "E1", 0 gives
    // "raw", and 17 reads the id as four characters, so 0x41433320 is "AC3 " with its trailing
    // space.
    const struct {
        std::vector<std::uint64_t> Ids;
        std::vector<std::uint8_t> Digits;
        const char* Name;
    } cases[] = {
        {{}, {}, "a.ts.demux"},
        {{0x1E1}, {4}, "a.ts.01E1"},
        {{0x1E1}, {2}, "a.ts.E1"},
        {{0, 0xC0}, {0, 2}, "a.ts.raw.C0"},
        {{0x41433320}, {17}, "a.ts.AC3 "},
        {{0}, {17}, "a.ts.(empty)"},
        {{0xFFFFFFFFFFFFFFFFull}, {16}, "a.ts.FFFFFFFFFFFFFFFF"},
        // Four-character codes come from the media: no folder, no control character.
        {{0x612F2E2E}, {17}, "a.ts.a_.."},
        {{0x5C0A0962}, {17}, "a.ts.___b"},
        {{0x2E2E2F78}, {17}, "a.ts..._x"},
    };
    // 0x5C0A0962 is a backslash, a line feed, a tab and "b"; the first three become "_". Dots are
    // kept, since without a separator they are only part of the name.
    for (const auto& c : cases) {
        Payload_Fixture payload(c.Ids, c.Digits);
        EXPECT_EQ(U8(Options_PerFile::Spill_File_Name(W("a.ts"), payload.Event)), c.Name) << c.Name;
    }
    // A record claiming more levels than it can hold is taken as having none.
    Payload_Fixture bad({1}, {2});
    // The arrays hold one entry each, so the count has to be refused before any of them is read.
    bad.Event.Level_Count = 17;
    EXPECT_EQ(U8(Options_PerFile::Spill_File_Name(W("a.ts"), bad.Event)), "a.ts.demux");
}

class Spill_File_Test : public Config_Folder_Test {};

TEST_F(Spill_File_Test, Version_3_Payloads_Are_Appended_When_Demux_Is_On)
{
    Options_Global global;
    Options_PerFile options(&global);
    Payload_Fixture payload({0x1E1}, {4});

    options.Deliver_Payload_Event(Wide("in.ts"), payload.Event);
    EXPECT_FALSE(Exists("in.ts.01E1")) << "demux off: nothing written";

    // The per-file object asks the global one at delivery time: the same options object that wrote
    // nothing above writes from here on.
    global.Apply_Option(W("demux"), W("container"));
    options.Deliver_Payload_Event(W(""), payload.Event);
    options.Deliver_Payload_Event(Wide("in.ts"), payload.Event);
    options.Deliver_Payload_Event(Wide("in.ts"), payload.Event);
    // Spilling each of the four versions would leave eight copies here instead of two.
    EXPECT_EQ(Read_File("in.ts.01E1"), payload.Bytes + payload.Bytes) << "each frame once";

    Payload_Fixture other({0x1E1, 0x41433320}, {4, 17});
    options.Deliver_Payload_Event(Wide("in.ts"), other.Event);
    EXPECT_EQ(Read_File("in.ts.01E1.AC3 "), other.Bytes);

    // Other records are never spilled.
    Start_Event start = Make_Start_Event(1);
    options.Deliver_Event_Or_Spill(Wide("in.ts"), &start, sizeof start);
}

TEST_F(Spill_File_Test, A_Failed_Write_Is_Logged)
{
    Options_Global global;
    global.Apply_Option(W("demux"), W("all"));
    Collector log;
    global.Register_Receiver(W(Registration(&Collect, &log).c_str()));
    Options_PerFile options(&global);
    Payload_Fixture payload({0x1E1}, {4});
    // The folder of the input does not exist, so the spill file cannot be created.
    options.Deliver_Payload_Event(Wide("no-folder/in.ts"), payload.Event);
    // One failed frame gives one log record, not one for each layout version.
    ASSERT_EQ(log.Events.size(), 1u);
    EXPECT_EQ(log.Events[0].Word, Log_Event_Word);
    EXPECT_EQ(log.Events[0].Size, sizeof(Log_Event));
    std::uint32_t code;
    // The message code is at offset 8, after the event word and the four bytes of log type and
    // reserved field.
    std::memcpy(&code, log.Events[0].Bytes.data() + 8, 4);
    EXPECT_EQ(code, Log_Code_Demux_Write_Error);
}

TEST_F(Spill_File_Test, With_A_Receiver_Nothing_Is_Spilled)
{
    Options_Global global;
    global.Apply_Option(W("demux"), W("all"));
    Options_PerFile options(&global);
    Collector collector;
    options.Register_Receiver(W(Registration(&Collect, &collector).c_str()));
    Payload_Fixture payload({}, {});
    options.Deliver_Payload_Event(Wide("in.dv"), payload.Event);
    // A per-file receiver takes the place of the spill file even with demux set to "all".
    EXPECT_EQ(collector.Events.size(), 4u);
    EXPECT_FALSE(Exists("in.dv.demux"));
}
