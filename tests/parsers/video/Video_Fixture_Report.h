// What the video fixture tests share: the fields an analysis instance reports for a
// file ("Video/0/Width" = "320", "Video/count" = "1"), and the values of one key in the
// event lines of a kind ("picture ", "payload v3 ").
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Quorvinta_Internal.h"

namespace VideoTest {

// The fields of the General, Video, Audio and Text streams of an instance that has run.
inline std::map<std::string, std::string> Fields_Of(QuorvintaLib::Quorvinta_Internal& instance)
{
    std::map<std::string, std::string> fields;
    static const char* const kinds[] = {"General", "Video", "Audio", "Text"};
    for (std::uint32_t kind = 0; kind < 4; ++kind) {
        const auto k = QuorvintaLib::StreamCategory(kind);
        fields[std::string(kinds[kind]) + "/count"] = std::to_string(instance.Tally(k));
        for (std::uint32_t stream = 0; stream < instance.Tally(k); ++stream)
            for (std::uint32_t field = 0; field < instance.Tally(k, stream); ++field) {
                const auto value = instance.Field_By_Index(k, stream, field, 1);
                if (!value.empty())
                    fields[std::string(kinds[kind]) + "/" + std::to_string(stream) + "/"
                           + instance.Field_By_Index(k, stream, field, 0).Encode_Utf8()] = value.Encode_Utf8();
            }
    }
    return fields;
}

inline std::map<std::string, std::string> Report(const std::string& path, const char16_t* forced = nullptr)
{
    QuorvintaLib::Quorvinta_Internal instance;
    if (forced) {
        EXPECT_EQ(instance.Apply_Option(u"File_ForceParser", forced), u"");
    }
    instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(path));
    return Fields_Of(instance);
}

inline std::string Fixture_Path(const std::string& name) { return std::string(QUORVINTA_FIXTURES) + "/video/" + name; }

// Each event line beginning with `prefix`: its value of `key` ("?" when it has none).
inline std::vector<std::string> Event_Values(const std::string& events, const std::string& prefix,
                                             const std::string& key)
{
    std::vector<std::string> values;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::size_t at = line.find(" " + key + "=");
        if (at == std::string::npos) {
            values.push_back("?");
            continue;
        }
        const std::size_t start = at + key.size() + 2;
        values.push_back(line.substr(start, line.find(' ', start) - start));
    }
    return values;
}

} // namespace VideoTest
