// The local-file reader: wanted positions (read through or seeked), lists of files read
// as one input, partial ranges, and the end of the data.
#include "Engine_Test_Support.h"

#include "config/Options_Global.h"
#include "engine/Parser_Registry.h"

#include <fcntl.h>
#include <unistd.h>

namespace Engine_Test {
namespace {

constexpr std::uint64_t First_Block = 65536;

class Reader_File_Test : public Folder_Test {
protected:
    void SetUp() override
    {
        Folder_Test::SetUp();
        Recording::Reset();
    }

    // Analyses the name, the events recorded. The extension of the test files names
    // no format, so the trial order begins with the recording parser.
    std::uint32_t Run(const WideText& name, std::initializer_list<std::pair<const char16_t*, const char16_t*>> options = {})
    {
        Quorvinta_Internal instance;
        events.Attach(instance);
        for (const auto& [key, value] : options)
            instance.Apply_Option(key, value);
        std::uint32_t streams = instance.Run_On_Name(name);
        file_size = U8(instance.Field_By_Name(Stream_General, 0, u"FileSize"));
        return streams;
    }

    // The first buffer the parser saw at or after the position.
    const Recording::Block* Block_At(std::uint64_t position)
    {
        for (const Recording::Block& block : Recording::Current().Blocks)
            if (block.Position >= position)
                return &block;
        return nullptr;
    }

    Scoped_Parser_Registration recording{{"Recording_Parser", {}, Make<Recording_Parser>, 0, 1}};
    Event_Log events;
    std::string file_size;
};

TEST_F(Reader_File_Test, WantedPositionsAreReadThroughOrSeeked)
{
    // The parser asks for the target while its first block (64 KiB) is in hand, so the
    // reader stands at First_Block. The instance hides targets less than 64 KiB after
    // the parser's buffer; the reader reads through targets less than 128 KiB ahead.
    struct Case {
        std::uint64_t Ahead;
        bool Seeked;
    };
    const Case cases[] = {
        {0xFFFF, false},   // made by the parser inside the data read on
        {0x10000, false},  // reported, read through
        {0x1FFFF, false},  // reported, read through
        {0x20000, true},   // reported, seeked
        {0x30000, true},
    };
    const WideText name = Write_File("positions.qrec", Position_Bytes(0x60000));
    for (const Case& c : cases) {
        Recording::Reset();
        events.Entries.clear();
        Recording::Current().Jumps = {First_Block + c.Ahead};
        Recording::Current().Stop_After_Jumps = true;
        ASSERT_EQ(Run(name), 1u) << c.Ahead;

        const std::uint64_t target = First_Block + c.Ahead;
        const Recording::Block* block = Block_At(target);
        ASSERT_NE(block, nullptr) << c.Ahead;
        EXPECT_EQ(block->Position, target) << c.Ahead;
        ASSERT_FALSE(block->First_Bytes.empty()) << c.Ahead;
        EXPECT_EQ(block->First_Bytes, Position_Bytes(0x60000).substr(target, block->First_Bytes.size())) << c.Ahead;
        std::vector<std::uint64_t> moved = events.Values_Of(Moved_Event_Word);
        if (c.Seeked) {
            EXPECT_EQ(moved, std::vector<std::uint64_t>{target}) << c.Ahead;
        } else {
            EXPECT_TRUE(moved.empty()) << c.Ahead;
        }
    }
}

TEST_F(Reader_File_Test, BackwardJumpIsSeeked)
{
    const WideText name = Write_File("back.qrec", Position_Bytes(0x60000));
    Recording::Current().Jumps = {0x30000, 0x100};
    Recording::Current().Stop_After_Jumps = true;
    // The second target lies behind the first: it is reached from the first one on.
    ASSERT_EQ(Run(name), 1u);
    const auto& blocks = Recording::Current().Blocks;
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.back().Position, 0x100u);
    EXPECT_EQ(blocks.back().First_Bytes, Position_Bytes(0x108).substr(0x100));
}

TEST_F(Reader_File_Test, ListOfFilesIsOneInput)
{
    // 100 and 200 bytes, named as one comma-separated list.
    Write_File("a.qrec", Position_Bytes(100));
    Write_File("b.qrec", Position_Bytes(200, 100));
    const WideText list = Wide("a.qrec") + u"," + Wide("b.qrec");
    ASSERT_EQ(Run(list, {{u"File_FileNameFormat", u"CSV"}}), 1u);
    EXPECT_EQ(Recording::Current().Input_Size, 300u);
    EXPECT_EQ(Recording::Current().Bytes, Position_Bytes(300));
    EXPECT_EQ(file_size, "300");

    // Without the list format the text is one name, which does not exist.
    Recording::Reset();
    EXPECT_EQ(Run(list), 0u);
}

TEST_F(Reader_File_Test, EmptyFileInsideAListIsPassedOver)
{
    Write_File("a.qrec", Position_Bytes(100));
    Write_File("empty.qrec", "");
    Write_File("c.qrec", Position_Bytes(200, 100));
    const WideText list = Wide("a.qrec") + u"," + Wide("empty.qrec") + u"," + Wide("c.qrec");
    ASSERT_EQ(Run(list, {{u"File_FileNameFormat", u"CSV"}}), 1u);
    EXPECT_EQ(Recording::Current().Bytes, Position_Bytes(300));
}

TEST_F(Reader_File_Test, WantedPositionInALaterFileOpensIt)
{
    constexpr std::uint64_t first = 100, second = 0x30000;
    Write_File("a.qrec", Position_Bytes(first));
    Write_File("b.qrec", Position_Bytes(second, first));
    const WideText list = Wide("a.qrec") + u"," + Wide("b.qrec");

    // The first block is the whole first file; the target lies 0x20000 into the second.
    const std::uint64_t target = first + 0x20000;
    Recording::Current().Jumps = {target};
    Recording::Current().Stop_After_Jumps = true;
    ASSERT_EQ(Run(list, {{u"File_FileNameFormat", u"CSV"}}), 1u);
    const Recording::Block* block = Block_At(target);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Position, target);
    EXPECT_EQ(block->First_Bytes, Position_Bytes(first + second).substr(target, 8));
    EXPECT_EQ(events.Values_Of(Moved_Event_Word), std::vector<std::uint64_t>{target});

    // A target beyond every file ends the reading; the parser still gets its end.
    Recording::Reset();
    events.Entries.clear();
    Recording::Current().Jumps = {first + second + 0x20000};
    ASSERT_EQ(Run(list, {{u"File_FileNameFormat", u"CSV"}}), 1u);
    EXPECT_EQ(Recording::Current().Blocks.size(), 1u);
    EXPECT_EQ(events.Values_Of(End_Event_Word).size(), 1u);
}

TEST_F(Reader_File_Test, PartialRanges)
{
    const WideText name = Write_File("range.qrec", Position_Bytes(1000));
    struct Case {
        const char16_t* Begin;
        const char16_t* End;
        std::uint64_t First, Last; // analysed bytes [First, Last)
    };
    const Case cases[] = {
        {u"50%", u"", 500, 1000},
        {u"", u"100", 0, 100},
        {u"200", u"300", 200, 300},
        {u"10%", u"50%", 100, 500},
        {u"2000", u"", 0, 1000},   // a begin past the size is the start
        {u"600", u"500", 0, 500},  // so is a begin past the end
        {u"x100", u"y", 0, 1000},  // texts that do not begin with a digit are ignored
    };
    for (const Case& c : cases) {
        Recording::Reset();
        ASSERT_EQ(Run(name, {{u"File_Partial_Begin", c.Begin},
                             {u"File_Partial_End", c.End}}),
                  1u)
            << U8(c.Begin) << " " << U8(c.End);
        EXPECT_EQ(Recording::Current().Input_Size, c.Last - c.First) << U8(c.Begin) << " " << U8(c.End);
        EXPECT_EQ(Recording::Current().Bytes, Position_Bytes(1000).substr(c.First, c.Last - c.First))
            << U8(c.Begin) << " " << U8(c.End);
    }
}

TEST_F(Reader_File_Test, PartialRangeCountsInTheWholeListOfFiles)
{
    Write_File("a.qrec", Position_Bytes(100));
    Write_File("b.qrec", Position_Bytes(200, 100));
    const WideText list = Wide("a.qrec") + u"," + Wide("b.qrec");
    struct Case {
        const char16_t* Begin;
        const char16_t* End;
        std::uint64_t First, Last;
    };
    const Case cases[] = {
        {u"", u"150", 0, 150},     // the end lies in the second file
        {u"150", u"", 150, 300},   // so does the begin
        {u"120", u"250", 120, 250},
        {u"40", u"160", 40, 160},
    };
    for (const Case& c : cases) {
        Recording::Reset();
        ASSERT_EQ(Run(list, {{u"File_FileNameFormat", u"CSV"},
                             {u"File_Partial_Begin", c.Begin}, {u"File_Partial_End", c.End}}),
                  1u)
            << U8(c.Begin) << " " << U8(c.End);
        EXPECT_EQ(Recording::Current().Input_Size, c.Last - c.First) << U8(c.Begin) << " " << U8(c.End);
        EXPECT_EQ(Recording::Current().Bytes, Position_Bytes(300).substr(c.First, c.Last - c.First))
            << U8(c.Begin) << " " << U8(c.End);
    }
}

struct Log_Capture {
    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        if (size < sizeof(Log_Event))
            return;
        Log_Event event;
        std::memcpy(&event, record, sizeof event);
        auto* capture = static_cast<Log_Capture*>(user);
        capture->Codes.push_back(event.Message_Code);
        capture->Texts.push_back(event.Text_Wide ? std::u16string(event.Text_Wide) : std::u16string());
    }
    std::string Registration()
    {
        return "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive))
               + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    }
    std::vector<std::uint32_t> Codes;
    std::vector<std::u16string> Texts;
};

TEST_F(Reader_File_Test, EndOfTheDataIsNoReadError)
{
    Log_Capture logs;
    const std::string registration = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Log_Capture::Receive)) +
                                     ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&logs));
    ASSERT_EQ(U8(Global_Options().Apply_Option(u"Event_CallBackFunction", W(registration))), "");
    // The recording parser reads to the end of the data, and past a short last block.
    const WideText name = Write_File("whole.qrec", Position_Bytes(100000));
    EXPECT_EQ(Run(name), 1u);
    EXPECT_EQ(Recording::Current().Bytes.size(), 100000u);

    // A file cut short while it is read: the data ends before the size measured at
    // the start, and the read that finds the end returns no byte.
    Recording::Reset();
    const WideText cut = Write_File("cut.qrec", Position_Bytes(200000));
    const std::string native = Native("cut.qrec");
    Recording::Current().On_First_Buffer = [native](File__Analyze&) { std::filesystem::resize_file(native, 70000); };
    EXPECT_EQ(Run(cut), 1u);
    EXPECT_EQ(Recording::Current().Bytes, Position_Bytes(70000));
    EXPECT_EQ(events.Values_Of(End_Event_Word).size(), 2u); // the parser still got its end

    Global_Options().Apply_Option(u"Event_CallBackFunction", u"");
    EXPECT_TRUE(logs.Codes.empty());
}

// The log text carried the system's error number; receivers match the exact text.
TEST_F(Reader_File_Test, RefusedReadIsLoggedAsFileReadErrorAndNothingMore)
{
    Log_Capture logs;
    ASSERT_EQ(U8(Global_Options().Apply_Option(u"Event_CallBackFunction", W(logs.Registration()))), "");
    const WideText name = Write_File("refused.qrec", Position_Bytes(200000));
    const std::filesystem::path native = std::filesystem::canonical(Native("refused.qrec"));
    Recording::Current().On_First_Buffer = [native](File__Analyze&) {
        // From here on the reader's handle can only write: its next read is refused.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error) != native)
                continue;
            const int write_only = ::open(native.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(write_only, 0);
            ::dup2(write_only, std::stoi(entry.path().filename().string()));
            ::close(write_only);
        }
    };
    EXPECT_EQ(Run(name), 1u);
    Global_Options().Apply_Option(u"Event_CallBackFunction", u"");
    EXPECT_EQ(Recording::Current().Bytes.size(), First_Block);
    EXPECT_EQ(logs.Codes, std::vector<std::uint32_t>{Log_Code_File_Read_Error});
    ASSERT_EQ(logs.Texts.size(), 1u);
    EXPECT_EQ(logs.Texts[0], u"File read error");
    EXPECT_EQ(events.Values_Of(End_Event_Word).size(), 1u) << "the parser still gets its end";
}

TEST_F(Reader_File_Test, MmsNamesAreRefusedWithALog)
{
    Log_Capture logs;
    const std::string registration = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Log_Capture::Receive)) +
                                     ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&logs));
    ASSERT_EQ(U8(Global_Options().Apply_Option(u"Event_CallBackFunction", W(registration))), "");
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(u"mms://example.invalid/stream"), 0u);
    EXPECT_EQ(instance.Progress_Permyriad(), 10000);
    Global_Options().Apply_Option(u"Event_CallBackFunction", u"");
    EXPECT_EQ(logs.Codes, std::vector<std::uint32_t>{0});
}

TEST_F(Reader_File_Test, GrowingFileIsFollowed)
{
    // At parse speed 1 the reader looks for growth at the end of the data; the parser
    // itself makes the file grow while it reads its first block.
    const float saved_speed = Global_Options().Read_ParseSpeed();
    Global_Options().Write_ParseSpeed(1.0f);
    const WideText name = Write_File("growing.qrec", Position_Bytes(100000));
    const std::string native = Native("growing.qrec");
    Recording::Current().On_First_Buffer = [native](File__Analyze&) {
        std::ofstream out(native, std::ios::binary | std::ios::app);
        out << Position_Bytes(150000).substr(100000);
    };
    EXPECT_EQ(Run(name, {{u"File_GrowingFile_Delay", u"1"}}), 1u);
    Global_Options().Write_ParseSpeed(saved_speed);
    EXPECT_EQ(Recording::Current().Input_Size, 150000u);
    EXPECT_EQ(Recording::Current().Bytes, Position_Bytes(150000));
}

// The wait at the end of a file that may still grow was silent: 10 s that looked like a
// hang. Its start is logged, naming the file, the delay and the option that skips it.
TEST_F(Reader_File_Test, GrowthWaitIsLoggedAsItStarts)
{
    Log_Capture logs;
    ASSERT_EQ(U8(Global_Options().Apply_Option(u"Event_CallBackFunction", W(logs.Registration()))), "");
    const float saved_speed = Global_Options().Read_ParseSpeed();
    Global_Options().Write_ParseSpeed(1.0f);
    const WideText name = Write_File("open.qrec", Position_Bytes(100000));
    // As a parser does that finds an open header: the file may be still being written.
    Recording::Current().On_First_Buffer = [](File__Analyze& parser) { parser.Config->Growth_Seen = true; };
    struct Case {
        const char16_t* Delay;
        std::vector<std::u16string> Texts;
    } cases[] = {
        {u"1", {name + u": waiting up to 1 s for the file to grow (File_GrowingFile_Delay=0 skips this)"}},
        {u"0", {}}, // no wait, nothing to say
    };
    for (const Case& c : cases) {
        logs.Codes.clear();
        logs.Texts.clear();
        Recording::Current().Bytes.clear();
        EXPECT_EQ(Run(name, {{u"File_GrowingFile_Delay", c.Delay}}), 1u);
        EXPECT_EQ(logs.Texts, c.Texts) << U8(c.Delay);
        EXPECT_EQ(logs.Codes, std::vector<std::uint32_t>(c.Texts.size(), Log_Code_Growing_File_Wait)) << U8(c.Delay);
        EXPECT_EQ(Recording::Current().Bytes.size(), 100000u) << U8(c.Delay);
    }
    Global_Options().Write_ParseSpeed(saved_speed);
    Global_Options().Apply_Option(u"Event_CallBackFunction", u"");
}

// The new size of a growing file was given whole, not as the analysed range.
TEST_F(Reader_File_Test, GrowingFileWithAPartialBeginIsToldTheSizeOfItsRange)
{
    const float saved_speed = Global_Options().Read_ParseSpeed();
    Global_Options().Write_ParseSpeed(1.0f);
    const WideText name = Write_File("growing.qrec", Position_Bytes(100000));
    const std::string native = Native("growing.qrec");
    Recording::Current().On_First_Buffer = [native](File__Analyze&) {
        std::ofstream out(native, std::ios::binary | std::ios::app);
        out << Position_Bytes(150000).substr(100000);
    };
    EXPECT_EQ(Run(name, {{u"File_GrowingFile_Delay", u"1"}, {u"File_Partial_Begin", u"1000"}}), 1u);
    Global_Options().Write_ParseSpeed(saved_speed);
    EXPECT_EQ(Recording::Current().Input_Size, 149000u);
    EXPECT_EQ(Recording::Current().Bytes, Position_Bytes(150000).substr(1000));
}

TEST_F(Reader_File_Test, BlocksHaveTheSizeTheParserAsksFor)
{
    struct Case {
        std::uint32_t Hint;
        std::uint64_t Second_Block;
    };
    // 0 stops the reading: the parser has seen its first block only.
    for (const Case c : {Case{1000, 1000}, Case{200000, 200000}, Case{0, 0}}) {
        Recording::Reset();
        const WideText name = Write_File("hint.qrec", Position_Bytes(300000));
        Recording::Current().On_First_Buffer = [c](File__Analyze& parser) {
            *parser.Config->Read_Buffer_Size_Hint_Pointer() = c.Hint;
        };
        EXPECT_EQ(Run(name), 1u) << c.Hint;
        const auto& blocks = Recording::Current().Blocks;
        ASSERT_FALSE(blocks.empty()) << c.Hint;
        EXPECT_EQ(blocks[0].Length, First_Block) << c.Hint;
        if (c.Hint == 0) {
            EXPECT_EQ(blocks.size(), 1u);
            continue;
        }
        ASSERT_GE(blocks.size(), 2u) << c.Hint;
        EXPECT_EQ(blocks[1].Length, c.Second_Block) << c.Hint;
        EXPECT_EQ(Recording::Current().Bytes, Position_Bytes(300000)) << c.Hint;
    }
}

TEST_F(Reader_File_Test, StartAndEndEventsFrameTheRun)
{
    const WideText name = Write_File("events.qrec", Position_Bytes(5000));
    ASSERT_EQ(Run(name), 1u);
    std::vector<std::uint64_t> starts = events.Values_Of(Start_Event_Word);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), 5000u);
    EXPECT_EQ(events.Values_Of(End_Event_Word), std::vector<std::uint64_t>{5000});
    EXPECT_EQ(events.Values_Of(Accepted_Event_Word).size(), 1u);
}

} // namespace
} // namespace Engine_Test
