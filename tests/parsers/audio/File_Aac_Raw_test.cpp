// The raw data block walk: the ffmpeg fixtures walked block by block to their END
// elements (which only holds when every codebook is the standard's), and written blocks
// for the syntax elements, the band tables, the codeword readers and hostile sections.
#include "parsers/audio/Aac_Test_Support.h"

#include "parsers/audio/Aac_Huffman_Tables.h"

#include <fstream>
#include <iterator>

using namespace AacTest;
using QuorvintaLib::File_Aac;

namespace {

Bytes Read_File(const std::string& name)
{
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/audio/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The configuration an ADTS header stands for, then its frames' raw blocks.
std::vector<Bytes> Raw_Units_Of(const Bytes& adts)
{
    const std::vector<Bytes> frames = Adts_Frames(adts);
    std::vector<Bytes> units;
    if (frames.empty())
        return units;
    Asc asc;
    asc.Object_Type = (frames[0][2] >> 6) + 1u;
    asc.Sampling_Index = (frames[0][2] >> 2) & 15u;
    asc.Channels = (frames[0][2] & 1u) << 2 | frames[0][3] >> 6;
    units.push_back(Audio_Specific_Config(asc));
    for (const Bytes& frame : frames) {
        const std::size_t header = (frame[1] & 1) ? 7 : 9;
        units.emplace_back(frame.begin() + long(header), frame.end());
    }
    return units;
}

struct Walk {
    std::uint64_t Frames = 0;
    std::uint64_t Ended = 0;
    std::uint32_t Bits_Left = 0;
    std::uint64_t Sequences[4] = {};
    std::uint64_t Grouped = 0;
    std::uint64_t Duration = 0;
    std::uint8_t Groups = 0;
    std::uint8_t Group_Length0 = 0;
    std::uint8_t Bands = 0;
    std::uint16_t Last_Offset = 0;
};

Walk Walk_Units(const std::vector<Bytes>& units)
{
    Walk walk;
    Parse_Units(units, 1, nullptr, [&walk](File_Aac& aac) {
        walk.Frames = aac.Frame_Count;
        walk.Ended = aac.Blocks_Ended_At_End;
        walk.Bits_Left = aac.Most_Bits_Left_At_End;
        for (int i = 0; i < 4; ++i)
            walk.Sequences[i] = aac.Window_Sequence_Count[i];
        walk.Grouped = aac.Grouped_Short_Blocks;
        walk.Duration = aac.Frame_Info.Frame_Duration;
        walk.Groups = aac.num_window_groups;
        walk.Group_Length0 = aac.window_group_length[0];
        walk.Bands = aac.num_swb;
        walk.Last_Offset = aac.swb_offset[aac.num_swb];
    });
    return walk;
}

// A configuration of LC (or `type`) and one written block.
Walk Walk_Block(const Bytes& block, unsigned index = 3, unsigned type = 2, bool frame_length_960 = false)
{
    Asc asc;
    asc.Object_Type = type;
    asc.Sampling_Index = index;
    asc.Channels = 1;
    asc.Frame_Length_Flag = frame_length_960;
    return Walk_Units({Audio_Specific_Config(asc), block});
}

// ics_info of a long window (ONLY_LONG_SEQUENCE) or of eight short windows.
void Put_Long_Ics(Bit_Writer& w, unsigned max_sfb)
{
    w.Put(0, 1); // ics_reserved_bit
    w.Put(0, 2); // ONLY_LONG_SEQUENCE
    w.Put(0, 1); // window_shape
    w.Put(max_sfb, 6);
    w.Put(0, 1); // predictor_data_present
}
void Put_Short_Ics(Bit_Writer& w, unsigned max_sfb, unsigned grouping)
{
    w.Put(0, 1);
    w.Put(2, 2); // EIGHT_SHORT_SEQUENCE
    w.Put(0, 1);
    w.Put(max_sfb, 4);
    w.Put(grouping, 7);
}
// A single channel element's stream header; the sections follow.
void Put_Sce_Head(Bit_Writer& w)
{
    w.Put(0, 3); // SCE
    w.Put(0, 4); // element_instance_tag
    w.Put(100, 8); // global_gain
}
void Put_No_Tools(Bit_Writer& w) { w.Put(0, 3); } // pulse, tns, gain control absent
void Put_End(Bit_Writer& w) { w.Put(7, 3); }

} // namespace

TEST(Aac_Raw, FixturesWalkToTheirEndElements)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1);
    struct Case {
        const char* File;
        std::uint64_t Duration;
    };
    for (const Case& c : {Case{"aac-lc.aac", 23219955}, Case{"aac-quad.aac", 21333333}, Case{"aac-short.aac", 23219955},
                          Case{"aac-51.aac", 21333333}, Case{"aac-22k.aac", 46439909}}) {
        SCOPED_TRACE(c.File);
        const std::vector<Bytes> units = Raw_Units_Of(Read_File(c.File));
        ASSERT_GT(units.size(), 20u);
        const Walk walk = Walk_Units(units);
        // Every block walked (up to the frame budget) ends soundly at its END element.
        EXPECT_GE(walk.Frames, std::min<std::uint64_t>(units.size() - 1, 128));
        EXPECT_EQ(walk.Ended, walk.Frames);
        EXPECT_LT(walk.Bits_Left, 8u);
        EXPECT_EQ(walk.Duration, c.Duration);
    }

    // The clicks switch the windows: the encoder's eight-short sequences, with grouped
    // windows, between long-start and long-stop sequences.
    const Walk clicks = Walk_Units(Raw_Units_Of(Read_File("aac-short.aac")));
    EXPECT_EQ(clicks.Sequences[2], 9u);
    EXPECT_EQ(clicks.Sequences[1], 7u);
    EXPECT_EQ(clicks.Sequences[3], 7u);
    EXPECT_GT(clicks.Grouped, 0u);
}

TEST(Aac_Raw, FixturesInAdtsDescribePlainLc)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1);
    const Fields surround = Parse_Every_Split(Read_File("aac-51.aac"));
    Expect_Fields(surround, {{"Channel(s)", "6"},
                             {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
                             {"ChannelPositions/String2", "3/2/0.1"},
                             {"Format_Profile", "LC"}});
    for (const char* name : {"aac-lc.aac", "aac-quad.aac", "aac-short.aac", "aac-51.aac", "aac-22k.aac"}) {
        SCOPED_TRACE(name);
        const Fields fields = Parse_Every_Split(Read_File(name));
        EXPECT_EQ(Get(fields, "Audio/0/Format_Profile"), "LC");
        EXPECT_EQ(fields.count("Audio/0/Format_Settings_SBR"), 0u);
    }
}

TEST(Aac_Raw, WrittenBlocks)
{
    struct Case {
        const char* Name;
        std::function<void(Bit_Writer&)> Write;
        unsigned Index;
        bool Sound;       // the block reached END soundly
        int Bits_Left;    // -1: not checked
    };
    const Case cases[] = {
        {"END only", [](Bit_Writer& w) { Put_End(w); }, 3, true, 5},
        {"fill count 15, esc_count 0: 14 bytes",
         [](Bit_Writer& w) {
             w.Put(6, 3);
             w.Put(15, 4);
             w.Put(0, 8);
             for (int i = 0; i < 14; ++i)
                 w.Put(0xA5, 8); // EXT_FILL (10) then bytes passed to the end
             Put_End(w);
         },
         3, true, 6},
        {"empty channel", [](Bit_Writer& w) {
             Put_Sce_Head(w);
             Put_Long_Ics(w, 0);
             Put_No_Tools(w);
             Put_End(w);
         }, 3, true, -1},
        {"one band of codebook 1: the one-bit scalefactor and spectral codewords",
         [](Bit_Writer& w) {
             Put_Sce_Head(w);
             Put_Long_Ics(w, 1);
             w.Put(1, 4); // sect_cb
             w.Put(1, 5); // sect_len
             w.Put(0, 1); // scalefactor difference 0
             Put_No_Tools(w);
             w.Put(0, 1); // codebook 1: (0, 0, 0, 0), the 4 lines of band 0
             Put_End(w);
         },
         3, true, 5},
        {"codebook 11 pair (16, 3): two sign bits, one escape",
         [](Bit_Writer& w) {
             Put_Sce_Head(w);
             Put_Long_Ics(w, 1);
             w.Put(11, 4);
             w.Put(1, 5);
             w.Put(0, 1);
             Put_No_Tools(w);
             // Band 0 at 48000 Hz holds 4 lines: two pairs.
             w.Put(0x96, 8); // (16, 3)
             w.Put(0, 2);    // sign bits
             w.Put(0, 1);    // escape prefix: no ones
             w.Put(5, 4);    // escape word
             w.Put(0x96, 8);
             w.Put(3, 2);
             w.Put(0x2, 2);  // one one, then the zero
             w.Put(9, 5);
             Put_End(w);
         },
         3, true, -1},
        {"channel pair, common window, M/S mask",
         [](Bit_Writer& w) {
             w.Put(1, 3);   // CPE
             w.Put(0, 4);
             w.Put(1, 1);   // common_window
             Put_Long_Ics(w, 2);
             w.Put(1, 2);   // ms_mask_present: one bit per band
             w.Put(2, 2);
             for (int channel = 0; channel < 2; ++channel) {
                 w.Put(100, 8); // global_gain
                 w.Put(0, 4);   // one ZERO_HCB section over both bands
                 w.Put(2, 5);
                 Put_No_Tools(w);
             }
             Put_End(w);
         },
         3, true, -1},
        {"dynamic range with excluded channels",
         [](Bit_Writer& w) {
             w.Put(6, 3);
             w.Put(4, 4);     // 4 bytes
             w.Put(11, 4);    // EXT_DYNAMIC_RANGE
             w.Put(0, 1);     // pce_tag_present
             w.Put(1, 1);     // excluded_chns_present
             w.Put(0x7F, 7);  // exclude_mask
             w.Put(1, 1);     // additional_excluded_chns
             w.Put(0, 7);
             w.Put(0, 1);
             w.Put(0, 1);     // drc_bands_present
             w.Put(0, 1);     // prog_ref_level_present
             w.Put(0x81, 8);  // dyn_rng_sgn, dyn_rng_ctl
             Put_End(w);
         },
         3, true, -1},
        {"codebook 12 is refused", [](Bit_Writer& w) {
             Put_Sce_Head(w);
             Put_Long_Ics(w, 1);
             w.Put(12, 4);
             w.Put(1, 5);
             w.Put(0, 1);
             Put_No_Tools(w);
             w.Put(0, 16);
             Put_End(w);
         }, 3, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bit_Writer w;
        c.Write(w);
        const std::uint64_t used = w.Used;
        w.Pad_To_Byte();
        const Walk walk = Walk_Block(w.Out, c.Index);
        EXPECT_EQ(walk.Ended, c.Sound ? 1u : 0u);
        EXPECT_EQ(walk.Frames, c.Sound ? 1u : 0u);
        if (c.Bits_Left >= 0) {
            EXPECT_EQ(walk.Bits_Left, w.Out.size() * 8 - used);
            EXPECT_EQ(int(walk.Bits_Left), c.Bits_Left);
        }
        if (c.Sound) {
            EXPECT_EQ(walk.Duration, 21333333u);
        }
    }
}

// The codeword of every index of a codebook, from its tree: {code, length}.
std::vector<std::pair<std::uint32_t, unsigned>> Codewords_Of(const QuorvintaLib::Aac_Huffman_Book& book)
{
    std::vector<std::pair<std::uint32_t, unsigned>> codewords(book.Count / 2 + 1);
    std::function<void(std::uint16_t, std::uint32_t, unsigned)> visit = [&](std::uint16_t node, std::uint32_t code,
                                                                             unsigned length) {
        const auto& n = book.Nodes[node];
        if (n.Index >= 0) {
            codewords[std::size_t(n.Index)] = {code, length};
            return;
        }
        for (unsigned bit = 0; bit < 2; ++bit)
            visit(n.Child[bit], code << 1 | bit, length + 1);
    };
    visit(0, 0, 0);
    return codewords;
}

TEST(Aac_Raw, EveryCodewordOfEveryCodebookEndsWhereTheStandardSays)
{
    // One long window at 48000 Hz whose 49 bands (1024 lines) are one section of the
    // codebook: every index's codeword in turn, with its sign bits (an alternating
    // pattern, so that wrong counts shift what follows) and, in codebook 11, an escape
    // for each value of 16. The short codewords and the long ones, near the block's end
    // and far from it, must all end where the standard's lengths say: the block then
    // reaches END with the padding bits left.
    for (std::uint8_t codebook = 1; codebook <= 11; ++codebook) {
        SCOPED_TRACE(int(codebook));
        const QuorvintaLib::Aac_Huffman_Book& book = *QuorvintaLib::Aac_Spectrum_Book(codebook);
        const auto codewords = Codewords_Of(book);
        Bit_Writer w;
        Put_Sce_Head(w);
        Put_Long_Ics(w, 49);
        w.Put(codebook, 4); // sect_cb
        w.Put(31, 5);       // sect_len 31 + 18
        w.Put(18, 5);
        for (int band = 0; band < 49; ++band)
            w.Put(0, 1); // scalefactor difference 0
        Put_No_Tools(w);
        const unsigned step = codebook < 5 ? 4 : 2;
        unsigned sign = 0;
        for (unsigned line = 0; line < 1024; line += step) {
            const std::size_t index = (line / step) % codewords.size();
            w.Put(codewords[index].first, codewords[index].second);
            std::size_t rest = index;
            unsigned values[4] = {};
            for (int i = book.Dimension - 1; i >= 0; --i) {
                values[i] = unsigned(rest % book.Modulo);
                rest /= book.Modulo;
            }
            if (book.Unsigned)
                for (int i = 0; i < book.Dimension; ++i)
                    if (values[i] != 0)
                        w.Put(sign++ & 1, 1);
            if (codebook == 11)
                for (int i = 0; i < 2; ++i)
                    if (values[i] == 16) {
                        w.Put(0x6, 3); // two ones, the zero
                        w.Put(0x2A, 6);
                    }
        }
        Put_End(w);
        const std::uint64_t used = w.Used;
        w.Pad_To_Byte();
        // The last codewords near the block's end, then followed by more bytes.
        for (const unsigned tail_bytes : {0u, 8u}) {
            SCOPED_TRACE(tail_bytes);
            Bit_Writer block = w;
            block.Put(0, tail_bytes * 8);
            const Walk walk = Walk_Block(block.Out);
            EXPECT_EQ(walk.Ended, 1u);
            EXPECT_EQ(walk.Bits_Left, block.Out.size() * 8 - used);
        }
    }
}

TEST(Aac_Raw, FillCountPastTheBlockSkipsTheRest)
{
    Bit_Writer w;
    w.Put(6, 3);
    w.Put(10, 4); // 10 bytes announced
    w.Put(0, 9);
    const Walk walk = Walk_Block(w.Out);
    EXPECT_EQ(walk.Frames, 1u);
    EXPECT_EQ(walk.Ended, 0u);
}

TEST(Aac_Raw, OtherObjectTypesAreSkippedWithoutTimes)
{
    const Walk walk = Walk_Block({0xE0}, 3, 1); // AAC Main
    EXPECT_EQ(walk.Ended, 0u);
    EXPECT_EQ(walk.Duration, QuorvintaLib::All_Ones);
}

TEST(Aac_Raw, BandTablesAndGrouping)
{
    struct Case {
        const char* Name;
        bool Short;
        unsigned Grouping;
        unsigned Index;
        bool Frame_960;
        std::uint8_t Groups, Group_Length0, Bands;
        std::uint16_t Last;
    };
    const Case cases[] = {
        {"long 48000", false, 0, 3, false, 1, 1, 49, 1024},
        {"long 960 lines", false, 0, 3, true, 1, 1, 49, 960},
        {"7350 Hz uses 8000 Hz", false, 0, 12, false, 1, 1, 40, 1024},
        {"short, every grouping bit: one group of 8", true, 0x7F, 3, false, 1, 8, 14, 128},
        {"short, no grouping bit: 8 groups", true, 0, 3, false, 8, 1, 14, 128},
        {"short 960 lines", true, 0, 6, true, 8, 1, 15, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bit_Writer w;
        Put_Sce_Head(w);
        if (c.Short)
            Put_Short_Ics(w, 0, c.Grouping);
        else
            Put_Long_Ics(w, 0);
        Put_No_Tools(w);
        Put_End(w);
        w.Pad_To_Byte();
        const Walk walk = Walk_Block(w.Out, c.Index, 2, c.Frame_960);
        EXPECT_EQ(walk.Ended, 1u);
        EXPECT_EQ(walk.Groups, c.Groups);
        EXPECT_EQ(walk.Group_Length0, c.Group_Length0);
        EXPECT_EQ(walk.Bands, c.Bands);
        EXPECT_EQ(walk.Last_Offset, c.Last);
    }
}

TEST(Aac_Raw, HostileSectionsStayInTheirTables)
{
    struct Case {
        const char* Name;
        std::function<void(Bit_Writer&)> Sections;
    };
    const Case cases[] = {
        {"sections running to 70 bands",
         [](Bit_Writer& w) {
             Put_Long_Ics(w, 63);
             for (int i = 0; i < 3; ++i) {
                 w.Put(1, 4);
                 w.Put(31, 5);
                 w.Put(31, 5);
                 w.Put(8, 5); // 70 bands in one section
             }
         }},
        {"70 empty sections in a group",
         [](Bit_Writer& w) {
             Put_Long_Ics(w, 63);
             for (int i = 0; i < 70; ++i) {
                 w.Put(1, 4);
                 w.Put(0, 5);
             }
         }},
        {"short sections past max_sfb",
         [](Bit_Writer& w) {
             Put_Short_Ics(w, 15, 0);
             for (int i = 0; i < 8; ++i) {
                 w.Put(1, 4);
                 w.Put(7, 3);
                 w.Put(7, 3);
                 w.Put(6, 3); // 20 bands
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bit_Writer w;
        Put_Sce_Head(w);
        c.Sections(w);
        w.Put(0, 64);
        w.Pad_To_Byte();
        const Walk walk = Walk_Block(w.Out);
        EXPECT_EQ(walk.Frames, 0u);
        EXPECT_EQ(walk.Ended, 0u);
    }
}
