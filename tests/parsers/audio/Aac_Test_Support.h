// What the AAC tests share: a File_Aac of a mode fed a stream in every block size, or
// fed units through a parent as containers give them (a configuration, then raw access
// units), and the fields of its streams by "Kind/position/name".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "config/Options_Global.h"
#include "framework/Feed_Helper.h"
#include "parsers/audio/Aac_Writer.h"
#include "parsers/audio/Ac3_Test_Support.h"
#include "parsers/audio/File_Aac.h"

namespace AacTest {

using Ac3Test::Expect_Fields;
using Ac3Test::Expected;
using Ac3Test::Get;
using DtsTest::Fields_Of;
using Fields = std::map<std::string, std::string>;
using Setting = std::function<void(QuorvintaLib::File_Aac&)>;

inline QuorvintaTest::Parser_Factory Maker(std::uint32_t mode, const Setting& set = nullptr)
{
    return [mode, set]() -> std::unique_ptr<QuorvintaLib::File__Analyze> {
        auto parser = std::make_unique<QuorvintaLib::File_Aac>();
        parser->Input_Mode = mode;
        if (set)
            set(*parser);
        return parser;
    };
}

// Expect_Fields for a table row's list.
inline void Expect_Fields(const Fields& fields, const std::vector<Expected>& expected)
{
    for (const Expected& e : expected)
        Ac3Test::Expect_Fields(fields, {e});
}

// The fields of the whole-input run, checked to be the same for every block size.
inline Fields Parse_Every_Split(const Bytes& input, std::uint32_t mode = 0, const Setting& set = nullptr)
{
    return Fields_Of(QuorvintaTest::Expect_Same_For_Every_Split(Maker(mode, set), input).Streams);
}

// Units handed one per buffer through a parent, as a container hands them over: in mode
// 1 the first unit is the AudioSpecificConfig. `probe` sees the child before it goes.
inline Fields Parse_Units(const std::vector<Bytes>& units, std::uint32_t mode = 1, const Setting& set = nullptr,
                          const std::function<void(QuorvintaLib::File_Aac&)>& probe = nullptr)
{
    QuorvintaTest::Ensure_Global_Defaults();
    QuorvintaLib::Options_PerFile config;
    QuorvintaLib::File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    std::uint64_t total = 0;
    for (const Bytes& unit : units)
        total += unit.size();
    parent.Feed_Start(total);
    QuorvintaLib::File_Aac child;
    child.Input_Mode = mode;
    if (set)
        set(child);
    QuorvintaLib::File__Analyze::Feed_Start_Child(&child, &parent, total);
    for (const Bytes& unit : units)
        if (!child.Is_Done())
            QuorvintaLib::File__Analyze::Feed_Bytes_Child(&child, &parent, unit.data(), unit.size());
    QuorvintaLib::File__Analyze::Conclude_Child(&parent, &child);
    if (probe)
        probe(child);
    return Fields_Of(QuorvintaTest::Dump_Streams(child));
}

// The option "legacystreamdisplay" for the length of a scope.
class Legacy_Display_Guard {
public:
    explicit Legacy_Display_Guard(bool on)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        Saved = QuorvintaLib::Global_Options().Read_LegacyStreamDisplay();
        QuorvintaLib::Global_Options().Write_LegacyStreamDisplay(on);
    }
    ~Legacy_Display_Guard() { QuorvintaLib::Global_Options().Write_LegacyStreamDisplay(Saved); }
    Legacy_Display_Guard(const Legacy_Display_Guard&) = delete;
    Legacy_Display_Guard& operator=(const Legacy_Display_Guard&) = delete;

private:
    bool Saved = false;
};

} // namespace AacTest
