// Frame delivery must not change which format a file is taken for. A file whose
// extension names no parser (".aac" names none: ADTS and ADIF share it) is tried on the
// parsers in turn, video before audio; with whole frames delivered, the video parsers
// cut their first frame at the first start code they met and took the file with it: an
// ADTS file with 00 00 01 in a frame's payload became AVC or MPEG video, and raw MPEG
// video and VC-1 became AVC.
#include "Engine_Test_Support.h"
#include "Seek_Test_Support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace Seek_Test;

struct Case {
    const char* Name;
    const char* Fixture;    // under tests/fixtures
    std::uint64_t Plant_At; // where `Plant` overwrites the fixture's bytes
    std::string Plant;      // none when empty
    const char* Format;
    std::size_t Frames; // as ffprobe counts them
};

// 1901: 20 bytes into the payload of the eleventh ADTS frame of adts-96k.aac, the
// framing left whole.
const Case Cases[] = {
    {"adts_96k", "audio/adts-96k.aac", 0, "", "ADTS", 30},
    {"adts_88k", "audio/adts-88k.aac", 0, "", "ADTS", 27},
    // ffmpeg's own output: 00 00 01 67 (a sequence parameter set's start) at 6976.
    {"adts_stray_sps", "audio/adts-8k-stray-sps.aac", 0, "", "ADTS", 13},
    {"adts_stray_avc_subset_sps", "audio/adts-96k.aac", 1901, std::string("\0\0\1\x0F", 4), "ADTS", 30},
    {"adts_stray_mpegv_sequence", "audio/adts-96k.aac", 1901, std::string("\0\0\1\xB3", 4), "ADTS", 30},
    {"mpeg1_video", "video/m1v.m1v", 0, "", "MPEG Video", 13},
    {"mpeg2_video", "video/m2v-tff.m2v", 0, "", "MPEG Video", 50},
    {"vc1", "video/vc1-40.vc1", 0, "", "VC-1", 40},
    {"mpeg4_visual", "video/m4v.m4v", 0, "", "MPEG-4 Visual", 50},
    {"avc", "video/avc.h264", 0, "", "AVC", 25},
};

class Frame_Cutting_Detection : public Engine_Test::Folder_Test {};

TEST_F(Frame_Cutting_Detection, FormatAndFramesAsWithoutAKnownExtension)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/" + c.Fixture, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GT(bytes.size(), c.Plant_At + c.Plant.size());
        bytes.replace(c.Plant_At, c.Plant.size(), c.Plant);
        // ".bin" names no format: every parser is tried.
        Write_File(std::string(c.Name) + ".bin", bytes);

        const Seek_Run run = Seek_And_Pull(Native(std::string(c.Name) + ".bin"), nullptr);
        std::vector<Frame> frames = run.Before;
        frames.insert(frames.end(), run.After.begin(), run.After.end());
        EXPECT_EQ(run.Format, c.Format);
        EXPECT_EQ(frames.size(), c.Frames);
        // The frames one after the other, from the first byte to the last.
        std::uint64_t at = 0;
        for (const Frame& f : frames) {
            if (f.Position != at) {
                ADD_FAILURE() << "a frame at " << at << " expected: " << f;
                break;
            }
            at += f.Length;
        }
        EXPECT_EQ(at, bytes.size());
    }
}

} // namespace
