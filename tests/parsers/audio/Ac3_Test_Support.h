// What the AC-3 tests share: a File_Ac3 made with the settings of a case, fed in every
// block size (byte-swapped input included where asked), and the fields of its streams
// by "Kind/position/name".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/Feed_Helper.h"
#include "parsers/audio/Ac3_Writer.h"
#include "parsers/audio/Audio_File_Test_Support.h"
#include "parsers/audio/Dts_Test_Support.h"
#include "parsers/audio/File_Ac3.h"

namespace Ac3Test {

using DtsTest::Fields_Of;
using Fields = std::map<std::string, std::string>;
using Setting = std::function<void(QuorvintaLib::File_Ac3&)>;

inline QuorvintaTest::Parser_Factory Maker(const Setting& set = nullptr)
{
    return AudioFileTest::Maker_With<QuorvintaLib::File_Ac3>(set);
}
inline std::string Path(const std::string& name) { return AudioFileTest::Fixture_Path(name); }
inline Bytes Read_File(const std::string& name) { return AudioFileTest::Read_Fixture(name); }
inline std::string Get(const Fields& fields, const std::string& key) { return AudioFileTest::Field(fields, key); }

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
