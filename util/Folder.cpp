#include "util/Folder.h"

#include "util/FilePath.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrnLib {

namespace {

struct Folder_Identity {
    dev_t device;
    ino_t inode;
};

enum class Entry_Kind { File, Folder, Skipped };

struct Entry {
    std::string native_name;
    Entry_Kind kind;
};

// Only "*" and "?" are wildcards in a listing pattern; a "[" in a name is a
// plain character, so it is given to fnmatch as the one-character set "[[]".
std::string Pattern_For_Fnmatch(const std::string& pattern)
{
    std::string out;
    out.reserve(pattern.size());
    for (char c : pattern) {
        if (c == '[')
            out += "[[]";
        else
            out += c;
    }
    return out;
}

WideText Joined(const WideText& base, const WideText& name)
{
    WideText full = base;
    if (full.empty() || full.back() != FilePath::Separator)
        full.push_back(FilePath::Separator);
    full += name;
    return full;
}

Entry_Kind Kind_Of(int folder_fd, const char* name)
{
    struct stat status;
    if (::fstatat(folder_fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return Entry_Kind::Skipped;
    if (S_ISDIR(status.st_mode))
        return Entry_Kind::Folder;
    if (S_ISLNK(status.st_mode)) {
        // A link to a folder is not descended: links can point back up the
        // tree and make the listing endless. Links to files are files; a
        // dangling link is listed like any other entry that is not a folder.
        if (::fstatat(folder_fd, name, &status, 0) == 0 && S_ISDIR(status.st_mode))
            return Entry_Kind::Skipped;
    }
    return Entry_Kind::File;
}

void List_Into(const WideText& path, uint32_t options, std::vector<Folder_Identity>& ancestors,
               std::vector<WideText>& out)
{
    WideText pattern_path = path;
    if (Folder::Is_Folder(pattern_path)) {
        if (pattern_path.back() != FilePath::Separator)
            pattern_path.push_back(FilePath::Separator);
        pattern_path.push_back(u'*');
    }

    // The folder the full names start with, and the one to read.
    std::size_t slash = pattern_path.rfind(FilePath::Separator);
    WideText base;
    std::string folder_native;
    if (slash == WideText::npos) {
        folder_native = ".";
        char* current = ::getcwd(nullptr, 0);
        base = current ? FilePath::From_Native(current) : WideText();
        std::free(current);
        if (base.empty())
            base = u".";
    } else if (slash == 0) {
        folder_native = "/";
    } else {
        base = WideText(pattern_path.substr(0, slash));
        if (!FilePath::To_Native(base, folder_native))
            return;
    }
    std::string pattern_native;
    if (!FilePath::To_Native(WideText(pattern_path.substr(slash == WideText::npos ? 0 : slash + 1)),
                             pattern_native))
        return;
    std::string pattern = Pattern_For_Fnmatch(pattern_native);

    DIR* folder = ::opendir(folder_native.c_str());
    if (!folder)
        return;
    int folder_fd = ::dirfd(folder);
    struct stat folder_status;
    if (::fstat(folder_fd, &folder_status) != 0) {
        ::closedir(folder);
        return;
    }
    // A folder already on the way down (a bind mount of an ancestor) is not
    // read again.
    for (const Folder_Identity& seen : ancestors) {
        if (seen.device == folder_status.st_dev && seen.inode == folder_status.st_ino) {
            ::closedir(folder);
            return;
        }
    }

    std::vector<Entry> entries;
    while (struct dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if ((name[0] == '.' && name[1] == 0) || (name[0] == '.' && name[1] == '.' && name[2] == 0))
            continue;
        if (::fnmatch(pattern.c_str(), name, FNM_NOESCAPE) != 0)
            continue;
        Entry_Kind kind = Kind_Of(folder_fd, name);
        if (kind != Entry_Kind::Skipped)
            entries.push_back({name, kind});
    }
    ::closedir(folder);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.native_name < b.native_name; });

    ancestors.push_back({folder_status.st_dev, folder_status.st_ino});
    for (const Entry& entry : entries) {
        WideText name = FilePath::From_Native(entry.native_name.c_str());
        if (name.empty())
            continue; // not valid UTF-8: no text names this entry
        WideText full = Joined(base, name);
        if (entry.kind == Entry_Kind::Folder) {
            if (options & Folder::List_Recursive)
                List_Into(full, options, ancestors, out);
        } else if ((options & Folder::List_Hidden) || name[0] != u'.') {
            out.push_back(std::move(full));
        }
    }
    ancestors.pop_back();
}

} // namespace

bool Folder::Is_Folder(const WideText& path)
{
    std::string native;
    if (!FilePath::To_Native(path, native))
        return false;
    struct stat status;
    return ::stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

TextList Folder::List_Files(const WideText& path, uint32_t options)
{
    TextList out;
    if (path.empty())
        return out;
    std::vector<Folder_Identity> ancestors;
    List_Into(path, options, ancestors, out);
    return out;
}

} // namespace OrnLib
