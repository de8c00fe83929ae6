// FilePath: the folder, name and extension parts of a file name, and the
// conversion of names to and from the bytes the operating system takes.
#pragma once

#include "util/WideText.h"

#include <string>

namespace OrnLib {

class FilePath {
public:
    // "/" is the only folder separator; "\" is an ordinary character.
    static constexpr char16_t Separator = u'/';

    // The text before the last "/"; empty when there is none.
    static WideText Directory_Part(const WideText& path);
    // The text after the last "/" (from the start when there is none) up to
    // the last "." behind it (to the end when there is none).
    static WideText Name_Part(const WideText& path);
    // The text after the last ".", when that "." lies after the last "/";
    // empty otherwise.
    static WideText Extension_Part(const WideText& path);

    static WideText Directory_Of(const WideText& path) { return Directory_Part(path); }
    static WideText Name_Of(const WideText& path) { return Name_Part(path); }
    static WideText Extension_Of(const WideText& path) { return Extension_Part(path); }

    // The name made absolute (a relative name is taken from the current folder) and
    // lexically normal: no "." or empty segments, ".." takes back the segment before it
    // (never above the root), no separator at the end. The file system is not asked
    // whether the segments exist or are links. Empty for an empty name, or when the
    // current folder cannot be known.
    static WideText Absolute_Normal(const WideText& path);

    // UTF-8 bytes of a name for open/stat/opendir. False for a name holding a
    // U+0000 unit: the system would see a shorter name, that is, another file.
    static bool To_Native(const WideText& path, std::string& native);
    // A name the system gave, decoded from UTF-8; empty when it is not valid UTF-8.
    static WideText From_Native(const char* native);
};

} // namespace OrnLib
