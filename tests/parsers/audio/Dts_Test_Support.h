// What the DTS tests share: a parser fed in every block size, and the fields of its
// streams by "Kind/position/name".
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "framework/Feed_Helper.h"
#include "parsers/audio/Dts_Writer.h"
#include "parsers/audio/File_Dts.h"

namespace DtsTest {

// "Audio/0/Channel(s)" = "6", from Dump_Streams text.
inline std::map<std::string, std::string> Fields_Of(const std::string& streams)
{
    static const char* const kinds[] = {"General", "Video", "Audio", "Text", "Other", "Image", "Menu"};
    std::map<std::string, std::string> fields;
    std::istringstream lines(streams);
    std::string prefix;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("stream ", 0) == 0) {
            const std::size_t slash = line.find('/');
            const unsigned kind = unsigned(std::stoul(line.substr(7, slash - 7)));
            prefix = std::string(kind < 7 ? kinds[kind] : "?") + "/" + line.substr(slash + 1) + "/";
            continue;
        }
        const std::size_t eq = line.find(" = ");
        if (line.rfind("  ", 0) == 0 && eq != std::string::npos)
            fields[prefix + line.substr(2, eq - 2)] = line.substr(eq + 3);
    }
    return fields;
}

inline std::unique_ptr<QuorvintaLib::File__Analyze> New_Dts() { return std::make_unique<QuorvintaLib::File_Dts>(); }

// The fields of the whole-input run, checked to be the same for every block size.
inline std::map<std::string, std::string> Parse_Every_Split(const Bytes& input)
{
    return Fields_Of(QuorvintaTest::Expect_Same_For_Every_Split(New_Dts, input).Streams);
}

} // namespace DtsTest
