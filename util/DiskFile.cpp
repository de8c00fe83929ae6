#include "util/DiskFile.h"

#include "util/FilePath.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrnLib {

namespace {

constexpr uint64_t Ms_1601_To_1970 = 11644473600000ULL;

WideText Date_Text_Ms1601(uint64_t ms1601)
{
    WideText text;
    text.Format_Date_Ms1601(ms1601);
    return text;
}

// A file time as milliseconds since 1601; false for times before 1601.
bool Ms1601_Of(int64_t seconds, uint32_t nanoseconds, uint64_t& ms1601)
{
    constexpr int64_t Seconds_1601_To_1970 = int64_t(Ms_1601_To_1970 / 1000);
    if (seconds < -Seconds_1601_To_1970 || seconds > INT64_MAX / 1000 - Seconds_1601_To_1970)
        return false;
    ms1601 = uint64_t(seconds + Seconds_1601_To_1970) * 1000 + nanoseconds / 1000000;
    return true;
}

// The offset of local time from UTC at that instant, daylight time included.
int64_t Local_Offset_Seconds(int64_t seconds)
{
    // localtime_r need not read TZ itself; read it once, as localtime does.
    static std::once_flag zone_read;
    std::call_once(zone_read, [] { tzset(); });
    time_t t = time_t(seconds);
    struct tm parts;
    if (!localtime_r(&t, &parts))
        return 0;
    return parts.tm_gmtoff;
}

std::atomic<void (*)()> Retry_Pause{nullptr};

int Open_Retrying_Interrupts(const char* native, int flags)
{
    int fd;
    do
        fd = ::open(native, flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// One open attempt. A folder is refused even when the system would open it,
// since reading or writing it as a file cannot work.
int Open_Once(const char* native, int flags)
{
    int fd = Open_Retrying_Interrupts(native, flags);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

} // namespace

DiskFile::DiskFile(const WideText& new_name, uint32_t mode)
{
    Open_Path(new_name, mode);
}

DiskFile::~DiskFile()
{
    Release_Handle();
}

DiskFile::DiskFile(DiskFile&& other) noexcept
    : name(std::move(other.name)), position(other.position), size(other.size), write_time(other.write_time),
      handle(other.handle)
{
    other.position = Unset;
    other.size = Unset;
    other.write_time = Unset;
    other.handle = -1;
}

DiskFile& DiskFile::operator=(DiskFile&& other) noexcept
{
    if (this != &other) {
        Release_Handle();
        name = std::move(other.name);
        position = other.position;
        size = other.size;
        write_time = other.write_time;
        handle = other.handle;
        other.position = Unset;
        other.size = Unset;
        other.write_time = Unset;
        other.handle = -1;
    }
    return *this;
}

bool DiskFile::Open_Native(const WideText& new_name, int flags, int no_retry_error)
{
    Release_Handle();
    name = new_name;
    std::string native;
    if (!FilePath::To_Native(name, native))
        return false;
    flags |= O_CLOEXEC | O_NOCTTY;
    int fd = Open_Once(native.c_str(), flags);
    if (fd < 0) {
        // A missing file (or folder on the way) is final. Anything else may be
        // passing (a file held by another program, a share that is busy): one
        // more try after a second. A folder stays a folder.
        int error = errno;
        if (error == ENOENT || error == EISDIR || error == no_retry_error)
            return false;
        if (void (*pause)() = Retry_Pause.load())
            pause();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        fd = Open_Once(native.c_str(), flags);
        if (fd < 0)
            return false;
    }
    handle = fd;
    return true;
}

void DiskFile::Use_Retry_Pause_For_Tests(void (*pause)())
{
    Retry_Pause = pause;
}

bool DiskFile::Open_Path(const WideText& new_name, uint32_t mode)
{
    int flags;
    switch (mode) {
    case Mode_Read: flags = O_RDONLY; break;
    case Mode_Write: flags = O_WRONLY | O_CREAT; break;
    case Mode_Read_Write: flags = O_RDWR | O_CREAT; break;
    case Mode_Append: flags = O_WRONLY | O_CREAT; break;
    default:
        Release_Handle();
        name = new_name;
        return false;
    }
    if (!Open_Native(new_name, flags, 0))
        return false;
    if (mode == Mode_Append)
        Seek_To(0, From_End);
    return true;
}

bool DiskFile::Create_New(const WideText& new_name)
{
    if (!Open_Native(new_name, O_WRONLY | O_CREAT | O_EXCL, EEXIST))
        return false;
    position = 0;
    return true;
}

void DiskFile::Release_Handle()
{
    if (handle >= 0)
        ::close(handle);
    handle = -1;
    position = Unset;
    size = Unset;
    write_time = Unset;
}

uint32_t DiskFile::Read_Bytes(void* buffer, uint32_t count)
{
    if (handle < 0)
        return 0;
    // Fill the buffer as a file read does: fewer bytes only at the end of the
    // data (or when a later part of the read fails).
    auto* bytes = static_cast<unsigned char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t got = ::read(handle, bytes + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += uint32_t(got);
    }
    if (position != Unset)
        position += done;
    return done;
}

uint32_t DiskFile::Write_Bytes(const void* buffer, uint32_t count)
{
    if (handle < 0)
        return 0;
    // A write may take fewer bytes than given (a pipe, a signal, a full disk
    // reached part way): go on until all are written, and call anything less
    // a failure so that lost bytes never pass as written.
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t put = ::write(handle, bytes + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            position = Unset;
            return 0;
        }
        done += uint32_t(put);
    }
    if (position != Unset)
        position += done;
    return done;
}

bool DiskFile::Seek_To(int64_t distance, uint32_t method)
{
    position = Unset;
    if (handle < 0)
        return false;
    int whence;
    switch (method) {
    case From_Begin: whence = SEEK_SET; break;
    case From_Current: whence = SEEK_CUR; break;
    case From_End: whence = SEEK_END; break;
    default: return false;
    }
    off_t moved = ::lseek(handle, off_t(distance), whence);
    if (moved < 0)
        return false;
    position = uint64_t(moved);
    return true;
}

uint64_t DiskFile::Query_Size()
{
    if (handle < 0)
        return 0;
    struct stat status;
    write_time = Unset;
    if (::fstat(handle, &status) != 0)
        return Unset;
    size = uint64_t(status.st_size);
    if (status.st_mtim.tv_sec >= 0)
        write_time = uint64_t(status.st_mtim.tv_sec) * 1000000000u + uint64_t(status.st_mtim.tv_nsec);
    return size;
}

uint64_t DiskFile::Position()
{
    if (handle < 0)
        return Unset;
    if (position == Unset) {
        off_t now = ::lseek(handle, 0, SEEK_CUR);
        if (now >= 0)
            position = uint64_t(now);
    }
    return position;
}

uint64_t DiskFile::Size()
{
    if (handle >= 0 && size == Unset)
        Query_Size();
    return handle < 0 ? 0 : size;
}

WideText DiskFile::Time_Text(bool creation, bool local) const
{
    if (handle < 0)
        return WideText();
    int64_t seconds;
    uint32_t nanoseconds;
    if (creation) {
        // Birth time, where the file system keeps one.
        struct statx extended;
        if (::statx(handle, "", AT_EMPTY_PATH, STATX_BTIME, &extended) != 0
            || !(extended.stx_mask & STATX_BTIME))
            return WideText();
        seconds = extended.stx_btime.tv_sec;
        nanoseconds = extended.stx_btime.tv_nsec;
    } else {
        struct stat status;
        if (::fstat(handle, &status) != 0)
            return WideText();
        seconds = status.st_mtim.tv_sec;
        nanoseconds = uint32_t(status.st_mtim.tv_nsec);
    }
    uint64_t ms1601;
    if (!Ms1601_Of(seconds, nanoseconds, ms1601))
        return WideText();
    if (!local)
        return Date_Text_Ms1601(ms1601);
    int64_t offset_ms = Local_Offset_Seconds(seconds) * 1000;
    if (offset_ms < 0 && uint64_t(-offset_ms) > ms1601)
        return WideText();
    WideText text = Date_Text_Ms1601(ms1601 + uint64_t(offset_ms));
    std::size_t utc = text.find(u"UTC ");
    if (utc != WideText::npos)
        text.erase(utc, 4);
    return text;
}

WideText DiskFile::Creation_Time_Utc() const { return Time_Text(true, false); }
WideText DiskFile::Write_Time_Utc() const { return Time_Text(false, false); }
WideText DiskFile::Creation_Time_Local() const { return Time_Text(true, true); }
WideText DiskFile::Write_Time_Local() const { return Time_Text(false, true); }

uint64_t DiskFile::Size_Of_Path(const WideText& path)
{
    DiskFile file;
    if (!file.Open_Path(path, Mode_Read))
        return 0;
    return file.Query_Size();
}

bool DiskFile::Path_Exists(const WideText& path)
{
    if (path.find_first_of(u"*?") != WideText::npos)
        return false;
    std::string native;
    if (!FilePath::To_Native(path, native))
        return false;
    struct stat status;
    return ::stat(native.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool DiskFile::Identity_Of_Path(const WideText& path, File_Identity& identity)
{
    std::string native;
    struct stat status;
    if (!FilePath::To_Native(path, native) || ::stat(native.c_str(), &status) != 0)
        return false;
    identity.Device = uint64_t(status.st_dev);
    identity.Inode = uint64_t(status.st_ino);
    return true;
}

} // namespace OrnLib
