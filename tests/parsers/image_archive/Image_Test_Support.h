// Helpers of the JPEG and PNG tests: fixtures, segment and chunk writers, and the fields
// of a run read back from its stream dump.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/image_archive/File_Jpeg.h"
#include "parsers/image_archive/File_Png.h"
#include "parsers/image_archive/Image_Writer.h"

namespace ImageTest {

using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Jpeg;
using QuorvintaLib::File_Png;
using QuorvintaLib::StreamCategory;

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

// The value of field `name` of stream `kind`/`position` in a stream dump; empty when absent.
inline std::string Field(const std::string& streams, StreamCategory kind, const std::string& name,
                         std::uint32_t position = 0)
{
    const std::string head = "stream " + std::to_string(int(kind)) + "/" + std::to_string(position);
    std::istringstream in(streams);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("stream ", 0) == 0) {
            inside = line == head;
            continue;
        }
        if (inside && line.rfind("  " + name + " = ", 0) == 0)
            return line.substr(name.size() + 5);
    }
    return "";
}

inline bool Has_Stream(const std::string& streams, StreamCategory kind, std::uint32_t position = 0)
{
    return streams.find("stream " + std::to_string(int(kind)) + "/" + std::to_string(position) + "\n")
           != std::string::npos;
}

// Frame and field counters of a run, added to its result.
inline std::string Counters(const File__Analyze& parser)
{
    return "frames " + std::to_string(parser.Frame_Count) + " fields " + std::to_string(parser.Field_Count) + "\n";
}

inline QuorvintaTest::Parser_Factory Jpeg_Maker(StreamCategory kind = QuorvintaLib::Stream_Image,
                                               bool interlaced = false)
{
    return [kind, interlaced] {
        auto jpeg = std::make_unique<File_Jpeg>();
        jpeg->Target_Kind = kind;
        jpeg->Interlaced = interlaced;
        return std::unique_ptr<File__Analyze>(std::move(jpeg));
    };
}

inline QuorvintaTest::Parser_Factory Png_Maker()
{
    return [] { return std::unique_ptr<File__Analyze>(std::make_unique<File_Png>()); };
}

} // namespace ImageTest
