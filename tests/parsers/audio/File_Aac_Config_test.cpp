// AudioSpecificConfigs handed over as containers do (mode 1, then raw access units):
// the description of each object type, the explicit and backward-compatible SBR/PS
// signalling with the HE-AAC rewrites, and the specific configurations of the other
// object types, whose bit counts decide where the extension signalling is found.
#include "parsers/audio/Aac_Test_Support.h"

using namespace AacTest;

namespace {

// The configuration bits of an object type, then epConfig when error resilient, then
// the backward-compatible sync extension with sbrPresentFlag 0: "No (Explicit)" is
// reported only when the specific configuration read exactly its bits.
Bytes With_Sync_Extension(unsigned object_type, unsigned channels, const std::function<void(Bit_Writer&)>& specific,
                          bool error_resilient)
{
    Bit_Writer w;
    Put_Object_Type(w, object_type);
    Put_Rate(w, 3, 0);
    w.Put(channels, 4);
    // Must come between the channel configuration and epConfig, because the marker below is found
    // by position, with no length field to correct a wrong count.
    specific(w);
    if (error_resilient)
        w.Put(0, 2); // epConfig
    // The sync extension marker. A parser that has read one bit too many sees 0x56E in these 11
    // bits instead of 0x2B7, and the SBR field stays absent.
    w.Put(0x2B7, 11);
    // Object type 5 is SBR, the extension that the next flag then declares not present.
    Put_Object_Type(w, 5);
    w.Put(0, 1); // sbrPresentFlag
    w.Pad_To_Byte();
    return w.Out;
}

} // namespace

TEST(Aac_Config, ObjectTypesAndSignalling)
{
    struct Case {
        const char* Name;
        Asc Config;
        bool Legacy;
        std::vector<Expected> Fields;
    };
    // Index 6 is the core's 24000 Hz and index 3 the 48000 Hz after SBR. The normal display shows
    // the higher rate alone, the legacy one "48000 / 24000".
    Asc he;
    he.Object_Type = 5;
    he.Sampling_Index = 6;
    he.Extension_Index = 3;
    Asc he_v2 = he;
    he_v2.Object_Type = 29;
    // One coded channel, which parametric stereo turns into two: hence "2" in the normal display
    // and "2 / 1 / 1" in the legacy one, from the outermost layer to the core.
    he_v2.Channels = 1;
    // Differs from the plain LC case only by the trailing extension. That is enough to turn an
    // absent SBR field into "No (Explicit)".
    Asc explicit_no_sbr;
    explicit_no_sbr.Sync_Extension = true;
    Asc backward_ps;
    // The object type is left at its default, so SBR and PS are announced only by the extensions
    // after the LC configuration. The result must still be HE-AACv2 at 48000 Hz from a 24000 Hz
    // core.
    backward_ps.Sampling_Index = 6;
    backward_ps.Channels = 1;
    backward_ps.Sync_Extension = backward_ps.Sbr_Present = backward_ps.Ps_Sync = backward_ps.Ps_Present = true;
    Asc rate_12000;
    // Index 15 is the escape value: the rate itself follows in the configuration.
    rate_12000.Sampling_Index = 15;
    rate_12000.Explicit_Rate = 12000;
    Asc seven;
    // Configuration 7 is the one whose number is not its channel count: it has 8 channels, 3
    // front, 2 side, 2 back and the LFE.
    seven.Channels = 7;
    const std::vector<Case> cases = {
        {"LC stereo", Asc{}, false,
         {{"Format", "AAC"}, {"Format_Profile", "LC"}, {"Codec", "AAC LC"}, {"SamplingRate", "44100"},
          {"Channel(s)", "2"}, {"ChannelPositions", "Front: L R"}, {"ChannelPositions/String2", "2/0/0"},
          {"Format_Settings_SBR", "(absent)"}}},
        {"explicit SBR", he, false,
         {{"Format_Profile", "HE-AAC"}, {"SamplingRate", "48000"}, {"Format_Settings_SBR", "Yes (Implicit)"},
          {"Codec", "AAC LC-SBR"}}},
        {"explicit SBR, legacy display", he, true, {{"Format_Profile", "HE-AAC / LC"}, {"SamplingRate", "48000 / 24000"}}},
        {"explicit PS", he_v2, false,
         {{"Format_Profile", "HE-AACv2"}, {"Channel(s)", "2"}, {"ChannelPositions", "Front: L R"},
          {"Format_Settings_PS", "Yes (Implicit)"}}},
        {"explicit PS, legacy display", he_v2, true,
         {{"Format_Profile", "HE-AACv2 / HE-AAC / LC"}, {"Channel(s)", "2 / 1 / 1"},
          {"ChannelPositions", "Front: L R / Front: C / Front: C"}, {"SamplingRate", "48000 / 48000 / 24000"}}},
        {"sync extension without SBR", explicit_no_sbr, false,
         {{"Format_Profile", "LC"}, {"Format_Settings_SBR", "No (Explicit)"}, {"Format_Settings_PS", "(absent)"}}},
        {"backward-compatible PS", backward_ps, false,
         {{"Format_Profile", "HE-AACv2"}, {"Format_Settings_SBR", "Yes (Implicit)"},
          {"Format_Settings_PS", "Yes (Implicit)"}, {"SamplingRate", "48000"}}},
        {"explicit 12000 Hz", rate_12000, false, {{"SamplingRate", "12000"}}},
        {"configuration 7", seven, false, {{"Channel(s)", "8"}, {"ChannelPositions/String2", "3/2/2.1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Must be in place before the parse, since the same configuration gives different texts in
        // the two displays.
        Legacy_Display_Guard legacy(c.Legacy);
        Expect_Fields(Parse_Units({Audio_Specific_Config(c.Config)}), c.Fields);
    }
}

TEST(Aac_Config, ExplicitRatesTakeTheirIndexAndLcGoesOnWithFrames)
{
    // 44100 and 12000 are table rates and take their own index. 7000 is in no table entry and
    // takes index 11, the entry of 8000 Hz, although 7350 Hz at index 12 is nearer.
    for (const auto& [rate, index] : {std::pair<unsigned, unsigned>{44100, 4}, {12000, 9}, {7000, 11}}) {
        Asc a;
        a.Sampling_Index = 15;
        a.Explicit_Rate = rate;
        // The checks run on the parser because these members are not among the returned fields.
        // The configuration is not counted as a frame: three units give a Frame_Count of 2.
        Parse_Units({Audio_Specific_Config(a), Fill_Block(3), Fill_Block(4)}, 1, nullptr, [&](QuorvintaLib::File_Aac& aac) {
            EXPECT_EQ(aac.Sampling_Index, index) << rate;
            // Parsing began in mode 1; the parser itself went on to mode 2 once the configuration
            // was read.
            EXPECT_EQ(aac.Input_Mode, 2u);
            EXPECT_EQ(aac.Frame_Count, 2u); // LC keeps parsing frames
        });
    }
    // Another object type is described from its configuration alone.
    Asc ltp;
    ltp.Object_Type = 4;
    // A block follows here too, but it must not be counted, or Frame_Count would not be
    // 0xFFFFFFFF.
    Parse_Units({Audio_Specific_Config(ltp), Fill_Block(3)}, 1, nullptr,
                [](QuorvintaLib::File_Aac& aac) { EXPECT_EQ(aac.Frame_Count, 0xFFFFFFFFu); });
    // frameLengthFlag gives 960 samples whatever the object type.
    Asc ld;
    ld.Object_Type = 23;
    ld.Frame_Length_Flag = true;
    Parse_Units({Audio_Specific_Config(ld)}, 1, nullptr,
                [](QuorvintaLib::File_Aac& aac) { EXPECT_EQ(aac.Samples_Per_Frame, 960u); });
}

TEST(Aac_Config, ContainerRefillWithObjectType255GivesTheSameFields)
{
    Asc he;
    he.Object_Type = 5;
    he.Sampling_Index = 6;
    he.Extension_Index = 3;
    const Fields once = Parse_Units({Audio_Specific_Config(he)});
    // Filled by a parser driven by hand, because the refill has to come between the feeding and
    // the conclusion.
    Fields refilled;
    {
        QuorvintaTest::Ensure_Global_Defaults();
        QuorvintaLib::Options_PerFile config;
        QuorvintaLib::File__Analyze parent;
        parent.Attach_Stream_Tables(nullptr, &config, nullptr);
        const Bytes asc = Audio_Specific_Config(he);
        parent.Feed_Start(asc.size());
        QuorvintaLib::File_Aac child;
        child.Input_Mode = 1;
        QuorvintaLib::File__Analyze::Feed_Start_Child(&child, &parent, asc.size());
        QuorvintaLib::File__Analyze::Feed_Bytes_Child(&child, &parent, asc.data(), asc.size());
        // 32000 is deliberately not the 48000 Hz of the configuration: if the refill replaced what
        // was parsed, SamplingRate would differ from the first run.
        child.Audio_Config_Fill(255, 32000, false, false, false, false);
        QuorvintaLib::File__Analyze::Conclude_Child(&parent, &child);
        refilled = Fields_Of(QuorvintaTest::Dump_Streams(child));
    }
    EXPECT_EQ(refilled, once);
    // Nothing known yet: a refill only takes the rate.
    QuorvintaLib::File_Aac fresh;
    // This parser has had no configuration, so there is no description to keep, and 255 must not
    // create one.
    fresh.Audio_Config_Fill(255, 32000, false, false, false, false);
    EXPECT_EQ(fresh.Sampling_Rate, 32000u);
    EXPECT_TRUE(fresh.Audio_Fields.empty());
}

TEST(Aac_Config, OtherObjectTypesReadExactlyTheirBits)
{
    struct Case {
        const char* Name;
        unsigned Object_Type;
        unsigned Channels;
        std::function<void(Bit_Writer&)> Specific;
        bool Error_Resilient;
    };
    // Each callback writes the exact number of bits its object type takes with the given channels.
    // SSC has 8 bits for mono and 10 for stereo; the shortest ELD has 5 flags and a 4-bit
    // terminator. A changed count moves the marker and fails the case.
    const std::vector<Case> cases = {
        {"ELD of 9 bits", 39, 2, [](Bit_Writer& w) { w.Put(0, 9); }, true},
        {"ELD with a 280-byte extension", 39, 2,
         [](Bit_Writer& w) {
             w.Put(0, 5);   // flags, ldSbrPresentFlag
             w.Put(1, 4);   // eldExtType
             // The length is escaped twice: 15 calls for the 8-bit field and 255 there for the
             // 16-bit one. The sum 15 + 255 + 10 is the 280 bytes that follow.
             w.Put(15, 4);  // eldExtLen
             w.Put(255, 8); // eldExtLenAdd
             w.Put(10, 16); // eldExtLenAddAdd
             // Neither half of 0x5A is zero, so a reader that stops some nibbles early does not
             // take the payload for the terminator.
             for (int i = 0; i < 280; ++i)
                 w.Put(0x5A, 8);
             w.Put(0, 4); // ELDEXT_TERM
         },
         true},
        {"ELD with SBR headers", 39, 2, [](Bit_Writer& w) { w.Put(1 << 2 | 0, 7); w.Put(0, 4); }, true},
        {"SSC mono", 28, 1, [](Bit_Writer& w) { w.Put(0, 8); }, false},
        {"SSC stereo", 28, 2, [](Bit_Writer& w) { w.Put(0, 10); }, false},
        {"CELP base layer, MPE", 8, 1, [](Bit_Writer& w) { w.Put(1, 1); w.Put(0, 3); w.Put(0, 8); }, false},
        {"HVXC", 9, 1, [](Bit_Writer& w) { w.Put(1, 1); w.Put(0, 4); }, false},
        {"TTS", 12, 1, [](Bit_Writer& w) { w.Put(0, 30); }, false},
        {"ER parametric, HILN", 26, 1, [](Bit_Writer& w) { w.Put(1, 1); w.Put(1, 2); w.Put(0, 27); w.Put(0, 1); }, true},
        {"DST", 35, 2, [](Bit_Writer& w) { w.Put(0, 16); }, false},
        {"Layer-3", 34, 2, [](Bit_Writer& w) { w.Put(0, 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Fields fields = Parse_Units({With_Sync_Extension(c.Object_Type, c.Channels, c.Specific, c.Error_Resilient)});
        // This one field is proof enough for each case. For HVXC the marker starts after 5 + 4 + 4
        // + 5 = 18 bits, and it is recognised only if all of them were consumed.
        Expect_Fields(fields, {{"Format_Settings_SBR", "No (Explicit)"}});
    }
    const Fields ssc = Parse_Units({With_Sync_Extension(28, 1, [](Bit_Writer& w) { w.Put(0, 8); }, false)});
    Expect_Fields(ssc, {{"Format", "SSC"}, {"Codec", "SSC"}, {"Channel(s)", "1"}});
}

TEST(Aac_Config, SlsWithAProgramConfigElement)
{
    Pce quad;
    // One pair in front and one at the back make the 4 channels and the "2/0/2" expected below.
    quad.Front = {true};
    quad.Back = {true};
    Bit_Writer w;
    Put_Object_Type(w, 37);
    Put_Rate(w, 3, 0);
    // Configuration 0 leaves the layout to the program config element, which must therefore follow
    // the SLS fields.
    w.Put(0, 4); // channel configuration 0
    // The flag for an AAC core is among these zeros, which gives the "non-core" profile.
    w.Put(0, 9); // SLS fields
    Put_Pce(w, quad);
    w.Pad_To_Byte();
    Expect_Fields(Parse_Units({w.Out}), {{"Format", "SLS"}, {"Format_Profile", "non-core"}, {"Channel(s)", "4"},
                                         {"ChannelPositions", "Front: L R, Back: L R"},
                                         {"ChannelPositions/String2", "2/0/2"}});
}

TEST(Aac_Config, AlsHandsItsWaveHeaderToTheRiffParser)
{
    const Bytes wave = Wave_Header(2, 48000);
    for (unsigned late : {0u, 3u}) {
        SCOPED_TRACE(late);
        const Fields fields = Parse_Units({Als_Config(2, 48000, wave, late)});
        // The absent second stream shows that the result of the RIFF parser goes into the ALS
        // stream and is not added beside it.
        Expect_Fields(fields, {{"Format", "ALS"}, {"Codec", "ALS"}, {"Channel(s)", "2"}, {"SamplingRate", "48000"},
                               {"Audio/1/Format", "(absent)"}});
    }
    // Without the identifier nothing is described; a header larger than the element
    // creates no stream.
    Bit_Writer none;
    Put_Object_Type(none, 36);
    Put_Rate(none, 3, 0);
    none.Put(0, 4);
    // Stands where the ALS identifier is expected.
    none.Put(0x12345678, 32);
    Expect_Fields(Parse_Units({none.Out}), {{"Channel(s)", "(absent)"}});
    Bytes cut = Als_Config(2, 48000, wave);
    // Shortens the data but not the size written inside it, so the header reaches past the end of
    // the element.
    cut.resize(cut.size() - 10);
    Expect_Fields(Parse_Units({cut}), {{"Channel(s)", "(absent)"}});
}
