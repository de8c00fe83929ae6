// PCM samples of a WAVE file go to File_Aes3 (beside File_Dts): SMPTE 337M bursts in
// them are described by the payload's parser; samples without bursts stay PCM.
#include "parsers/audio/Ac3_Test_Support.h"
#include "parsers/containers/File_Riff.h"
#include "parsers/video/Video_Fixture_Report.h"

using namespace Ac3Test;

namespace {

std::unique_ptr<QuorvintaLib::File__Analyze> Make_Riff() { return std::make_unique<QuorvintaLib::File_Riff>(); }

const std::initializer_list<Expected> Ac3_Bursts = {
    {"General/0/Format", "Wave"},
    {"Format", "AC-3"},
    {"Channel(s)", "6"},
    {"SamplingRate", "48000"},
    {"BitRate", "384000"},
    {"CodecID", "1"},
    {"Format_Settings_Endianness", "Little"},
    {"Format_Settings_Mode", "16"},
};

} // namespace

TEST(File_Riff_Aes3, BurstsInWavePcmInEveryBlockSize)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Fields fields = Fields_Of(QuorvintaTest::Expect_Same_For_Every_Split(Make_Riff, Read_File("ac3spdif.wav")).Streams);
    Expect_Fields(fields, Ac3_Bursts);
    EXPECT_EQ(Get(fields, "Audio/1/Format"), "(absent)");

    const Fields report = VideoTest::Report(Path("ac3spdif.wav"));
    EXPECT_EQ(report.at("Audio/count"), "1");
    Expect_Fields(report, Ac3_Bursts);
}
