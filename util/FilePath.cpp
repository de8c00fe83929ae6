/*
 * Cuts and rewrites names as plain text around their separators and dots; the one thing asked of
 * the system is the current folder, when Absolute_Normal gets a relative name.
 */
#include "util/FilePath.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace OrnLib {

WideText FilePath::Directory_Part(const WideText& path)
{
    std::size_t slash = path.rfind(Separator);
    if (slash == WideText::npos)
        return WideText();
    // A slash at 0 leaves an empty text, so "/a" and "a" answer alike.
    return WideText(path.substr(0, slash));
}

WideText FilePath::Name_Part(const WideText& path)
{
    std::size_t slash = path.rfind(Separator);
    std::size_t begin = slash == WideText::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind(u'.');
    // A dot before begin belongs to a folder: in "/a.b/c" it is at 2 and begin is 5, so the name
    // is "c". A leading dot does count, so ".x" has an empty name.
    std::size_t end = dot == WideText::npos || dot < begin ? path.size() : dot;
    return WideText(path.substr(begin, end - begin));
}

WideText FilePath::Extension_Part(const WideText& path)
{
    std::size_t slash = path.rfind(Separator);
    std::size_t dot = path.rfind(u'.');
    if (dot == WideText::npos || (slash != WideText::npos && dot < slash))
        return WideText();
    return WideText(path.substr(dot + 1));
}

WideText FilePath::Absolute_Normal(const WideText& path)
{
    if (path.empty())
        return WideText();
    WideText whole;
    if (path[0] != Separator) {
        // Given null, getcwd allocates the buffer itself, hence the free below, which accepts null
        // too.
        char* current = ::getcwd(nullptr, 0);
        whole = current ? From_Native(current) : WideText();
        std::free(current);
        if (whole.empty())
            return WideText();
        whole.push_back(Separator);
    }
    whole += path;

    // The views point into whole, which must stay unchanged until normal is built. "/a/./b/../c"
    // pushes a and b, drops b at "..", pushes c and ends as "/a/c".
    std::vector<std::u16string_view> segments;
    const std::u16string_view text(whole);
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(Separator, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::u16string_view segment = text.substr(start, end - start);
        if (segment == u"..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != u".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    WideText normal;
    for (std::u16string_view segment : segments) {
        normal.push_back(Separator);
        normal.append(segment);
    }
    // No segment is left for "/" or "/..": the result is the root, not an empty text.
    if (normal.empty())
        normal.push_back(Separator);
    return normal;
}

bool FilePath::To_Native(const WideText& path, std::string& native)
{
    if (path.find(char16_t(0)) != WideText::npos) {
        native.clear();
        return false;
    }
    native = path.Encode_Utf8();
    return true;
}

WideText FilePath::From_Native(const char* native)
{
    WideText name;
    name.Decode_Utf8(native);
    return name;
}

} // namespace OrnLib
