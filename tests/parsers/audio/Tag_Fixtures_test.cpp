// The tags of files made by ffmpeg and lame, cut out of each file as a host would (ID3v2
// by its syncsafe size, ID3v1 as the last 128 bytes, APE from its footer) and fed through
// the test host whole and in blocks of 1, 3 and 7 bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/Base64.h"
#include "parsers/audio/Tag_Test_Parent.h"
#include "parsers/audio/Tag_Writer.h"

using namespace TagTest;

namespace {

Bytes Read_File(const std::string& name)
{
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/audio/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Id3v2_Of(const Bytes& file)
{
    if (file.size() < 10)
        return {};
    // Each size byte gives its low 7 bits only: bytes 00 00 01 0F are 1 x 128 + 15 = 143, which
    // with the header makes the 153 bytes expected of ff23.mp3.
    const std::size_t size = std::size_t(file[6] & 0x7F) << 21 | std::size_t(file[7] & 0x7F) << 14
                             | std::size_t(file[8] & 0x7F) << 7 | (file[9] & 0x7F);
    // The size leaves out the 10-byte header. The cap keeps the end iterator within the file when
    // the tag claims more than the file holds.
    return Bytes(file.begin(), file.begin() + std::min(file.size(), size + 10));
}

// The file must hold at least 128 bytes, with the tag at its very end.
Bytes Id3v1_Of(const Bytes& file) { return Bytes(file.end() - 128, file.end()); }

Bytes Ape_Of(const Bytes& file)
{
    // The footer must be the last 32 bytes of the file, with no other tag behind it.
    const std::uint8_t* footer = file.data() + file.size() - 32;
    // Little-endian, unlike the ID3v2 size. The top byte is widened first, as shifting an int of
    // 0x80 or more by 24 would reach its sign bit.
    const std::uint32_t version = footer[8] | footer[9] << 8 | footer[10] << 16 | std::uint32_t(footer[11]) << 24;
    const std::uint32_t size = footer[12] | footer[13] << 8 | footer[14] << 16 | std::uint32_t(footer[15]) << 24;
    // The size field counts the items and the footer but not the header, which version 2000 is
    // taken to have: a field of 94 then gives 126 bytes.
    const std::size_t whole = size + (version == 2000 ? 32 : 0);
    return Bytes(file.end() - whole, file.end());
}

// The same lines whole and in blocks of 1, 3 and 7 bytes; returns them.
std::string Lines_Every_Split(Tag_Kind kind, const Bytes& tag, std::uint64_t host_size)
{
    // Block 0 feeds the tag in one piece. A host_size of 0 would make Run_Tag use the tag's size
    // plus 4096, so the tests pass the real file's size.
    const std::string whole = Run_Tag(kind, tag, 0, host_size).Lines;
    for (const std::size_t block : {1, 3, 7})
        EXPECT_EQ(Run_Tag(kind, tag, block, host_size).Lines, whole) << "blocks of " << block;
    return whole;
}

void Expect_Lines(const std::string& lines, const std::vector<std::string>& expected)
{
    // The newline makes the match run to the end of the value, so an expected Genre = 17 does not
    // accept 170. Lines beyond the expected ones are not reported.
    for (const std::string& line : expected)
        EXPECT_NE(lines.find(line + "\n"), std::string::npos) << line << "\nin:\n" << lines;
}

} // namespace

TEST(Tag_Fixtures, Ffmpeg_Id3v2_Of_Both_Versions)
{
    for (const char* name : {"ff23.mp3", "ff24.mp3"}) {
        SCOPED_TRACE(name);
        const Bytes file = Read_File(name);
        ASSERT_GT(file.size(), 1000u);
        const Bytes tag = Id3v2_Of(file);
        if (std::string(name) == "ff23.mp3") {
            EXPECT_EQ(tag.size(), 153u);
        }
        const std::string lines = Lines_Every_Split(Tag_Kind::Id3v2, tag, file.size());
        // Position 3 of 12 comes out as two fields. The name comment is in lower case here but not
        // in the ID3v1 and lame results, and the match is case-sensitive.
        Expect_Lines(lines, {"General 0: Track = T", "General 0: Performer = A", "General 0: Album = B",
                             "General 0: Recorded_Date = 2020", "General 0: Track/Position = 3",
                             "General 0: Track/Position_Total = 12", "General 0: Genre = Rock",
                             "General 0: comment = C", "General 0: Encoded_Library = Lavf59.27.100",
                             "Audio 0: StreamKind = Audio"});
    }
}

TEST(Tag_Fixtures, Ffmpeg_Id3v1)
{
    const Bytes file = Read_File("ff23.mp3");
    const std::string lines = Lines_Every_Split(Tag_Kind::Id3, Id3v1_Of(file), file.size());
    // Genre is the number in the tag's last byte, 17, where the ID3v2 tag of the same file gives
    // Rock.
    Expect_Lines(lines, {"General 0: Track = T", "General 0: Performer = A", "General 0: Album = B",
                         "General 0: Recorded_Date = 2020", "General 0: Comment = C",
                         "General 0: Track/Position = 3", "General 0: Genre = 17"});
}

TEST(Tag_Fixtures, Lame_Utf16_Frames_And_Id3v1)
{
    const Bytes file = Read_File("lame-tags.mp3");
    const std::string v2 = Lines_Every_Split(Tag_Kind::Id3v2, Id3v2_Of(file), file.size());
    Expect_Lines(v2, {"General 0: Track = lame tone", "General 0: Performer = Tester", "General 0: Album = Album1",
                      "General 0: Recorded_Date = 2021", "General 0: Track/Position = 5",
                      "General 0: Track/Position_Total = 9", "General 0: Genre = Jazz",
                      "General 0: Comment = a comment"});
    const std::string v1 = Lines_Every_Split(Tag_Kind::Id3, Id3v1_Of(file), file.size());
    // The total of 9 is expected from ID3v2 alone: ID3v1 has one byte for the track number and
    // none for a total.
    Expect_Lines(v1, {"General 0: Genre = 8", "General 0: Track/Position = 5"});
}

TEST(Tag_Fixtures, Ffmpeg_Cover_Picture)
{
    const Bytes file = Read_File("cover.mp3");
    const Bytes png = Read_File("cover.png");
    ASSERT_FALSE(png.empty());
    // Building the string from iterators keeps the zero bytes inside the PNG, so the whole picture
    // is compared.
    const std::string base64 = QuorvintaLib::Encode_Base64(std::string(png.begin(), png.end()));
    const std::string lines = Lines_Every_Split(Tag_Kind::Id3v2, Id3v2_Of(file), file.size());
    Expect_Lines(lines, {"General 0: Cover = Yes", "General 0: Cover_Description = Album cover",
                         "General 0: Cover_Type = Cover (front)", "General 0: Cover_Mime = image/png",
                         "General 0: Cover_Data = " + base64});
}

TEST(Tag_Fixtures, Ffmpeg_Ape_Tag_Of_WavPack)
{
    const Bytes file = Read_File("ape.wv");
    const Bytes tag = Ape_Of(file);
    EXPECT_EQ(tag.size(), 126u);
    const std::string lines = Lines_Every_Split(Tag_Kind::ApeTag, tag, file.size());
    Expect_Lines(lines, {"General 0: Title = WT", "General 0: Performer = WA", "General 0: ENCODER = Lavf59.27.100"});
}

// Replay gain descriptions are written in either case: ffmpeg's metadata names them in
// upper case.
TEST(Tag_Fixtures, Ffmpeg_Upper_Case_Replay_Gain)
{
    const Bytes file = Read_File("rg.mp3");
    const std::string lines = Lines_Every_Split(Tag_Kind::Id3v2, Id3v2_Of(file), file.size());
    Expect_Lines(lines, {"Audio 0: ReplayGain_Gain = -6.50", "Audio 0: ReplayGain_Peak = 0.988000"});
    // The raw description must not appear as a field of its own beside the two mapped ones, which
    // the check above would let through.
    EXPECT_EQ(lines.find("REPLAYGAIN"), std::string::npos) << lines;
}
