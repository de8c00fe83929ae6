// The stream description of raw DV: the four systems of the ffmpeg fixtures, generated
// streams with time code, recording date and captions, transmitting flags and options,
// and the regressions of the frame clock (population after whole frames only).
#include "parsers/broadcast/Dv_Test_Support.h"

#include "parsers/text/File_Eia608.h"

using namespace DvTest;

namespace {

// Offset of a block: frame, channel, DIF sequence and block number in the sequence
// (0 header, 1-2 subcode, 3-5 VAUX, 6 + 16g audio, 7 + 16g + k video).
std::size_t Block_At(std::size_t frame_bytes, std::size_t sequences, std::size_t frame, std::size_t channel,
                     std::size_t sequence, std::size_t block)
{
    return frame * frame_bytes + (channel * sequences + sequence) * 12000 + block * 80;
}

struct Fixture_Case {
    const char* File;
    const char* Overall_Bit_Rate;
    const char* Video_Bit_Rate;
    const char* Height;
    const char* Frame_Rate;
    const char* Chroma;
    const char* Aspect;
    const char* Commercial;
    const char* Audio_Count;
    const char* Delay;
};

} // namespace

TEST(DvDif_Description, FfmpegFixturesOfTheFourSystems)
{
    const Fixture_Case cases[] = {
        // 625/50 4:2:0 consumer DV with the AAUX locked-mode flag set: not DVCPRO.
        {"pal_25m_3frames.dv", "28800000", "24441600", "576", "25.000", "4:2:0", "1.333", "", "1", "36000000"},
        // 525/60 with LF set: DVCPRO by the locked-mode flag (4:1:1 in both).
        {"ntsc_25m_3frames.dv", "28771229", "24417183", "480", "29.970", "4:1:1", "1.333", "DVCPRO", "1", "3599934"},
        {"pal_50m_2frames.dv", "57600000", "48883200", "576", "25.000", "4:2:2", "1.778", "DVCPRO 50", "2", "0"},
        {"ntsc_50m_2frames.dv", "57542458", "48834366", "480", "29.970", "4:2:2", "1.333", "DVCPRO 50", "2", "0"},
    };
    for (const Fixture_Case& c : cases) {
        SCOPED_TRACE(c.File);
        const Dv_Result r = Run_Every_Split(Read_Fixture(c.File));
        EXPECT_EQ(r.Field("General/0/Format"), "DV");
        EXPECT_EQ(r.Field("General/0/OverallBitRate"), c.Overall_Bit_Rate);
        EXPECT_EQ(r.Field("General/0/Format_Commercial_IfAny"), c.Commercial);
        EXPECT_EQ(r.Field("Video/count"), "1");
        EXPECT_EQ(r.Field("Video/0/Format"), "DV");
        EXPECT_EQ(r.Field("Video/0/BitRate"), c.Video_Bit_Rate);
        EXPECT_EQ(r.Field("Video/0/Width"), "720");
        EXPECT_EQ(r.Field("Video/0/Height"), c.Height);
        EXPECT_EQ(r.Field("Video/0/FrameRate"), c.Frame_Rate);
        EXPECT_EQ(r.Field("Video/0/ScanType"), "Interlaced");
        EXPECT_EQ(r.Field("Video/0/ScanOrder"), "BFF");
        EXPECT_EQ(r.Field("Video/0/DisplayAspectRatio"), c.Aspect);
        EXPECT_EQ(r.Field("Video/0/Colorimetry"), c.Chroma);
        EXPECT_EQ(r.Field("Video/0/ChromaSubsampling"), c.Chroma);
        EXPECT_EQ(r.Field("Video/0/Format_Commercial_IfAny"), c.Commercial);
        EXPECT_EQ(r.Field("Video/0/BitRate_Mode"), "CBR");
        EXPECT_EQ(r.Field("Video/0/Delay"), c.Delay);
        EXPECT_EQ(r.Field("Video/0/Delay_Source"), "Stream");
        EXPECT_EQ(r.Field("Audio/count"), c.Audio_Count);
        EXPECT_EQ(r.Field("Audio/0/SamplingRate"), "48000");
        EXPECT_EQ(r.Field("Audio/0/Channel(s)"), "2");
        EXPECT_EQ(r.Field("Audio/0/BitDepth"), "16");
        EXPECT_EQ(r.Field("Audio/0/BitRate"), "1536000");
        EXPECT_EQ(r.Field("Audio/0/Delay"), c.Delay);
    }
}

// DVCPRO HD 720p of an independent encoder: one progressive picture per DIF frame at
// 59.94 frames/s (although the source control pack sets the interlace flag), 8-bit
// samples, and the 100 Mbit/s rate that gives the duration.
TEST(DvDif_Description, DvcproHd720pOfAnIndependentEncoder)
{
    Demux_Settings demux;
    const Dv_Result r = Run_Every_Split(Read_Fixture("hd720_2frames.dv"), Demux_Settings::Setup);
    EXPECT_EQ(r.Field("General/0/Format_Commercial_IfAny"), "DVCPRO HD");
    EXPECT_EQ(r.Field("Video/0/Width"), "960");
    EXPECT_EQ(r.Field("Video/0/Height"), "720");
    EXPECT_EQ(r.Field("Video/0/FrameRate"), "59.940");
    EXPECT_EQ(r.Field("Video/0/ScanType"), "Progressive");
    EXPECT_EQ(r.Field("Video/0/ScanOrder"), "");
    EXPECT_EQ(r.Field("Video/0/BitDepth"), "8");
    EXPECT_EQ(r.Field("General/0/OverallBitRate"), "115084915");
    EXPECT_EQ(r.Field("Video/0/BitRate"), "97668731");
    EXPECT_EQ(r.Field("General/0/Duration"), "33");
    // The second frame 1/59.94 s after the first.
    ASSERT_EQ(r.Frames.size(), 2u);
    EXPECT_EQ(r.Frames[1].Position, 240000u);
    EXPECT_EQ(r.Frames[1].Length, 240000u);
    EXPECT_EQ(r.Frames[1].Show, "FE9156");
}

TEST(DvDif_Description, RecordingDateOfTheFixtures)
{
    // ffmpeg writes its creation time, or 1970-01-01 00:00:00 without one; the frame
    // digits of the time say "no information".
    EXPECT_EQ(Run_Every_Split(Read_Fixture("pal_25m_3frames.dv")).Field("General/0/Recorded_Date"), "2004-07-09 10:24:31.000");
    EXPECT_EQ(Run_Every_Split(Read_Fixture("ntsc_25m_3frames.dv")).Field("General/0/Recorded_Date"), "1970-01-01 00:00:00.000");
}

struct Generated_Case {
    std::vector<std::string> Args;
    const char* Overall_Bit_Rate;
    const char* Chroma;
    const char* Commercial;
};

TEST(DvDif_Description, GeneratedSystemsAndSampling)
{
    const Generated_Case cases[] = {
        {{"--system", "pal", "--frames", "3"}, "28800000", "4:2:0", ""},
        // APT 1 in 625/50: 4:1:1, DVCPRO.
        {{"--system", "pal", "--frames", "3", "--apt", "1"}, "28800000", "4:1:1", "DVCPRO"},
        // 525/60 consumer (LF clear) and SMPTE (APT 1, LF set).
        {{"--system", "ntsc", "--frames", "3"}, "28771229", "4:1:1", ""},
        {{"--system", "ntsc", "--frames", "3", "--apt", "1"}, "28771229", "4:1:1", "DVCPRO"},
        {{"--system", "pal50", "--frames", "3"}, "57600000", "4:2:2", "DVCPRO 50"},
        {{"--system", "ntsc50", "--frames", "3"}, "57542458", "4:2:2", "DVCPRO 50"},
    };
    for (const Generated_Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const Dv_Result r = Run_Every_Split(Generate(c.Args));
        EXPECT_EQ(r.Field("General/0/OverallBitRate"), c.Overall_Bit_Rate);
        EXPECT_EQ(r.Field("Video/0/Colorimetry"), c.Chroma);
        EXPECT_EQ(r.Field("Video/0/Format_Commercial_IfAny"), c.Commercial);
        EXPECT_EQ(r.Field("General/0/Format_Commercial_IfAny"), c.Commercial);
    }
}

TEST(DvDif_Description, OneFrameIsDescribedAtTheEnd)
{
    // 120000 bytes: also fed byte by byte. A 50 Mbit/s frame alone still counts both
    // channels.
    Dv_Result r = Run_Every_Split(Generate({"--system", "ntsc", "--frames", "1"}));
    EXPECT_EQ(r.Field("General/0/OverallBitRate"), "28771229");
    EXPECT_EQ(r.Field("Video/0/Height"), "480");
    EXPECT_EQ(r.Field("Audio/count"), "1");
    r = Run_Every_Split(Generate({"--system", "pal50", "--frames", "1"}));
    EXPECT_EQ(r.Field("General/0/OverallBitRate"), "57600000");
}

TEST(DvDif_Description, TimeCodeAndRecordingDate)
{
    const Dv_Result r = Run_Every_Split(
        Generate({"--frames", "3", "--timecode", "01:02:03:04", "--rec-date", "2004-07-09", "--rec-time", "10:24:31"}));
    // 1:02:03 and 4 frames of 40 ms.
    EXPECT_EQ(r.Field("Video/0/Delay"), "3723160");
    EXPECT_EQ(r.Field("Audio/0/Delay"), "3723160");
    EXPECT_EQ(r.Field("Audio/0/Delay_Source"), "Stream");
    EXPECT_EQ(r.Field("General/0/Recorded_Date"), "2004-07-09 10:24:31.000");

    const Dv_Result no_time = Run_Every_Split(Generate({"--frames", "3", "--timecode", "none", "--rec-date", "1999-12-31"}));
    EXPECT_EQ(no_time.Field("Video/0/Delay"), "");
    EXPECT_EQ(no_time.Field("General/0/Recorded_Date"), "1999-12-31");
}

// A frame clock that counted every VAUX source pack described a 288000-byte frame as
// 25 Mbit/s after the first DIF sequence, when six such packs came in one sequence.
TEST(DvDif_Description, RegressionPopulationWaitsForWholeFrames)
{
    Bytes bytes = Generate({"--system", "pal50", "--frames", "4"});
    // Copy the VAUX source pack of every sequence into four more pack places of its
    // VAUX blocks, as ffmpeg writes it six times.
    const std::uint8_t source_pack[5] = {0x60, 0xFF, 0xFF, 0x24, 0xFF}; // 50 Hz, STYPE 4
    for (std::size_t frame = 0; frame < 4; ++frame)
        for (std::size_t channel = 0; channel < 2; ++channel)
            for (std::size_t sequence = 0; sequence < 12; ++sequence)
                for (std::size_t pack : {6, 7, 20, 21}) {
                    const std::size_t block = Block_At(288000, 12, frame, channel, sequence, 3 + pack / 15);
                    std::memcpy(&bytes[block + 3 + (pack % 15) * 5], source_pack, 5);
                }
    const Dv_Result r = Run_Every_Split(bytes);
    EXPECT_EQ(r.Field("General/0/OverallBitRate"), "57600000");
    EXPECT_EQ(r.Field("Video/0/Colorimetry"), "4:2:2");
    EXPECT_EQ(r.Field("Video/0/Format_Commercial_IfAny"), "DVCPRO 50");
}

TEST(DvDif_Description, RegressionOneStrayBlockDoesNotMakeTwoChannels)
{
    Bytes bytes = Generate({"--system", "pal", "--frames", "4"});
    // The header block of one sequence claims channel 1.
    bytes[Block_At(144000, 12, 1, 0, 5, 0) + 1] |= 0x08;
    const Dv_Result r = Run_Every_Split(bytes);
    EXPECT_EQ(r.Field("General/0/OverallBitRate"), "28800000");
    EXPECT_EQ(r.Field("Video/0/Colorimetry"), "4:2:0");
}

TEST(DvDif_Description, RegressionDescribedWithoutVauxSourcePack)
{
    // No VAUX source pack at all: the system and the bit rate still come from the
    // header blocks, after the first frames, not at the give-up limit.
    Bytes bytes = Generate({"--system", "pal", "--frames", "4"});
    for (std::size_t i = 0; i + 80 <= bytes.size(); i += 80)
        if ((bytes[i] >> 5) == 2)
            for (std::size_t pack = 0; pack < 15; ++pack)
                if (bytes[i + 3 + pack * 5] == 0x60)
                    bytes[i + 3 + pack * 5] = 0xFF;
    Dv_Result r = Run_Every_Split(bytes);
    EXPECT_EQ(r.Status & QuorvintaLib::Status_Populated, QuorvintaLib::Status_Populated);
    EXPECT_EQ(r.Field("General/0/Format"), "DV");
    EXPECT_EQ(r.Field("General/0/OverallBitRate"), "28800000");
    EXPECT_EQ(r.Field("Video/0/Width"), "");

    // VAUX marked as not transmitted (TF2) in every header block.
    bytes = Generate({"--system", "pal", "--frames", "4"});
    for (std::size_t i = 0; i + 80 <= bytes.size(); i += 80)
        if ((bytes[i] >> 5) == 0)
            bytes[i + 6] |= 0x80;
    r = Run_Every_Split(bytes);
    EXPECT_EQ(r.Field("General/0/OverallBitRate"), "28800000");
    EXPECT_EQ(r.Field("Video/0/DisplayAspectRatio"), "");
    EXPECT_EQ(r.Field("Audio/count"), "1");
}

TEST(DvDif_Description, TransmittingFlagsAndOptions)
{
    Bytes bytes = Generate({"--system", "pal", "--frames", "3"});
    for (std::size_t i = 0; i + 80 <= bytes.size(); i += 80)
        if ((bytes[i] >> 5) == 0)
            bytes[i + 5] |= 0x80; // TF1: audio not transmitted
    EXPECT_EQ(Run_Every_Split(bytes).Field("Audio/count"), "0");
    const auto ignore_flags = [](QuorvintaLib::Options_PerFile& config) {
        config.Apply_Option(u"file_dvdif_ignoretransmittingflags", u"1");
    };
    EXPECT_EQ(Run_Every_Split(bytes, ignore_flags).Field("Audio/count"), "1");

    // TF1 and TF2 both set are not believed.
    for (std::size_t i = 0; i + 80 <= bytes.size(); i += 80)
        if ((bytes[i] >> 5) == 0)
            bytes[i + 6] |= 0x80;
    const Dv_Result both = Run_Every_Split(bytes);
    EXPECT_EQ(both.Field("Audio/count"), "1");
    EXPECT_EQ(both.Field("Video/0/DisplayAspectRatio"), "1.333");

    const auto no_audio = [](QuorvintaLib::Options_PerFile& config) {
        config.Apply_Option(u"file_dvdif_disableaudioifisincontainer", u"1");
    };
    EXPECT_EQ(Run_Every_Split(Generate({"--frames", "3"}), no_audio).Field("Audio/count"), "0");
}

TEST(DvDif_Description, DisplayCode7TakesTheSubcodeAp3)
{
    // DISP 7 in every VAUX source control pack; AP3 (ID0 bits 6-4 of the first subcode
    // sync block) set per channel. Only channel 0 gives AP3; TF3 hides the subcode.
    struct Case {
        const char* System;
        int Ap3_Channel0;
        int Ap3_Channel1;
        bool Tf3;
        const char* Aspect;
        const char* Delay;
    } cases[] = {
        {"pal", 0, 0, false, "1.778", "0"},
        {"pal", 7, 7, false, "1.333", "0"},
        {"pal50", 0, 7, false, "1.778", "0"},
        {"pal50", 7, 0, false, "1.333", "0"},
        // No subcode read: no AP3 and no time code.
        {"pal", 0, 0, true, "1.250", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.System << " " << c.Ap3_Channel0 << " " << c.Ap3_Channel1 << " " << c.Tf3);
        Bytes bytes = Generate({"--system", c.System, "--frames", "3"});
        for (std::size_t i = 0; i + 80 <= bytes.size(); i += 80) {
            const int section_type = bytes[i] >> 5;
            const int ap3 = (bytes[i + 1] & 0x08) ? c.Ap3_Channel1 : c.Ap3_Channel0;
            if (section_type == 0 && c.Tf3)
                bytes[i + 7] |= 0x80;
            if (section_type == 1)
                bytes[i + 3] = std::uint8_t((bytes[i + 3] & 0x8F) | (ap3 << 4));
            if (section_type == 2)
                for (std::size_t pack = 0; pack < 15; ++pack)
                    if (bytes[i + 3 + pack * 5] == 0x61)
                        bytes[i + 3 + pack * 5 + 2] |= 0x07;
        }
        const Dv_Result r = Run_Every_Split(bytes);
        // 1.250: no ratio from the stream, the completion's from the picture size.
        EXPECT_EQ(r.Field("Video/0/DisplayAspectRatio"), c.Aspect);
        EXPECT_EQ(r.Field("Video/0/Delay"), c.Delay);
    }
}

TEST(DvDif_Description, EmptyBlockInsideAFrameKeepsTheOrder)
{
    // An all-zero block after the first video block of frame 0: skipped, and the next
    // block is checked as if it were not there, so the AAUX packs of frame 0 (read in
    // the first frame only) still give the audio stream.
    Bytes bytes = Generate({"--system", "pal", "--frames", "3"});
    bytes.insert(bytes.begin() + 8 * 80, 80, 0);
    const Dv_Result r = Run_Every_Split(bytes);
    EXPECT_EQ(r.Field("Audio/count"), "1");
    EXPECT_EQ(r.Field("General/0/OverallBitRate"), "28800000");
}

TEST(DvDif_Description, ForeignContainersAreNotDv)
{
    Bytes bytes = Generate({"--frames", "2"});
    std::memcpy(bytes.data(), "RIFF", 4);
    Dv_Result r = Run_Every_Split(bytes);
    EXPECT_EQ(r.Status & QuorvintaLib::Status_Recognised, 0u);
    EXPECT_EQ(r.Field("General/count"), "0");

    bytes = Generate({"--frames", "2"});
    std::memcpy(bytes.data() + 4, "moov", 4);
    EXPECT_EQ(Run_Every_Split(bytes).Status & QuorvintaLib::Status_Recognised, 0u);

    // An LXF packet header in front of the DV frames it carries.
    bytes = Generate({"--frames", "2"});
    const std::uint8_t lxf[8] = {'L', 'E', 'I', 'T', 'C', 'H', 0, 0};
    bytes.insert(bytes.begin(), lxf, lxf + 8);
    EXPECT_EQ(Run_Every_Split(bytes).Status & QuorvintaLib::Status_Recognised, 0u);

    // No frame start in the first 64 KiB.
    EXPECT_EQ(Run_Every_Split(Bytes(70000, 0xE5)).Status & QuorvintaLib::Status_Recognised, 0u);
    EXPECT_EQ(Run_Every_Split(Bytes(5, 0)).Status & QuorvintaLib::Status_Recognised, 0u);
}

// The displayed text of the first caption decoder's first channel, row 14.
std::string Caption_Row(const File__Analyze& parser)
{
    const auto& dv = static_cast<const File_DvDif&>(parser);
    if (dv.Caption_Parsers.empty() || dv.Caption_Parsers[0]->Channels.empty() || !dv.Caption_Parsers[0]->Channels[0])
        return "@caption=\n";
    std::string text;
    for (const auto& cell : dv.Caption_Parsers[0]->Channels[0]->Displayed[14])
        text += char(cell.Character);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return "@caption=" + text + "\n";
}

TEST(DvDif_Description, CaptionsGiveATextStream)
{
    const auto probe = [](const File__Analyze& parser) { return Named_Fields(parser) + Caption_Row(parser); };
    for (const char* system : {"pal", "pal50"}) {
        SCOPED_TRACE(system);
        const Bytes bytes = Generate({"--system", system, "--frames", "14", "--captions", "HELLO DV"});
        const Dv_Result r = Run_Every_Split(bytes, nullptr, probe, {13, 4097});
        EXPECT_EQ(r.Field("Text/count"), "1");
        EXPECT_EQ(r.Field("Text/0/Format"), "EIA-608");
        EXPECT_EQ(r.Field("Text/0/ID"), "CC1");
        // Every pair reached the decoder once: channel 1 of a 50 Mbit/s frame repeats
        // the caption pack.
        EXPECT_EQ(r.Field("caption"), "HELLO DV");
    }
}

TEST(DvDif_Description, TheFirstFrameStartLiesWithinTheSearchLimit)
{
    // A first frame start at byte 65536 or later is refused, however the input is split.
    // Regression: held in one block, such a file was recognised, and in small blocks not.
    for (const int prefix : {65535, 65536, 100000}) {
        SCOPED_TRACE(prefix);
        const Dv_Result r =
            Run_Every_Split(Generate({"--system", "pal", "--frames", "2", "--garbage-prefix", std::to_string(prefix)}));
        EXPECT_EQ(r.Field("General/0/Format"), prefix < 65536 ? "DV" : "");
    }
}
