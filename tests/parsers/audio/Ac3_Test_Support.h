// What the AC-3 tests share: a File_Ac3 made with the settings of a case, fed in every
// block size (byte-swapped input included where asked), and the fields of its streams
// by "Kind/position/name".
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "framework/Feed_Helper.h"
#include "parsers/audio/Ac3_Writer.h"
#include "parsers/audio/Dts_Test_Support.h"
#include "parsers/audio/File_Ac3.h"

namespace Ac3Test {

using DtsTest::Fields_Of;
using Fields = std::map<std::string, std::string>;
using Setting = std::function<void(QuorvintaLib::File_Ac3&)>;

inline QuorvintaTest::Parser_Factory Maker(const Setting& set = nullptr)
{
    return [set]() -> std::unique_ptr<QuorvintaLib::File__Analyze> {
        auto parser = std::make_unique<QuorvintaLib::File_Ac3>();
        if (set)
            set(*parser);
        return parser;
    };
}

// A fixture of tests/fixtures/audio, and its bytes.
inline std::string Path(const std::string& name) { return std::string(QUORVINTA_FIXTURES) + "/audio/" + name; }
inline Bytes Read_File(const std::string& name)
{
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Get(const Fields& fields, const std::string& key)
{
    const auto found = fields.find(key);
    return found == fields.end() ? "(absent)" : found->second;
}

// The whole-input run, checked to be the same for every block size.
inline QuorvintaTest::Feed_Result Run_Every_Split(const Bytes& input, const Setting& set = nullptr,
                                      const QuorvintaTest::Result_Probe& probe = nullptr)
{
    return QuorvintaTest::Expect_Same_For_Every_Split(Maker(set), input, nullptr, probe);
}

inline Fields Parse_Every_Split(const Bytes& input, const Setting& set = nullptr)
{
    return Fields_Of(Run_Every_Split(input, set).Streams);
}

struct Expected {
    const char* Key; // under "Audio/0/" unless it starts with "General/"
    const char* Value;
};

inline void Expect_Fields(const Fields& fields, std::initializer_list<Expected> expected)
{
    for (const Expected& e : expected) {
        const std::string key = e.Key;
        EXPECT_EQ(Get(fields, key.rfind("General/", 0) == 0 ? key : "Audio/0/" + key), e.Value) << key;
    }
}

} // namespace Ac3Test
