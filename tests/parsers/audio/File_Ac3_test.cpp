// File_Ac3 with written streams: the AC-3 and E-AC-3 fields, frame timing, population,
// the concluding figures, seeking, demux cutting and hostile input. Every stream is fed
// in every block size with the same result; AC-3 streams also byte-swapped.
#include "parsers/audio/Ac3_Test_Support.h"

#include <sstream>

#include "config/Field_Index.h"
#include "config/Options_Global.h"

using namespace Ac3Test;
using QuorvintaLib::File_Ac3;

namespace {

// Starts from the default frame, 5.1 at 384 kbit/s and 48 kHz, so a row names only what it
// changes. The lambda is passed as a plain function pointer and so cannot capture.
Ac3 With(void (*edit)(Ac3&))
{
    Ac3 a;
    edit(a);
    return a;
}

Eac3 With_E(void (*edit)(Eac3&))
{
    Eac3 e;
    edit(e);
    return e;
}

// The show time reached after the last frame, in nanoseconds.
std::string Show_Time(const QuorvintaLib::File__Analyze& parser)
{
    return "show=" + std::to_string(parser.Frame_Info.Show_Time) + "\n";
}

// Reads the number after the first "key=" in the text; stoull stops at the first character that is
// no digit. A missing key gives the largest 64-bit value, so the comparison fails instead of an
// exception ending the test. The key also matches as the tail of a longer name, so it must be
// distinctive.
std::uint64_t Value_After(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key + "=");
    return at == std::string::npos ? ~0ull : std::stoull(text.substr(at + key.size() + 1));
}

} // namespace

TEST(Ac3_Syncframe, HeaderFieldsGiveTheStreamInBothByteOrders)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const struct {
        const char* Name;
        Ac3 Frame;
        std::initializer_list<Expected> Fields;
    } cases[] = {
        {"5.1 at 384 kbit/s", Ac3{},
         {{"General/0/Format", "AC-3"}, {"Format", "AC-3"}, {"Codec", "AC3"}, {"BitDepth", "16"},
          {"SamplingRate", "48000"}, {"BitRate", "384000"}, {"BitRate_Mode", "CBR"}, {"Channel(s)", "6"},
          {"ChannelPositions", "Front: L C R, Side: L R, LFE"}, {"ChannelPositions/String2", "3/2/0.1"},
          {"Format_Settings_ModeExtension", "CM (complete main)"}, {"bsid", "8"}, {"dsurmod", "(absent)"}}},
        {"acmod 2 with LFE", With([](Ac3& a) { a.Acmod = 2; }),
         {{"Channel(s)", "3"}, {"ChannelPositions", "Front: L R, LFE"}, {"ChannelPositions/String2", "2/0/0.1"},
          {"dsurmod", "0"}, {"Format_Profile", "(absent)"}}},
        {"acmod 2 Dolby Surround", With([](Ac3& a) { a.Acmod = 2; a.Lfeon = false; a.Dsurmod = 2; }),
         {{"Channel(s)", "2"}, {"ChannelPositions/String2", "2/0/0"}, {"Format_Profile", "Dolby Digital"},
          {"Codec_Profile", "Dolby Digital"}, {"dsurmod", "2"}, {"dsurmod/String", "Dolby Surround encoded"}}},
        {"acmod 0 dual mono, voice over", With([](Ac3& a) { a.Acmod = 0; a.Lfeon = false; a.Bsmod = 7; }),
         {{"Format_Settings_Mode", "Dual Mono"}, {"Format_Settings_ModeExtension", "VO (voice over)"},
          {"Channel(s)", "2"}}},
        {"acmod 4 text with three spaces", With([](Ac3& a) { a.Acmod = 4; a.Lfeon = false; }),
         {{"ChannelPositions", "Front: L R,   Side: C"}, {"ChannelPositions/String2", "2/1/0"}}},
        {"32 kHz, 640 kbit/s", With([](Ac3& a) { a.Fscod = 2; a.Frmsizecod = 36; }),
         {{"SamplingRate", "32000"}, {"BitRate", "640000"}}},
        {"44.1 kHz odd frmsizecod", With([](Ac3& a) { a.Fscod = 1; a.Frmsizecod = 29; }),
         {{"SamplingRate", "44100"}, {"BitRate", "384000"}}},
        // Optional fields before the audio block keep dynrng on the right bits.
        {"audprodie, langcode, timecod1 and addbsi before dynrng", With([](Ac3& a) {
             // These options push dynrng back in the header: a reader that skips one of them, or
             // takes the wrong length for it, reads the gain from other bits.
             a.Audprodie = true;
             a.Langcode = true;
             a.Timecod1e = true;
             a.Addbsie = true;
             // addbsil is one less than the number of bytes that follow, so 3 means four bytes of
             // additional information to step over.
             a.Addbsil = 3;
             a.Dynrnge = true;
             // The top three bits of 0x40 are 2, worth (2 + 1) × 6.02 = 18.06 dB, and the zero
             // mantissa stands for 0.5, or -6.02 dB: together 12.04.
             a.Dynrng = 0x40;
             a.Compre = true;
             // compr has a four-bit signed exponent: 0xF is -1 and gives (-1 + 1) × 6.02 = 0 dB,
             // and the zero mantissa adds -6.02.
             a.Compr = 0xF0;
         }),
         {{"dynrng", "12.04"}, {"dynrng/String", "12.04 dB"}, {"compr", "-6.02"}, {"compr/String", "-6.02 dB"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes stream = Repeat(Ac3_Frame(c.Frame), 3);
        const Fields big = Parse_Every_Split(stream);
        Expect_Fields(big, c.Fields);
        EXPECT_EQ(Get(big, "Audio/0/Format_Settings_Endianness"), "Big");
        // Swapping each pair of bytes must change nothing but the reported endianness. That one
        // field is checked and then set to Big, so the whole maps can be compared and any other
        // difference shows.
        Fields little = Parse_Every_Split(Swap_16(stream));
        EXPECT_EQ(Get(little, "Audio/0/Format_Settings_Endianness"), "Little");
        little["Audio/0/Format_Settings_Endianness"] = "Big";
        EXPECT_EQ(little, big);
    }
}

TEST(Ac3_Syncframe, Eac3HeaderFieldsGiveTheStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A frame has (frmsiz + 1) × 2 bytes and 256 samples per block. With frmsiz 767 and six blocks
    // that is 1536 bytes in 1536 samples, or 384000 bit/s at 48 kHz; with frmsiz 63 and one block,
    // 128 bytes in 256 samples, again 192000. A dependent substream alone gives the format but no
    // channel fields.
    const struct {
        const char* Name;
        Eac3 Frame;
        std::initializer_list<Expected> Fields;
    } cases[] = {
        {"stereo at 192 kbit/s", Eac3{},
         {{"Format", "E-AC-3"}, {"Codec", "AC3+"}, {"BitRate", "192000"}, {"BitRate_Mode", "CBR"},
          {"SamplingRate", "48000"}, {"Channel(s)", "2"}, {"ChannelPositions", "Front: L R"},
          {"dialnorm", "-27"}, {"dynrng", "(absent)"}, {"dynrng_Count", "(absent)"}, {"bsid", "16"}}},
        {"frmsiz 767, six blocks", With_E([](Eac3& e) { e.Frmsiz = 767; }), {{"BitRate", "384000"}}},
        {"32 kHz", With_E([](Eac3& e) { e.Fscod = 2; }), {{"SamplingRate", "32000"}}},
        // 768-byte frames of 1536 samples at 22050 Hz: 88200 bit/s, not the 48 kHz rate.
        {"fscod 3 with fscod2 1", With_E([](Eac3& e) { e.Fscod = 3; e.Fscod2 = 1; }),
         {{"SamplingRate", "22050"}, {"BitRate", "88200"}}},
        {"one block per frame", With_E([](Eac3& e) { e.Numblkscod = 0; e.Frmsiz = 63; }), {{"BitRate", "192000"}}},
        {"5.1 with compr", With_E([](Eac3& e) { e.Acmod = 7; e.Lfeon = true; e.Compre = true; e.Compr = 0xF0; }),
         {{"Channel(s)", "6"}, {"ChannelPositions", "Front: L C R, Side: L R, LFE"}, {"compr", "-6.02"},
          {"compr_Count", "3"}, {"dynrng", "(absent)"}}},
        {"dependent substream with a channel map",
         With_E([](Eac3& e) { e.Strmtyp = 1; e.Chanmape = true; e.Chanmap = 0x8000; }),
         {{"Format", "E-AC-3"}, {"Channel(s)", "(absent)"}, {"ChannelPositions", "(absent)"}}},
        {"dual mono", With_E([](Eac3& e) { e.Acmod = 0; }), {{"Format_Profile", "Dual Mono"}, {"Channel(s)", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Fields(Parse_Every_Split(Repeat(Eac3_Frame(c.Frame), 3)), c.Fields);
    }
}

// Samples per frame are 256 per block, at the rate of fscod or of fscod2's half rate;
// the concluding figures at parse speed 1 use the same.
TEST(Ac3_Timing, FramesLastTheirBlocksAtTheirRate)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1);
    // Frame_Ns is cut to whole nanoseconds: 1536 samples at 44.1 kHz last 34829931.97, kept as
    // 34829931. Duration is rounded to the nearest millisecond: four frames of two blocks last
    // 42.67 ms and give 43.
    const struct {
        const char* Name;
        Bytes Frame;
        std::uint64_t Frame_Ns;
        const char* Sampling_Count; // for 4 frames
        const char* Duration;
    } cases[] = {
        {"AC-3 at 48 kHz", Ac3_Frame(Ac3{}), 32000000, "6144", "128"},
        {"AC-3 at 44.1 kHz", Ac3_Frame(With([](Ac3& a) { a.Fscod = 1; })), 34829931, "6144", "139"},
        {"E-AC-3, 1 block", Eac3_Frame(With_E([](Eac3& e) { e.Numblkscod = 0; e.Frmsiz = 63; })), 5333333, "1024",
         "21"},
        {"E-AC-3, 2 blocks", Eac3_Frame(With_E([](Eac3& e) { e.Numblkscod = 1; e.Frmsiz = 127; })), 10666666,
         "2048", "43"},
        {"E-AC-3, 3 blocks", Eac3_Frame(With_E([](Eac3& e) { e.Numblkscod = 2; e.Frmsiz = 191; })), 16000000,
         "3072", "64"},
        {"E-AC-3 at 24 kHz", Eac3_Frame(With_E([](Eac3& e) { e.Fscod = 3; e.Fscod2 = 0; })), 64000000, "6144",
         "256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto result = Run_Every_Split(Repeat(c.Frame, 4), nullptr, Show_Time);
        // The show time is a sum of frame durations already cut to whole nanoseconds. At 44.1 kHz
        // four of them make 139319724, where one division over all the samples would give
        // 139319727.
        EXPECT_EQ(Value_After(result.Streams, "show"), 4 * c.Frame_Ns);
        const Fields fields = Fields_Of(result.Streams);
        Expect_Fields(fields, {{"FrameCount", "4"}, {"SamplingCount", c.Sampling_Count}, {"Duration", c.Duration}});
    }
}

// A child counts frames by their own duration: 29 frames at 44.1 kHz (34.83 ms each)
// are 29 frames, not the 32 of 32-ms frames.
TEST(Ac3_Timing, ChildCountsFramesOfItsRate)
{
    QuorvintaTest::Global_Settings_Guard restore;
    QuorvintaLib::Options_PerFile config;
    QuorvintaLib::File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    const Bytes frame = Ac3_Frame(With([](Ac3& a) { a.Fscod = 1; }));
    parent.Feed_Start(frame.size() * 29);
    File_Ac3 child;
    // The small budget lets the child populate long before the 29th frame, so the final count
    // cannot simply be the budget.
    child.Frame_Budget = 2;
    File_Ac3::Feed_Start_Child(&child, &parent, frame.size() * 29);
    for (std::uint64_t i = 0; i < 29; ++i) {
        // Multiplying before dividing keeps the rounding loss of each time stamp below one
        // nanosecond, instead of adding it up frame by frame. The largest product, 28 ×
        // 1536000000000, is far inside 64 bits.
        child.Frame_Info_Next.Decode_Time = child.Frame_Info_Next.Show_Time = i * 1536000000000ull / 44100;
        File_Ac3::Feed_Bytes_Child(&child, &parent, frame.data(), frame.size());
    }
    // The arguments are the other way round from the two feed calls above: here the parent comes
    // first. The fields are read after this call because the concluding figures are under test.
    File_Ac3::Conclude_Child(&parent, &child);
    EXPECT_EQ(child.Read_Field(QuorvintaLib::Stream_Audio, 0,
                               std::int32_t(QuorvintaLib::Field_Audio::FrameCount)).Encode_Utf8(), "29");
    // 29 frames of 34.83 ms make 1010 ms. Divided by 32 ms that is 31.6, which is where a wrong
    // count of 32 would come from.
    EXPECT_EQ(child.Read_Field(QuorvintaLib::Stream_Audio, 0,
                               std::int32_t(QuorvintaLib::Field_Audio::Duration)).Encode_Utf8(), "1010");
}

TEST(Ac3_Population, BudgetLastFrameAndEstimatedFigures)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(0.5f);
    // The only frame ends at the file end: populated there, with a budget of 32.
    {
        const Bytes one = Ac3_Frame(Ac3{});
        QuorvintaLib::Options_PerFile config;
        File_Ac3 parser;
        // An assertion that stops the test, because with a default budget of 1 the single frame
        // would populate the parser anyway and the checks below would prove nothing.
        ASSERT_EQ(parser.Frame_Budget, 32u);
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Feed_Start(one.size());
        parser.Feed_Bytes(one.data(), one.size());
        EXPECT_TRUE(parser.Is_Populated());
        // The budget has come down from 32 to the one frame the file holds.
        EXPECT_EQ(parser.Frame_Budget, 1u);
    }
    // A constant frame size gives the figures from the file size; with a second frame size
    // the parser estimates nothing (what the framework derives from the last bit rate
    // stays, not a count from the first frame size).
    const Bytes cbr = Repeat(Ac3_Frame(Ac3{}), 40);
    // At 384 kbit/s and 48 kHz a frame has 1536 bytes and also 1536 samples, so the stream size
    // and the sample count are both 40 × 1536 = 61440. The duration is 40 × 32 ms.
    Expect_Fields(Parse_Every_Split(cbr),
                  {{"FrameCount", "40"}, {"Duration", "1280"}, {"StreamSize", "61440"}, {"SamplingCount", "61440"}});
    Bytes variable = Repeat(Ac3_Frame(Ac3{}), 10);
    Append(variable, Repeat(Ac3_Frame(With([](Ac3& a) { a.Frmsizecod = 30; })), 10));
    const Fields fields = Parse_Every_Split(variable);
    // The ten frames of 1536 bytes and ten of 1792 make 33280 bytes. Dividing by the first frame
    // size gives 21 whole frames, and 21 × 1536 = 32256 is the figure that such a wrong estimate
    // would put in both fields.
    EXPECT_NE(Get(fields, "Audio/0/StreamSize"), "32256");
    EXPECT_NE(Get(fields, "Audio/0/SamplingCount"), "32256");
}

// Garbage before the first frame is scanned over; in a WAVE file more than 100 such
// bytes are the stream's delay.
TEST(Ac3_Population, LeadingBytesAndTheWaveDelay)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes frames = Repeat(Ac3_Frame(Ac3{}), 3);
    // 100 is the largest lead that still gives no delay, and the odd 7 puts the first frame off a
    // 16-bit boundary.
    for (std::size_t lead : {std::size_t(7), std::size_t(100), std::size_t(480)}) {
        SCOPED_TRACE(lead);
        Bytes input(lead, 0x5A);
        Append(input, frames);
        Expect_Fields(Parse_Every_Split(input), {{"Format", "AC-3"}, {"Delay", "(absent)"}});
        // The same bytes are parsed again with the WAVE flag set, since without it even 480
        // leading bytes must leave Delay absent.
        const Fields wave = Parse_Every_Split(input, [](File_Ac3& p) { p.From_Wave = true; });
        // 480 bytes at 384 kbit/s are 10 ms.
        Expect_Fields(wave, {{"Delay", lead > 100 ? "10" : "(absent)"},
                             {"Delay_Source", lead > 100 ? "Stream" : "(absent)"}});
    }
}

// Without an index only the start can be found: a request for it restarts at offset 0
// and is done; any other is refused.
TEST(Ac3_Seek, OnlyTheStartIsServed)
{
    // The offset 3072 is exactly where the third frame starts and is still refused, as is the
    // unknown method 7 even with the value 0.
    const struct {
        std::uint64_t Method, Value;
        int Answer;
    } cases[] = {
        {QuorvintaLib::Seek_Byte_Offset, 0, 1},     {QuorvintaLib::Seek_Permyriad, 0, 1},
        {QuorvintaLib::Seek_Time_Ns, 0, 1},         {QuorvintaLib::Seek_Frame_Number, 0, 1},
        {QuorvintaLib::Seek_Byte_Offset, 3072, -1}, {QuorvintaLib::Seek_Permyriad, 5000, -1},
        {QuorvintaLib::Seek_Time_Ns, 500000000, -1}, {QuorvintaLib::Seek_Frame_Number, 10, -1},
        {7, 0, -1},
    };
    const Bytes stream = Repeat(Ac3_Frame(Ac3{}), 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Method) + "/" + std::to_string(c.Value));
        QuorvintaLib::Options_PerFile config;
        File_Ac3 parser;
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Feed_Start(stream.size());
        // 3000 bytes end inside the second 1536-byte frame, so the request arrives in the middle
        // of parsing.
        parser.Feed_Bytes(stream.data(), 3000);
        EXPECT_EQ(parser.Serve_Seek_Request(c.Method, c.Value, 0), c.Answer);
        // All_Ones means that no position is wanted. A refused request has to leave it so, because
        // 0 is itself a real position to restart from.
        EXPECT_EQ(parser.Wanted_Position, c.Answer == 1 ? 0 : QuorvintaLib::All_Ones);
    }
}

TEST(Ac3_Demux, TrueHDWithCoreCutsEachFrameWithTheUnitAfterIt)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7);
    const Bytes core = Ac3_Frame(With([](Ac3& a) { a.Frmsizecod = 36; }));
    Major_Sync sync;
    Bytes stream;
    for (int i = 0; i < 6; ++i) {
        Append(stream, core);
        // Every second unit has no major sync, so the cut must also work for units that follow on
        // from an earlier one.
        Append(stream, Access_Unit(120, i % 2 == 0 ? &sync : nullptr));
    }
    const auto set = [](File_Ac3& p) {
        p.Cut_Frames = true;
        p.Demux_Level = 2;
    };
    const auto result = Run_Every_Split(stream, set);
    std::vector<std::uint64_t> lengths;
    std::istringstream lines(result.Events);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("payload v3", 0) == 0)
            lengths.push_back(Value_After(line, "length"));
    // Comparing the whole list checks the number of cuts as well as their size: six payloads of
    // 2560 + 120 = 2680 bytes, not twelve with frame and unit apart.
    EXPECT_EQ(lengths, std::vector<std::uint64_t>(6, core.size() + 120));
}

TEST(Ac3_Hostile, DamagedHeadersEndWithoutAStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::vector<std::pair<const char*, Bytes>> cases;
    for (unsigned frmsizecod = 54; frmsizecod < 64; ++frmsizecod) {
        Bytes b = {0x0B, 0x77, 0, 0, std::uint8_t(frmsizecod), 0x40, 0, 0};
        // The filler repeats the first byte of the sync word, so each later offset looks like the
        // start of one and the scan has to reject them all.
        b.resize(600, 0x0B);
        cases.emplace_back("frmsizecod 54 to 63", b);
    }
    // The top two bits hold fscod 3. The code 28 below them is a valid frame size, so the sampling
    // rate code alone makes this header bad. The 0x77 filler repeats the second sync byte.
    Bytes fscod3 = {0x0B, 0x77, 0, 0, 0xC0 | 28, 0x40, 0, 0};
    fscod3.resize(600, 0x77);
    cases.emplace_back("fscod 3 in AC-3", fscod3);
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        const auto result = Run_Every_Split(input);
        EXPECT_EQ(result.Streams.find("stream 2/"), std::string::npos);
    }
}

TEST(Ac3_Hostile, TrueHDDamageIsSkipped)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Major_Sync sync;
    struct Case {
        const char* Name;
        Bytes Input;
    };
    std::vector<Case> cases;
    // Sync words of bsid 9 and 10 after a major sync: not frames.
    for (std::uint8_t bsid : {9, 10}) {
        Bytes b = Access_Unit(80, &sync);
        for (int i = 0; i < 8; ++i) {
            // bsid is the top five bits of the sixth byte, hence the shift by 3. The padding gives
            // each false frame the same 80 bytes as the real unit before it.
            Bytes fake = {0x0B, 0x77, 0x01, 0x00, 0x00, std::uint8_t(bsid << 3), 0, 0};
            fake.resize(80, 0);
            Append(b, fake);
        }
        cases.push_back({"bsid 9 or 10", b});
    }
    // The length counts 16-bit words, so 0 and 1 are both shorter than the 4-byte header. Taken
    // literally, a length of 0 would never move the parser forward. The intact unit at the end
    // gives it something to find again.
    for (std::size_t words : {0, 1}) {
        Bytes b = Access_Unit(80, &sync);
        for (int i = 0; i < 20; ++i)
            Append(b, Bytes{std::uint8_t(0xF0), std::uint8_t(words), 0, 0});
        Append(b, Access_Unit(80, &sync));
        cases.push_back({"access_unit_length 0 or 1", b});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Fields fields = Parse_Every_Split(c.Input);
        // A false sync word taken for a core frame would turn this into the two-part value TrueHD
        // / AC-3, so the plain name also proves that none was accepted.
        EXPECT_EQ(Get(fields, "Audio/0/Format"), "TrueHD");
    }
}
