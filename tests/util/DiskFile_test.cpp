/*
 * Checks DiskFile against a real file system: open modes, positions, failures, names, times and
 * the single retry after a failed open. A test prepares files by short name, hands Wide(name) to
 * DiskFile and Native(name) to system calls, and often compares the content through Read_File. The
 * retry tests replace the pause with a hook that counts calls and can change the folder. That
 * hook, its counter and the TZ variable are shared by the whole process, so they are reset around
 * their use.
 */
#include "util/DiskFile.h"

#include "Temp_Folder.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using OrnLib::DiskFile;
using OrnLib::WideText;

namespace {

class DiskFileTest : public Temp_Folder_Test {};

// Sets the last-write time of a file, in seconds since 1970 UTC.
void Set_Write_Time(const std::string& native, time_t seconds, long nanoseconds)
{
    // utimensat takes the access time first and the write time second; both get the same value.
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    // A failed ASSERT returns only from this helper, so the calling test runs on with the failure
    // recorded.
    ASSERT_EQ(::utimensat(AT_FDCWD, native.c_str(), times, 0), 0);
}

// Runs with TZ set to a zone, restoring the one before.
class Zone_Scope {
public:
    explicit Zone_Scope(const char* zone)
    {
        // The text is copied into saved before setenv runs, because changing the variable may
        // invalidate the pointer from getenv.
        const char* old = std::getenv("TZ");
        had_zone = old != nullptr;
        if (old)
            saved = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~Zone_Scope()
    {
        // An unset TZ and an empty one mean different things, so a variable that was absent is
        // removed again rather than set to empty text.
        if (had_zone)
            ::setenv("TZ", saved.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool had_zone;
    std::string saved;
};

} // namespace

// Counts the pauses before a retry and runs the test's action in their place: the
// moment a retry would wait for is the moment the file system changes.
class DiskFileRetryTest : public DiskFileTest {
protected:
    // The counter and action are static and outlive a test, so they are cleared before the hook is
    // installed.
    void SetUp() override
    {
        DiskFileTest::SetUp();
        Pauses = 0;
        On_Pause = nullptr;
        DiskFile::Use_Retry_Pause_For_Tests(&Pause);
    }
    // On_Pause may hold a lambda that captured this fixture, so the hook is taken out while the
    // fixture still exists.
    void TearDown() override
    {
        DiskFile::Use_Retry_Pause_For_Tests(nullptr);
        DiskFileTest::TearDown();
    }
    // Static because DiskFile is given a plain function pointer, which carries no fixture object;
    // hence the static state below.
    static void Pause()
    {
        ++Pauses;
        if (On_Pause)
            On_Pause();
    }
    static inline int Pauses = 0;
    static inline std::function<void()> On_Pause;
};

TEST_F(DiskFileRetryTest, MissingFileFailsAtOnceWithoutRetry)
{
    // Created in the pause: a retry would open it.
    On_Pause = [this] { Write_File("late.bin", "x"); };
    DiskFile file;
    // With a retry, the pause would create the file and this open would succeed. The name is kept
    // even though the open fails.
    EXPECT_FALSE(file.Open_Path(Wide("late.bin"), DiskFile::Mode_Read));
    EXPECT_FALSE(file.Is_Open());
    EXPECT_EQ(file.Name(), Wide("late.bin"));
    EXPECT_EQ(Pauses, 0);
}

TEST_F(DiskFileRetryTest, OtherFailuresAreRetriedOnceAfterAPause)
{
    // "gate" is a file, so "gate/x" fails with "not a folder".
    Write_File("gate", "");
    {
        DiskFile file;
        // No action is set yet, so nothing changes during the pause and the second attempt fails
        // like the first. One pause proves that there is no third attempt.
        EXPECT_FALSE(file.Open_Path(Wide("gate/x"), DiskFile::Mode_Read)); // fails again after the pause
        EXPECT_EQ(Pauses, 1);
    }
    // In the pause the file makes way for a folder holding x.
    On_Pause = [this] {
        ::unlink(Native("gate").c_str());
        // The name is free for a folder only once the file has been unlinked.
        Make_Folder("gate");
        Write_File("gate/x", "abc");
    };
    DiskFile file;
    EXPECT_TRUE(file.Open_Path(Wide("gate/x"), DiskFile::Mode_Read));
    // The count runs on from the first block: one pause there and one here.
    EXPECT_EQ(Pauses, 2);
    EXPECT_EQ(file.Query_Size(), 3u);
}

TEST_F(DiskFileRetryTest, FolderIsNotOpenedAsFile)
{
    Make_Folder("sub");
    for (uint32_t mode : {DiskFile::Mode_Read, DiskFile::Mode_Write, DiskFile::Mode_Append}) {
        DiskFile file;
        EXPECT_FALSE(file.Open_Path(Wide("sub"), mode)) << "mode " << mode;
    }
    EXPECT_EQ(Pauses, 0); // a folder stays a folder: no retry
    EXPECT_EQ(DiskFile::Size_Of_Path(Wide("sub")), 0u);
}

TEST_F(DiskFileTest, WriteModesNeverShortenAndAppendGoesToTheEnd)
{
    Write_File("ten.bin", "0123456789");
    {
        // Each DiskFile lives in its own block, so it is destroyed before the content is read
        // back.
        DiskFile file(Wide("ten.bin"), DiskFile::Mode_Write);
        ASSERT_TRUE(file.Is_Open());
        EXPECT_EQ(file.Write_Bytes("abcd", 4), 4u);
    }
    EXPECT_EQ(Read_File("ten.bin"), "abcd456789");
    {
        DiskFile file(Wide("ten.bin"), DiskFile::Mode_Append);
        ASSERT_TRUE(file.Is_Open());
        // Append mode already stands at the end after opening, before any write.
        EXPECT_EQ(file.Position(), 10u);
        EXPECT_EQ(file.Write_Bytes("XY", 2), 2u);
        EXPECT_EQ(file.Position(), 12u);
    }
    EXPECT_EQ(Read_File("ten.bin"), "abcd456789XY");
    {
        DiskFile file(Wide("ten.bin"), DiskFile::Mode_Read_Write);
        ASSERT_TRUE(file.Is_Open());
        char head[2];
        EXPECT_EQ(file.Read_Bytes(head, 2), 2u);
        EXPECT_EQ(std::string(head, 2), "ab");
        // Reading and writing share one position: after two bytes are read, the dashes replace
        // bytes 2 and 3.
        EXPECT_EQ(file.Write_Bytes("--", 2), 2u);
    }
    EXPECT_EQ(Read_File("ten.bin"), "ab--456789XY");
    // Write modes create a missing file.
    DiskFile created(Wide("new.bin"), DiskFile::Mode_Write);
    EXPECT_TRUE(created.Is_Open());
    EXPECT_TRUE(DiskFile::Path_Exists(Wide("new.bin")));
}

TEST_F(DiskFileTest, ReadSeekAndPosition)
{
    Write_File("data.bin", "0123456789");
    DiskFile file(Wide("data.bin"), DiskFile::Mode_Read);
    ASSERT_TRUE(file.Is_Open());
    EXPECT_EQ(file.Position(), 0u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read_Bytes(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Position(), 4u);
    // Ten bytes less 3 is position 7, which leaves three bytes for the 16-byte read below. A short
    // read returns its count, and a read at the end returns 0.
    EXPECT_TRUE(file.Seek_To(-3, DiskFile::From_End));
    EXPECT_EQ(file.Position(), 7u);
    EXPECT_EQ(file.Read_Bytes(buffer, 16), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.Read_Bytes(buffer, 16), 0u);
    EXPECT_TRUE(file.Seek_To(2, DiskFile::From_Begin));
    EXPECT_TRUE(file.Seek_To(1, DiskFile::From_Current));
    EXPECT_EQ(file.Position(), 3u);
    // A target before the start of the file is refused, as is an unknown origin on the next line.
    EXPECT_FALSE(file.Seek_To(-20, DiskFile::From_Begin));
    EXPECT_FALSE(file.Seek_To(0, 7));
    EXPECT_EQ(file.Query_Size(), 10u);
    EXPECT_EQ(file.Size(), 10u);
    // Writing to a file opened for reading fails.
    EXPECT_EQ(file.Write_Bytes("x", 1), 0u);
}

TEST_F(DiskFileTest, ClosedFileAnswersWithoutTheSystem)
{
    Write_File("data.bin", "0123456789");
    DiskFile file(Wide("data.bin"), DiskFile::Mode_Read);
    ASSERT_TRUE(file.Is_Open());
    file.Release_Handle();
    file.Release_Handle(); // closing twice does nothing
    EXPECT_FALSE(file.Is_Open());
    EXPECT_EQ(file.Name(), Wide("data.bin"));
    char buffer[4];
    EXPECT_EQ(file.Read_Bytes(buffer, 4), 0u);
    EXPECT_EQ(file.Write_Bytes("x", 1), 0u);
    EXPECT_FALSE(file.Seek_To(0, DiskFile::From_Begin));
    EXPECT_EQ(file.Query_Size(), 0u);
    // A closed file reports Unset rather than 0, which would look like an open file at its start.
    EXPECT_EQ(file.Position(), DiskFile::Unset);
    EXPECT_TRUE(file.Write_Time_Utc().empty());
    EXPECT_TRUE(file.Creation_Time_Local().empty());
    EXPECT_FALSE(file.Open_Path(Wide("data.bin"), 4)); // no such mode
    EXPECT_FALSE(file.Is_Open());
}

TEST_F(DiskFileTest, SizeOfPathAndPathExists)
{
    Write_File("a.mp4", "12345");
    Write_File("b.mp4", "");
    Make_Folder("folder");
    // The link itself exists but its target is never created, so Path_Exists has to judge the
    // target.
    ASSERT_EQ(::symlink(Native("gone").c_str(), Native("dangling").c_str()), 0);
    EXPECT_EQ(DiskFile::Size_Of_Path(Wide("a.mp4")), 5u);
    EXPECT_EQ(DiskFile::Size_Of_Path(Wide("missing")), 0u);

    struct Case { const char* name; bool exists; };
    // Wildcards are not expanded: a.mp4 and b.mp4 would both match *.mp4, yet the answer is false.
    // The empty b.mp4 does exist, though its size of 0 equals what Size_Of_Path gives for a
    // missing file.
    const Case cases[] = {
        {"a.mp4", true},    {"b.mp4", true},   {"folder", false}, {"missing", false},
        {"*.mp4", false},   {"?.mp4", false},  {"dangling", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiskFile::Path_Exists(Wide(c.name)), c.exists) << c.name;
    EXPECT_FALSE(DiskFile::Path_Exists(WideText()));
}

TEST_F(DiskFileTest, NameWithZeroUnitNamesNoFile)
{
    // The bytes of "a.mp4" U+0000 "x" would reach the system as "a.mp4".
    Write_File("a.mp4", "12345");
    WideText name = Wide("a.mp4");
    // The zero is added as a single unit, because appending a literal would stop at its first
    // zero.
    name.push_back(0);
    name += u"x";
    DiskFile file;
    EXPECT_FALSE(file.Open_Path(name, DiskFile::Mode_Read));
    EXPECT_FALSE(DiskFile::Path_Exists(name));
    EXPECT_EQ(DiskFile::Size_Of_Path(name), 0u);
    EXPECT_FALSE(file.Open_Path(name, DiskFile::Mode_Write));
    EXPECT_EQ(Read_File("a.mp4"), "12345");
}

TEST_F(DiskFileTest, NamesCrossAsUtf8)
{
    WideText name = Wide("");
    name += u"caf\u00E9 \u65E5.bin";
    DiskFile file(name, DiskFile::Mode_Write);
    ASSERT_TRUE(file.Is_Open());
    EXPECT_EQ(file.Write_Bytes("z", 1), 1u);
    // U+00E9 becomes C3 A9 and U+65E5 becomes E6 97 A5. The file is still open here, so the byte
    // must be visible to other readers before any close.
    EXPECT_EQ(Read_File("caf\xC3\xA9 \xE6\x97\xA5.bin"), "z");
}

TEST_F(DiskFileTest, FailedWriteIsReportedOnFullDevice)
{
    DiskFile file;
    // On Linux this device opens normally but refuses every write as if the disk were full.
    if (!file.Open_Path(u"/dev/full", DiskFile::Mode_Write))
        GTEST_SKIP() << "no /dev/full";
    std::vector<char> bytes(4096, 'a');
    EXPECT_EQ(file.Write_Bytes(bytes.data(), uint32_t(bytes.size())), 0u);
}

TEST_F(DiskFileTest, WriteCutShortByClosedReaderIsAFailure)
{
    // A pipe whose reader leaves after part of the bytes: the system takes
    // some bytes, then refuses the rest. Nothing of that may pass as written.
    ASSERT_EQ(::mkfifo(Native("pipe").c_str(), 0600), 0);
    // By default SIGPIPE ends the process when the reader has gone; ignored, it lets the write
    // fail with an error instead.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    // Opening a pipe for writing waits until someone opens it for reading, so the reader must
    // already be running in its own thread.
    std::thread reader([this] {
        int fd = ::open(Native("pipe").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        char chunk[1000];
        std::size_t got = 0;
        // The reader leaves after about 100000 bytes of the 4 MiB offered, far more than a pipe
        // normally buffers, so the writer is still busy at that point.
        while (got < 100000) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        ::close(fd);
    });
    DiskFile file(Wide("pipe"), DiskFile::Mode_Write);
    ASSERT_TRUE(file.Is_Open());
    std::vector<char> bytes(4 << 20, 'a');
    uint32_t written = file.Write_Bytes(bytes.data(), uint32_t(bytes.size()));
    reader.join();
    ::sigaction(SIGPIPE, &previous, nullptr);
    // Some bytes did go through, but a partial write is reported as 0 and not as the count taken.
    EXPECT_EQ(written, 0u);
}

TEST_F(DiskFileTest, WriteTimeInUtcAndLocalTime)
{
    Write_File("t.bin", "x");
    // 2021-03-04 12:00:00.005 UTC.
    Set_Write_Time(Native("t.bin"), 1614859200, 5000000);
    DiskFile file(Wide("t.bin"), DiskFile::Mode_Read);
    ASSERT_TRUE(file.Is_Open());
    // 5000000 nanoseconds are 5 milliseconds, printed as three digits.
    EXPECT_EQ(file.Write_Time_Utc(), u"UTC 2021-03-04 12:00:00.005");
    {
        // POSIX zone strings count hours west of Greenwich as positive, so UTC-1 is ahead of UTC
        // and 12:00 becomes 13:00.
        Zone_Scope zone("UTC-1"); // one hour east of Greenwich, no daylight time
        EXPECT_EQ(file.Write_Time_Local(), u"2021-03-04 13:00:00.005");
    }
    {
        // Daylight time is that of the file's date, not of today.
        Zone_Scope zone("CET-1CEST,M3.5.0,M10.5.0/3");
        // Summer time in this zone runs from the last Sunday of March to the last Sunday of
        // October. 4 March gets one hour and 1 July gets two, so noon UTC becomes 14:00.
        EXPECT_EQ(file.Write_Time_Local(), u"2021-03-04 13:00:00.005");
        Set_Write_Time(Native("t.bin"), 1625140800, 0); // 2021-07-01 12:00:00 UTC
        // The time was changed by path while the file stayed open, so it has to be read anew on
        // each call, not remembered from opening.
        EXPECT_EQ(file.Write_Time_Local(), u"2021-07-01 14:00:00.000");
    }
    Set_Write_Time(Native("t.bin"), -10, 0); // before 1970
    EXPECT_TRUE(file.Write_Time_Utc().empty());
    EXPECT_TRUE(file.Write_Time_Local().empty());
}

TEST_F(DiskFileTest, CreationTimeWhereTheFileSystemKeepsOne)
{
    Write_File("t.bin", "x");
    DiskFile file(Wide("t.bin"), DiskFile::Mode_Read);
    ASSERT_TRUE(file.Is_Open());
    WideText utc = file.Creation_Time_Utc();
    WideText local = file.Creation_Time_Local();
    if (utc.empty()) {
        EXPECT_TRUE(local.empty());
        GTEST_SKIP() << "the file system keeps no birth time";
    }
    // The prefix takes 4 units and the date and time 23. This must hold before the fixed indexes
    // below are used.
    ASSERT_EQ(utc.size(), 27u); // UTC YYYY-MM-DD HH:MM:SS.mmm
    EXPECT_EQ(utc.substr(0, 4), u"UTC ");
    EXPECT_EQ(utc[8], u'-');
    EXPECT_EQ(utc[23], u'.');
    EXPECT_EQ(local.size(), 23u);
    // Only the milliseconds are compared, since the other fields may shift with the machine's
    // zone.
    EXPECT_EQ(local.substr(19), utc.substr(23)); // same milliseconds
}

TEST_F(DiskFileTest, CreateNewRefusesEveryExistingName)
{
    DiskFile file;
    ASSERT_TRUE(file.Create_New(Wide("out.dv")));
    EXPECT_EQ(file.Write_Bytes("abc", 3), 3u);
    EXPECT_EQ(file.Position(), 3u);
    file.Release_Handle();
    EXPECT_EQ(Read_File("out.dv"), "abc");

    EXPECT_FALSE(file.Create_New(Wide("out.dv")));
    // The refused call must leave the existing content alone, not empty it.
    EXPECT_EQ(Read_File("out.dv"), "abc");

    ASSERT_EQ(::symlink(Native("target").c_str(), Native("link").c_str()), 0);
    EXPECT_FALSE(file.Create_New(Wide("link")));
    // Creating through the dangling link would have made its target, so the target's absence shows
    // that the link was not followed.
    EXPECT_FALSE(DiskFile::Path_Exists(Wide("target")));

    Make_Folder("sub");
    EXPECT_FALSE(file.Create_New(Wide("sub")));
}

TEST_F(DiskFileTest, ReopenAndMove)
{
    Write_File("a", "aaaa");
    Write_File("b", "bb");
    DiskFile file(Wide("a"), DiskFile::Mode_Read);
    // Opening while another file is open switches to the new one: the size is now that of b.
    ASSERT_TRUE(file.Open_Path(Wide("b"), DiskFile::Mode_Read));
    EXPECT_EQ(file.Query_Size(), 2u);
    DiskFile moved(std::move(file));
    // The handle changes owner in the move, so the source must count as closed and only the new
    // object can still read.
    EXPECT_FALSE(file.Is_Open());
    EXPECT_TRUE(moved.Is_Open());
    EXPECT_EQ(moved.Name(), Wide("b"));
    char c[2];
    EXPECT_EQ(moved.Read_Bytes(c, 2), 2u);
    // A failed reopen leaves the file closed under the new name.
    EXPECT_FALSE(moved.Open_Path(Wide("none"), DiskFile::Mode_Read));
    EXPECT_FALSE(moved.Is_Open());
    EXPECT_EQ(moved.Name(), Wide("none"));
}
