// DiskFile: an open file on disk with read, write, seek, size and times.
// No buffering: every read and write goes to the system with the caller's buffer.
#pragma once

#include "util/WideText.h"

#include <cstdint>

namespace OrnLib {

// Which file a name leads to: the device and the file's number on it. Two names of one
// file (a link, "./" and other spellings, a second hard link) give the same identity.
struct File_Identity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    friend bool operator==(const File_Identity&, const File_Identity&) = default;
};

class DiskFile {
public:
    // Open modes. Writing never shortens an existing file.
    static constexpr uint32_t Mode_Read = 0;        // existing file only
    static constexpr uint32_t Mode_Write = 1;       // created when missing, writes from offset 0
    static constexpr uint32_t Mode_Read_Write = 2;  // created when missing, from offset 0
    static constexpr uint32_t Mode_Append = 3;      // created when missing, positioned at the end

    // Seek methods.
    static constexpr uint32_t From_Begin = 0;
    static constexpr uint32_t From_Current = 1;
    static constexpr uint32_t From_End = 2;

    static constexpr uint64_t Unset = ~uint64_t(0);

    DiskFile() = default;                     // a closed file
    DiskFile(const WideText& name, uint32_t mode);  // constructs, then Open_Path
    ~DiskFile();
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
    DiskFile(DiskFile&& other) noexcept;
    DiskFile& operator=(DiskFile&& other) noexcept;

    // Closes any open file first and keeps the name. A missing file fails at
    // once; any other failure is retried once after one second.
    bool Open_Path(const WideText& name, uint32_t mode);
    // Replaces the one-second pause before that retry, so that a test can tell
    // whether a retry came and change the file system at that moment; null gives
    // the second back.
    static void Use_Retry_Pause_For_Tests(void (*pause)());
    // Creates a new file for writing, failing (untouched) when any entry of
    // that name exists, a dangling symbolic link included.
    bool Create_New(const WideText& name);
    // Closes the file; position and size become unset, the name stays.
    void Release_Handle();

    // Bytes read into the buffer; 0 when closed or when the read fails.
    uint32_t Read_Bytes(void* buffer, uint32_t count);
    // count when every byte was written; 0 when closed or on any failure
    // (a partial write that then fails included), and the position is unset.
    uint32_t Write_Bytes(const void* buffer, uint32_t count);
    // True when moved; distance is signed, method is one of From_*.
    bool Seek_To(int64_t distance, uint32_t method);
    // The size, also kept with the last write time; 0 when closed; Unset when the query
    // fails.
    uint64_t Query_Size();
    // The last write time (nanoseconds since 1970) found by the last Query_Size; Unset
    // when none was found.
    uint64_t Queried_Write_Time() const { return write_time; }

    // "UTC YYYY-MM-DD HH:MM:SS.mmm"; empty when closed, when the file system
    // keeps no such time, or for times before 1970.
    WideText Creation_Time_Utc() const;
    WideText Write_Time_Utc() const;
    // The same in local time, without "UTC ".
    WideText Creation_Time_Local() const;
    WideText Write_Time_Local() const;

    // Size of the named file; 0 when it cannot be opened for reading; Unset
    // when the size query fails.
    static uint64_t Size_Of_Path(const WideText& name);
    // True for an existing entry that is not a folder; a name holding "*" or
    // "?" never exists, so that a pattern never counts as a file.
    static bool Path_Exists(const WideText& name);
    // The identity of the file the name leads to, links followed; false when there is
    // none.
    static bool Identity_Of_Path(const WideText& name, File_Identity& identity);

    bool Is_Open() const { return handle >= 0; }
    const WideText& Name() const { return name; }
    // The offset of the next byte read or written, asked of the system when
    // not known; Unset when closed.
    uint64_t Position();
    // The size found by the last query, queried now when there was none.
    uint64_t Size();

private:
    bool Open_Native(const WideText& new_name, int flags, int no_retry_error);
    WideText Time_Text(bool creation, bool local) const;

    WideText name;
    uint64_t position = Unset;
    uint64_t size = Unset;
    uint64_t write_time = Unset;
    int handle = -1;
};

} // namespace OrnLib
