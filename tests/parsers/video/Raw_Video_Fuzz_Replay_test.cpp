// Replays the inputs kept from the raw video fuzz target (tests/fixtures/video/raw_fuzz:
// the seeds and the inputs the fuzzer found) under the same harness, so that what once
// crashed or hung stays fixed; the sanitizer build checks them for memory faults. The
// disabled test writes the seeds again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/Feed_Helper.h"
#include "fuzz/Raw_Video_Fuzz_Input.h"
#include "parsers/video/Avc_Test_Support.h"
#include "parsers/video/Avs_Writer.h"
#include "parsers/video/Dirac_Writer.h"

namespace {

const std::string Folder = std::string(QUORVINTA_FIXTURES) + "/video/raw_fuzz";

TEST(Raw_Video_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Raw_Video_Fuzz::Run(bytes.data(), bytes.size()), 0);
        ++count;
    }
    EXPECT_GE(count, 8u);
}

void Write_Seed(const std::string& name, std::uint8_t mode, std::uint8_t block, const std::vector<std::uint8_t>& body)
{
    std::ofstream out(Folder + "/" + name, std::ios::binary);
    out.put(char(mode));
    out.put(char(block));
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
}

TEST(Raw_Video_Fuzz, DISABLED_WriteSeeds)
{
    std::filesystem::create_directories(Folder);
    using namespace AvsTest;
    Bytes avs = Sequence_Header(Sequence{});
    Append(avs, Sequence_Display_Extension(1, 1024, 576));
    Append(avs, Copyright_Extension());
    Append(avs, Camera_Parameters_Extension());
    Append(avs, User_Data("2019- Encoder"));
    Picture pb;
    pb.Intra = false;
    pb.Progressive_Frame = false;
    pb.Loop_Filter_Parameters = true;
    for (int i = 0; i < 3; ++i) {
        Append(avs, Picture_Header({}));
        Append(avs, Slice());
        Append(avs, Picture_Header(pb));
        Append(avs, Slice(1));
    }
    Append(avs, Sequence_End());
    Write_Seed("seed_avs", 0x00, 0, avs);
    Write_Seed("seed_avs_reset", 0x28, 7, avs);
    Write_Seed("seed_avs_instance", 0x04, 13, avs);

    using DiracTest::Unit;
    DiracTest::Bytes dirac = Unit(0x0C, DiracTest::Bytes(40, 1));
    DiracTest::Append(dirac, Unit(0x00, DiracTest::Sequence_Header_Body(8, DiracTest::No_Custom)));
    DiracTest::Append(dirac, Unit(0xE8, DiracTest::Bytes(300, 2)));
    DiracTest::Append(dirac, Unit(0x0C, DiracTest::Bytes(30, 3)));
    DiracTest::Append(dirac, Unit(0x10, {}, 0));
    DiracTest::Append(dirac, Unit(0x0C, {}, 5));
    Write_Seed("seed_dirac", 0x01, 0, dirac);
    Write_Seed("seed_dirac_reset", 0x69, 5, dirac);
    Write_Seed("seed_dirac_instance", 0x05, 3, dirac);
    // The VC-2 fixture cut inside its first picture: described from its sequence header
    // at the input end.
    std::vector<std::uint8_t> cut = AvcTest::Read_Fixture("dirac.drc");
    cut.resize(6000);
    Write_Seed("seed_dirac_cut", 0x01, 0, cut);
    Write_Seed("seed_dirac_cut_instance", 0x05, 61, cut);

    // The first 2 KiB of the VC-3 frame: its header, the frame cut short.
    std::vector<std::uint8_t> vc3 = AvcTest::Read_Fixture("vc3.dnxhd");
    vc3.resize(2048);
    Write_Seed("seed_vc3", 0x02, 0, vc3);
    Write_Seed("seed_vc3_demux", 0x56, 64, vc3);

    std::vector<std::uint8_t> y4m = AvcTest::Read_Fixture("y4m-422.y4m");
    y4m.resize(200);
    Write_Seed("seed_y4m", 0x03, 0, y4m);
    Write_Seed("seed_y4m_instance", 0x07, 9, y4m);
    // A deep colour space (two bytes a sample).
    std::vector<std::uint8_t> deep = AvcTest::Read_Fixture("y4m-p10.y4m");
    deep.resize(200);
    Write_Seed("seed_y4m_deep", 0x03, 0, deep);
}

} // namespace
