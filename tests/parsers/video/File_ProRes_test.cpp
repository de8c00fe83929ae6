// File_ProRes: the frame header of the first frame (version, size, vendor, chroma
// format, scan type and order, colour description), through MPEG-4 and fed one frame
// per block; headers that describe nothing.
#include "parsers/video/Frame_Parser_Support.h"

#include <algorithm>

#include "engine/Quorvinta_Internal.h"
#include "parsers/video/File_ProRes.h"

using namespace FrameTest;
using QuorvintaLib::File_ProRes;

namespace {

// The first frame of a QuickTime fixture: its 'icpf' identifier follows the 4-byte size.
Bytes First_Frame(const char* name)
{
    const Bytes file = AvcTest::Read_Fixture(name);
    const Bytes icpf = {'i', 'c', 'p', 'f'};
    const auto found = std::search(file.begin(), file.end(), icpf.begin(), icpf.end());
    EXPECT_NE(found, file.end());
    // The size field sits in the 4 bytes before the identifier, so a match nearer the start than
    // that would make found - 4 point before the buffer. The empty result ends the callers that
    // assert a size above 28 before they index into it.
    if (found == file.end() || found - file.begin() < 4)
        return {};
    const auto start = found - 4;
    // The size is big-endian and counts its own 4 bytes, since the slice below begins at them: 00
    // 00 10 00 gives a frame of 4096 bytes.
    const std::size_t size = std::size_t(start[0]) << 24 | std::size_t(start[1]) << 16 | std::size_t(start[2]) << 8 | start[3];
    EXPECT_LE(size, std::size_t(file.end() - start));
    // EXPECT_LE records a failure but lets the function go on, so the size is clamped here to keep
    // the copy inside the file.
    return Bytes(start, start + std::ptrdiff_t(std::min(size, std::size_t(file.end() - start))));
}

// Each call makes a new parser, so nothing learnt from one case can reach the next. Each element
// of blocks is one frame.
Frame_Run Feed_ProRes(const std::vector<Bytes>& blocks) { return Feed_Frames(std::make_unique<File_ProRes>(), blocks); }

} // namespace

TEST(ProRes, FixturesThroughQuickTime)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* File;
        const char* Scan_Type;
        const char* Scan_Order;
    };
    // A progressive frame has no field order, so its expected ScanOrder is the empty string.
    for (const Case& c : {Case{"prores.mov", "Progressive", ""}, Case{"prores-tff.mov", "Interlaced", "TFF"}}) {
        SCOPED_TRACE(c.File);
        QuorvintaLib::Quorvinta_Internal instance;
        // A failed ASSERT leaves the whole test, not just this pass of the loop, because the
        // fields read below mean nothing if the file was not opened.
        ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(std::string(QUORVINTA_FIXTURES) + "/video/" + c.File)),
                  1u);
        // Field names go in as UTF-16 and values come back as UTF-8, so they compare directly with
        // the narrow literals. Index 0 is the first video stream.
        auto field = [&instance](const char16_t* name) {
            return instance.Field_By_Name(QuorvintaLib::Stream_Video, 0, name).Encode_Utf8();
        };
        EXPECT_EQ(field(u"Format"), "ProRes");
        EXPECT_EQ(field(u"Format_Version"), "Version 0");
        EXPECT_EQ(field(u"Encoded_Library"), "Apple");
        EXPECT_EQ(field(u"ChromaSubsampling"), "4:2:2");
        EXPECT_EQ(field(u"ScanType"), c.Scan_Type);
        EXPECT_EQ(field(u"ScanOrder"), c.Scan_Order);
    }
}

// The same fixture as in the QuickTime test, but handed straight to the parser. Width and height
// are checked here because they must come from the frame header itself, with no container to
// supply them.
TEST(ProRes, FirstFrameFedAsOneBlock)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Frame_Run run = Feed_ProRes({First_Frame("prores.mov")});
    EXPECT_TRUE(run.Recognised);
    EXPECT_TRUE(run.Done);
    EXPECT_EQ(run["Video/0/Format"], "ProRes");
    EXPECT_EQ(run["Video/0/Format_Version"], "Version 0");
    EXPECT_EQ(run["Video/0/Width"], "320");
    EXPECT_EQ(run["Video/0/Height"], "240");
    EXPECT_EQ(run["Video/0/Encoded_Library"], "Apple");
    EXPECT_EQ(run["Video/0/ChromaSubsampling"], "4:2:2");
    EXPECT_EQ(run["Video/0/ScanType"], "Progressive");
    EXPECT_EQ(run["Video/count"], "1");
}

TEST(ProRes, HeaderFieldsByTheirCodes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes frame = First_Frame("prores.mov");
    // The edits reach up to offset 24, so this bound keeps the copies below inside the frame.
    ASSERT_GT(frame.size(), 28u);
    // Value overwrites as many bytes as it holds, starting at Offset, and the frame keeps its
    // length. Offsets count from the start of the frame, so the header proper begins at 8, after
    // the size and identifier.
    struct Edit {
        std::size_t Offset;
        Bytes Value;
    };
    struct Case {
        const char* Name;
        std::vector<Edit> Edits;
        const char* Field;
        const char* Value;
    };
    // Byte 20 holds chroma in its top two bits and interlace in bits 3 and 2: 0x84 is 10 00 01 00,
    // so chroma 2 and interlace 1. Width takes two big-endian bytes at 16: 0x0780 is 1920. Codes
    // without a meaning to report, such as chroma 1, interlace 3 or primaries 9, must leave their
    // field empty while the frame is still accepted.
    const Case cases[] = {
        {"creator Lavc", {{12, {'L', 'a', 'v', 'c'}}}, "Encoded_Library", "Lavc"},
        {"creator avid", {{12, {'a', 'v', 'i', 'd'}}}, "Encoded_Library", "avid"},
        {"creator aja0", {{12, {'a', 'j', 'a', '0'}}}, "Encoded_Library", "AJA Kona Hardware"},
        {"creator arri", {{12, {'a', 'r', 'r', 'i'}}}, "Encoded_Library", "Arnold & Richter Cine Technik"},
        {"version 1", {{10, {0, 1}}}, "Format_Version", "Version 1"},
        {"1920 x 1080", {{16, {0x07, 0x80, 0x04, 0x38}}}, "Width", "1920"},
        {"chroma 3", {{20, {0xC0}}}, "ChromaSubsampling", "4:4:4"},
        {"chroma 1", {{20, {0x40}}}, "ChromaSubsampling", ""},
        {"interlace 1, chroma 2", {{20, {0x84}}}, "ScanOrder", "TFF"},
        {"interlace 2", {{20, {0x88}}}, "ScanOrder", "BFF"},
        {"interlace 2 scan type", {{20, {0x88}}}, "ScanType", "Interlaced"},
        {"interlace 3", {{20, {0x8C}}}, "ScanType", ""},
        {"BT.709 primaries", {{22, {1}}}, "colour_primaries", "BT.709"},
        {"primaries 0", {{22, {0}}}, "colour_primaries", ""},
        {"primaries 9", {{22, {9}}}, "colour_primaries", ""},
        {"matrix 0", {{24, {0}}}, "matrix_coefficients", "RGB"},
        {"transfer 1", {{23, {1}}}, "transfer_characteristics", "BT.709"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new copy for each case, so that an edit doesn't carry over into the next.
        Bytes edited = frame;
        for (const Edit& e : c.Edits)
            std::copy(e.Value.begin(), e.Value.end(), edited.begin() + std::ptrdiff_t(e.Offset));
        const Frame_Run run = Feed_ProRes({edited});
        // Checked in each case so that an expected empty field can't pass merely because the frame
        // was rejected.
        EXPECT_EQ(run["Video/0/Format"], "ProRes");
        EXPECT_EQ(run[std::string("Video/0/") + c.Field], c.Value);
    }
}

TEST(ProRes, HeadersThatDescribeNothing)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes frame = First_Frame("prores.mov");
    // Offset 27, which holds the matrix flags, is written below and must exist.
    ASSERT_GT(frame.size(), 28u);
    Bytes wrong_size = frame; // 148 with the matrices' flags cleared: the header ends elsewhere
    // Bytes 8 and 9 are the big-endian header size. 148 is 20 fixed bytes plus two 64-byte
    // matrices, so with both flags cleared at offset 27 the fields account for 20 bytes only and
    // the two disagree.
    wrong_size[8] = 0;
    wrong_size[9] = 148;
    wrong_size[27] &= 0xFC;
    Bytes wrong_identifier = frame;
    wrong_identifier[4] = 'x';
    // 20 bytes end just after the height, before the chroma and interlace byte at 20, so even a
    // header with readable dimensions must not be reported.
    const Bytes cut(frame.begin(), frame.begin() + 20);
    // The first two blocks keep the full frame length, over 28 bytes, so the length alone tells
    // the cut block from them further down.
    for (const Bytes& block : {wrong_size, wrong_identifier, cut}) {
        SCOPED_TRACE(block.size());
        const Frame_Run run = Feed_ProRes({block});
        EXPECT_FALSE(run.Recognised);
        EXPECT_EQ(run["Video/count"], "0");
        // Each block is examined until one reads soundly. (A cut block waits for more
        // bytes, as every element cut by its buffer's end does.)
        if (block.size() == cut.size())
            continue;
        // The sound frame follows the bad one into the same parser, which shows that a rejected
        // block doesn't end the parsing.
        const Frame_Run then = Feed_ProRes({block, frame});
        EXPECT_TRUE(then.Recognised);
        EXPECT_EQ(then["Video/0/Encoded_Library"], "Apple");
    }
}

// Matroska stores frames without their size and "icpf": a parser made for such blocks
// reads the header from the block start, and a block that kept them as usual.
TEST(ProRes, BlocksWithoutTheFrameHead)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes frame = First_Frame("prores.mov");
    ASSERT_GT(frame.size(), 28u);
    // Drops the 4-byte size and the 4-byte identifier, so the header size is now at offset 0
    // instead of 8.
    const Bytes headless(frame.begin() + 8, frame.end());
    Bytes headless_wrong_size = headless; // the header size no longer matches its fields
    // Index 1 is the low byte of the header size. Flipping a bit changes it whatever the fixture
    // holds: 148 would become 144.
    headless_wrong_size[1] ^= 0x04;
    // The flag is set before the parser is handed over, so it already holds when the first block
    // arrives.
    const auto stripped = [] {
        auto parser = std::make_unique<File_ProRes>();
        parser->Frame_Head_Stripped = true;
        return parser;
    };
    struct Case {
        const char* Name;
        bool Stripped;
        Bytes Block;
        bool Recognised;
    };
    // The flag permits a missing head but doesn't forbid one, so both forms pass with it. Without
    // it the head is required, and the header size is checked either way.
    const Case cases[] = {
        {"without the head", true, headless, true},
        {"with the head", true, frame, true},
        {"without the head, header size wrong", true, headless_wrong_size, false},
        {"without the head, to a parser that expects it", false, headless, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Frame_Run run = Feed_Frames(c.Stripped ? stripped() : std::make_unique<File_ProRes>(), {c.Block});
        EXPECT_EQ(run.Recognised, c.Recognised);
        if (!c.Recognised)
            continue;
        // These are the values of the untouched fixture, so they hold only if the fields are read
        // from the right offsets in both forms.
        EXPECT_EQ(run["Video/0/Format_Version"], "Version 0");
        EXPECT_EQ(run["Video/0/Width"], "320");
        EXPECT_EQ(run["Video/0/Encoded_Library"], "Apple");
        EXPECT_EQ(run["Video/0/ChromaSubsampling"], "4:2:2");
    }
}

// ffmpeg's copy of prores.mov into Matroska (V_PRORES): the same description.
TEST(ProRes, MatroskaTrack)
{
    QuorvintaTest::Global_Settings_Guard restore;
    QuorvintaLib::Quorvinta_Internal instance;
    ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(std::string(QUORVINTA_FIXTURES) + "/video/prores.mkv")),
              1u);
    auto field = [&instance](const char16_t* name) {
        return instance.Field_By_Name(QuorvintaLib::Stream_Video, 0, name).Encode_Utf8();
    };
    // The values match those of FirstFrameFedAsOneBlock, so the way through the container must not
    // alter the description.
    EXPECT_EQ(field(u"Format"), "ProRes");
    EXPECT_EQ(field(u"Format_Version"), "Version 0");
    EXPECT_EQ(field(u"Width"), "320");
    EXPECT_EQ(field(u"Height"), "240");
    EXPECT_EQ(field(u"Encoded_Library"), "Apple");
    EXPECT_EQ(field(u"ChromaSubsampling"), "4:2:2");
    EXPECT_EQ(field(u"ScanType"), "Progressive");
}
