#include "parsers/disc/Linked_File_Resolver.h"

#include "framework/File__Analyze_Sequences.h"
#include "util/FilePath.h"
#include "util/Unescape_Url_Text.h"

#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QuorvintaLib {

using OrnLib::File_Identity;
using OrnLib::FilePath;
using OrnLib::TextList;
using OrnLib::Unescape_Url_Text;

namespace {

bool Starts_With(const WideText& text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// "file:" URIs as lists write them, percent-decoded: "file:///dir/a%20b.mxf" is the path
// "/dir/a b.mxf" (the third "/" begins the path here), "file://x" and "file:x" are "x".
// Each form found in turn on what the one before left is removed and decoded again.
WideText Decode_File_Uri(WideText name)
{
    if (Starts_With(name, u"file:///"))
        name = Unescape_Url_Text(name.substr(7));
    if (Starts_With(name, u"file://"))
        name = Unescape_Url_Text(name.substr(7));
    if (Starts_With(name, u"file:"))
        name = Unescape_Url_Text(name.substr(5));
    return name;
}

// A name beginning with a URL scheme and "://"; `scheme` gets the scheme, lower-cased.
// One letter is a drive ("C://x"), not a scheme.
bool Has_Scheme(const WideText& name, WideText& scheme)
{
    const std::size_t end = name.find(u"://");
    if (end == WideText::npos || end < 2)
        return false;
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!letter(name[0]))
        return false;
    for (std::size_t i = 1; i < end; ++i) {
        const char16_t c = name[i];
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    scheme = name.substr(0, end);
    scheme.Lowercase_In_Place();
    return true;
}

// Absolute in any of the forms lists carry: "/x", "//server/x" (written "\\server\x"),
// "C:/x" and "C:x" (the first ":" as the second character).
bool Is_Absolute(const WideText& name)
{
    return (!name.empty() && name[0] == u'/') || name.find(u':') == 1;
}

std::string Real_Path_Of(const std::string& native)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(native.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

std::size_t Last_Separator(const WideText& name, std::size_t before = WideText::npos)
{
    return name.find_last_of(u"/\\", before);
}

} // namespace

Linked_File_Resolver::Linked_File_Resolver(const WideText& owner_name, bool allow_url)
    : Folder(FilePath::Directory_Of(owner_name)), Owner_Is_Url(owner_name.find(u"://") != WideText::npos),
      Allow_Url(allow_url)
{
    if (Owner_Is_Url)
        return;
    // A file in the root folder has "/" as its folder; a bare name the current one.
    if (Folder.empty() && Starts_With(owner_name, u"/"))
        Folder = u"/";
    std::string native;
    if (FilePath::To_Native(Folder.empty() ? WideText(u".") : Folder, native))
        Folder_Real = Real_Path_Of(native);
}

Linked_File_Resolver::Form Linked_File_Resolver::Place(const WideText& name, WideText& candidate) const
{
    WideText path = name;
    path.Replace_Text(u"\\", u"/");
    WideText scheme;
    if (Has_Scheme(path, scheme)) {
        // A "file" URL would reach every local file through the network reader.
        if (!Allow_Url || scheme == u"file")
            return Form::Refused;
        candidate = path;
        return Form::Url;
    }
    if (path.empty() || Is_Absolute(path))
        return Form::Refused;
    if (Owner_Is_Url)
        return Allow_Url && Join_Url(path, candidate) ? Form::Url : Form::Refused;
    candidate = Folder;
    if (!candidate.empty() && candidate.back() != u'/')
        candidate += u"/";
    candidate += path;
    return Form::Local;
}

bool Linked_File_Resolver::Join_Url(const WideText& relative, WideText& url) const
{
    // The segments as written; ".." (also escaped) goes up, never above the folder.
    std::vector<WideText> segments;
    std::size_t begin = 0;
    while (begin <= relative.size()) {
        std::size_t end = relative.find(u'/', begin);
        if (end == WideText::npos)
            end = relative.size();
        const WideText segment = relative.substr(begin, end - begin);
        const WideText plain = Unescape_Url_Text(segment);
        if (plain == u"..") {
            if (segments.empty())
                return false;
            segments.pop_back();
        } else if (!plain.empty() && plain != u".") {
            segments.push_back(segment);
        }
        begin = end + 1;
    }
    if (segments.empty())
        return false;
    url = Folder;
    for (const WideText& segment : segments)
        url += u"/" + segment;
    return true;
}

bool Linked_File_Resolver::Admit_Local(const WideText& candidate, WideText& admitted, File_Identity& identity) const
{
    // The analysis reads any name holding "://" from the network.
    if (Folder_Real.empty() || candidate.find(u"://") != WideText::npos)
        return false;
    std::string native;
    if (!FilePath::To_Native(candidate, native))
        return false;
    const std::string real = Real_Path_Of(native);
    const bool under = real.size() > Folder_Real.size() && real.compare(0, Folder_Real.size(), Folder_Real) == 0
                       && (Folder_Real == "/" || real[Folder_Real.size()] == '/');
    if (!under)
        return false;
    // A device or a FIFO is never opened: opening one can block, reading one never ends.
    struct stat named;
    if (::stat(real.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    // What counts is the file the descriptor reaches, not what the name said a moment ago.
    const int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat opened;
    const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == named.st_dev
                         && opened.st_ino == named.st_ino;
    ::close(fd);
    if (!regular)
        return false;
    admitted = FilePath::From_Native(real.c_str());
    identity.Device = std::uint64_t(opened.st_dev);
    identity.Inode = std::uint64_t(opened.st_ino);
    return !admitted.empty();
}

bool Linked_File_Resolver::Admit_All(const TextList& names, Result& result) const
{
    Result admitted;
    admitted.Names.Use_Separator(0, u",");
    for (const WideText& name : names) {
        WideText candidate, opened;
        switch (Place(name, candidate)) {
        case Form::Refused:
            return false;
        case Form::Url:
            admitted.Names.push_back(candidate);
            break;
        case Form::Local: {
            File_Identity identity;
            if (!Admit_Local(candidate, opened, identity))
                return false;
            admitted.Names.push_back(opened);
            admitted.Files.push_back(identity);
            break;
        }
        }
    }
    if (admitted.Names.empty())
        return false;
    result = std::move(admitted);
    return true;
}

Linked_File_Resolver::Result Linked_File_Resolver::Resolve(const TextList& names) const
{
    Result result;
    result.Names.Use_Separator(0, u",");
    if (names.empty() || names[0].empty())
        return result;

    // As written, "file:" URIs decoded; then everything decoded once more ("a+b.mxf" is
    // looked for as "a b.mxf").
    TextList forms = names;
    for (WideText& name : forms)
        name = Decode_File_Uri(name);
    if (Admit_All(forms, result))
        return result;
    for (WideText& name : forms)
        name = Unescape_Url_Text(name);
    if (Admit_All(forms, result))
        return result;

    // The last part, then the last two parts, of names that share the first one's folder:
    // media moved together with the file that lists them.
    const WideText& first = names[0];
    std::size_t cut = Last_Separator(first);
    if (cut == WideText::npos || cut == 0)
        return result;
    for (int parts = 1; parts <= 2; ++parts) {
        if (parts == 2) {
            cut = Last_Separator(first, cut - 1);
            if (cut == WideText::npos || cut == 0)
                return result;
        }
        const WideText prefix = first.substr(0, cut);
        TextList tails;
        for (const WideText& name : names) {
            if (!Starts_With(name, prefix) || name.size() <= cut)
                return result;
            tails.push_back(name.substr(cut + 1));
        }
        if (Admit_All(tails, result))
            return result;
    }
    return result;
}

void Linked_File_Resolver::Extend_To_Sequence(Result& result) const
{
    if (result.Names.size() != 1 || result.Files.size() != 1)
        return;
    TextList names = result.Names;
    Collect_Numbered_Names(names, true);
    for (std::size_t i = 1; i < names.size(); ++i) {
        WideText admitted;
        File_Identity identity;
        if (!Admit_Local(names[i], admitted, identity))
            break;
        result.Names.push_back(admitted);
        result.Files.push_back(identity);
    }
}

} // namespace QuorvintaLib
