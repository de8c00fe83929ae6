// File_VorbisCom: the vendor string rules, the key table, the performer lists, the
// channel-mask, cover-art and chapter rules, and hostile blocks; each block is also fed
// in small odd-sized pieces with the same result.
#include <gtest/gtest.h>

#include "parsers/audio/Xiph_Test_Support.h"

using namespace XiphTest;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Video;

namespace {

// The tests build a comment block from a vendor string and a list of comments, parse it and
// compare a text dump with one line for each field, such as "General 0: Title = a".
// Run_Every_Split is the usual way in; Run_Comment_Block alone serves where one feeding is enough.
// Expect_Lines checks given lines, while a direct search of Lines proves that a field is missing
// whatever its value. The three stream kinds tell the parser where fields go: with Flac_Side the
// encoder goes to Audio and the tags to General.
const Comment_Kinds Flac_Side{Stream_Audio, Stream_General, Stream_General};

// Only the dumps are compared between feedings. The returned Recognised and Done are those of the
// whole block, so checks on them say nothing about the split runs.
Packet_Run Run_Every_Split(const Bytes& block, Comment_Kinds kinds = Flac_Side)
{
    const Packet_Run whole = Run_Comment_Block(block, kinds);
    // Pieces of one byte cut every length field apart, and 3, 7 and 13 do not divide by four, so
    // the cuts move through the four-byte lengths and the texts.
    for (std::size_t piece : {1, 3, 7, 13}) {
        const Packet_Run split = Run_Comment_Block(block, kinds, piece);
        EXPECT_EQ(split.Lines, whole.Lines) << "pieces of " << piece;
    }
    return whole;
}

// Lines in the dump that neither list names are ignored, so a case that must rule out a field has
// to put it in unwanted. EXPECT lets one run report all wrong lines.
void Expect_Lines(const std::string& lines, const std::vector<std::string>& wanted,
                  const std::vector<std::string>& unwanted = {})
{
    for (const std::string& line : wanted)
        EXPECT_TRUE(Has_Line(lines, line)) << line << "\nin\n" << lines;
    for (const std::string& line : unwanted)
        EXPECT_FALSE(Has_Line(lines, line)) << line << "\nin\n" << lines;
}

} // namespace

TEST(File_VorbisCom, VendorStringsGiveTheEncoder)
{
    // Each case lists just the lines it is about. In the Lancer case the bracketed 20300202 serves
    // twice: unchanged as the version, and split into 2030-02-02 as the date.
    const struct {
        const char* Vendor;
        std::vector<std::string> Lines;
    } cases[] = {
        // From the vendor table.
        {"Xiph.Org libVorbis I 20020717",
         {"Audio 0: Encoded_Library = Xiph.Org libVorbis I 20020717", "Audio 0: Encoded_Library/Name = libVorbis",
          "Audio 0: Encoded_Library/Version = 1.0", "Audio 0: Encoded_Library/Date = UTC 2002-07-17"}},
        // 'Name version YYYYMMDD'.
        {"Enc 1.2 20100101",
         {"Audio 0: Encoded_Library/Name = Enc", "Audio 0: Encoded_Library/Version = 1.2",
          "Audio 0: Encoded_Library/Date = UTC 2010-01-01"}},
        // The FLAC reference encoder: no version after the name's first space.
        {"reference libFLAC 1.4.2 20221022",
         {"Audio 0: Encoded_Library = reference libFLAC 1.4.2 20221022", "Audio 0: Encoded_Library/Name = libFLAC",
          "Audio 0: Encoded_Library/Date = UTC 2022-10-22"}},
        // The table's rows are looked up without their ";".
        {"AO; aoTuV b5 [20061024] (based on Xiph.Org's libVorbis)",
         {"Audio 0: Encoded_Library/Name = aoTuV", "Audio 0: Encoded_Library/Version = Beta 5",
          "Audio 0: Encoded_Library/Date = UTC 2006-10-24"}},
        // Outside the table: the aoTuV and Lancer patterns.
        {"AO; aoTuV b9 [20300101] (new)",
         {"Audio 0: Encoded_Library/Name = aoTuV", "Audio 0: Encoded_Library/Version = b9 ",
          "Audio 0: Encoded_Library/Date = UTC 2030-01-01"}},
        {"BS; Lancer [20300202] (based on aoTuV b9)",
         {"Audio 0: Encoded_Library/Name = Lancer", "Audio 0: Encoded_Library/Version = 20300202",
          "Audio 0: Encoded_Library/Date = UTC 2030-02-02"}},
        // ' I ' with a version after the date: spaces become dots, the date is cut.
        {"Some Encoder I 20080101 1 2",
         {"Audio 0: Encoded_Library/Name = Some Encoder", "Audio 0: Encoded_Library/Version = 1.2",
          "Audio 0: Encoded_Library/Date = UTC 2008-01-01"}},
        // Outside the table and the patterns: only the string itself.
        {"Lavf59.27.100", {"Audio 0: Encoded_Library = Lavf59.27.100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Vendor);
        const Packet_Run run = Run_Every_Split(Comment_Block(c.Vendor, {}));
        // A vendor string with no comments behind it is enough for recognition.
        EXPECT_TRUE(run.Recognised);
        Expect_Lines(run.Lines, c.Lines);
    }
    // The table can only ask for lines that exist, so the missing ones are checked here. The slash
    // in the searched text matters: without it the plain Encoded_Library line, which is expected,
    // would match.
    const Packet_Run plain = Run_Comment_Block(Comment_Block("Lavf59.27.100", {}), Flac_Side);
    EXPECT_EQ(plain.Lines.find("Encoded_Library/"), std::string::npos) << plain.Lines;
}

// The vendor string is the first one of the encoder test; only the first kind changes, from Audio
// to Video. The search has no slash, so it covers the full string as well as its name, version and
// date.
TEST(File_VorbisCom, LibVorbisVendorOfAVideoStreamWritesNoEncoder)
{
    const Packet_Run run =
        Run_Every_Split(Comment_Block("Xiph.Org libVorbis I 20020717", {}), {Stream_Video, Stream_General, Stream_General});
    EXPECT_TRUE(run.Recognised);
    EXPECT_EQ(run.Lines.find("Encoded_Library"), std::string::npos) << run.Lines;
}

// What ARTIST becomes depends on the rest of the block: alone it is the Performer, beside
// PERFORMER=P it is the Composer, and beside an equal PERFORMER it adds nothing. A change to one
// of these keys therefore has to be checked against the combinations, not just the single key.
TEST(File_VorbisCom, CommentsAreMappedByTheirUpperCasedKey)
{
    // Values can change on the way: "-6.54 dB" loses its unit, and 0.988 is written with six
    // decimals. A second value is joined with " / " unless it repeats the first, as 2004 does. The
    // mask 0x3F has its six lowest bits set: three front channels, two back and the LFE, hence
    // 3/0/2.1.
    const struct {
        const char* Name;
        std::vector<std::string> Comments;
        std::vector<std::string> Lines;
        std::vector<std::string> Absent;
    } cases[] = {
        {"artist twice", {"artist=A", "ARTIST=B"}, {"General 0: Performer = A / B"}, {}},
        {"performer and artist", {"PERFORMER=P", "ARTIST=A"}, {"General 0: Performer = P", "General 0: Composer = A"}, {}},
        {"artist equal to performer", {"ARTIST=A", "PERFORMER=A"}, {"General 0: Performer = A"},
         {"General 0: Composer = A"}},
        {"album artist alone", {"ALBUMARTIST=X"}, {"General 0: Album/Performer = X"}, {}},
        {"ensemble", {"ARTIST=A", "ENSEMBLE=E"}, {"General 0: Accompaniment = E"}, {}},
        {"track number", {"TRACKNUMBER=3"}, {"General 0: Track/Position = 3"}, {}},
        {"track gain", {"REPLAYGAIN_TRACK_GAIN=-6.54 dB"}, {"Audio 0: ReplayGain_Gain = -6.54"}, {}},
        {"album peak", {"REPLAYGAIN_ALBUM_PEAK=0.988"}, {"General 0: Album_ReplayGain_Peak = 0.988000"}, {}},
        {"unknown key keeps its case", {"Foo=bar"}, {"General 0: Foo = bar"}, {}},
        {"date then the same year", {"DATE=2004", "YEAR=2004"}, {"General 0: Recorded_Date = 2004"}, {}},
        {"date then another year", {"DATE=2004", "YEAR=2005"}, {"General 0: Recorded_Date = 2004 / 2005"}, {}},
        {"language in brackets", {"LANGUAGE=English [en]"}, {"Audio 0: Language = en"}, {}},
        {"play count", {"PLAY_COUNT=12"}, {"General 0: Played_Count = 12"}, {}},
        {"ignored keys", {"DISCID=ab", "MUSICBRAINZ_TRACKID=x"}, {}, {"General 0: DISCID = ab"}},
        {"no equals sign", {"loose text"}, {}, {"General 0: loose text = "}},
        {"cover art link stays a text", {"COVERARTMIME=image/jpeg", "COVERARTFILELINK=/etc/passwd", "COVERARTTYPE=3"},
         {"General 0: Cover_Mime = image/jpeg", "General 0: Cover_Data = file:///etc/passwd",
          "General 0: Cover_Type = Cover (front)"},
         {}},
        {"channel mask in hexadecimal", {"WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x3F"},
         {"Audio 0: ChannelPositions = Front: L C R, Back: L R, LFE", "Audio 0: ChannelPositions/String2 = 3/0/2.1"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Packet_Run run = Run_Every_Split(Comment_Block("v", c.Comments));
        EXPECT_TRUE(run.Done) << "the counted comments end the block";
        Expect_Lines(run.Lines, c.Lines, c.Absent);
    }
    // 63 is the same mask as 0x3F above, but without the 0x prefix it gives no channel field. The
    // searched name also covers ChannelPositions/String2.
    const Packet_Run decimal_mask = Run_Comment_Block(Comment_Block("v", {"WAVEFORMATEXTENSIBLE_CHANNEL_MASK=63"}), Flac_Side);
    EXPECT_EQ(decimal_mask.Lines.find("ChannelPositions"), std::string::npos) << decimal_mask.Lines;
}

// The two comments of a chapter end up in one line: the time from CHAPTER001 becomes the field's
// name and the text from CHAPTER001NAME its value.
TEST(File_VorbisCom, ChaptersGoToAMenuStream)
{
    const Packet_Run run =
        Run_Every_Split(Comment_Block("v", {"CHAPTER001=00:00:00.000", "CHAPTER001NAME=Intro", "CHAPTER002=00:01:00.000",
                                            "CHAPTER002NAME=Outro"}));
    Expect_Lines(run.Lines, {"Menu 0: 00:00:00.000 = Intro", "Menu 0: 00:01:00.000 = Outro"});
    // The begin count is the fields the new stream holds, the end count those after the names.
    const std::size_t begin = run.Lines.find("Menu 0: Chapters_Pos_Begin = ");
    const std::size_t end = run.Lines.find("Menu 0: Chapters_Pos_End = ");
    // These have to be ASSERT: a missing line gives npos, and npos + 29 wraps to 28, so the code
    // below would read a number from an unrelated place.
    ASSERT_NE(begin, std::string::npos) << run.Lines;
    ASSERT_NE(end, std::string::npos) << run.Lines;
    // 29 and 27 are the lengths of the two searched texts, so each substring starts at its number,
    // and std::stoi stops at the end of the line. A renamed field needs a new offset.
    const int first = std::stoi(run.Lines.substr(begin + 29));
    const int last = std::stoi(run.Lines.substr(end + 27));
    // Only the difference is fixed; the start depends on how many fields the Menu stream already
    // holds.
    EXPECT_EQ(last - first, 2) << "the two names";
}

// With Audio as all three kinds, tags that Flac_Side sends to General land in the Audio stream.
// The unwanted line shows that the title is not written to both.
TEST(File_VorbisCom, KindsOfAnOggStreamTakeTheTrackAndTagFields)
{
    const Packet_Run run = Run_Every_Split(Comment_Block("v", {"TITLE=t", "TRACKNUMBER=4", "ARTIST=a"}),
                                           {Stream_Audio, Stream_Audio, Stream_Audio});
    Expect_Lines(run.Lines, {"Audio 0: Title = t", "Audio 0: Track/Position = 4", "Audio 0: Performer = a"},
                 {"General 0: Title = t"});
}

TEST(File_VorbisCom, ACommentThatIsNotUtf8IsReadInTheLocalCodePage)
{
    // 0xE9 opens a three-byte sequence in UTF-8, and nothing follows it, so the text is invalid
    // there. In Latin-1 and Windows-1252 it is é, which UTF-8 writes as C3 A9.
    const Packet_Run run = Run_Every_Split(Comment_Block("v", {"TITLE=caf\xE9"}));
    Expect_Lines(run.Lines, {"General 0: Title = caf\xC3\xA9"});
}

TEST(File_VorbisCom, HostileBlocksEndAtTheirBytes)
{
    // A vendor length past the block: nothing is confirmed nor written.
    const Packet_Run vendor = Run_Every_Split(Comment_Block("vendor", {"TITLE=x"}, ~std::uint64_t(0), 0xFFFFFFFF));
    EXPECT_FALSE(vendor.Recognised);
    // The comments begin where the vendor string ends, so with that length out of range TITLE=x
    // has no known position and must not turn up.
    EXPECT_EQ(vendor.Lines.find("Title"), std::string::npos);
    // A count of 0xFFFFFFFF with three comments: the three are read, the parser waits.
    const Packet_Run count = Run_Every_Split(Comment_Block("v", {"TITLE=a", "ALBUM=b", "GENRE=c"}, 0xFFFFFFFF));
    // In the mapping cases a true count sets Done. Here the count is never reached, yet fields
    // already read are kept.
    EXPECT_FALSE(count.Done);
    Expect_Lines(count.Lines, {"General 0: Title = a", "General 0: Album = b", "General 0: Genre = c"});
    // A comment length past the bytes: the comments before it stay.
    Bytes cut = Comment_Block("v", {"TITLE=a"}, 2);
    // The count of 2 promises one comment more than the list holds; it is added by hand, claiming
    // 0xFFFFFFF0 bytes with 7 present.
    Put_Le(cut, 0xFFFFFFF0, 4);
    Put_Text(cut, "ALBUM=b");
    const Packet_Run past = Run_Every_Split(cut);
    // Those 7 bytes would make a valid ALBUM comment, so the unwanted line proves that the length
    // is not cut down to the bytes at hand.
    Expect_Lines(past.Lines, {"General 0: Title = a"}, {"General 0: Album = b"});
}
