// MPEG audio, ADTS and AC-3 files delivered frame by frame: with no container to time
// them, their frames are timed from 0 by their durations and numbered from 0, and a seek
// to the start, before any pull or after some, delivers them again exactly so.
#include "engine/Seek_Test_Support.h"

namespace {

using namespace Seek_Test;

struct Case {
    const char* Name;
    const char* File;      // under tests/fixtures/seek
    std::uint64_t Samples; // per frame
    std::uint32_t Rate;
};

const Case Cases[] = {
    {"mp3", "mp3.mp3", 1152, 44100},
    {"adts", "aac.aac", 1024, 48000},
    {"ac3", "ac3.ac3", 1536, 48000},
};

std::string Path_Of(const Case& c)
{
    return std::string(QUORVINTA_FIXTURES) + "/seek/" + c.File;
}

TEST(Audio_Elementary_Seek, FramesAreTimedAndNumberedFromZero)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<Frame> frames = Seek_And_Pull(Path_Of(c), nullptr).After;
        ASSERT_GT(frames.size(), 90u);
        // Each frame is stamped as the sum of the durations before it, each rounded to
        // the nanosecond on its own; and numbered by its place, to the last frame.
        const std::uint64_t duration = (c.Samples * 2000000000u + c.Rate) / (2 * std::uint64_t(c.Rate));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            ASSERT_EQ(frames[i].Decode, duration * i) << "frame " << i << ": " << frames[i];
            ASSERT_EQ(frames[i].Show, frames[i].Decode) << "frame " << i;
            ASSERT_EQ(frames[i].Ordinal, i) << "frame " << i;
        }
    }
}

TEST(Audio_Elementary_Seek, ASeekToTheStartDeliversTheFramesAgainAsWithoutASeek)
{
    for (const Case& c : Cases) {
        const std::vector<Frame> plain = Seek_And_Pull(Path_Of(c), nullptr).After;
        for (const char16_t* start : {u"0", u"0%", u"00:00:00.000", u"Frame=0"}) {
            for (int pulls : {0, 5}) {
                SCOPED_TRACE(std::string(c.Name) + " after " + std::to_string(pulls) + " pulls, seek "
                             + OrnLib::WideText(start).Encode_Utf8());
                const Seek_Run run = Seek_And_Pull(Path_Of(c), start, pulls);
                EXPECT_EQ(run.Answer, "");
                ASSERT_EQ(run.After.size(), plain.size());
                for (std::size_t i = 0; i < plain.size(); ++i)
                    ASSERT_EQ(run.After[i], plain[i]) << "frame " << i << ": " << run.After[i];
            }
        }
    }
}

} // namespace
