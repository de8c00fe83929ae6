// AAC streams made by the writer, each fed in every block size: ADTS synchronisation,
// bit-rate modes and rates, the frame budget by parse speed, LOAS/LATM elements, ADIF
// files, and the program config element with its channel texts, refusals and the
// HE-AAC rewrites.
#include "parsers/audio/Aac_Test_Support.h"

using namespace AacTest;

namespace {

// ADTS frames of the given sizes, headers included.
Bytes Repeat_Frames(const Adts& a, const std::vector<unsigned>& frame_sizes)
{
    // The 7 bytes taken off each size are the ADTS header without a CRC, so a size of 10 gives a
    // 3-byte data block. Sizes are unsigned: one below 7 would wrap round to a huge block.
    Bytes out;
    for (unsigned size : frame_sizes)
        Append(out, Adts_Frame(a, Data_Block(size - 7)));
    return out;
}

// Puts the frame count into the text compared between splits. The closing newline matters to the
// search in FrameBudgetByParseSpeed: without it "frames=2" would also match "frames=256".
std::string Frames_Counted(const QuorvintaLib::File__Analyze& parser)
{
    return "frames=" + std::to_string(parser.Frame_Count) + "\n";
}

} // namespace

TEST(Aac_Adts, OneFrameAloneOrBeforeAnId3v1TagSynchronises)
{
    const Bytes frame = Adts_Frame(Adts{}, Fill_Block(20));
    Expect_Fields(Parse_Every_Split(frame), {{"General/0/Format", "ADTS"}, {"Format", "AAC"}, {"Channel(s)", "2"}});
    Bytes tagged = frame;
    // An ID3v1 tag is 128 bytes, begins with "TAG" and ends the file; after the one title byte the
    // rest stays zero.
    Bytes tag(128, 0);
    tag[0] = 'T', tag[1] = 'A', tag[2] = 'G', tag[3] = 'X';
    Append(tagged, tag);
    Expect_Fields(Parse_Every_Split(tagged, 4), {{"General/0/Format", "ADTS"}, {"Format", "AAC"}});
}

TEST(Aac_Adts, HeaderFields)
{
    Adts mpeg2;
    mpeg2.Mpeg2 = true;
    mpeg2.Channels = 7;
    mpeg2.Sampling_Index = 3;
    // The four frames are equal in size and still give VBR: the mode comes from the header, whose
    // Fullness is left at its default here. The next case sets it and gets CBR.
    Expect_Fields(Parse_Every_Split(Repeat_Frames(mpeg2, {10, 10, 10, 10})),
                  {{"Format_Version", "Version 2"}, {"Channel(s)", "7"}, {"ChannelPositions/String2", "3/2/2.1"},
                   {"SamplingRate", "48000"}, {"Format_Profile", "LC"}, {"Codec", "AAC LC"}, {"BitRate_Mode", "VBR"}});
    // A constant-rate header: the mean frame x 8 x rate / 1024 (371.5 bytes at 44100 Hz).
    Adts cbr;
    cbr.Fullness = 0x100;
    // Sizes one byte apart (0.3 %) stay within the 2 % tolerance, so the header's constant rate
    // stands: 371.5 x 8 x 44100 / 1024 = 127993.4, written as 127993.
    const Fields fields = Parse_Every_Split(Repeat_Frames(cbr, {371, 372, 371, 372}));
    Expect_Fields(fields, {{"BitRate_Mode", "CBR"}, {"BitRate", "127993"}});
}

TEST(Aac_Adts, BitRateModeFromFrameSizes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Adts cbr_header;
    cbr_header.Fullness = 0x100;
    // Sizes more than 2 % apart are variable whatever the header says.
    Expect_Fields(Parse_Every_Split(Repeat_Frames(cbr_header, {100, 200, 100})), {{"BitRate_Mode", "VBR"},
                                                                                   {"BitRate_Minimum", "(absent)"}});
    restore.With_Parse_Speed(1);
    // At parse speed 1 the extremes at the stream's own rate: bytes x 8 x 24000 / 1024.
    Adts low = cbr_header;
    // Index 6 is 24000 Hz, which makes the extremes exact: 18750 for 100 bytes and 37500 for 200.
    // A rate fixed at 48000 Hz would double both.
    low.Sampling_Index = 6;
    // The strings behind c_str() are temporaries that live until the end of this statement, so the
    // pointers hold for the call but would dangle in a list stored beforehand.
    Expect_Fields(Parse_Every_Split(Repeat_Frames(low, {100, 200, 100})),
                  {{"BitRate_Mode", "VBR"}, {"BitRate_Minimum", std::to_string(100 * 8 * 24000 / 1024).c_str()},
                   {"BitRate_Maximum", std::to_string(200 * 8 * 24000 / 1024).c_str()}});
    // Equal LATM frames (no mode in their headers) are constant only at parse speed 1.
    Asc lc;
    Bytes latm;
    // The last argument is false, so each of the four elements carries its configuration and can
    // be read by itself.
    for (int i = 0; i < 4; ++i)
        Append(latm, Loas_Frame(Audio_Mux_Element(lc, Fill_Block(8), false)));
    // Still at parse speed 1, set above for the extremes; the order of the checks in this test
    // matters.
    Expect_Fields(Parse_Every_Split(latm), {{"BitRate_Mode", "CBR"}});
    restore.With_Parse_Speed(0.5f);
    // The same bytes at a lower speed leave the mode out; they do not turn it into VBR.
    Expect_Fields(Parse_Every_Split(latm), {{"BitRate_Mode", "(absent)"}});
}

TEST(Aac_Adts, FrameBudgetByParseSpeed)
{
    // 300 frames exceed the largest budget, 128, so the parser has to stop early at each speed:
    // 128 frames are 3840 of the 9000 bytes.
    const Bytes stream = Repeat_Frames(Adts{}, std::vector<unsigned>(300, 30));
    // The first element is spelled out as a pair so that the bare braces after it take its type.
    for (const auto& [speed, frames] : {std::pair<float, int>{0.5f, 128}, {0.3f, 32}, {0.1f, 2}}) {
        SCOPED_TRACE(speed);
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        const auto result = QuorvintaTest::Expect_Same_For_Every_Split(Maker(0), stream, nullptr, Frames_Counted);
        EXPECT_NE(result.Text().find("frames=" + std::to_string(frames) + "\n"), std::string::npos);
        // The rest of the audio is jumped over.
        EXPECT_LT(result.Bytes_Parsed, stream.size());
    }
}

TEST(Aac_Adts, ATrailingFfIsKeptForTheNextBlock)
{
    // None of these ten bytes is 0xFF, so the first possible syncword is that of the first frame,
    // at offset 10.
    Bytes stream = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x00, 0x11, 0x22};
    Append(stream, Repeat_Frames(Adts{}, {20, 20, 20, 20, 20}));
    // Blocks of 11 bytes: the first ends with the 0xFF of the first header.
    const auto whole = QuorvintaTest::Feed_In_Blocks(Maker(0), stream, 0);
    // The 12-bit syncword is thus cut after its first 8 bits. If the parser dropped the last byte
    // of the block as junk, it would miss the first frame and the two texts would differ.
    const auto split = QuorvintaTest::Feed_In_Blocks(Maker(0), stream, 11);
    EXPECT_EQ(QuorvintaTest::First_Difference(whole.Text(), split.Text()), "");
    // Two parses that both found nothing would also compare equal, so the format is checked as
    // well.
    Expect_Fields(Fields_Of(split.Streams), {{"Format", "AAC"}});
}

TEST(Aac_Latm, FirstElementWithoutConfigurationIsPassedOver)
{
    Asc lc;
    lc.Sampling_Index = 3;
    // True means that the element refers to an earlier configuration, and here there is none yet.
    // In the loop below i > 0 gives false, true, true: the second element brings the configuration
    // and the last two reuse it.
    Bytes latm = Loas_Frame(Audio_Mux_Element(lc, Fill_Block(8), true));
    for (int i = 0; i < 3; ++i)
        Append(latm, Loas_Frame(Audio_Mux_Element(lc, Fill_Block(8), i > 0)));
    Expect_Fields(Parse_Every_Split(latm), {{"General/0/Format", "LATM"}, {"Format", "AAC"}, {"Format_Profile", "LC"},
                                            {"SamplingRate", "48000"}, {"Channel(s)", "2"}});
}

TEST(Aac_Adif, HeaderAndProgramConfigElement)
{
    Pce stereo;
    stereo.Front = {true};
    // The first argument marks a variable rate, for which the 128000 of the header is a ceiling
    // and goes to BitRate_Maximum. In the constant file below, the header's figure is the bit rate
    // itself.
    const Bytes adif = Adif_File(true, 128000, stereo, {Fill_Block(6)});
    Expect_Fields(Parse_Every_Split(adif), {{"General/0/Format", "ADIF"}, {"General/0/OverallBitRate_Mode", "VBR"},
                                            {"BitRate_Mode", "VBR"}, {"BitRate_Maximum", "128000"},
                                            {"Channel(s)", "2"}, {"Format_Profile", "LC"}, {"MuxingMode", "ADIF"}});
    const Fields constant = Parse_Every_Split(Adif_File(false, 96000, stereo, {Fill_Block(6)}));
    Expect_Fields(constant, {{"General/0/OverallBitRate_Mode", "CBR"}, {"BitRate_Mode", "CBR"}, {"BitRate", "96000"}});
    EXPECT_NE(Get(constant, "General/0/HeaderSize"), "(absent)");
    // Handed over as ADIF without the signature: never recognised.
    EXPECT_EQ(Get(Parse_Every_Split(Repeat_Frames(Adts{}, {20, 20, 20, 20}), 3), "General/0/Format"), "(absent)");
}

// The header waits for its whole first raw data block; read again only as the bytes at
// hand grow, it still gives every split what the whole file gives.
TEST(Aac_Adif, LongFirstBlockInSmallBlocks)
{
    Pce stereo;
    stereo.Front = {true};
    // The comment lies in the header, which may be read several times; a text added at each
    // reading would show as more than "long".
    stereo.Comment = {'l', 'o', 'n', 'g'};
    const Bytes adif = Adif_File(true, 128000, stereo, {Data_Block(300), Fill_Block(6)});
    const Fields fields = Parse_Every_Split(adif);
    Expect_Fields(fields, {{"General/0/Format", "ADIF"}, {"General/0/Comment", "long"}, {"Channel(s)", "2"}});
    EXPECT_NE(Get(fields, "General/0/HeaderSize"), "(absent)");
}

// A header put off while the bytes grew is still read when the parse is concluded short
// of its input end: a container's stream given in small chunks and concluded before its
// stated size, or a file whose reading stopped before its end. Each start of the file
// given whole and given in small chunks gives the same fields.
TEST(Aac_Adif, HeaderPutOffIsReadAtAConclusionShortOfTheEnd)
{
    Pce stereo;
    stereo.Front = {true};
    stereo.Comment = {'l', 'o', 'n', 'g'};
    const Bytes adif = Adif_File(true, 128000, stereo, {Data_Block(300), Fill_Block(6)});
    const std::uint64_t stated = adif.size() * 2;
    // The fields of the first `given` bytes in chunks, fed through a parent as its child or
    // straight to the parser, and concluded short of the stated size.
    const auto run = [&](bool as_child, std::size_t given, std::size_t chunk) {
        QuorvintaTest::Ensure_Global_Defaults();
        QuorvintaLib::Options_PerFile config;
        QuorvintaLib::File__Analyze parent;
        parent.Attach_Stream_Tables(nullptr, &config, nullptr);
        QuorvintaLib::File_Aac aac;
        if (as_child) {
            parent.Feed_Start(stated);
            QuorvintaLib::File__Analyze::Feed_Start_Child(&aac, &parent, stated);
        } else {
            aac.Attach_Stream_Tables(nullptr, &config, nullptr);
            aac.Feed_Start(stated);
        }
        for (std::size_t at = 0; at < given && !aac.Is_Done(); at += chunk) {
            const std::size_t length = std::min(chunk, given - at);
            if (as_child)
                QuorvintaLib::File__Analyze::Feed_Bytes_Child(&aac, &parent, adif.data() + at, length);
            else
                aac.Feed_Bytes(adif.data() + at, length);
        }
        if (as_child)
            QuorvintaLib::File__Analyze::Conclude_Child(&parent, &aac);
        else
            aac.Feed_End();
        return Fields_Of(QuorvintaTest::Dump_Streams(aac));
    };
    for (bool as_child : {true, false}) {
        SCOPED_TRACE(as_child ? "child" : "alone");
        EXPECT_EQ(Get(run(as_child, adif.size(), adif.size()), "General/0/Comment"), "long");
        for (std::size_t given = 4; given <= 48; ++given) {
            const Fields whole = run(as_child, given, given);
            for (std::size_t chunk = 1; chunk <= 12; ++chunk) {
                SCOPED_TRACE(std::to_string(given) + " bytes in chunks of " + std::to_string(chunk));
                EXPECT_EQ(run(as_child, given, chunk), whole);
            }
        }
    }
}

TEST(Aac_Pce, ChannelTextsAndRefusals)
{
    struct Case {
        const char* Name;
        Pce Program;
        std::vector<Expected> Fields;
    };
    // Each bool is one channel element, true for a pair and false for a single channel, and lfe is
    // a count. The 3/0/2.1 case is therefore 1 + 2 + 2 + 1 = 6 channels.
    const auto pce = [](std::vector<bool> front, std::vector<bool> side, std::vector<bool> back, unsigned lfe,
                        unsigned index = 4) {
        Pce p;
        p.Front = std::move(front);
        p.Side = std::move(side);
        p.Back = std::move(back);
        p.Lfe = lfe;
        p.Sampling_Index = index;
        return p;
    };
    Pce commented = pce({true}, {}, {}, 0);
    // The comment text ends at the zero byte, so the "x" after it must not appear.
    commented.Comment = {'H', 'i', 0, 'x'};
    Pce main_profile = pce({true}, {}, {}, 0);
    main_profile.Object_Type = 0;
    // A refused element shows as a missing Channel(s). Index 12 (7350 Hz) is the last sampling
    // rate of the table, so 13 is refused. Fifteen is the most the 4-bit count of front elements
    // can hold, giving 15 x 2 = 30 channels.
    const std::vector<Case> cases = {
        // Back channels without side ones are written (ffmpeg's quad PCE among them).
        {"3/0/2.1", pce({false, true}, {}, {true}, 1),
         {{"Channel(s)", "6"}, {"ChannelPositions", "Front: L C R, Back: L R, LFE"},
          {"ChannelPositions/String2", "3/0/2.1"}}},
        {"two front pairs, two LFE", pce({true, true}, {}, {}, 2),
         {{"Channel(s)", "6"}, {"ChannelPositions", "Front: 4, LFE= 2"}, {"ChannelPositions/String2", "4/0/0.1"}}},
        {"side pair without front", pce({}, {true}, {}, 0), {{"Channel(s)", "(absent)"}}},
        {"index 13", pce({true}, {}, {}, 0, 13), {{"Channel(s)", "(absent)"}}},
        {"index 12", pce({true}, {}, {}, 0, 12), {{"SamplingRate", "7350"}, {"Channel(s)", "2"}}},
        {"15 front pairs", pce(std::vector<bool>(15, true), {}, {}, 0),
         {{"Channel(s)", "30"}, {"ChannelPositions", "Front: 30"}, {"ChannelPositions/String2", "30/0/0"}}},
        {"comment", commented, {{"General/0/Comment", "Hi"}}},
        {"object type of the element", main_profile, {{"Format_Profile", "Main"}, {"Codec", "AAC Main"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Fields(Parse_Every_Split(Adif_File(true, 0, c.Program, {Fill_Block(4)})),
                      c.Fields);
    }
    // A comment beyond the element: distrusted, nothing written.
    Pce cut = pce({true}, {}, {}, 0);
    // The length claims 40 bytes though no comment is set, and the file below has no data block
    // after the element, so the claim runs past the end.
    cut.Comment_Bytes = 40;
    Bytes adif = Adif_File(true, 0, cut, {});
    Expect_Fields(Parse_Every_Split(adif), {{"Channel(s)", "(absent)"}});
}

TEST(Aac_Pce, KnownObjectTypeAndTheHeRewrites)
{
    // ADTS of LC with configuration 0: the PCE's Main profile changes nothing.
    Adts quad;
    // Configuration 0 leaves the channel layout to a PCE in the audio, here in the first frame
    // only; the later frames must keep its 2 + 2 channels.
    quad.Channels = 0;
    quad.Sampling_Index = 3;
    Pce main_quad;
    // In ADIF, where no object type is known beforehand, this same value is what gives the Main
    // profile.
    main_quad.Object_Type = 0;
    main_quad.Sampling_Index = 3;
    main_quad.Front = {true};
    main_quad.Back = {true};
    Bytes stream = Adts_Frame(quad, Pce_Block(main_quad));
    for (int i = 0; i < 3; ++i)
        Append(stream, Adts_Frame(quad, Fill_Block(30)));
    Expect_Fields(Parse_Every_Split(stream), {{"Format_Profile", "LC"}, {"Channel(s)", "4"},
                                              {"ChannelPositions", "Front: L R, Back: L R"},
                                              {"ChannelPositions/String2", "2/0/2"}});

    struct Case {
        const char* Name;
        Asc Config;
        Pce Program;
        bool Legacy;
        std::vector<Expected> Fields;
    };
    // Object type 5 is SBR: the core runs at index 7 (22050 Hz) and the output at the extension
    // index 4 (44100 Hz).
    Asc he;
    he.Object_Type = 5;
    he.Sampling_Index = 7;
    he.Extension_Index = 4;
    Asc he_v2 = he;
    // Object type 29 adds parametric stereo, which makes two output channels from a mono core;
    // hence the mono PCE in its cases.
    he_v2.Object_Type = 29;
    Asc no_sbr;
    no_sbr.Sync_Extension = true;
    Pce mono;
    mono.Sampling_Index = 7;
    mono.Front = {false};
    Pce stereo = mono;
    stereo.Front = {true};
    // The PCE describes the core alone, so the output values have to be restored from the
    // configuration. The legacy display keeps both, output first, as in "44100 / 22050".
    const std::vector<Case> cases = {
        {"SBR recorded", he, stereo, false,
         {{"Format_Profile", "HE-AAC"}, {"Format_Settings_SBR", "Yes (Implicit)"}, {"SamplingRate", "44100"},
          {"Codec", "AAC LC-SBR"}}},
        {"SBR recorded, legacy display", he, stereo, true,
         {{"Format_Profile", "HE-AAC / LC"}, {"SamplingRate", "44100 / 22050"}}},
        {"PS recorded", he_v2, mono, false,
         {{"Format_Profile", "HE-AACv2"}, {"Channel(s)", "2"}, {"ChannelPositions", "Front: L R"},
          {"Codec", "AAC LC-SBR-PS"}}},
        {"PS recorded, legacy display", he_v2, mono, true,
         {{"Channel(s)", "2 / 1 / 1"}, {"ChannelPositions", "Front: L R / Front: C / Front: C"}}},
        {"SBR explicitly absent", no_sbr, stereo, false,
         {{"Format_Profile", "LC"}, {"Format_Settings_SBR", "No (Explicit)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The guard needs a name: an unnamed temporary would be destroyed before the parse on the
        // next line.
        Legacy_Display_Guard legacy(c.Legacy);
        // The configuration goes first, so that SBR and PS are already recorded when the PCE is
        // read.
        Expect_Fields(Parse_Units({Audio_Specific_Config(c.Config), Pce_Block(c.Program)}),
                      c.Fields);
    }
}
