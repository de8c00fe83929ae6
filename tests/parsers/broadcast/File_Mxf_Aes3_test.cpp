// The sound essences File_Mxf hands to File_Aes3: D-10 sound elements (SMPTE 331M) in
// the element mode, and PCM essences with the descriptor's block align, rate and
// channels, read as plain PCM once their first elements hold no burst.
#include "parsers/broadcast/Mxf_Test_Support.h"

#include "parsers/audio/File_Aes3.h"

using namespace MxfTest;
using Kind = File_Mxf::Essence_Parser;

namespace {

// The settings and state of every AES3 sub-parser, one line each.
std::string Aes3_Parsers(const File__Analyze& parser)
{
    std::ostringstream out;
    for (const auto& [number, essence] : static_cast<const File_Mxf&>(parser).Essences)
        if (const auto* aes3 = dynamic_cast<const QuorvintaLib::File_Aes3*>(essence.Parser.get()))
            out << "aes3 element " << aes3->From_Mxf_Element << " bits " << aes3->Quantization_Bits << " rate "
                << aes3->Sampling_Rate << " align " << aes3->Block_Align << " channels " << aes3->Channel_Count
                << " endianness " << (aes3->Endianness ? aes3->Endianness : '-') << " plain " << aes3->Plain_Pcm
                << " cuts " << aes3->Cut_Frames << "\n";
    return out.str();
}

} // namespace

TEST(Mxf_Aes3, SoundEssencesOfTheFixtures)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const struct {
        const char* File;
        std::uint32_t Track_Number;
        Kind Parser;
        const char* Settings;
        std::vector<std::pair<std::string, std::string>> Audio;
    } cases[] = {
        // Four valid channels of 16 bits in each element (channel-valid flags 0x0F).
        {"d10-imx50.mxf", 0x06011000, Kind::D10_Audio,
         "aes3 element 1 bits 16 rate 48000 align 0 channels 0 endianness L plain 0 cuts 0\n",
         {{"Format", "PCM"}, {"Channel(s)", "4"}, {"Format_Settings_Endianness", "Little"}}},
        // Two elements without a burst: plain PCM.
        {"dv25-pcm.mxf", 0x16010300, Kind::Pcm,
         "aes3 element 0 bits 0 rate 48000 align 4 channels 2 endianness L plain 1 cuts 0\n",
         {{"Format", "PCM"}, {"Codec", "PCM"}, {"Channel(s)", "2"}, {"Format_Settings_Endianness", "Little"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        Mxf_Run run;
        bool copied = false;
        std::string settings;
        const auto probe = [&](const File__Analyze& parser) {
            if (!copied) {
                run.Records = Copy_Records(static_cast<const File_Mxf&>(parser));
                settings = Aes3_Parsers(parser);
                copied = true;
            }
            return Aes3_Parsers(parser);
        };
        run.Result = QuorvintaTest::Expect_Same_For_Every_Split(Make_Mxf, Read_Fixture(c.File), nullptr, probe);
        EXPECT_EQ(settings, c.Settings);
        const Essence_Copy& sound = run.Records.Essences.at(c.Track_Number);
        EXPECT_EQ(sound.Choice.Kind, c.Parser);
        EXPECT_FALSE(sound.Choice.Stand_In);
        EXPECT_EQ(run.Count(2), 1u);
        for (const auto& [name, value] : c.Audio)
            EXPECT_EQ(run.Field(2, 0, name), value) << name;
    }
}
