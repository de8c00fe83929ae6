// The "thread" option: the analysis runs on a worker, queries run beside it, and
// closing the instance stops the worker between two blocks.
#include "Engine_Test_Support.h"

#include "engine/Parser_Registry.h"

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
