// The "thread" option: the analysis runs on a worker, queries run beside it, and
// closing the instance stops the worker between two blocks.
#include "Engine_Test_Support.h"

#include "config/Options_Global.h"
#include "engine/Parser_Registry.h"
#include "framework/Frame_Index.h"

#include <memory>

namespace Engine_Test {
namespace {

using OrnLib::Thread;

// 64 blocks of 64 KiB, the reader's first block size.
constexpr std::uint64_t Block_Count = 64;
constexpr std::uint64_t Block_Size = 65536;

// Closes the instance on another thread while its worker is held in a block, and
// lets the block go once the close has asked the worker to stop. True when the
// close waited for the block in hand.
bool Close_While_Held(std::unique_ptr<Quorvinta_Internal>& instance)
{
    Quorvinta_Internal* const worker = instance.get();
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        instance.reset();
        closed = true;
    });
    // The object lives on until its worker has ended, and the worker is held.
    Until([worker] { return worker->State() == Thread::Stop_Asked; });
    const bool waited = !closed;
    Block_Gate::Current().Release();
    closer.join();
    return waited;
}

class Worker_Test : public Folder_Test {
protected:
    void SetUp() override
    {
        Folder_Test::SetUp();
        Block_Gate::Current().Reset(0);
        name = Write_File("blocks.qrec", Position_Bytes(Block_Count * Block_Size));
    }

    // A worker analysing the file, held in its block `hold_at`.
    std::unique_ptr<Quorvinta_Internal> Start_Held(int hold_at)
    {
        Block_Gate::Current().Reset(hold_at);
        auto instance = std::make_unique<Quorvinta_Internal>();
        instance->Apply_Option(u"thread", u"1");
        instance->Run_On_Name(name);
        Block_Gate::Current().Wait_Held();
        return instance;
    }

    WideText name;
    Scoped_Parser_Registration naming{{"Block_Naming_Parser", {}, Make<Block_Naming_Parser>, 0, 1}};
};

TEST_F(Worker_Test, RunsOnTheWorkerAndFinishes)
{
    const WideText short_name = Write_File("worker.qrec", Position_Bytes(300000));
    Quorvinta_Internal instance;
    instance.Apply_Option(u"Thread", u"");
    EXPECT_EQ(instance.Run_On_Name(short_name), 0u); // returns at once
    instance.Wait_For_End();
    EXPECT_EQ(instance.Progress_Permyriad(), 10000);
    EXPECT_EQ(instance.Tally(Stream_General), 1u);
    EXPECT_EQ(Block_Gate::Current().Blocks(), 5); // 4 blocks of 64 KiB and the rest
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Comment")), "block 5");

    // The worker is started once in the life of an instance.
    EXPECT_EQ(instance.Run_On_Name(short_name), 0u);
    EXPECT_EQ(instance.Tally(Stream_General), 0u);
}

// The worker took the instance's lock again straight after each block, and a host
// thread waiting for it got it only by luck, often after the whole file.
TEST_F(Worker_Test, QueryWhileTheWorkerReadsIsAnsweredBeforeItsNextBlock)
{
    struct Case {
        const char* Label;
        std::function<std::string(Quorvinta_Internal&)> Ask;
        std::string After_Block_2;
    };
    const Case cases[] = {
        {"tally", [](Quorvinta_Internal& i) { return std::to_string(i.Tally(Stream_Audio)); }, "2"},
        {"field", [](Quorvinta_Internal& i) { return U8(i.Field_By_Name(Stream_General, 0, u"Comment")); }, "block 2"},
        // Written as each block starts: one block of 64 parsed before the second.
        {"progress", [](Quorvinta_Internal& i) { return std::to_string(i.Progress_Permyriad()); }, "156"},
        {"report",
         [](Quorvinta_Internal& i) {
             const std::string report = U8(i.Field_By_Name(Stream_General, 0, u"Inform"));
             const std::size_t title = report.find("block ");
             return title == std::string::npos ? report : report.substr(title, report.find_first_of("\r\n", title) - title);
         },
         "block 2"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Quorvinta_Internal> instance = Start_Held(2);
        Gate_Opener opener;
        std::string answer;
        std::thread host([&] { answer = c.Ask(*instance); });
        Until([&] { return instance->Instance_Lock.Waiting() == 1; });
        Block_Gate::Current().Release();
        host.join();
        EXPECT_EQ(answer, c.After_Block_2) << c.Label;
    }
}

// Closing returns once the block in hand is parsed, and no block comes after it.
TEST_F(Worker_Test, ClosingMidReadStopsBetweenBlocks)
{
    std::unique_ptr<Quorvinta_Internal> instance = Start_Held(2);
    Gate_Opener opener;
    EXPECT_TRUE(Close_While_Held(instance));
    EXPECT_EQ(Block_Gate::Current().Blocks(), 2);
}

// Reads its input and never decides about it, so that the trial of every class
// would go on to the next one.
std::atomic<int> Undecided_Builds{0};
class Undecided_Parser : public File__Analyze {
protected:
    void On_Raw_Buffer() override
    {
        Block_Gate::Current().Arrive();
        Pass_Rest_Of_Element();
    }
};
File__Analyze* Make_Undecided()
{
    ++Undecided_Builds;
    return new Undecided_Parser;
}
File__Analyze* Make_Undecided_Too()
{
    ++Undecided_Builds;
    return new Undecided_Parser;
}

// A stop asked while a class that had not decided was read went on with the next
// classes of the trial, each reading a block, down to the null parser.
class Worker_Trial_Test : public Folder_Test {};

TEST_F(Worker_Trial_Test, StopDuringTheTrialTriesNoFurtherClass)
{
    const WideText name = Write_File("undecided.qrec", Position_Bytes(64 * 65536));
    Scoped_Parser_Registration first({"Undecided", {}, Make_Undecided, 0, 1});
    Scoped_Parser_Registration second({"Undecided", {}, Make_Undecided_Too, 0, 2});
    Undecided_Builds = 0;
    Block_Gate::Current().Reset(1);
    auto instance = std::make_unique<Quorvinta_Internal>();
    instance->Apply_Option(u"thread", u"1");
    instance->Run_On_Name(name);
    Gate_Opener opener;
    Block_Gate::Current().Wait_Held();
    ASSERT_EQ(Undecided_Builds, 1);
    Close_While_Held(instance); // while the first class reads
    EXPECT_EQ(Undecided_Builds, 1);
}

// Keeps the last byte of every buffer, so that the reader is offered the place after it
// for its next block; on its first buffer it makes its file grow from 100000 to 150000
// bytes and indexes the position 80000, in the second block, where it records what it
// finds and concludes.
struct Tail_Keeping {
    static constexpr std::uint64_t Target = 80000;
    std::string Native;
    std::string At_Target;
    static Tail_Keeping& Current()
    {
        static Tail_Keeping current;
        return current;
    }
};
class Tail_Keeping_Parser : public File__Analyze {
protected:
    void On_Raw_Buffer() override
    {
        Tail_Keeping& t = Tail_Keeping::Current();
        if (!Is_Recognised()) {
            Confirm_Format();
            std::ofstream out(t.Native, std::ios::binary | std::ios::app);
            out << Position_Bytes(150000).substr(100000);
            if (!Index_Stream)
                Index_Stream = new Frame_Index_Stream;
            Index_Stream->Add_Entry(Frame_Index_Entry{Tail_Keeping::Target, 1, 1, 0});
        }
        const std::uint64_t position = Buffer_Start + Parse_Offset;
        if (position == Tail_Keeping::Target && Element_Length >= 8) {
            t.At_Target.assign(reinterpret_cast<const char*>(Buffer + Parse_Offset), 8);
            Conclude_Parsing();
            return;
        }
        Element_Cursor = Element_Length ? Element_Length - 1 : 0;
    }
    // The byte left is an element that waits for the next block.
    void Read_Element_Header() override { Ask_More_Data(); }
};

// Holds the worker in the receiver of the first move it reports: the reader reports
// the new size of a growing file between the read of a block and its feed.
struct Move_Window {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = false, Let_Go = false;

    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        std::uint32_t word = 0;
        if (size >= 4)
            std::memcpy(&word, record, 4);
        auto* window = static_cast<Move_Window*>(user);
        std::unique_lock<std::mutex> hold(window->Lock);
        if (word != Moved_Event_Word || window->Open)
            return;
        window->Open = true;
        window->Changed.notify_all();
        window->Changed.wait(hold, [window] { return window->Let_Go; });
    }
    WideText Registration()
    {
        return W("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive)) +
                 ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    }
};

// The worker read its block into the parser's own buffer without the instance lock; a
// seek asked meanwhile from the host's thread freed that buffer, and the block was then
// written and parsed in freed memory.
TEST_F(Worker_Trial_Test, SeekWhileTheWorkerHoldsABlockParsesTheBlockItRead)
{
    const float saved_speed = Global_Options().Read_ParseSpeed();
    Global_Options().Write_ParseSpeed(1.0f); // the reader follows the growing file
    Tail_Keeping& t = Tail_Keeping::Current();
    const WideText name = Write_File("tail.qrec", Position_Bytes(100000));
    t.Native = Native("tail.qrec");
    t.At_Target.clear();
    Scoped_Parser_Registration tail({"Tail_Keeping", {}, Make<Tail_Keeping_Parser>, 0, 1});
    Move_Window window;
    {
        Quorvinta_Internal instance;
        instance.Apply_Option(u"thread", u"1");
        instance.Apply_Option(u"File_GrowingFile_Delay", u"1");
        ASSERT_EQ(U8(instance.Apply_Option(u"File_Event_CallBackFunction", window.Registration())), "");
        instance.Run_On_Name(name);
        {
            // The second block [65536, 100000) is read; the reader has found the
            // file grown and reports it.
            std::unique_lock<std::mutex> hold(window.Lock);
            window.Changed.wait(hold, [&] { return window.Open; });
        }
        // Taken before the worker feeds its block, and kept across the seek.
        instance.Instance_Lock.Enter();
        {
            std::lock_guard<std::mutex> hold(window.Lock);
            window.Let_Go = true;
        }
        window.Changed.notify_all();
        Until([&] { return instance.Instance_Lock.Waiting() == 1; }); // the worker, to feed
        EXPECT_EQ(U8(instance.Apply_Option(u"File_Seek", W(std::to_string(Tail_Keeping::Target)))), "");
        instance.Instance_Lock.Leave();
        instance.Wait_For_End();
    }
    Global_Options().Write_ParseSpeed(saved_speed);
    EXPECT_EQ(t.At_Target, Position_Bytes(150000).substr(Tail_Keeping::Target, 8));
}

TEST_F(Worker_Test, ShutWithoutWorkerReturnsAtOnce)
{
    Quorvinta_Internal never_run;
    never_run.Shut();
    Quorvinta_Internal thread_mode_only;
    thread_mode_only.Apply_Option(u"thread", u"");
    thread_mode_only.Shut();
    EXPECT_EQ(thread_mode_only.State(), OrnLib::Thread::Not_Started);
}

} // namespace
} // namespace Engine_Test
