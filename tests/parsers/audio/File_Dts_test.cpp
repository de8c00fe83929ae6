// File_Dts with written streams: the core header and its extensions, the extension
// substream and its assets, population, timing and hostile input. Every stream is fed
// in every block size with the same result.
#include "parsers/audio/Dts_Test_Support.h"

#include "config/Options_Global.h"
#include "parsers/audio/Dts_Tables.h"

using namespace DtsTest;

namespace {

// A missing field gives a text instead of an exception, so a table can expect "(absent)" like any
// other value and a failure prints it.
std::string Get(const std::map<std::string, std::string>& fields, const std::string& key)
{
    const auto found = fields.find(key);
    return found == fields.end() ? "(absent)" : found->second;
}

// Key leaves out the "Audio/0/" prefix, which Expect_Fields adds; fields of the General stream
// cannot be checked this way.
struct Expected {
    const char* Key;
    const char* Value;
};

// Checks the listed fields only: one that is not listed may hold anything, so a field that must be
// missing has to be listed as "(absent)". Mismatches do not end the test, and each is reported
// with its key.
void Expect_Fields(const std::map<std::string, std::string>& fields, std::initializer_list<Expected> expected)
{
    for (const Expected& e : expected)
        EXPECT_EQ(Get(fields, std::string("Audio/0/") + e.Key), e.Value) << e.Key;
}

} // namespace

// Each case changes a few members of the default core frame and lists the fields that must follow.
// Where an extension adds channels, the expected text gives the extended count before the core's:
// one XCh channel on a 5.1 core reads "7 / 6".
TEST(Dts_Core, HeaderAndExtensionsGiveTheChannelFields)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Starts from a fresh default Core each time, so an edit made for one case cannot reach the
    // next.
    auto core = [](auto edit) {
        Core c;
        edit(c);
        return c;
    };
    // Fields refers to a list that lives as long as this array only because the array is
    // brace-initialised in place. Moving the cases into a std::vector would leave the copied lists
    // pointing at destroyed elements.
    const struct {
        const char* Name;
        Core Frame;
        std::initializer_list<Expected> Fields;
    } cases[] = {
        {"5.1 at RATE 15, HCRC present", core([](Core& c) { c.Crc = true; }),
         {{"Codec", "DTS"}, {"Channel(s)", "6"}, {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
          {"ChannelPositions/String2", "3/2/0.1"}, {"SamplingRate", "48000"}, {"BitRate", "754500"},
          {"BitRate_Mode", "CBR"}, {"BitDepth", "16"}, {"Format_Profile", "(absent)"}}},
        {"XCh 1 with the lowest PCMR bit", core([](Core& c) { c.Ext_Audio = true; c.Xch_Amode = 1; c.Pcmr = 1; }),
         {{"Format_Profile", "ES"}, {"Channel(s)", "7 / 6"},
          {"ChannelPositions", "Front: L C R, Side: L R, Back: C, LFE / Front: L C R, Side: L R, LFE"},
          {"ChannelPositions/String2", "3/2/1.1 / 3/2/0.1"}}},
        {"XCh AMODE 2", core([](Core& c) { c.Ext_Audio = true; c.Xch_Amode = 2; c.Lff = 0; }),
         {{"Channel(s)", "8 / 5"}, {"ChannelPositions/String2", "3/2/2.0 / 3/2/0"}}},
        {"EXT_AUDIO_ID 3: X96 then XCh",
         core([](Core& c) { c.Ext_Audio = true; c.Ext_Id = 3; c.X96 = true; c.Xch_Amode = 1; }),
         {{"Format_Profile", "96/24 / Core"}, {"Channel(s)", "7 / 6"}, {"SamplingRate", "48000"}}},
        {"EXT_AUDIO_ID 2 without X96 sync", core([](Core& c) { c.Ext_Audio = true; c.Ext_Id = 2; }),
         {{"Format_Profile", "(absent)"}, {"SamplingRate", "48000"}, {"Channel(s)", "6"}}},
        {"XXCH of value 2", core([](Core& c) { c.Ext_Audio = true; c.Ext_Id = 6; c.Xxch_Value = 2; }),
         {{"Channel(s)", "8 / 6"}}},
        {"AMODE 63 without LFE", core([](Core& c) { c.Amode = 63; c.Lff = 0; }),
         {{"Channel(s)", "8"}, {"ChannelPositions", "User defined"}, {"ChannelPositions/String2", "(absent)"}}},
        {"AMODE 63 with LFE", core([](Core& c) { c.Amode = 63; }),
         {{"Channel(s)", "8"}, {"ChannelPositions", "User defined, LFE"}, {"ChannelPositions/String2", ".1"}}},
        {"RATE 31, 24-bit", core([](Core& c) { c.Rate = 31; c.Pcmr = 6; c.Amode = 2; c.Lff = 0; }),
         {{"BitRate", "LossLess"}, {"Compression_Mode", "Lossless / Lossy"}, {"BitDepth", "24"},
          {"Channel(s)", "2"}, {"ChannelPositions", "Front: L R"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Fields(Parse_Every_Split(Repeat(Core_Frame(c.Frame), 3)), c.Fields);
    }
}

// Values that differ between substream and core are joined as "substream / core", such as "24 /
// 16" for the bit depth; equal ones appear once. In the two cases with a pair of assets the
// profile follows the later one: XBR then XLL gives MA, XLL then X96 gives HRA. Without static
// fields the core's own values remain.
TEST(Dts_Substream, AssetsAndDescriptorsGiveProfileAndChannels)
{
    QuorvintaTest::Global_Settings_Guard restore;
    auto hd = [](auto edit) {
        Substream s;
        edit(s);
        return s;
    };
    const Bytes core = Core_Frame(Core{});
    const struct {
        const char* Name;
        bool With_Core;
        Substream Frame;
        std::initializer_list<Expected> Fields;
    } cases[] = {
        {"core and XLL", true, Substream{},
         {{"Format_Profile", "MA / Core"}, {"Codec", "DTS-HD"}, {"Compression_Mode", "Lossless / Lossy"},
          {"BitRate_Mode", "VBR"}, {"Channel(s)", "8 / 6"}, {"BitDepth", "24 / 16"},
          {"ChannelPositions", "Front: L C R, Side: L R, Side: L R, Back: L R, LFE / Front: L C R, Side: L R, LFE"},
          {"ChannelPositions/String2", "3/2/2/2.1 / 3/2/0.1"}}},
        {"LBR alone", false, hd([](Substream& s) { s.Assets = {{Lbr_Sync, 92}}; }),
         {{"Format_Profile", "Express"}, {"Codec", "DTS"}, {"BitRate_Mode", "CBR"},
          // 48000 Hz x 121 bytes x 8 / (3 x 512 samples)
          {"BitRate", "30250"}, {"SamplingRate", "48000"}}},
        {"XBR then XLL", true, hd([](Substream& s) { s.Assets = {{Xbr_Sync, 20}, {Xll_Sync, 20}}; }),
         {{"Format_Profile", "MA / Core"}}},
        {"XLL then X96", true, hd([](Substream& s) { s.Assets = {{Xll_Sync, 20}, {X96_Sync, 20}}; }),
         {{"Format_Profile", "HRA / Core"}, {"Codec", "DTS-HD"}, {"BitRate_Mode", "CBR"}}},
        {"unknown asset", true, hd([](Substream& s) { s.Assets = {{0x11223344, 20}}; }),
         {{"Format_Profile", "HD / Core"}, {"Codec", "DTS"}}},
        {"no static fields", true, hd([](Substream& s) { s.Static_Fields = false; }),
         {{"Channel(s)", "6"}, {"BitDepth", "16"}, {"SamplingRate", "48000"}, {"BitRate", "754500"}}},
        {"nExtSSIndex 1, presentation mask 0b10", true,
         hd([](Substream& s) { s.Index = 1; s.Presentation_Masks = {2}; }),
         {{"Channel(s)", "8 / 6"}, {"BitDepth", "24 / 16"}}},
        {"two descriptors read at their sizes", true,
         hd([](Substream& s) {
             // The second descriptor differs from the default in channels, mask and resolution,
             // and the expected values are its own. They come out right only if the first
             // descriptor is stepped over at its exact size. Its 6 channels equal the core's,
             // hence a plain "6", while 20 bits against 16 give "20 / 16".
             Asset_Descriptor second;
             second.Channels = 6;
             second.Speaker_Mask = 0x000F;
             second.Bit_Resolution = 20;
             s.Descriptors = {Asset_Descriptor{}, second};
         }),
         {{"Channel(s)", "6"}, {"BitDepth", "20 / 16"}, {"ChannelPositions/String2", "3/2/0.1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The substream follows its core directly, and the pair is repeated as one unit; without a
        // core the substream stands alone.
        Bytes frame = c.With_Core ? core : Bytes{};
        Append(frame, Substream_Frame(c.Frame));
        Expect_Fields(Parse_Every_Split(Repeat(frame, 3)), c.Fields);
    }
}

// The position text and the count text are built from the same mask by separate functions, so each
// mask checks both. In the counts, the figure after the point takes in height speakers as well as
// LFE: 0xC000 has three high rear speakers and gives "0/0/0.3", while 0x1012 has only LFE2 there
// and gives ".1".
TEST(Dts_Substream, SpeakerMaskTexts)
{
    const struct {
        std::uint16_t Mask;
        const char* Positions;
        const char* Counts;
    } cases[] = {
        {0x000F, "Front: L C R, Side: L R, LFE", "3/2/0.1"},
        {0x084F, "Front: L C R, Side: L R, Side: L R, Back: L R, LFE", "3/2/2/2.1"},
        {0xC000, ", HiRear: L C R", "0/0/0.3"},
        {0x0080, ", High: C", "0/0/0.1"},
        {0x00A3, "Front: L C R, High: L C R", "3/0/0.3"},
        {0x1012, "Front: L R, Back: C, LFE2", "2/0/1.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuorvintaLib::DtsSpeakerMask_PositionText(c.Mask), c.Positions) << std::hex << c.Mask;
        EXPECT_EQ(QuorvintaLib::DtsSpeakerMask_CountText(c.Mask), c.Counts) << std::hex << c.Mask;
    }
}

TEST(Dts_Population, TwoFramesPopulateAtTheSecondAndTailsStayForTheNextBlock)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The speed has to be written before a parser is made: a new File_Dts already holds the budget
    // that goes with it, 32 at 0.5 and 2 at 0.2.
    QuorvintaLib::Global_Options().Write_ParseSpeed(0.5f);
    EXPECT_EQ(QuorvintaLib::File_Dts().Frame_Budget, 32u);
    // Two frames are far fewer than the budget of 32, yet the stream must be described from them.
    const Bytes two = Repeat(Core_Frame(Core{}), 2);
    const auto fields = Parse_Every_Split(two);
    EXPECT_EQ(Get(fields, "Audio/0/Channel(s)"), "6");

    // Junk that begins like a sync word but is none, before the stream: dropped byte by
    // byte without hiding the frame behind it.
    Bytes junk = {0x7F, 0xFE, 0x80, 0x01, 0x00, 0x1F, 0xFF, 0xE8, 0x00, 0x00};
    // The first real frame now starts at offset 10, so a search that moved on by whole words of
    // four bytes would miss it.
    Append(junk, two);
    EXPECT_EQ(Get(Parse_Every_Split(junk), "Audio/0/Channel(s)"), "6");

    QuorvintaLib::Global_Options().Write_ParseSpeed(0.2f);
    EXPECT_EQ(QuorvintaLib::File_Dts().Frame_Budget, 2u);
}

// Feeds one frame per block, with its time, and expects the duration to follow the samples: 94 x
// 512 / 48000 s is 1002.67 ms, reported as 1003. Worked out from the bytes at 754500 bit/s it
// would be about 1021, so the two ways cannot be confused.
TEST(Dts_Timing, ContainerTimesGiveTheFrameCount)
{
    QuorvintaTest::Global_Settings_Guard restore;
    QuorvintaTest::Ensure_Global_Defaults();
    // 94 frames of 16 blocks of 32 samples at 48 kHz (10.667 ms each, though their 1024
    // bytes at RATE's 754500 bit/s would last 10.857 ms), each block one frame with the
    // times a container gives.
    const Bytes frame = Core_Frame(Core{});
    // Declared before the parser, which is given its address, so that it is destroyed after it.
    QuorvintaLib::Options_PerFile config;
    QuorvintaLib::File_Dts dts;
    dts.Attach_Stream_Tables(nullptr, &config, nullptr);
    // The budget is far below the 94 frames fed; with Keep_Parsing set, the count must still reach
    // them all.
    dts.Frame_Budget = 2;
    dts.Keep_Parsing = true;
    dts.Feed_Start(QuorvintaLib::All_Ones);
    // The .0 matters: with integers 512 / 48000 would be 0 and every frame would get time 0.
    const double frame_ns = 512 / 48000.0 * 1e9;
    for (int i = 0; i < 94; ++i) {
        // Each time is computed from the index and then rounded, so rounding errors do not add up:
        // frame 1 is at 10666667 ns and frame 93 at 992000000 ns. The times are set before the
        // block they belong to is fed.
        dts.Frame_Info.Show_Time = dts.Frame_Info.Decode_Time = std::uint64_t(i * frame_ns + 0.5);
        dts.Feed_Bytes(frame.data(), frame.size());
    }
    dts.Feed_End();
    const auto fields = Fields_Of(QuorvintaTest::Dump_Streams(dts));
    EXPECT_EQ(Get(fields, "Audio/0/FrameCount"), "94");
    EXPECT_EQ(Get(fields, "Audio/0/Duration"), "1003"); // 94 x 10.667 ms
}

TEST(Dts_Hostile, DamagedStreamsEndSafely)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Works on its own copy of the bytes and overwrites from the given position; values that would
    // fall past the end are dropped, so the length never changes.
    auto with = [](Bytes b, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t v : bytes)
            if (at < b.size())
                b[at++] = v;
        return b;
    };
    // The header stores the frame size less one, so sizes 1 and 2 give the FSIZE values 0 and 1
    // named in the cases. Such a frame claims to be shorter than its own header, and a parser that
    // trusted it could creep or stall.
    Core tiny;
    tiny.Frame_Size = 1;
    Core two_bytes;
    two_bytes.Frame_Size = 2;
    Substream long_claim;
    long_claim.Long_Sizes = true;
    // Claims 1048575 bytes, far more than the input holds, so waiting for the whole element must
    // end with the input.
    long_claim.Frame_Size = 0xFFFFF;
    Substream big_header;
    // A header of 255 bytes in an element of 30: taking one from the other without a check would
    // wrap around in unsigned arithmetic.
    big_header.Header_Size = 255;
    big_header.Frame_Size = 30;
    Bytes assets_everywhere = Core_Frame(Core{});
    {
        Substream s;
        s.Assets = {{Xll_Sync, 200}};
        Bytes hd = Substream_Frame(s);
        // Fills the last 200 bytes with 50 copies of the sync word, most significant byte first,
        // so that a search for assets meets a new candidate every four bytes.
        for (std::size_t p = hd.size() - 200; p + 4 <= hd.size(); p += 4)
            for (int i = 0; i < 4; ++i)
                hd[p + i] = std::uint8_t(Xbr_Sync >> (24 - 8 * i));
        Append(assets_everywhere, hd);
    }
    Core xch_at_end;
    xch_at_end.Ext_Audio = true;
    xch_at_end.Xch_Amode = 1;
    // Position 1006 leaves 18 bytes of the 1024-byte frame for the extension block, so reading
    // beyond it would run into the next frame or off the end of the input.
    xch_at_end.Extension_At = 1024 - 14 - 4;
    const struct {
        const char* Name;
        Bytes Input;
    } cases[] = {
        {"FSIZE 0", Repeat(Core_Frame(tiny), 40)},
        {"FSIZE 1", Repeat(Core_Frame(two_bytes), 40)},
        {"substream size past a short file", Substream_Frame(long_claim)},
        {"header size beyond the element", Repeat(Substream_Frame(big_header), 2)},
        {"asset sync words at every position", Repeat(assets_everywhere, 3)},
        {"XCh block at the very end", Repeat(Core_Frame(xch_at_end), 3)},
        {"14-bit input of 7 bytes", {0x1F, 0xFF, 0xE8, 0x00, 0x07, 0xF0, 0xFC}},
        {"14-bit sync then nothing", with(Bytes(64, 0), 0, {0xFF, 0x1F, 0x00, 0xE8, 0xF0, 0x07})},
    };
    // Damaged input may cost the parser its trust sooner or later by the block size
    // (the framework's trust budget is per block): each split only has to end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (std::size_t block : QuorvintaTest::Split_Sizes(c.Input.size())) {
            const auto result = QuorvintaTest::Feed_In_Blocks(New_Dts, c.Input, block);
            EXPECT_NE(result.Status & QuorvintaLib::Status_Done, 0u) << block;
        }
    }
}

// Adds up the payload lengths in the event log and compares them with the size the conversion must
// give. Lost bytes make the sum too small, bytes sent twice make it too large.
TEST(Dts_Repacking, EveryConvertedByteReachesTheReceiverOnce)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7);
    // 14-bit words: 8 input bytes give 7; a block boundary inside a group holds its
    // bytes for the next block instead of dropping them.
    const Bytes core = Repeat(Core_Frame(Core{}), 3);
    const Bytes packed = Repack_14(core, true);
    // 0 feeds the input whole. 7 and 13 share no factor with the 8-byte group, so their boundaries
    // come to fall at every place within a group; 1 cuts after every byte.
    for (std::size_t block : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(13), std::size_t(4093)}) {
        SCOPED_TRACE(block);
        const auto result = QuorvintaTest::Feed_In_Blocks(New_Dts, packed, block);
        std::uint64_t delivered = 0;
        std::istringstream lines(result.Events);
        for (std::string line; std::getline(lines, line);) {
            // The 8 added below is the length of " length=", leading space included; the number is
            // read up to the first character that is not a digit.
            const std::size_t at = line.find(" length=");
            if (line.rfind("payload v3", 0) == 0 && at != std::string::npos) // one layout of each
                delivered += std::stoull(line.substr(at + 8));
        }
        // Dividing first leaves out an incomplete last group: 23 bytes would count as two groups
        // and give 14.
        EXPECT_EQ(delivered, packed.size() / 8 * 7);
        EXPECT_EQ(Get(Fields_Of(result.Streams), "Audio/0/Channel(s)"), "6");
    }
}
