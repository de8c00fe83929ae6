// Checks of the DV sample generator (tools/make_dv) and of the ffmpeg-made DV
// fixtures that the DV parser tests read.
#include "tools/make_dv_lib.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Generate(std::vector<std::string> args)
{
    args.push_back("out.dv");
    DvGen::Options options;
    std::string error = DvGen::Parse_Args(args, options);
    EXPECT_EQ(error, "");
    Bytes bytes;
    DvGen::Write_Stream(options, [&](const uint8_t* data, size_t size) { bytes.insert(bytes.end(), data, data + size); });
    EXPECT_EQ(bytes.size(), DvGen::Stream_Size(options));
    return bytes;
}

Bytes At(const Bytes& b, size_t offset, size_t count)
{
    if (offset + count > b.size())
        return {};
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset), b.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Offsets inside a DIF sequence (IEC 61834-2 block order).
constexpr size_t Vaux2 = 5 * 80;           // third VAUX block
constexpr size_t Time_Code = 80 + 3 + 3;   // pack of the first sync block of subcode block 0

}  // namespace

TEST(DvGen, FileSizePerSystemAndOptions)
{
    struct Case {
        std::vector<std::string> args;
        size_t size;
    } cases[] = {
        {{"--system", "ntsc", "--frames", "3"}, 360000},
        {{"--system", "pal", "--frames", "3"}, 432000},
        {{"--system", "ntsc50", "--frames", "2"}, 480000},
        {{"--system", "pal50", "--frames", "2"}, 576000},
        {{"--frames", "2", "--garbage-prefix", "100"}, 100 + 288000},
        {{"--frames", "2", "--truncate-last", "1000"}, 288000 - 1000},
        {{"--frames", "3", "--shorten-frame", "1:80", "--shorten-frame", "2:7"}, 432000 - 87},
        {{"--system", "pal", "--frames", "2", "--append-system", "ntsc:2"}, 288000 + 240000},
        {{"--frames", "1", "--append-system", "pal50:1", "--shorten-frame", "1:5", "--truncate-last", "5"}, 144000 + 288000 - 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Generate(c.args).size(), c.size) << testing::PrintToString(c.args);
}

TEST(DvGen, BlockIdsAtKnownOffsets)
{
    Bytes pal = Generate({"--system", "pal", "--frames", "2"});
    struct Id {
        size_t offset;
        Bytes id;
    } pal_ids[] = {
        {0, {0x1F, 0x07, 0x00}},           // header, Dseq 0, FSC 0
        {80, {0x3F, 0x07, 0x00}},          // subcode 0
        {160, {0x3F, 0x07, 0x01}},         // subcode 1
        {240, {0x50, 0x07, 0x00}},         // VAUX 0, sequence number 0
        {400, {0x50, 0x07, 0x02}},         // VAUX 2
        {480, {0x70, 0x07, 0x00}},         // audio 0
        {560, {0x90, 0x07, 0x00}},         // video 0
        {6 * 80 + 8 * 16 * 80, {0x70, 0x07, 0x08}},  // audio 8
        {11920, {0x90, 0x07, 0x86}},       // video 134, last block of the sequence
        {12000, {0x1F, 0x17, 0x00}},       // header of Dseq 1
        {11 * 12000, {0x1F, 0xB7, 0x00}},  // header of Dseq 11
        {144000 + 240, {0x51, 0x07, 0x00}},  // frame 1: sequence number 1
    };
    for (const Id& i : pal_ids)
        EXPECT_EQ(At(pal, i.offset, 3), i.id) << "pal offset " << i.offset;

    Bytes pal50 = Generate({"--system", "pal50", "--frames", "1"});
    EXPECT_EQ(At(pal50, 11 * 12000, 3), (Bytes{0x1F, 0xB7, 0x00}));   // last sequence of channel 0
    EXPECT_EQ(At(pal50, 144000, 3), (Bytes{0x1F, 0x0F, 0x00}));        // channel 1 (FSC 1), Dseq 0
    EXPECT_EQ(At(pal50, 288000 - 80, 3), (Bytes{0x90, 0xBF, 0x86}));   // Dseq 11, FSC 1, video 134
}

TEST(DvGen, HeaderDsfAndApt)
{
    struct Case {
        std::vector<std::string> args;
        uint8_t dsf_byte, apt_byte;
    } cases[] = {
        {{"--system", "ntsc"}, 0x3F, 0xF8},
        {{"--system", "pal"}, 0xBF, 0xF8},
        {{"--system", "ntsc50"}, 0x3F, 0xF9},
        {{"--system", "pal50"}, 0xBF, 0xF9},
        {{"--system", "pal", "--apt", "1"}, 0xBF, 0xF9},
    };
    for (const Case& c : cases) {
        Bytes b = Generate(c.args);
        ASSERT_GE(b.size(), 8u);
        EXPECT_EQ(b[3], c.dsf_byte) << testing::PrintToString(c.args);
        EXPECT_EQ(b[4], c.apt_byte) << testing::PrintToString(c.args);
        // Every DIF sequence has its own header with the same DSF.
        EXPECT_EQ(b[12000 + 3], c.dsf_byte) << testing::PrintToString(c.args);
    }
}

TEST(DvGen, TimeCodePackOfFirstTwoFrames)
{
    struct Case {
        std::vector<std::string> args;
        size_t frame_size;
        Bytes frame0, frame1;
    } cases[] = {
        // 525/60 counts drop-frame: 00:00:59;29 is followed by 00:01:00;02.
        {{"--system", "ntsc", "--timecode", "00:00:59;29"}, 120000,
         {0x13, 0x69, 0xD9, 0x80, 0xC0}, {0x13, 0x42, 0x80, 0x81, 0xC0}},
        // At minute 10 no frame number is dropped.
        {{"--system", "ntsc50", "--timecode", "00:09:59:29"}, 240000,
         {0x13, 0x69, 0xD9, 0x89, 0xC0}, {0x13, 0x40, 0x80, 0x90, 0xC0}},
        // 625/50 wraps at midnight.
        {{"--system", "pal", "--timecode", "23:59:59:24"}, 144000,
         {0x13, 0x24, 0xD9, 0xD9, 0xE3}, {0x13, 0x00, 0x80, 0x80, 0xC0}},
        {{"--system", "pal", "--timecode", "none"}, 144000,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        Bytes b = Generate(c.args);
        EXPECT_EQ(At(b, Time_Code, 5), c.frame0) << testing::PrintToString(c.args);
        EXPECT_EQ(At(b, c.frame_size + Time_Code, 5), c.frame1) << testing::PrintToString(c.args);
    }
}

TEST(DvGen, VauxSourceAndDatePacks)
{
    Bytes b = Generate({"--system", "pal50", "--aspect", "16:9", "--rec-date", "2004-07-09", "--rec-time", "10:24:31"});
    // Even DIF sequences keep the main area in packs 39-44 (third VAUX block, packs 9-14).
    EXPECT_EQ(At(b, Vaux2 + 3 + 9 * 5, 5), (Bytes{0x60, 0xFF, 0xFF, 0xE4, 0xFF}));   // 50 Hz, STYPE 4
    EXPECT_EQ(At(b, Vaux2 + 3 + 10 * 5, 5), (Bytes{0x61, 0x3F, 0xCA, 0xFC, 0xFF}));  // DISP 2 (16:9)
    EXPECT_EQ(At(b, Vaux2 + 3 + 11 * 5, 5), (Bytes{0x62, 0xFF, 0xC9, 0xE7, 0x04}));
    EXPECT_EQ(At(b, Vaux2 + 3 + 12 * 5, 5), (Bytes{0x63, 0xFF, 0xB1, 0xA4, 0xD0}));
    // Odd sequences in packs 0-5; exactly one source pack per sequence.
    EXPECT_EQ(At(b, 12000 + 240 + 3, 5), (Bytes{0x60, 0xFF, 0xFF, 0xE4, 0xFF}));
    size_t source_packs = 0;
    for (size_t block = 3; block < 6; ++block)
        for (size_t k = 0; k < 15; ++k)
            source_packs += b[block * 80 + 3 + k * 5] == 0x60;
    EXPECT_EQ(source_packs, 1u);
    // AAUX source pack of an even sequence, in audio block 3: LF (APT 1), 1920 samples,
    // 50 Hz, STYPE 2 (4 channels), 48 kHz 16-bit.
    EXPECT_EQ(At(b, (6 + 3 * 16) * 80 + 3, 5), (Bytes{0x50, 0xD8, 0x00, 0xE2, 0x80}));
}

TEST(DvGen, CaptionsSpellTextWithOddParity)
{
    const std::string text = "HELLO";
    Bytes b = Generate({"--system", "ntsc", "--frames", "14", "--captions", text});
    std::vector<uint8_t> field1;
    for (size_t f = 0; f < 14; ++f) {
        Bytes pack = At(b, f * 120000 + Vaux2 + 3 + 13 * 5, 5);  // pack 43 of Dseq 0
        ASSERT_EQ(pack.size(), 5u);
        ASSERT_EQ(pack[0], 0x65) << "frame " << f;
        for (size_t i = 1; i < 5; ++i) {
            int ones = 0;
            for (int bit = 0; bit < 8; ++bit)
                ones += (pack[i] >> bit) & 1;
            EXPECT_EQ(ones % 2, 1) << "frame " << f << " byte " << i;
        }
        field1.push_back(pack[1] & 0x7F);
        field1.push_back(pack[2] & 0x7F);
        EXPECT_EQ(pack[3], 0x80);  // field 2: null
        EXPECT_EQ(pack[4], 0x80);
    }
    const std::vector<uint8_t> expected = {
        0x14, 0x20, 0x14, 0x20,  // RCL twice
        0x14, 0x2E, 0x14, 0x2E,  // ENM twice
        0x14, 0x70, 0x14, 0x70,  // PAC row 15 twice
        'H', 'E', 'L', 'L', 'O', 0x00,
        0x14, 0x2F, 0x14, 0x2F,  // EOC twice
        0, 0, 0, 0, 0, 0};
    EXPECT_EQ(field1, expected);
}

TEST(DvGen, GarbagePrefixCannotBeTakenForAHeader)
{
    Bytes b = Generate({"--frames", "1", "--garbage-prefix", "1000"});
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_GE(b[i], 0xE0) << "byte " << i;  // section type 7
    EXPECT_EQ(At(b, 1000, 3), (Bytes{0x1F, 0x07, 0x00}));
}

TEST(DvGen, RejectsBadOptions)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--system", "secam", "o"},
        {"--frames", "0", "o"},
        {"--frames", "1000001", "o"},
        {"--timecode", "00:00:00:25", "--system", "pal", "o"},
        {"--timecode", "00:01:00:00", "--system", "ntsc", "o"},  // dropped label
        {"--rec-date", "2004-13-01", "o"},
        {"--captions", "tab\there", "o"},
        {"--captions", "HELLO", "--frames", "10", "o"},  // needs 11 frames
        {"--frames", "2", "--shorten-frame", "2:10", "o"},
        {"--frames", "2", "--shorten-frame", "1:144000", "o"},
        {"--frames", "1", "--truncate-last", "144000", "o"},
        {"--frames", "1", "--shorten-frame", "0:100000", "--truncate-last", "44000", "o"},
        {"--append-system", "pal", "o"},
        {"--frames"},
        {"a", "b"},
        {},
    };
    for (const auto& args : cases) {
        DvGen::Options options;
        EXPECT_NE(DvGen::Parse_Args(args, options), "") << testing::PrintToString(args);
    }
}

// The fixtures under tests/fixtures/dv/ were written by ffmpeg (see tests/fixtures/README).
TEST(DvFixtures, FfmpegFramesAndVauxSourcePacks)
{
    struct Fixture {
        const char* name;
        size_t frame_size, frames;
        uint8_t dsf_byte;
    } fixtures[] = {
        {"pal_25m_3frames.dv", 144000, 3, 0xBF},
        {"ntsc_25m_3frames.dv", 120000, 3, 0x3F},
        {"pal_50m_2frames.dv", 288000, 2, 0xBF},
        {"ntsc_50m_2frames.dv", 240000, 2, 0x3F},
    };
    for (const Fixture& f : fixtures) {
        std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/dv/" + f.name, std::ios::binary);
        ASSERT_TRUE(in) << f.name;
        Bytes b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_EQ(b.size(), f.frame_size * f.frames) << f.name;
        for (size_t frame = 0; frame < f.frames; ++frame) {
            size_t start = frame * f.frame_size;
            EXPECT_EQ(At(b, start, 4), (Bytes{0x1F, 0x07, 0x00, f.dsf_byte})) << f.name << " frame " << frame;
            // ffmpeg repeats the VAUX source pack: packs 0 and 9 of each of the
            // three VAUX blocks, so six per DIF sequence.
            size_t source_packs = 0;
            for (size_t block = 3; block < 6; ++block)
                for (size_t k = 0; k < 15; ++k)
                    source_packs += b[start + block * 80 + 3 + k * 5] == 0x60;
            EXPECT_EQ(source_packs, 6u) << f.name << " frame " << frame;
        }
    }
}
