// The names a list gives are untrusted: only regular files under the list's folder are
// opened, no chain of references leads back to a file of the chain or grows without
// end, and URLs are followed only when the owner allows them.
#include "parsers/disc/Linked_Files_Test_Support.h"

#include "engine/Http_Test_Server.h"
#include "parsers/broadcast/Dv_Test_Support.h"

#include <sys/stat.h>

namespace Linked_Test {
namespace {

// Ends the test program when a run it guards has not come back after two minutes: a
// name that makes the analysis block must fail the test, not hang it. A run that
// comes back stops it at once; nothing waits for it otherwise.
class Watchdog {
public:
    explicit Watchdog(std::string what) : What(std::move(what)), Guard([this] { Watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Done = true;
        }
        Changed.notify_all();
        Guard.join();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> hold(Lock);
        if (!Changed.wait_for(hold, std::chrono::minutes(2), [this] { return Done; })) {
            std::fprintf(stderr, "blocked: %s\n", What.c_str());
            std::abort();
        }
    }
    std::string What;
    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false;
    std::thread Guard;
};

class Linked_Gate : public Linked_Files_Test {
protected:
    std::string Dv()
    {
        const DvTest::Bytes dv = DvTest::Generate({"--frames", "2"});
        return std::string(dv.begin(), dv.end());
    }
};

TEST_F(Linked_Gate, AListNeverOpensItself)
{
    Write_File("own.qlst", "");
    ASSERT_EQ(::symlink(Native("own.qlst").c_str(), Native("link.qlst").c_str()), 0);
    Nested_Record record;
    Recording_Scope recording(record);
    for (const char* name : {"own.qlst", "./own.qlst", "link.qlst", "sub/../own.qlst"}) {
        std::filesystem::create_directories(Native("sub"));
        record.Instances.clear();
        Write_File("own.qlst", std::string("QLST\n") + name + "\tkind=Video\n");
        auto instance = Analyse("own.qlst");
        EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Source_Info"), "Circular") << name;
        EXPECT_TRUE(record.All_Runs().empty()) << name;
        // Opened through the link, the list names itself under another name.
        instance = Analyse("link.qlst");
        EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Source_Info"), "Circular") << name;
        EXPECT_TRUE(record.All_Runs().empty()) << name;
    }
}

TEST_F(Linked_Gate, ChainsOfListsEndAtTheFirstFileSeenAgainAndAtTheDepthLimit)
{
    Nested_Record record;
    Recording_Scope recording(record);
    // Two lists naming each other: the second sees the first in the chain.
    Write_File("a.qlst", "QLST\nb.qlst\tkind=Video\n");
    Write_File("b.qlst", "QLST\na.qlst\tkind=Video\n");
    {
        Watchdog guard("two lists naming each other");
        auto instance = Analyse("a.qlst");
    }
    EXPECT_EQ(record.All_Runs(), std::vector<std::string>{Native("b.qlst")});
    EXPECT_EQ(record.Most_Alive, 1);

    // Twenty lists, each naming the next: eight files at most in a chain, so seven
    // nested analyses alive at once; the eighth list's entry is not followed.
    for (int i = 0; i < 20; ++i)
        Write_File("l" + std::to_string(i) + ".qlst", "QLST\nl" + std::to_string(i + 1) + ".qlst\tkind=Video\n");
    record = Nested_Record{};
    auto instance = Analyse("l0.qlst");
    EXPECT_EQ(record.Most_Alive, int(File__Linked_Files::Max_Referencing_Depth) - 1);
    EXPECT_EQ(record.All_Runs().size(), std::size_t(File__Linked_Files::Max_Referencing_Depth) - 1);
    EXPECT_EQ(record.All_Runs().back(), Native("l7.qlst"));
    // The owner keeps its entries open (File_KeepInfo), each its own.
    EXPECT_EQ(record.Alive, int(File__Linked_Files::Max_Referencing_Depth) - 1);
    instance.reset();
    EXPECT_EQ(record.Alive, 0);
}

TEST_F(Linked_Gate, HostileNamesOpenNothing)
{
    std::filesystem::create_directories(Native("in/sub"));
    Write_File("outside.mxf", Dv());
    Write_File("in/media.dv", Dv());
    ASSERT_EQ(::symlink(Native("outside.mxf").c_str(), Native("in/link.mxf").c_str()), 0);
    ASSERT_EQ(::mkfifo(Native("in/fifo.mxf").c_str(), 0600), 0);
    Silent_Listener listener;
    ASSERT_GT(listener.Port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.Port) + "/a.mxf";

    Nested_Record record;
    Recording_Scope recording(record);
    for (const std::string name : {"/etc/passwd", "../outside.mxf", "sub/../../outside.mxf", "link.mxf", "fifo.mxf",
                                   "/dev/zero", "file:///etc/passwd", "file://../outside.mxf", "%2e%2e/outside.mxf",
                                   "%252e%252e/outside.mxf", "..\\outside.mxf", "\\\\server\\share\\x.mxf",
                                   "sub/x://y.mxf", "file://localhost/etc/passwd", url.c_str()}) {
        record.Instances.clear();
        Write_File("in/list.qlst", "QLST\n" + name + "\tkind=Video\n");
        Watchdog guard(name);
        auto instance = Analyse("in/list.qlst");
        EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Source_Info"), "Missing") << name;
        EXPECT_TRUE(record.All_Runs().empty()) << name;
    }
    EXPECT_FALSE(listener.Connected());

    // The same folder serves a name that stays in it.
    record.Instances.clear();
    Write_File("in/list.qlst", "QLST\nsub/../media.dv\tkind=Video\n");
    auto instance = Analyse("in/list.qlst");
    EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Format"), "DV");
    EXPECT_EQ(record.All_Runs(), std::vector<std::string>{Native("in/media.dv")});
}

TEST_F(Linked_Gate, NumberedRunsStopAtTheFirstFileNotAdmitted)
{
    const std::string dv = Dv();
    for (const char* name : {"s1.dv", "s2.dv", "outside/s4.dv"}) {
        std::filesystem::create_directories(Native("in/outside"));
        Write_File(std::string("in/") + name, dv);
    }
    Write_File("s3.dv", dv);
    ASSERT_EQ(::symlink(Native("s3.dv").c_str(), Native("in/s3.dv").c_str()), 0);
    Nested_Record record;
    Recording_Scope recording(record);
    Write_File("in/list.qlst", "QLST\n#sequence\ns1.dv\tkind=Video\n");
    auto instance = Analyse("in/list.qlst");
    // s3.dv leads out of the folder: the run ends before it.
    EXPECT_EQ(record.All_Runs(), std::vector<std::string>{Native("in/s1.dv") + "," + Native("in/s2.dv")});
    EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Format"), "DV");
}

TEST_F(Linked_Gate, UrlsAreFollowedOnlyWhenTheOwnerAllowsThem)
{
    std::filesystem::create_directories(Native("www"));
    Write_File("www/a.dv", Dv());
    Write_File("www/list.qlst", "QLST\na.dv\tkind=Video\n");
    Http_Server server;
    if (!server.Start(Native("www"), Native("requests.log")))
        GTEST_SKIP() << "python3 cannot be run";
    auto requests = [&] {
        std::ifstream in(Native("requests.log"));
        std::string line, paths;
        while (std::getline(in, line))
            paths += line.substr(0, line.find("\tHost")) + "\n";
        return paths;
    };
    const std::pair<std::string, std::string> allow{"File_LinkedFiles_AllowUrl", "1"};

    // A URL in a local list.
    Write_File("list.qlst", "QLST\n" + server.Url("a.dv") + "\tkind=Video\n");
    auto instance = Analyse("list.qlst");
    EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Source_Info"), "Missing");
    EXPECT_EQ(requests(), "");
    instance = Analyse("list.qlst", {allow});
    EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Format"), "DV");
    EXPECT_NE(requests().find("GET\t/a.dv"), std::string::npos);

    // A list read from a URL: its names are resolved against its URL, and only then.
    std::filesystem::remove(Native("requests.log"));
    Quorvinta_Internal remote;
    ASSERT_EQ(remote.Run_On_Name(W(server.Url("list.qlst"))), 1u);
    EXPECT_EQ(Field(remote, Stream_Video, 0, u"Source_Info"), "Missing");
    EXPECT_EQ(requests().find("/a.dv"), std::string::npos);
    Quorvinta_Internal allowed;
    allowed.Apply_Option(u"File_LinkedFiles_AllowUrl", u"1");
    ASSERT_EQ(allowed.Run_On_Name(W(server.Url("list.qlst"))), 1u);
    EXPECT_EQ(Field(allowed, Stream_Video, 0, u"Format"), "DV");
    EXPECT_NE(requests().find("GET\t/a.dv"), std::string::npos);
    // Even then, not above the list's folder.
    std::filesystem::create_directories(Native("www/sub"));
    Write_File("www/sub/up.qlst", "QLST\n../../a.dv\tkind=Video\n");
    std::filesystem::remove(Native("requests.log"));
    Quorvinta_Internal climbing;
    climbing.Apply_Option(u"File_LinkedFiles_AllowUrl", u"1");
    ASSERT_EQ(climbing.Run_On_Name(W(server.Url("sub/up.qlst"))), 1u);
    EXPECT_EQ(Field(climbing, Stream_Video, 0, u"Source_Info"), "Missing");
    EXPECT_EQ(requests().find("GET\t/a.dv"), std::string::npos);
}

} // namespace
} // namespace Linked_Test
