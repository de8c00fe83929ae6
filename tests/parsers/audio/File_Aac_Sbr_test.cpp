// Spectral band replication and parametric stereo in the fill elements of AAC LC: the
// frequency band tables that decide whether a header is usable, written HE-AAC and
// HE-AACv2 streams (ADTS, and raw frames after a configuration) with their stream
// descriptions, the grids and codebooks of the SBR data (a PS extension is found only
// when everything before it was read bit-exactly), and hostile payloads.
#include "parsers/audio/Aac_Test_Support.h"
#include "parsers/audio/Temp_File.h"
#include "parsers/audio/Aac_Sbr_Writer.h"
#include "parsers/video/Video_Fixture_Report.h"

using namespace AacTest;
using QuorvintaLib::File_Aac;
using QuorvintaLib::Sbr_Header_Record;

namespace {

// What the walk met, the same for every block split: SBR data read to their end,
// blocks ended at their END element.
std::string Walk_Probe(const QuorvintaLib::File__Analyze& parser)
{
    // The cast is unchecked, so this probe may be handed nothing but a File_Aac. The line has to
    // keep the exact form Walk_Of builds, since the two are compared as strings, newline included.
    const auto& aac = static_cast<const File_Aac&>(parser);
    return "sbr_data=" + std::to_string(aac.Sbr_Data_Read) + " ended=" + std::to_string(aac.Blocks_Ended_At_End) + "\n";
}

// One parse seen from two sides: the fields a user would see, and the walk's counters. They can
// disagree on purpose: data that could not be read still let the description say HE-AAC.
struct Parsed {
    Fields Values;
    std::string Walk;
};

// Feeds the stream as ADTS under every block split, then separates the result into the described
// fields and the probe's line. A test can so tell a payload that was announced from one that was
// read to its end.
Parsed Parse_Adts(const Bytes& stream)
{
    const QuorvintaTest::Feed_Result result =
        QuorvintaTest::Expect_Same_For_Every_Split(Maker(0), stream, nullptr, Walk_Probe);
    Parsed parsed{Fields_Of(result.Streams), ""};
    // The probe's line is the tail of the text, so the last "sbr_data=" starts it and the rest is
    // taken whole. Were it missing, rfind would give npos and substr would throw
    // std::out_of_range, which fails the test instead of comparing an empty walk.
    parsed.Walk = result.Streams.substr(result.Streams.rfind("sbr_data="));
    return parsed;
}

// The expected counterpart of Walk_Probe. The first number counts SBR data read to their end, the
// second the blocks that reached END; a refused header lowers the first and leaves the second.
std::string Walk_Of(std::uint64_t sbr_data, std::uint64_t ended)
{
    return "sbr_data=" + std::to_string(sbr_data) + " ended=" + std::to_string(ended) + "\n";
}

// Takes its payload by value, so the caller's stays without PS and can be used again for the plain
// HE-AAC case.
Sbr_Payload With_Ps(Sbr_Payload p)
{
    p.Ps = true;
    return p;
}

// A mono LC core at 22050 Hz with SBR found in its fill elements: the rate shown is twice the
// core's. The PS row is a check too, as "(absent)" requires that the field was not set.
const std::initializer_list<Expected> He_Aac = {
    {"Format_Profile", "HE-AAC"},
    {"SamplingRate", "44100"},
    {"Format_Settings_SBR", "Yes (Implicit)"},
    {"Codec", "AAC LC-SBR"},
    {"Channel(s)", "1"},
    {"Format_Settings_PS", "(absent)"},
};
// The same mono core with PS: one coded channel is described as two, with front left and right
// positions, while the rate stays the doubled 44100.
const std::initializer_list<Expected> He_Aac_V2 = {
    {"Format_Profile", "HE-AACv2"},
    {"SamplingRate", "44100"},
    {"Channel(s)", "2"},
    {"ChannelPositions", "Front: L R"},
    {"Format_Settings_SBR", "Yes (Implicit)"},
    {"Format_Settings_PS", "Yes (Implicit)"},
    {"Codec", "AAC LC-SBR-PS"},
};

} // namespace

TEST(Aac_Sbr, FrequencyTablesDecideTheHeader)
{
    // Expected values worked out from the rules of ISO/IEC 14496-3 4.6.18.3 apart from
    // this code; N_low 0 marks a refused header.
    struct Row {
        const char* Name;
        // Rate_Index is the index of the SBR output rate, not of the core: 4 is 44100 Hz, for a
        // core at 22050 Hz. The other values are the header's raw codes, not frequencies or band
        // numbers.
        std::uint8_t Rate_Index, Start, Stop, Xover, Freq_Scale, Alter_Scale, Noise_Bands;
        unsigned N_low, N_high, N_Q;
    };
    // Worked for the first row: the crossover is 0, so the range runs from k0 14 to k2 47, log2(47
    // / 14) = 1.75 octaves; at 2 noise bands an octave that is 3.49, rounded to N_Q 3. In the
    // accepted rows N_high is twice N_low. The last rows sit at the edges: a range of 3 bands
    // still holds one low band, and asking it for 2 noise bands an octave rounds to none.
    const Row rows[] = {
        {"44100 Hz, two log regions (k0 14, k2 47)", 4, 5, 9, 0, 2, 1, 2, 8, 16, 3},
        {"12 bands an octave", 4, 5, 9, 0, 1, 0, 2, 10, 20, 3},
        {"8 bands an octave, warped", 4, 5, 9, 0, 3, 1, 2, 6, 12, 3},
        {"16000 Hz: k0 24, stop 15 limited to 64, span 40", 8, 8, 15, 0, 2, 1, 2, 7, 14, 3},
        {"16000 Hz from k0 31", 8, 15, 15, 0, 2, 1, 2, 5, 10, 2},
        {"crossover above 32 refused", 8, 15, 15, 1, 2, 1, 2, 0, 0, 0},
        {"22050 Hz, stop 2 x k0, linear pairs", 7, 3, 14, 0, 0, 1, 0, 4, 8, 1},
        {"12000 Hz (index 9) refused", 9, 5, 9, 0, 2, 1, 2, 0, 0, 0},
        {"span 56 above 35 at 44100 Hz", 4, 0, 13, 0, 2, 1, 2, 0, 0, 0},
        {"span above 32 at 64000 Hz", 2, 15, 15, 0, 2, 1, 2, 0, 0, 0},
        {"linear, k2 = k0 + 1, one band wide", 4, 14, 3, 0, 0, 0, 0, 0, 0, 0},
        {"linear, k2 = k0 + 1, two bands wide", 4, 14, 3, 0, 0, 1, 0, 0, 0, 0},
        {"linear, k2 = k0 + 3, noise bands 0: one noise band", 4, 14, 4, 0, 0, 0, 0, 1, 2, 1},
        {"the same with noise bands 2: none", 4, 14, 4, 0, 0, 0, 2, 0, 0, 0},
        {"crossover at the band count", 4, 14, 4, 2, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // A new record for each row, so that counts left by an accepted header cannot pass for the
        // result of the next one.
        Sbr_Header_Record record;
        record.bs_start_freq = row.Start;
        record.bs_stop_freq = row.Stop;
        record.bs_xover_band = row.Xover;
        record.bs_freq_scale = row.Freq_Scale;
        record.bs_alter_scale = row.Alter_Scale;
        record.bs_noise_bands = row.Noise_Bands;
        const bool accepted = File_Aac::Sbr_Frequency_Tables(record, row.Rate_Index);
        EXPECT_EQ(accepted, row.N_low != 0);
        // The counts are compared for accepted headers alone; for a refused one the return value
        // is the whole result, and nothing is assumed about what the record then holds.
        if (accepted) {
            EXPECT_EQ(record.N_low, row.N_low);
            EXPECT_EQ(record.N_high, row.N_high);
            EXPECT_EQ(record.N_Q, row.N_Q);
        }
    }
    Sbr_Header_Record record;
    record.bs_start_freq = 8;
    record.bs_stop_freq = 15;
    // Stop code 15 asks for three times k0: 3 x 24 = 72, above the 64 bands there are. The fourth
    // row of the table rests on the same limit: 64 - 24 gives its span of 40.
    EXPECT_EQ(File_Aac::Sbr_Stop_Frequency(record, 8, 24), 64); // 72, limited
}

TEST(Aac_Sbr, ImplicitHeAacInAdts)
{
    const Legacy_Display_Guard plain(false); // on by default
    const Sbr_Payload sbr;
    // With no frame count given the stream has eight frames, each carrying the same block, hence
    // the 8 and 8 expected of the walk.
    const Bytes stream = Sbr_Adts_Stream(Sbr_Block(sbr));
    const Parsed parsed = Parse_Adts(stream);
    Expect_Fields(parsed.Values, He_Aac);
    EXPECT_EQ(parsed.Walk, Walk_Of(8, 8));

    {
        // Scoped to this block: the HE-AACv2 parse after it expects single values again, so the
        // guard must have put the plain display back by then.
        const Legacy_Display_Guard legacy(true);
        const Parsed shown = Parse_Adts(stream);
        // Eight payloads rewrite once: nothing is appended twice.
        Expect_Fields(shown.Values, {{"Format_Profile", "HE-AAC / LC"}, {"SamplingRate", "44100 / 22050"}});
    }

    const Parsed v2 = Parse_Adts(Sbr_Adts_Stream(Sbr_Block(With_Ps(sbr))));
    Expect_Fields(v2.Values, He_Aac_V2);
    EXPECT_EQ(v2.Walk, Walk_Of(8, 8));
    // From here to the end of the test the joined display is on. Each field then lists one value
    // per layer, the richest first: HE-AACv2, HE-AAC, then the LC core, so the channels read 2, 1,
    // 1 and only the last rate is halved.
    const Legacy_Display_Guard legacy(true);
    Expect_Fields(Parse_Adts(Sbr_Adts_Stream(Sbr_Block(With_Ps(sbr)))).Values,
                  {{"Format_Profile", "HE-AACv2 / HE-AAC / LC"},
                   {"Channel(s)", "2 / 1 / 1"},
                   {"ChannelPositions", "Front: L R / Front: C / Front: C"},
                   {"SamplingRate", "44100 / 44100 / 22050"}});
}

TEST(Aac_Sbr, ReportProgramDescribesHeAac)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1);
    const Legacy_Display_Guard plain(false);
    Sbr_Payload sbr;
    // The report program opens a path, so the stream has to be a real file. The object must live
    // until the last report of it, which comes at the end of the test under the other display
    // setting.
    const AudioFileTest::Temp_File he("he-aac.aac", Sbr_Adts_Stream(Sbr_Block(sbr), 40));
    auto report = VideoTest::Report(he.Path());
    EXPECT_EQ(report["General/0/Format"], "ADTS");
    EXPECT_EQ(report["Audio/0/Format_Profile"], "HE-AAC");
    EXPECT_EQ(report["Audio/0/SamplingRate"], "44100");
    EXPECT_EQ(report["Audio/0/Format_Settings_SBR"], "Yes (Implicit)");
    EXPECT_EQ(report["Audio/0/Codec"], "AAC LC-SBR");

    const AudioFileTest::Temp_File v2("he-aac-v2.aac", Sbr_Adts_Stream(Sbr_Block(With_Ps(sbr)), 40));
    report = VideoTest::Report(v2.Path());
    EXPECT_EQ(report["Audio/0/Format_Profile"], "HE-AACv2");
    EXPECT_EQ(report["Audio/0/Channel(s)"], "2");
    EXPECT_EQ(report["Audio/0/ChannelPositions"], "Front: L R");
    EXPECT_EQ(report["Audio/0/Format_Settings_PS"], "Yes (Implicit)");
    EXPECT_EQ(report["Audio/0/Codec"], "AAC LC-SBR-PS");

    const Legacy_Display_Guard legacy(true);
    // The same file as at the start with nothing but the display setting changed, so the
    // difference in the fields comes from that setting.
    report = VideoTest::Report(he.Path());
    EXPECT_EQ(report["Audio/0/Format_Profile"], "HE-AAC / LC");
    EXPECT_EQ(report["Audio/0/SamplingRate"], "44100 / 22050");
}

TEST(Aac_Sbr, RawFramesAfterAConfiguration)
{
    const Legacy_Display_Guard plain(false); // on by default
    Bit_Writer plain_block; // the same channel, without the fill element
    // Seven zero bits are two fields at once: the 3-bit element id 0 (a single channel element)
    // and its 4-bit instance tag 0. The 7 written in 3 bits further down is the END element.
    plain_block.Put(0, 7);
    Put_Empty_Ics(plain_block);
    plain_block.Put(7, 3);
    plain_block.Pad_To_Byte();
    const Bytes sbr_block = Sbr_Block(Sbr_Payload{});
    Asc lc;
    lc.Sampling_Index = 7;
    lc.Channels = 1;
    // Three configurations grown from one: lc says nothing of SBR, absent has the sync extension
    // with its SBR flag left off, present turns the flag on and gives index 4, 44100 Hz, as the
    // extension rate. Saying nothing and saying no must lead to different descriptions.
    Asc absent = lc;
    absent.Sync_Extension = true;
    Asc present = absent;
    present.Sbr_Present = true;
    present.Sync_Extension_Index = 4;
    // Makes the setup step for mode 2, where the configuration comes by a call instead of a first
    // unit. The inner lambda copies both flags, because it runs after this call has returned and
    // references to its parameters would dangle.
    const auto config_fill = [](bool signalled, bool sbr) {
        return [signalled, sbr](File_Aac& aac) { aac.Audio_Config_Fill(2, 22050, signalled, false, sbr, false); };
    };
    // Each row uses either Config or Set and leaves the other null, according to its mode.
    // Signalled chooses the check made in the loop: fields rewritten by the SBR data, or fields
    // that must stay as configured.
    struct Row {
        const char* Name;
        std::uint32_t Mode;
        const Asc* Config; // mode 1
        Setting Set;       // mode 2
        bool Signalled;
        const char* Profile;
    };
    const Row rows[] = {
        {"mode 1, nothing signalled", 1, &lc, nullptr, false, "HE-AAC"},
        {"mode 1, SBR signalled absent", 1, &absent, nullptr, true, "LC"},
        {"mode 1, SBR signalled present", 1, &present, nullptr, true, "HE-AAC"},
        {"mode 2, nothing signalled", 2, nullptr, config_fill(false, false), false, "HE-AAC"},
        {"mode 2, SBR signalled absent", 2, nullptr, config_fill(true, false), true, "LC"},
        {"mode 2, SBR signalled present", 2, nullptr, config_fill(true, true), true, "HE-AAC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Five equal blocks, with the configuration in front only when the row has one. In mode 2
        // the list starts with audio, as a configuration unit there would be taken for a frame.
        const auto units_of = [&row](const Bytes& block) {
            std::vector<Bytes> units;
            if (row.Config)
                units.push_back(Audio_Specific_Config(*row.Config));
            for (int i = 0; i < 5; ++i)
                units.push_back(block);
            return units;
        };
        std::uint64_t read = 0;
        const Fields fields =
            Parse_Units(units_of(sbr_block), row.Mode, row.Set, [&read](File_Aac& aac) { read = aac.Sbr_Data_Read; });
        EXPECT_EQ(read, 5u); // the data are walked whatever the description says
        if (!row.Signalled) {
            Expect_Fields(fields, {{"Format_Profile", row.Profile}, {"SamplingRate", "44100"},
                                   {"Format_Settings_SBR", "Yes (Implicit)"}, {"Codec", "AAC LC-SBR"}});
            continue;
        }
        // Signalled: the fields are those the configuration gave.
        const Fields configured = Parse_Units(units_of(plain_block.Out), row.Mode, row.Set);
        // Compared with a parse of the same configuration over blocks without the fill element:
        // once SBR is signalled, present or absent, finding the data must not change these fields.
        for (const char* name : {"Format_Profile", "SamplingRate", "Format_Settings_SBR", "Codec", "Format_Settings_PS"}) {
            const std::string key = std::string("Audio/0/") + name;
            EXPECT_EQ(Get(fields, key), Get(configured, key)) << name;
        }
        // Equality alone would also hold if both parses were wrong in the same way, so the profile
        // is checked against a fixed value too.
        EXPECT_EQ(Get(fields, "Audio/0/Format_Profile"), row.Profile);
    }
}

TEST(Aac_Sbr, PayloadCases)
{
    const Legacy_Display_Guard plain(false); // on by default
    const Sbr_Payload base;
    Sbr_Payload no_header = base;
    no_header.Header = false;
    Sbr_Payload crc = With_Ps(base);
    crc.Crc = true;
    Sbr_Payload one_envelope_coarse = With_Ps(base); // FIXFIX tmp 0 forces 1.5 dB: 7-bit starts
    one_envelope_coarse.Fields.Amp_Res = 1;
    Sbr_Payload two_envelopes_coarse = one_envelope_coarse; // 3.0 dB: 6-bit starts
    // The envelope count of a FIXFIX grid is 1 << Tmp, here 2. With more than one envelope the
    // header's 3.0 dB step holds, so the start values take 6 bits where the payload before takes
    // 7.
    two_envelopes_coarse.Grid[0].Tmp = 1;
    Sbr_Payload time_deltas = With_Ps(base);
    time_deltas.Grid[0].Tmp = 2;
    time_deltas.Grid[0].Df_Env = 1;
    time_deltas.Grid[0].Df_Noise = 1;
    time_deltas.Grid[0].Freq_Res = 1;
    Sbr_Payload no_noise_bands = With_Ps(base);
    no_noise_bands.Fields.Extra_1 = true;
    no_noise_bands.Fields.Noise_Bands = 0;
    no_noise_bands.Fields.Extra_2 = true;
    // The writer goes by Counts and does not derive it from the header fields. Noise bands 0 in
    // the header means one noise band to the parser, so the written data must hold one as well;
    // any other count would shift the bits and PS would not be found.
    no_noise_bands.Counts.N_Q = 1;
    Sbr_Payload other_ids = With_Ps(base);
    // Extension ids are 2 bits wide and PS is id 2, so these are the three others. The search has
    // to step over them and go on.
    other_ids.Ids_Before_Ps = {0, 1, 3};
    Sbr_Payload no_ps_header = With_Ps(base);
    no_ps_header.Ps_Header = false;
    Sbr_Payload oversized = With_Ps(base);
    // Announces 40 bytes, more than the payload holds. The PS data are written but not reached,
    // which is why this row expects plain HE-AAC, while the SBR data before them still count as
    // read.
    oversized.Extension_Size = 40;
    Sbr_Payload escaped_size = With_Ps(base);
    escaped_size.Ids_Before_Ps = std::vector<unsigned>(64, 1); // 16 bytes of other ids: size 15 + escape 1

    // V2 picks the list of fields to expect. Since PS comes after the grid, envelopes and noise, a
    // V2 row also proves that all of those were read with the right number of bits.
    struct Row {
        const char* Name;
        std::vector<Sbr_Payload> Frames;
        bool V2;
        std::uint64_t Data_Read;
    };
    // The second row shows that a header lasts: the first frame has none to go by and is not read,
    // the second brings one, and the third is read with it, so 2 of 3.
    std::vector<Row> rows = {
        {"data without a header before any: no data, HE-AAC all the same", {no_header, no_header}, false, 0},
        {"then a header: its data and the next frame's", {no_header, base, no_header}, false, 2},
        {"EXT_SBR_DATA_CRC", {crc}, true, 1},
        {"FIXFIX of one envelope at 3.0 dB", {one_envelope_coarse}, true, 1},
        {"FIXFIX of two envelopes at 3.0 dB", {two_envelopes_coarse}, true, 1},
        {"four envelopes coded in time, high resolution", {time_deltas}, true, 1},
        {"bs_noise_bands 0 and both header extras", {no_noise_bands}, true, 1},
        {"other extension ids before PS", {other_ids}, true, 1},
        {"enable_ps_header 0", {no_ps_header}, true, 1},
        {"an extension size past the payload skips the rest", {oversized}, false, 1},
        {"an escaped extension size", {escaped_size}, true, 1},
    };
    // Adds 3 x 4 = 12 grids with variable borders. FIXVAR has no relative borders at its start and
    // VARFIX none at its end, so that count is forced to 0. In VARVAR the two always sum to 3,
    // which makes 4 envelopes, split as 0+3, 1+2, 2+1 and 3+0.
    for (unsigned frame_class = 1; frame_class < 4; ++frame_class) {
        for (unsigned rel = 0; rel < 4; ++rel) {
            Sbr_Payload p = With_Ps(base);
            p.Grid[0].Class = frame_class;
            p.Grid[0].Rel_0 = frame_class == 1 ? 0 : rel;
            p.Grid[0].Rel_1 = frame_class == 2 ? 0 : 3 - rel;
            // The two bits of rel are used apart, so the four values run through each pairing of
            // low or high resolution with coding in frequency or in time.
            p.Grid[0].Freq_Res = rel & 1;
            p.Grid[0].Df_Env = rel >> 1;
            rows.push_back({"FIXVAR, VARFIX and VARVAR grids", {p}, true, 1});
        }
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Bytes stream;
        // Each payload becomes a one-frame stream and the pieces are joined, so that what one
        // frame leaves behind, such as its header, is met by the next.
        for (const Sbr_Payload& p : row.Frames)
            Append(stream, Sbr_Adts_Stream(Sbr_Block(p), 1));
        const Parsed parsed = Parse_Adts(stream);
        Expect_Fields(parsed.Values, row.V2 ? He_Aac_V2 : He_Aac);
        // The second count is the number of frames even where the data were not read: a fill
        // element has its own length, so the walk still finds the block's END.
        EXPECT_EQ(parsed.Walk, Walk_Of(row.Data_Read, row.Frames.size()));
    }
}

TEST(Aac_Sbr, ChannelPairs)
{
    const Legacy_Display_Guard plain(false); // on by default
    // The SBR data of a channel pair, coupled (balance codebooks for the second channel)
    // or not, with PS in its extended data; the stream was stereo LC.
    for (const bool coupling : {false, true}) {
        for (const unsigned amp_res : {0u, 1u}) {
            SCOPED_TRACE(std::string(coupling ? "coupled" : "independent") + (amp_res ? ", 3.0 dB" : ", 1.5 dB"));
            Sbr_Payload p;
            p.Pair = true;
            p.Coupling = coupling;
            p.Fields.Amp_Res = amp_res;
            // Neither grid has a single envelope, since that would force 1.5 dB and make the two
            // amp_res cases alike. The second channel differs in envelope count and in coding
            // direction, so that in the independent case mixing up the channels would misplace the
            // bits that follow.
            p.Grid[0].Tmp = 1;
            p.Grid[1].Tmp = 2;
            p.Grid[1].Df_Env = 1;
            p.Grid[1].Df_Noise = 1;
            Bytes stream = Sbr_Adts_Stream(Sbr_Block(p), 2, 2);
            Parsed parsed = Parse_Adts(stream);
            Expect_Fields(parsed.Values, {{"Format_Profile", "HE-AAC"}, {"Channel(s)", "2"}});
            EXPECT_EQ(parsed.Walk, Walk_Of(2, 2));
            parsed = Parse_Adts(Sbr_Adts_Stream(Sbr_Block(With_Ps(p)), 2, 2));
            Expect_Fields(parsed.Values, {{"Format_Profile", "HE-AACv2"}, {"Format_Settings_PS", "Yes (Implicit)"}});
            EXPECT_EQ(parsed.Walk, Walk_Of(2, 2));
        }
    }
}

TEST(Aac_Sbr, RefusedHeadersWalkNoData)
{
    const Legacy_Display_Guard plain(false); // on by default
    // A 12000 Hz SBR rate (index 9) refuses every header; the fields say HE-AAC anyway.
    Asc explicit_rate;
    // Object type 5 states the SBR rate outright, here index 9 over a core of index 11, 8000 Hz.
    // Doubling could not give 12000 Hz, because 6000 Hz has no index of its own.
    explicit_rate.Object_Type = 5;
    explicit_rate.Sampling_Index = 11;
    explicit_rate.Extension_Index = 9;
    explicit_rate.Channels = 1;
    // Both start at the opposite of what is expected, so the test also fails if the callback never
    // runs.
    bool header_kept = true;
    std::uint64_t read = 1;
    Parse_Units({Audio_Specific_Config(explicit_rate), Sbr_Block(Sbr_Payload{}), Sbr_Block(Sbr_Payload{})}, 1, nullptr,
                [&](File_Aac& aac) {
                    header_kept = aac.Sbr_Header != nullptr;
                    read = aac.Sbr_Data_Read;
                });
    EXPECT_FALSE(header_kept);
    EXPECT_EQ(read, 0u);

    // A refused header drops the accepted one before it: the next header-less data wait.
    Sbr_Payload refused;
    refused.Fields.Start_Freq = 0;
    refused.Fields.Stop_Freq = 13; // span 56 at 44100 Hz
    Sbr_Payload no_header;
    no_header.Header = false;
    Bytes stream;
    // One accepted header, one refused, one frame without any. Were the first header kept past the
    // refusal, the third frame's data would be read and the count would be 2 instead of 1.
    for (const Sbr_Payload& p : {Sbr_Payload{}, refused, no_header})
        Append(stream, Sbr_Adts_Stream(Sbr_Block(p), 1));
    const Parsed parsed = Parse_Adts(stream);
    Expect_Fields(parsed.Values, He_Aac);
    EXPECT_EQ(parsed.Walk, Walk_Of(1, 3));

    // After an LFE element (previous id 3) the SBR data belong to no channel element:
    // the header is read, the data are not.
    Bit_Writer lfe;
    lfe.Put(3, 3); // ID_LFE
    lfe.Put(0, 4);
    Put_Empty_Ics(lfe);
    // The fill element directly follows the LFE element, with no single channel or pair element
    // between them that its data could belong to.
    Put_Sbr_Fill(lfe, Sbr_Payload{});
    lfe.Put(7, 3);
    lfe.Pad_To_Byte();
    const Parsed after_lfe = Parse_Adts(Sbr_Adts_Stream(lfe.Out, 2));
    Expect_Fields(after_lfe.Values, {{"Format_Profile", "HE-AAC"}});
    EXPECT_EQ(after_lfe.Walk, Walk_Of(0, 2));
}

TEST(Aac_Sbr, HostilePayloads)
{
    const Legacy_Display_Guard plain(false); // on by default
    // FIXFIX grids of 8 envelopes in both channels of a pair, every envelope coded in
    // time: 8 delta bits a channel, all read, and PS found after them.
    for (const bool coupling : {false, true}) {
        SCOPED_TRACE(coupling ? "coupled" : "independent");
        Sbr_Payload eight;
        eight.Pair = true;
        eight.Coupling = coupling;
        eight.Ps = true;
        for (Sbr_Grid& g : eight.Grid) {
            // 3 is the largest value of this 2-bit code and gives 1 << 3 = 8 envelopes, so
            // anything kept per envelope needs room for 8.
            g.Tmp = 3;
            g.Df_Env = 1;
        }
        const Parsed parsed = Parse_Adts(Sbr_Adts_Stream(Sbr_Block(eight), 3, 2));
        Expect_Fields(parsed.Values, {{"Format_Profile", "HE-AACv2"}});
        EXPECT_EQ(parsed.Walk, Walk_Of(3, 3));
    }

    // A linear header with k2 = k0 + 1 is refused before any band is spread.
    Sbr_Payload narrow;
    // The frequency scale and alter scale are written only with this extra part of the header;
    // without it their defaults would apply and the linear case would not be tested.
    narrow.Fields.Extra_1 = true;
    narrow.Fields.Freq_Scale = 0;
    narrow.Fields.Start_Freq = 14;
    narrow.Fields.Stop_Freq = 3;
    for (const unsigned alter : {0u, 1u}) {
        narrow.Fields.Alter_Scale = alter;
        const Parsed parsed = Parse_Adts(Sbr_Adts_Stream(Sbr_Block(narrow), 2));
        Expect_Fields(parsed.Values, He_Aac);
        EXPECT_EQ(parsed.Walk, Walk_Of(0, 2));
    }

    // Every tree walked on runs of ones and on bits of no pattern in place of its
    // codewords, after a sound header and grid: each walk ends, and the blocks with it;
    // cut inside the data, the walk runs out of bits in a tree.
    const struct {
        const char* Name;
        bool Coupling;
        unsigned Amp_Res, Df;
    } uses[] = {
        {"1.5 dB envelopes, noise in frequency", false, 0, 0}, {"1.5 dB envelopes, noise in time", false, 0, 1},
        {"3.0 dB in frequency", false, 1, 0},                  {"3.0 dB in time", false, 1, 1},
        {"balance 1.5 dB in frequency", true, 0, 0},           {"balance 1.5 dB in time", true, 0, 1},
        {"balance 3.0 dB in frequency", true, 1, 0},           {"balance 3.0 dB in time", true, 1, 1},
    };
    for (const auto& use : uses) {
        for (const unsigned pattern : {1u, 2u}) {
            SCOPED_TRACE(std::string(use.Name) + (pattern == 1 ? ", ones" : ", no pattern"));
            Sbr_Payload p;
            p.Pair = true;
            p.Coupling = use.Coupling;
            p.Fields.Amp_Res = use.Amp_Res;
            p.Codewords = pattern;
            for (Sbr_Grid& g : p.Grid) {
                // Two envelopes, because a single one would force 1.5 dB and leave the 3.0 dB
                // trees unvisited.
                g.Tmp = 1;
                g.Df_Env = g.Df_Noise = use.Df;
            }
            const Bytes block = Sbr_Block(p);
            // No counts are checked here: where arbitrary bits lead the walk is not fixed. What
            // must hold is that the parse returns, agrees over the block splits and still
            // describes an audio stream.
            EXPECT_EQ(Parse_Adts(Sbr_Adts_Stream(block, 2, 2)).Values.count("Audio/0/Format"), 1u);
            // Cut before it is framed, so each ADTS frame is well formed around half a block and
            // the walk runs into the end of its own block rather than into the next frame.
            const Bytes cut(block.begin(), block.begin() + long(block.size() / 2));
            EXPECT_EQ(Parse_Adts(Sbr_Adts_Stream(cut, 2, 2)).Values.count("Audio/0/Format"), 1u);
        }
    }
}
