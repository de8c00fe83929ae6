// Replays the inputs kept from the LXF fuzz target (tests/fixtures/lxf/fuzz: the seeds
// and the inputs the fuzzer found) under the same harness, so that what once crashed or
// hung stays fixed; the sanitizer build checks them for memory faults.
//
// The seeds are written by the disabled test below, from the top of the repository:
//   build/tests/parsers_tests --gtest_also_run_disabled_tests --gtest_filter='Lxf_Fuzz.DISABLED_WriteSeeds'
#include "parsers/broadcast/Lxf_Test_Support.h"

#include <filesystem>

#include "fuzz/Lxf_Fuzz_Input.h"

using namespace LxfTest;

namespace {

const std::string Folder = std::string(QUORVINTA_FIXTURES) + "/lxf/fuzz";

} // namespace

TEST(Lxf_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Lxf_Fuzz::Run(bytes.data(), bytes.size()), 0);
        ++count;
    }
    EXPECT_GE(count, 10u);
}

TEST(Lxf_Fuzz, DISABLED_WriteSeeds)
{
    std::filesystem::create_directories(Folder);
    auto write = [](const std::string& name, std::uint8_t mode, std::uint8_t block, std::uint32_t value,
                    const Bytes& body) {
        std::ofstream out(Folder + "/seed_" + name, std::ios::binary);
        const std::uint8_t head[6] = {mode, block, std::uint8_t(value), std::uint8_t(value >> 8),
                                      std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
        out.write(reinterpret_cast<const char*>(head), sizeof head);
        out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
    };
    // One DIF sequence of a PAL frame as each part 2: the DV parser as a sub-parser.
    Bytes dv = Pal_Dv(1);
    dv.resize(12000);
    const std::vector<std::string> small = {"--frames", "3", "--samples", "24", "--part2-size", "200"};
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.begin(), small.begin(), small.end());
        return Generate(extra);
    };
    write("dv_v0", 0x00, 0, 0,
          Generate({"--frames", "2", "--samples", "24", "--frame-rate", "25", "--encoder", "E", "--title", "T",
                    "--service", "S", "--comment", "C"},
                   dv));
    write("dv_v1_demux_blocks", 0x03, 97, 0, Generate({"--version", "1", "--frames", "2", "--samples", "24"}, dv));
    write("mpeg2_gop_next_packet", 0x06, 0, 0,
          with({"--version", "1", "--frames", "14", "--gop", "IBBPBBPBBPBB", "--part1-size", "16"}));
    write("pcm20_options", 0x12, 0, 0, with({"--bits", "20", "--frame-rate", "25", "--channels", "3"}));
    write("pcm24_unknown_size", 0x08, 31, 0, with({"--bits", "24", "--version", "1", "--channels", "8"}));
    write("header_one_section", 0x00, 0, 0, with({"--one-section", "--title", "T"}));
    write("rate_bits_fields", 0x01, 0, 0,
          with({"--rate-bits", "5,13", "--field", "8=xxxxxxxx", "--field", "16=C", "--field", "20=z"}));
    write("leading_audio_junk", 0x02, 5, 0, with({"--leading-audio", "--junk", "24"}));
    write("v2_truncated", 0x02, 0, 0, with({"--v2-packet", "--truncate", "50"}));
    write("avc_format", 0x00, 0, 0, with({"--video-format", "10", "--part1-size", "8"}));
    write("zero_durations", 0x00, 0, 0, with({"--zero-last-video-duration", "--zero-first-audio-duration"}));
    const Bytes gop = with({"--version", "1", "--frames", "30", "--gop", "IBBPBB", "--channels", "1"});
    write("seek_bytes", 0x23, 0, 2000, gop);
    write("seek_permyriad", 0x63, 0, 5000, gop);
    write("seek_time", 0xA3, 41, 500, gop);
    write("seek_frame", 0xE3, 0, 17, gop);
}
