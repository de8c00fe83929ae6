// The "thread" option: the analysis runs on a worker, queries run beside it, and
// closing the instance stops the worker between two blocks.
#include "Engine_Test_Support.h"

#include "config/Options_Global.h"
#include "engine/Parser_Registry.h"
#include "framework/Frame_Index.h"

namespace Engine_Test {
namespace {

class Worker_Test : public Folder_Test {
protected:
    void SetUp() override
    {
        Folder_Test::SetUp();
        Recording::Reset();
    }

    static bool Wait_For(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 2000; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }

    Scoped_Parser_Registration recording{{"Recording_Parser", {}, Make<Recording_Parser>, 0, 1}};
};

TEST_F(Worker_Test, RunsOnTheWorkerAndFinishes)
{
    const WideText name = Write_File("worker.qrec", Position_Bytes(300000));
    Quorvinta_Internal instance;
    instance.Apply_Option(u"Thread", u"");
    EXPECT_EQ(instance.Run_On_Name(name), 0u); // returns at once
    ASSERT_TRUE(Wait_For([&] { return instance.Progress_Permyriad() == 10000; }));
    instance.Wait_For_End();
    EXPECT_EQ(instance.Tally(Stream_General), 1u);
    EXPECT_EQ(Recording::Current().Bytes.size(), 300000u);

    // The worker is started once in the life of an instance.
    EXPECT_EQ(instance.Run_On_Name(name), 0u);
    EXPECT_EQ(instance.Tally(Stream_General), 0u);
}

TEST_F(Worker_Test, ClosingMidReadStopsBetweenBlocks)
{
    // 64 blocks of 64 KiB, each taking the parser 20 ms.
    const WideText name = Write_File("slow.qrec", Position_Bytes(64 * 65536));
    Recording::Current().Delay_Ms = 20;
    {
        Quorvinta_Internal instance;
        instance.Apply_Option(u"thread", u"1");
        instance.Run_On_Name(name);
        ASSERT_TRUE(Wait_For([] { return Recording::Current().Buffers >= 2; }));
        // Queries run between two of the worker's blocks.
        EXPECT_EQ(instance.Tally(Stream_General), 1u);
        EXPECT_LT(instance.Progress_Permyriad(), 10000);
    } // closed here, mid-read
    EXPECT_LT(Recording::Current().Buffers, 64);
}

// Reads its input slowly and never decides about it, so that the trial of every class
// would go on to the next one.
std::atomic<int> Undecided_Builds{0};
class Undecided_Parser : public File__Analyze {
protected:
    void On_Raw_Buffer() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
    {
        Quorvinta_Internal instance;
        instance.Apply_Option(u"thread", u"1");
        instance.Run_On_Name(name);
        for (int i = 0; i < 2000 && Undecided_Builds == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(Undecided_Builds, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } // closed here, while the first class reads
    EXPECT_EQ(Undecided_Builds, 1);
}

// Keeps the last byte of every buffer, so that the reader is offered the place after it
// for its next block; on its first buffer it makes its file grow from 100000 to 150000
// bytes and indexes the position 120000, where it records what it finds.
struct Tail_Keeping {
    static constexpr std::uint64_t Target = 120000;
    std::string Native;
    std::mutex Lock;
    std::uint64_t Reached = 0; // end of the last buffer seen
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
        std::lock_guard<std::mutex> hold(t.Lock);
        if (position == Tail_Keeping::Target && Element_Length >= 8)
            t.At_Target.assign(reinterpret_cast<const char*>(Buffer + Parse_Offset), 8);
        t.Reached = position + Element_Length;
        Element_Cursor = Element_Length ? Element_Length - 1 : 0;
    }
    // The byte left is an element that waits for the next block.
    void Read_Element_Header() override { Ask_More_Data(); }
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
    t.Reached = 0;
    t.At_Target.clear();
    Scoped_Parser_Registration tail({"Tail_Keeping", {}, Make<Tail_Keeping_Parser>, 0, 1});
    {
        Quorvinta_Internal instance;
        instance.Apply_Option(u"thread", u"1");
        instance.Apply_Option(u"File_GrowingFile_Delay", u"1");
        instance.Run_On_Name(name);
        // Once the first 100000 bytes are parsed, the reader reads the 50000 that were
        // added and then waits at the end of the file for more.
        auto reached = [&t] {
            std::lock_guard<std::mutex> hold(t.Lock);
            return t.Reached;
        };
        for (int i = 0; i < 2000 && reached() < 100000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(reached(), 100000u);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(U8(instance.Apply_Option(u"File_Seek", u"120000")), "");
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
