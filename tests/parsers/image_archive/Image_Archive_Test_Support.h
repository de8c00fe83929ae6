// Helpers of the image, archive and executable probe tests: parsers by their creation
// names, runs over every split, and the fields of one stream in a run's result.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/Parser_Registry.h"
#include "framework/Feed_Helper.h"
#include "parsers/containers/Container_Test_Support.h"
#include "parsers/containers/Riff_Chunk_Writer.h"

namespace ImageArchiveTest {

using Bytes = std::vector<std::uint8_t>;
using QuorvintaTest::Feed_Result;
using RiffTest::Be;
using RiffTest::Le;
using RiffTest::Text;

inline std::string Fixture_Path(const std::string& name)
{
    return std::string(QUORVINTA_FIXTURES) + "/image_archive/" + name;
}

inline Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(Fixture_Path(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A parser built as the engine builds it from its creation name.
inline QuorvintaTest::Parser_Factory Maker(const char16_t* name)
{
    return [name] {
        return std::unique_ptr<QuorvintaLib::File__Analyze>(QuorvintaLib::Parser_Registry::Make_Named(name));
    };
}

// The run over the whole input, checked to be the same for every split.
inline Feed_Result Parse(const char16_t* parser, const Bytes& input)
{
    return QuorvintaTest::Expect_Same_For_Every_Split(Maker(parser), input);
}

inline bool Recognised(const Feed_Result& result) { return (result.Status & QuorvintaLib::Status_Recognised) != 0; }

// The lines "Name = value" of one stream of a run's result, each followed by a newline.
inline std::string Stream_Text(const Feed_Result& result, QuorvintaLib::StreamCategory kind, std::uint32_t position)
{
    const std::string head = "stream " + std::to_string(kind) + "/" + std::to_string(position) + "\n";
    const std::size_t start = result.Streams.find(head);
    if (start == std::string::npos)
        return "";
    const std::size_t body = start + head.size();
    const std::size_t end = result.Streams.find("stream ", body);
    std::string text;
    const std::string lines = result.Streams.substr(body, end == std::string::npos ? std::string::npos : end - body);
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t next = lines.find('\n', at);
        text += lines.substr(at + 2, next - at - 2) + "\n";
        at = next + 1;
    }
    return text;
}

inline bool Has(const std::string& stream_text, const std::string& line)
{
    return ("\n" + stream_text).find("\n" + line + "\n") != std::string::npos;
}

inline std::string General(const Feed_Result& result) { return Stream_Text(result, QuorvintaLib::Stream_General, 0); }
inline std::string Image(const Feed_Result& result, std::uint32_t position = 0)
{
    return Stream_Text(result, QuorvintaLib::Stream_Image, position);
}

} // namespace ImageArchiveTest
