// File_Vp8: one frame per block, counted up to the budget of the parse speed; the
// description holds the format only.
#include "parsers/video/Frame_Parser_Support.h"

#include "parsers/video/File_Vp8.h"

using namespace FrameTest;
using QuorvintaLib::File_Vp8;

namespace {

// The frames of an IVF file.
std::vector<Bytes> Ivf_Frames(const Bytes& input)
{
    std::vector<Bytes> frames;
    std::size_t position = std::size_t(input.at(6) | input.at(7) << 8);
    while (position + 12 <= input.size()) {
        const std::size_t size = std::size_t(input[position]) | std::size_t(input[position + 1]) << 8
                                 | std::size_t(input[position + 2]) << 16 | std::size_t(input[position + 3]) << 24;
        position += 12;
        frames.emplace_back(input.begin() + std::ptrdiff_t(position),
                            input.begin() + std::ptrdiff_t(std::min(position + size, input.size())));
        position += size;
    }
    return frames;
}

} // namespace

TEST(Vp8, FramesCountedUpToTheBudgetOfTheParseSpeed)
{
    const std::vector<Bytes> frames = Ivf_Frames(AvcTest::Read_Fixture("vp8.ivf"));
    ASSERT_EQ(frames.size(), 35u);
    struct Case {
        float Parse_Speed;
        std::uint64_t Frames; // counted when the blocks are all given
        bool Done;
    };
    for (const Case& c : {Case{0.5f, 32, true}, Case{0.2f, 4, true}, Case{1.0f, 35, false}}) {
        SCOPED_TRACE(c.Parse_Speed);
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(c.Parse_Speed);
        const Frame_Run run = Feed_Frames(std::make_unique<File_Vp8>(), frames, false);
        EXPECT_EQ(run.Frames, c.Frames);
        EXPECT_EQ(run.Done, c.Done);
        EXPECT_TRUE(run.Recognised);
        EXPECT_EQ(run["Video/count"], "1");
        EXPECT_EQ(run.Video_Fields(), "Codec=VP8\nFormat=VP8\n");
    }
}

TEST(Vp8, KeyAndInterFramesAndEmptyBlocksAreCounted)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes key = {0x50, 0x01, 0x00, 0x9D, 0x01, 0x2A, 0x40, 0x01, 0xF0, 0x00, 0x11};
    const Bytes inter = {0x31, 0x02, 0x00, 0x22};
    const Bytes tiny = {0x00}; // a key frame cut short: distrusted, still counted
    const Frame_Run run = Feed_Frames(std::make_unique<File_Vp8>(), {key, inter, tiny}, false);
    EXPECT_EQ(run.Frames, 3u);
    EXPECT_TRUE(run.Recognised);
    EXPECT_FALSE(run.Done);
}
