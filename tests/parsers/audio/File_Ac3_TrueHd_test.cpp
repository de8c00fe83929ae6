// File_Ac3 with written TrueHD/MLP access units, time-stamp headers, configuration
// boxes and loudness words. Every stream is fed in every block size with the same result.
#include "parsers/audio/Ac3_Test_Support.h"

#include "config/Options_Global.h"

using namespace Ac3Test;
using QuorvintaLib::File_Ac3;

namespace {

// Starts from a default Major_Sync, so a table row states just the members it changes. The
// parameter is a plain function pointer, so a lambda handed in must capture nothing.
Major_Sync Sync_With(void (*edit)(Major_Sync&))
{
    Major_Sync s;
    edit(s);
    return s;
}

// Handed to Run_Every_Split, whose Streams result then holds this text for the test to search. The
// downcast is unchecked, so the run's parser has to be a File_Ac3.
std::string Counts(const QuorvintaLib::File__Analyze& parser)
{
    const auto& ac3 = static_cast<const File_Ac3&>(parser);
    return "units=" + std::to_string(ac3.TrueHD_Timing.Frames_Parsed) + " duration="
           + std::to_string(parser.Frame_Info.Frame_Duration) + "\n";
}

Ac3 Dialnorm(unsigned value)
{
    Ac3 a;
    a.Dialnorm = value;
    return a;
}

} // namespace

TEST(Ac3_TrueHD, MajorSyncGivesTheStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const struct {
        const char* Name;
        Major_Sync Sync;
        std::initializer_list<Expected> Fields;
    } cases[] = {
        {"stereo", Major_Sync{},
         {{"General/0/Format", "TrueHD"}, {"Format", "TrueHD"}, {"Codec", "TrueHD"}, {"BitRate_Mode", "VBR"},
          {"SamplingRate", "48000"}, {"Channel(s)", "2"}, {"ChannelPositions", "Front: L, R"},
          {"ChannelPositions/String2", "2/0/0.0"}, {"BitRate_Maximum", "9597000"}, {"MuxingMode", "(absent)"}}},
        {"7.1", Sync_With([](Major_Sync& s) { s.Assignment = 0x4F; }),
         {{"Channel(s)", "8"}, {"ChannelPositions", "Front: L C R, Side: L R, Back: L R, LFE"},
          {"ChannelPositions/String2", "3/2/2.1"}}},
        {"heights and a second LFE", Sync_With([](Major_Sync& s) { s.Assignment = 0x1811; }),
         {{"Channel(s)", "6"}, {"ChannelPositions", "Front: L, R, vh: L C R, LFE2"},
          {"ChannelPositions/String2", "2/0/3.1"}}},
        {"96 kHz", Sync_With([](Major_Sync& s) { s.Fs1 = 1; }),
         {{"SamplingRate", "96000"}, {"BitRate_Maximum", "19194000"}}},
        {"MLP, one substream", Sync_With([](Major_Sync& s) { s.Format = 0xBB; s.Qwl1 = 1; s.Qwl2 = 2; s.Fs2 = 1; s.Assignment = 1; }),
         {{"General/0/Format", "MLP"}, {"Format", "MLP"}, {"Codec", "MLP"}, {"SamplingRate", "48000"},
          {"BitDepth", "20"}, {"Channel(s)", "2"}}},
        {"MLP, two substreams",
         Sync_With([](Major_Sync& s) { s.Format = 0xBB; s.Qwl1 = 1; s.Qwl2 = 2; s.Fs2 = 1; s.Substreams = 2; s.Assignment = 12; }),
         {{"SamplingRate", "96000 / 48000"}, {"BitDepth", "24 / 20"}, {"Channel(s)", "6"}}},
    };
    // The expected peak follows the sampling rate: 9597000 at 48 kHz and twice that, 19194000, at
    // 96 kHz. Where the two MLP substreams differ, both values stand in one field, as in 96000 /
    // 48000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Fields(Parse_Every_Split(TrueHD_Stream(40, c.Sync)), c.Fields);
    }
}

TEST(Ac3_TrueHD, AccessUnitsAreCountedAndTimed)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // 40 samples per access unit: 833333 ns at 48 kHz, 416666 at 96 kHz.
    const auto at_96 = Run_Every_Split(TrueHD_Stream(20, Sync_With([](Major_Sync& s) { s.Fs1 = 1; })), nullptr, Counts);
    // The division drops its remainder: 40 samples at 96 kHz last 416666.67 ns, kept as 416666.
    EXPECT_NE(at_96.Streams.find("units=20 duration=416666"), std::string::npos) << at_96.Streams;
    // A major sync of another format byte is skipped and not counted, nor are the units
    // after it (no major sync was ever read).
    const auto other = Run_Every_Split(TrueHD_Stream(20, Sync_With([](Major_Sync& s) { s.Format = 0xBC; })), nullptr, Counts);
    EXPECT_EQ(other.Streams.find("stream 2/"), std::string::npos);
    // A budget of 2 populates after 64 access units.
    const Bytes units = TrueHD_Stream(64);
    QuorvintaLib::Options_PerFile config;
    File_Ac3 parser;
    parser.Frame_Budget = 2;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    // The announced size is 80 bytes more than is ever fed, so reaching the file end cannot be
    // what populates the parser; the budget has to do it.
    parser.Feed_Start(units.size() + 80);
    // Holding back 80 bytes leaves the 64th unit incomplete, so at most 63 can be counted when the
    // first check runs.
    parser.Feed_Bytes(units.data(), units.size() - 80);
    EXPECT_FALSE(parser.Is_Populated());
    parser.Feed_Bytes(units.data() + units.size() - 80, 80);
    EXPECT_TRUE(parser.Is_Populated());
}

// An AC-3 core at 640 kbit/s: one stream, the TrueHD value first in each field.
TEST(Ac3_TrueHD, CoreGivesTwoPartValues)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(0.5f);
    Ac3 core;
    core.Frmsizecod = 36;
    const Bytes frame = Ac3_Frame(core);
    Major_Sync sync;
    Bytes stream;
    for (int i = 0; i < 20; ++i) {
        Append(stream, frame);
        // Units 0, 8 and 16 carry a major sync; a null pointer asks for a unit without one.
        Append(stream, Access_Unit(80, i % 8 == 0 ? &sync : nullptr));
    }
    // Parts that agree are written once, as SamplingRate shows, and parts that differ are both
    // kept, as in 2 / 6 channels. The VBR part has no bit rate, so the word Unknown holds its
    // place and 640000 stays second.
    Expect_Fields(Parse_Every_Split(stream),
                  {{"Format", "TrueHD / AC-3"}, {"Codec", "TrueHD / AC3"}, {"BitRate_Mode", "VBR / CBR"},
                   {"BitRate", "Unknown / 640000"}, {"BitRate_Maximum", "9597000 / 640000"},
                   {"MuxingMode", "After core data"}, {"Channel(s)", "2 / 6"}, {"SamplingRate", "48000"}});
}

TEST(Ac3_TimeStamp, HeadersGiveTheDelayAndTheDropFrameState)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes frame = Ac3_Frame(Ac3{});
    // Puts one time stamp (hours, minutes, seconds, frames) before each frame, so the number of
    // codes is also the expected frame count.
    const auto stamped = [&](std::initializer_list<std::array<unsigned, 4>> codes) {
        Bytes out;
        for (const auto& c : codes) {
            Append(out, Time_Stamp(c[0], c[1], c[2], c[3]));
            Append(out, frame);
        }
        return out;
    };
    // Drop-frame counting skips frames 0 and 1 when minute 1 begins, so the step after 00:00:59:29
    // decides: 02 means drop, 00 means non-drop, and a first stamp has no step to judge. The delay
    // of 59934 ms is 59 s plus 28 frames of 1001/30 ms (934.27); at exactly 30 frames a second it
    // would be 59933.
    const struct {
        const char* Name;
        Bytes Input;
        std::initializer_list<Expected> Fields;
    } cases[] = {
        {"01:00:00:00", stamped({{1, 0, 0, 0}, {1, 0, 0, 1}, {1, 0, 0, 2}}),
         {{"Delay", "3600000"}, {"Delay_Source", "Stream"}, {"Delay_Settings", "(absent)"}, {"FrameCount", "3"}}},
        {"00:01:00:02 after two frames", stamped({{0, 0, 59, 28}, {0, 0, 59, 29}, {0, 1, 0, 2}, {0, 1, 0, 3}}),
         {{"Delay", "59934"}, {"Delay_Settings", "drop_frame_flag=1"}}},
        {"00:01:00:00", stamped({{0, 0, 59, 29}, {0, 1, 0, 0}, {0, 1, 0, 1}}),
         {{"Delay_Settings", "drop_frame_flag=0"}}},
        {"00:01:00:02 as the first frame decides nothing", stamped({{0, 1, 0, 2}, {0, 1, 0, 3}}),
         {{"Delay_Settings", "(absent)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Fields(Parse_Every_Split(c.Input), c.Fields);
    }
    // Sixteen zero bytes are no time stamp.
    Bytes zeros(16, 0);
    Append(zeros, Repeat(frame, 3));
    Expect_Fields(Parse_Every_Split(zeros), {{"Delay", "(absent)"}, {"FrameCount", "3"}});
    // A broken continuation ends time-stamp mode: the frames after it are read bare.
    Bytes broken = stamped({{1, 0, 0, 0}, {1, 0, 0, 1}});
    Append(broken, Repeat(frame, 3));
    // Two stamped and three bare frames make the count of 5, so no frame may be lost where the
    // mode changes.
    Expect_Fields(Parse_Every_Split(broken), {{"Format", "AC-3"}, {"dialnorm_Count", "5"}});
    // Digits out of range (hours 6x, minutes x10, frames 4x) make no time stamp.
    Bytes bad;
    for (const Bytes& stamp : {Time_Stamp(60, 0, 0, 0), Time_Stamp(0, 0, 0, 40), Time_Stamp(0, 0, 0, 1)}) {
        // The elements of the list are const, so the damage is done on a copy. The condition below
        // matches just the third stamp; the other two are out of range as written.
        Bytes damaged = stamp;
        if (damaged[5] == 0 && damaged[3] == 0 && damaged[9] == 1)
            damaged[5] = 0x0A; // minutes units 10
        Append(bad, damaged);
        Append(bad, frame);
    }
    Expect_Fields(Parse_Every_Split(bad), {{"Delay", "(absent)"}, {"dialnorm_Count", "3"}});
}

TEST(Ac3_Boxes, Dac3AndDec3DescribeTheTrack)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // fscod 0, bsid 8, bsmod 0, acmod 7, lfeon 1, bit_rate_code 15.
    const Bytes dac3 = {0x10, 0x3D, 0xE0};
    Expect_Fields(Parse_Every_Split(dac3, [](File_Ac3& p) { p.Dac3_Mode = true; }),
                  {{"Format", "AC-3"}, {"SamplingRate", "48000"}, {"Channel(s)", "6"}, {"BitRate", "448000"}});
    // ffmpeg's box of one independent stereo substream: data_rate 192, num_ind_sub 0.
    const Bytes dec3 = {0x06, 0x00, 0x20, 0x04, 0x00};
    Expect_Fields(Parse_Every_Split(dec3, [](File_Ac3& p) { p.Dec3_Mode = true; }),
                  {{"Format", "E-AC-3"}, {"SamplingRate", "48000"}, {"Channel(s)", "2"}, {"BitRate", "(absent)"}});
    // num_ind_sub 7 in five bytes: the entries the box holds, nothing read past it.
    const Bytes short_dec3 = {0x06, 0x07, 0x20, 0x04, 0x00};
    const Fields hostile = Parse_Every_Split(short_dec3, [](File_Ac3& p) { p.Dec3_Mode = true; });
    EXPECT_EQ(Get(hostile, "Audio/0/SamplingRate"), "48000");
}

TEST(Ac3_Levels, DialnormComprAndDynrngStatistics)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The average is taken over powers: (10^-2 + 10^-3) / 2 = 0.0055, which is -22.6 dB and rounds
    // to -23. A plain mean of the decibel values would give -25. The dialnorm field itself keeps
    // the first frame's -20.
    Bytes mixed = Repeat(Ac3_Frame(Dialnorm(20)), 2);
    Append(mixed, Repeat(Ac3_Frame(Dialnorm(30)), 2));
    Ac3 gains;
    gains.Dynrnge = true;
    // A dynrng of 0 with its flag set is a real gain of 0.00 dB and is counted, unlike an unset
    // flag, which leaves the fields absent.
    gains.Dynrng = 0;
    gains.Compre = true;
    gains.Compr = 0xF0;
    const struct {
        const char* Name;
        Bytes Input;
        std::initializer_list<Expected> Fields;
    } cases[] = {
        {"27 throughout", Repeat(Ac3_Frame(Dialnorm(27)), 5),
         {{"dialnorm", "-27"}, {"dialnorm/String", "-27 dB"}, {"dialnorm_Average", "-27"},
          {"dialnorm_Minimum", "-27"}, {"dialnorm_Maximum", "-27"}, {"dialnorm_Count", "5"},
          {"compr", "(absent)"}, {"dynrng", "(absent)"}, {"dynrng_Count", "(absent)"}}},
        {"0 is -31", Repeat(Ac3_Frame(Dialnorm(0)), 3),
         {{"dialnorm", "-31"}, {"dialnorm_Average", "-31"}, {"dialnorm_Minimum", "-31"}, {"dialnorm_Maximum", "-31"}}},
        {"20 and 30: the power average", mixed,
         {{"dialnorm", "-20"}, {"dialnorm_Average", "-23"}, {"dialnorm_Minimum", "-30"}, {"dialnorm_Maximum", "-20"},
          {"dialnorm_Average/String", "-23 dB"}}},
        {"dynrng 0 and compr 0xF0", Repeat(Ac3_Frame(gains), 3),
         {{"dynrng", "0.00"}, {"dynrng/String", "0.00 dB"}, {"compr", "-6.02"}, {"compr/String", "-6.02 dB"},
          {"compr_Average", "-6.02"}, {"compr_Minimum", "-6.02"}, {"compr_Maximum", "-6.02"}, {"compr_Count", "3"},
          {"dynrng_Average", "0.00"}, {"dynrng_Count", "3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Fields(Parse_Every_Split(c.Input), c.Fields);
    }
}
