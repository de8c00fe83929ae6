// Runs of the frame parsers that containers feed one frame per block (ProRes, VP8,
// Theora, Fraps, Lagarith): the blocks fed by the test parent, then the parser's fields
// and status as named lines.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "parsers/video/Avc_Test_Support.h"

namespace FrameTest {

using NalTest::Bytes;

struct Frame_Run {
    std::map<std::string, std::string> Lines;
    bool Recognised = false;
    bool Done = false;
    std::uint64_t Frames = 0;

    std::string operator[](const std::string& key) const
    {
        const auto found = Lines.find(key);
        return found == Lines.end() ? std::string() : found->second;
    }
    // The fields of Video stream 0 that the parser wrote, one "name=value" line each (the
    // ones every stream gets at conclusion left out).
    std::string Video_Fields() const
    {
        static const std::set<std::string> settled = {"Count", "StreamCount", "StreamKind", "StreamKind/String",
                                                      "StreamKindID", "Format_Commercial", "Resolution",
                                                      "PixelAspectRatio"};
        std::string out;
        for (const auto& [key, value] : Lines)
            if (key.rfind("Video/0/", 0) == 0 && !settled.count(key.substr(8)))
                out += key.substr(8) + "=" + value + "\n";
        return out;
    }
};

// `blocks` fed in turn by the test parent (`conclude`: then concluded by it).
inline Frame_Run Feed_Frames(std::unique_ptr<QuorvintaLib::File__Analyze> parser, const std::vector<Bytes>& blocks,
                             bool conclude = true)
{
    QuorvintaTest::Ensure_Global_Defaults();
    VideoTest::Video_Test_Parent parent(std::move(parser));
    parent.Start();
    std::uint64_t position = 0;
    for (const Bytes& block : blocks) {
        parent.Feed_Block(block.data(), block.size(), position);
        position += block.size();
    }
    Frame_Run run;
    run.Done = parent.Child->Is_Done();
    run.Frames = parent.Child->Frame_Count;
    if (conclude)
        parent.Conclude();
    run.Recognised = parent.Child->Is_Recognised();
    run.Lines = AvcTest::Line_Map(AvcTest::State_Lines(*parent.Child));
    return run;
}

} // namespace FrameTest
