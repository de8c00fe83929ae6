// Hostile AAC inputs, each of which once divided by zero, wrote outside a table, or
// looped on a count from the file: they end, with what can still be described.
#include "parsers/audio/Aac_Test_Support.h"

using namespace AacTest;

TEST(Aac_Hostile, AdtsOfSamplingIndex13PastTheBudget)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1);
    // Main profile: the blocks are not walked, so every frame counts; past the budget the
    // frames are timed only at a known, non-zero rate.
    Adts main;
    main.Profile = 0;
    main.Sampling_Index = 13;
    Bytes stream;
    for (int i = 0; i < 200; ++i)
        Append(stream, Adts_Frame(main, Data_Block(20)));
    const auto result = QuorvintaTest::Expect_Same_For_Every_Split(Maker(0), stream);
    Expect_Fields(Fields_Of(result.Streams), {{"Format", "AAC"}, {"Format_Profile", "Main"}, {"SamplingRate", "(absent)"}});
}

TEST(Aac_Hostile, LatmStreamMapCoversEveryProgramAndLayer)
{
    // numProgram 15 and numLayer 7: 128 streams, each with frameLengthType 1; chunks of
    // streamIndx 15.
    const auto element = [](unsigned programs, unsigned layers) {
        Bit_Writer w;
        w.Put(0, 1); // useSameStreamMux
        w.Put(0, 1); // audioMuxVersion
        w.Put(0, 1); // allStreamsSameTimeFraming
        w.Put(0, 6);
        w.Put(programs - 1, 4);
        for (unsigned p = 0; p < programs; ++p) {
            w.Put(layers - 1, 3);
            for (unsigned l = 0; l < layers; ++l) {
                if (p == 0 && l == 0)
                    Put_Audio_Specific_Config(w, Asc{});
                else
                    w.Put(1, 1); // useSameConfig
                w.Put(1, 3);     // frameLengthType 1
                w.Put(2, 9);     // frameLength
            }
        }
        w.Put(0, 2);  // otherDataPresent, crcCheckPresent
        w.Put(15, 4); // numChunk
        for (int c = 0; c < 16; ++c)
            w.Put(15, 4); // streamIndx
        for (int c = 0; c < 16 * 22; ++c)
            w.Put(0, 8); // each chunk's frameLength + 20 bytes
        w.Pad_To_Byte();
        return Loas_Frame(w.Out);
    };
    Bytes all;
    Bytes one;
    for (int i = 0; i < 3; ++i) {
        Append(all, element(16, 8));
        Append(one, element(1, 1));
    }
    Expect_Fields(Parse_Every_Split(all), {{"General/0/Format", "LATM"}, {"Format", "AAC"}});
    // With one stream, streamIndx 15 names none: the elements are distrusted.
    const auto result = QuorvintaTest::Expect_Same_For_Every_Split(
        Maker(0), one, nullptr, [](const QuorvintaLib::File__Analyze& p) { return std::to_string(p.Frame_Count); });
    EXPECT_EQ(result.Text().substr(result.Text().size() - 2), "0\n");
}

TEST(Aac_Hostile, AlsWithNoSamplesAndRandomAccessUnits)
{
    // samples 0 with ra_flag 2: no ra_unit_size at all, not four billion of them.
    const Fields fields = Parse_Units({Als_Config(2, 48000, Wave_Header(2, 48000), 0, 0, 1, 2)});
    Expect_Fields(fields, {{"Channel(s)", "2"}, {"SamplingRate", "48000"}});
    // Many frames: one bounded skip, past the element's end.
    Expect_Fields(Parse_Units({Als_Config(2, 48000, {}, 0, 0xFFFFFFFF, 1, 2)}), {{"Channel(s)", "(absent)"}});
}

TEST(Aac_Hostile, EscapedObjectTypeWithAnExplicitRateOfZero)
{
    Bit_Writer w;
    Put_Object_Type(w, 63);
    Put_Rate(w, 15, 0);
    w.Put(2, 4);
    w.Put(0xABCDEF, 24);
    w.Pad_To_Byte();
    const Fields fields = Parse_Units({w.Out, Fill_Block(4)});
    Expect_Fields(fields, {{"Format", "(absent)"}, {"SamplingRate", "(absent)"}});
    // Raw frames of a rate of 0 are not timed.
    Asc zero;
    zero.Sampling_Index = 15;
    zero.Explicit_Rate = 0;
    Parse_Units({Audio_Specific_Config(zero), Fill_Block(4), Fill_Block(4)}, 1, nullptr,
                [](QuorvintaLib::File_Aac& aac) { EXPECT_EQ(aac.Frame_Info.Frame_Duration, QuorvintaLib::All_Ones); });
}

TEST(Aac_Hostile, ChildEndingWithTheStartOfAnId3Tag)
{
    // A child's last three bytes "ID3": the tag cannot be read, and the search waits
    // instead of asking again without end.
    Bytes stream = Adts_Frame(Adts{}, Fill_Block(20));
    Append(stream, Adts_Frame(Adts{}, Fill_Block(20)));
    Expect_Fields(Parse_Units({Bytes{'I', 'D', '3'}}, 4), {{"Format", "(absent)"}});
    Expect_Fields(Parse_Units({stream, Bytes{'I', 'D', '3'}}, 0), {{"Format", "(absent)"}});
}

TEST(Aac_Hostile, CarriageSearchWaitingOnOneFormGoesOnWithTheOther)
{
    // Neither carriage known: a LOAS sync word whose frame would end past the input waits
    // for bytes that never come, while ADTS frames follow; and ADTS headers whose frames
    // end past the input, while LOAS frames follow. Each search goes on from the bytes it
    // passed over before, in every block size, and finds the same frames as whole.
    const Bytes junk(1500, 0x11);
    Bytes latm_waits = {0x56, 0xEF, 0xA0};
    Append(latm_waits, junk);
    for (int i = 0; i < 6; ++i)
        Append(latm_waits, Adts_Frame(Adts{}, Fill_Block(20)));
    Expect_Fields(Parse_Every_Split(latm_waits), {{"General/0/Format", "ADTS"}, {"Format", "AAC"}});

    Bytes adts_waits = {0xFF, 0xF1, 0x50, 0x83, 0xFF, 0xFF};
    Append(adts_waits, junk);
    for (int i = 0; i < 4; ++i)
        Append(adts_waits, Loas_Frame(Audio_Mux_Element(Asc{}, Fill_Block(6), i == 0)));
    Expect_Fields(Parse_Every_Split(adts_waits), {{"General/0/Format", "LATM"}, {"Format", "AAC"}});
}
