// Helpers of the TIFF, DPX and OpenEXR tests: the parser makers and a count of the
// streams of a kind in a stream dump.
#pragma once

#include <memory>
#include <string>

#include "parsers/image_archive/File_Dpx.h"
#include "parsers/image_archive/File_Exr.h"
#include "parsers/image_archive/File_Tiff.h"
#include "parsers/image_archive/Film_Writer.h"
#include "parsers/image_archive/Image_Test_Support.h"

namespace ImageTest {

using QuorvintaLib::File_Dpx;
using QuorvintaLib::File_Exr;
using QuorvintaLib::File_Tiff;

template <class Parser> QuorvintaTest::Parser_Factory Maker()
{
    return [] { return std::unique_ptr<File__Analyze>(std::make_unique<Parser>()); };
}

inline std::size_t Stream_Count(const std::string& streams, StreamCategory kind)
{
    std::size_t count = 0;
    while (Has_Stream(streams, kind, std::uint32_t(count)))
        ++count;
    return count;
}

inline bool Refused(const QuorvintaTest::Feed_Result& result)
{
    return (result.Status & QuorvintaLib::Status_Recognised) == 0;
}

} // namespace ImageTest
