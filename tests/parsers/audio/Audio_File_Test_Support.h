// What the tests of the small audio parsers share: a parser fed in every block size
// with its fields by "Kind/position/name", and a codec-identifier parser described from
// an empty block as its containers run it.
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "parsers/audio/Audio_File_Writer.h"
#include "parsers/audio/Dts_Test_Support.h"

namespace AudioFileTest {

using Fields = std::map<std::string, std::string>;

inline std::string Field(const Fields& fields, const std::string& key)
{
    const auto found = fields.find(key);
    return found == fields.end() ? "(absent)" : found->second;
}

// A maker of `Parser` with the settings of a case.
template <class Parser>
QuorvintaTest::Parser_Factory Maker_With(const std::function<void(Parser&)>& set = nullptr)
{
    return [set]() -> std::unique_ptr<QuorvintaLib::File__Analyze> {
        auto parser = std::make_unique<Parser>();
        if (set)
            set(*parser);
        return parser;
    };
}

// A fixture of tests/fixtures/audio, and its bytes.
inline std::string Fixture_Path(const std::string& name)
{
    return std::string(QUORVINTA_FIXTURES) + "/audio/" + name;
}
inline Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(Fixture_Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whole, then in every split: the same streams, fields, events and status each time.
template <class Parser> Fields Parse_Every_Split(const Bytes& input, QuorvintaTest::Feed_Result* whole = nullptr)
{
    const auto result = QuorvintaTest::Expect_Same_For_Every_Split([] { return std::make_unique<Parser>(); }, input);
    if (whole)
        *whole = result;
    return DtsTest::Fields_Of(result.Streams);
}

// Started as a container's child, given an empty block and concluded.
template <class Parser> Fields Describe_Codec_Id(Parser& parser)
{
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Ensure_Global_Defaults();
    QuorvintaLib::File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(1000);
    QuorvintaLib::File__Analyze::Feed_Start_Child(&parser, &parent, 1000);
    parser.Feed_Bytes(nullptr, 0);
    parser.Conclude_Parsing();
    return DtsTest::Fields_Of(QuorvintaTest::Dump_Streams(parser));
}

} // namespace AudioFileTest
