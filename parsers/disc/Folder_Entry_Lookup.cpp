/*
 * Reads the folder listing once, compares names first and asks for the file status only of those
 * that match. An exact name of the right kind ends the scan; otherwise the smallest matching name
 * is kept, so the answer does not depend on the order in which the directory yields its entries.
 */
#include "parsers/disc/Folder_Entry_Lookup.h"

#include "util/FilePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace QuorvintaLib {

using OrnLib::FilePath;
using OrnLib::WideText;

namespace {

char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool Same_Name(const WideText& a, const WideText& b, std::size_t case_from)
{
    if (a.size() != b.size())
        return false;
    // With `case_from` 2, "ABcd" matches "ABCD", but "abCD" does not.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (i < case_from ? a[i] != b[i] : Folded(a[i]) != Folded(b[i]))
            return false;
    return true;
}

} // namespace

WideText Find_Folder_Entry(const WideText& folder, const WideText& name, Folder_Entry_Kind kind, std::size_t case_from)
{
    std::string native;
    if (name.empty() || !FilePath::To_Native(folder.empty() ? WideText(u".") : folder, native))
        return WideText();
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(native.c_str()), &::closedir);
    if (!listing)
        return WideText();
    WideText found;
    while (const dirent* entry = ::readdir(listing.get())) {
        const WideText entry_name = FilePath::From_Native(entry->d_name);
        if (!Same_Name(entry_name, name, case_from))
            continue;
        struct stat status;
        // Flags of 0 follow links, so a link counts as what it points to; a dangling one fails
        // here and is skipped.
        if (::fstatat(::dirfd(listing.get()), entry->d_name, &status, 0) != 0)
            continue;
        const bool fits = kind == Folder_Entry_Kind::Folder ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
        if (!fits)
            continue;
        if (entry_name == name)
            return entry_name;
        if (found.empty() || entry_name < found)
            found = entry_name;
    }
    return found;
}

} // namespace QuorvintaLib
