// A table of tag cases for the tag parser tests: each case a tag, the lines its parse
// must give and the lines it must not give, checked whole and in blocks of 1, 3 and 7.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parsers/audio/Tag_Test_Parent.h"
#include "parsers/audio/Tag_Writer.h"

namespace TagTest {

struct Tag_Case {
    std::string Name;
    Bytes Tag;
    std::vector<std::string> Present;
    std::vector<std::string> Absent; // whole lines, or a field's "Kind N: Name = " start
};

// The lines a tag writes besides those of every stream (its count and kind).
inline std::string Written_Lines(const std::string& lines)
{
    std::string out;
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        at = end == std::string::npos ? lines.size() : end + 1;
        const std::size_t colon = line.find(": ");
        const std::string name = line.substr(colon + 2, line.find(" = ") - colon - 2);
        if (name != "Count" && name.rfind("Stream", 0) != 0 && name != "FileSize")
            out += line + "\n";
    }
    return out;
}

inline void Check_Case(Tag_Kind kind, const Tag_Case& c)
{
    SCOPED_TRACE(c.Name);
    const std::string whole = Run_Tag(kind, c.Tag).Lines;
    for (const std::size_t block : {1, 3, 7})
        EXPECT_EQ(Run_Tag(kind, c.Tag, block).Lines, whole) << "blocks of " << block;
    for (const std::string& line : c.Present)
        EXPECT_NE(whole.find(line + "\n"), std::string::npos) << line << "\nin:\n" << whole;
    for (const std::string& line : c.Absent)
        EXPECT_EQ(whole.find(line), std::string::npos) << line << "\nin:\n" << whole;
}

} // namespace TagTest
