#include "util/FilePath.h"

namespace OrnLib {

WideText FilePath::Directory_Part(const WideText& path)
{
    std::size_t slash = path.rfind(Separator);
    if (slash == WideText::npos)
        return WideText();
    return WideText(path.substr(0, slash));
}

WideText FilePath::Name_Part(const WideText& path)
{
    std::size_t slash = path.rfind(Separator);
    std::size_t begin = slash == WideText::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind(u'.');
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
