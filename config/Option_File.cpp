/*
 * Reads a bounded regular file into memory and appends blocks of bytes to another, both through
 * plain POSIX descriptors. A read ends in a result code, which Option_File_Problem turns into the
 * text for the caller, while an append just answers success or failure. Nothing is shared between
 * calls, as each opens and closes its own descriptor.
 */
#include "config/Option_File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QuorvintaLib {

Option_File_Result Read_Option_File(const OrnLib::WideText& Name, std::string& Bytes)
{
    Bytes.clear();
    std::string path = Name.Encode_Utf8();
    if (path.empty())
        return Option_File_Result::Not_Readable;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Option_File_Result::Not_Readable;
    struct stat st {};
    Option_File_Result result = Option_File_Result::Read;
    // The check is made on the open descriptor, not on the path, so it describes the very file
    // that is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = Option_File_Result::Not_Readable;
    } else if (std::uint64_t(st.st_size) > Option_File_Limit) {
        result = Option_File_Result::Too_Large;
    } else {
        // Read to the end rather than trusting st_size: a file may change meanwhile.
        char block[65536];
        for (;;) {
            ssize_t got = ::read(fd, block, sizeof block);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result = Option_File_Result::Not_Readable;
                break;
            }
            if (got == 0)
                break;
            // Tested before appending, so Bytes never grows past the limit: 16777216 bytes in all
            // are accepted, one more is refused.
            if (Bytes.size() + std::size_t(got) > Option_File_Limit) {
                result = Option_File_Result::Too_Large;
                break;
            }
            Bytes.append(block, std::size_t(got));
        }
    }
    ::close(fd);
    // A failure midway leaves earlier blocks in Bytes; they are dropped so that no caller sees
    // part of a file.
    if (result != Option_File_Result::Read)
        Bytes.clear();
    return result;
}

bool Append_File_Bytes(const OrnLib::WideText& Name, const void* Bytes, std::size_t Count)
{
    std::string path = Name.Encode_Utf8();
    if (path.empty())
        return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return false;
    const char* at = static_cast<const char*>(Bytes);
    std::size_t left = Count;
    bool ok = true;
    while (left) {
        ssize_t put = ::write(fd, at, left);
        if (put < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, since retrying without progress could loop forever. Bytes
        // already written stay in the file.
        if (put <= 0) {
            ok = false;
            break;
        }
        at += put;
        left -= std::size_t(put);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

OrnLib::WideText Option_File_Problem(Option_File_Result Result, const OrnLib::WideText& Name)
{
    switch (Result) {
    case Option_File_Result::Read:
        return {};
    case Option_File_Result::Too_Large:
        return OrnLib::WideText(u"File too large: ") + Name;
    case Option_File_Result::Not_Readable:
        break;
    }
    return OrnLib::WideText(u"File not readable: ") + Name;
}

} // namespace QuorvintaLib
