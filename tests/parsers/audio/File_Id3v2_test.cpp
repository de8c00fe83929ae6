// File_Id3v2 with tags from the tag writer: the frame rules, the version 2 frames, the
// encodings, unsynchronisation, extended headers and the data-length indicator.
#include <gtest/gtest.h>

#include "config/Base64.h"
#include "config/Options_Global.h"
#include "parsers/audio/File_Id3v2.h"
#include "parsers/audio/Tag_Test_Cases.h"

using namespace TagTest;

namespace {

Bytes V3(std::vector<Frame> frames) { return Build(Tag{3, std::move(frames)}); }
Bytes V4(std::vector<Frame> frames) { return Build(Tag{4, std::move(frames)}); }
Bytes V2(std::vector<Frame> frames) { return Build(Tag{2, std::move(frames)}); }

// The body is used as given, so the caller supplies the encoding byte and any terminators. That
// also allows bodies that break the frame rules, such as a MIME type without an end.
Frame Raw(std::string id, Bytes body) { return Frame{std::move(id), std::move(body)}; }

Frame Utf16_Without_Mark(std::string_view text)
{
    Frame f{"TIT2", {Utf16}};
    // The two false arguments leave out the terminator and the byte order mark. The frame still
    // declares UTF-16, so the parser has to assume a byte order by itself and is expected to read
    // "le".
    Append(f.Body, Encode(Utf16, text, false, false));
    return f;
}

// The zero byte separates two values in one frame. The case expects A and rejects AB, so the zero
// must not simply be dropped and the parts run together.
Bytes Text_With_Zero()
{
    Bytes body = {Latin1, 'A', 0, 'B'};
    return V4({Raw("TPE1", body)});
}

// The first four bytes are the peak as a big-endian float. Each gain takes 16 bits: three for the
// name, three for the originator, one for the sign and nine for tenths of a dB. 0x2023 splits into
// 1, 0, plus, 35 and 0x420C into 2, 0, minus, 12.
Bytes Rgad()
{
    // Peak 0.98; radio +3.5 dB (name 1, value 35); audiophile -1.2 dB (name 2, sign, 12).
    return V3({Raw("RGAD", {0x3F, 0x7A, 0xE1, 0x48, 0x20, 0x23, 0x42, 0x0C})});
}

Bytes Data_Length_Frames(std::int64_t delta)
{
    // The bytes FF E0 look like an MPEG sync, so unsynchronisation puts a zero between them and
    // the stored frame is longer than its text. The data length states the size without that zero.
    // A delta of 0 makes both agree and the title is read; a delta of 1 makes them disagree, and
    // the title must be dropped while the TPE1 after it is still found.
    Frame bad = Text("TIT2", "\xFF\xE0x");
    bad.Unsynchronise = true;
    bad.Data_Length = true;
    bad.Data_Length_Delta = delta;
    return V4({bad, Text("TPE1", "after")});
}

Bytes Picture_Frame(std::string id, std::string_view mime)
{
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    Frame f = Picture(id, mime, 3, "", jpeg);
    // The id selects the tag version, since the three-letter PIC exists only in version 2. For PIC
    // the mime argument is a three-letter format such as PNG, which the parser has to turn into
    // image/png.
    return id == "PIC" ? V2({f}) : V3({f});
}

std::string Base64_Of_Picture()
{
    // These are the same seven bytes as the picture in Picture_Frame; the two have to be changed
    // together.
    return QuorvintaLib::Encode_Base64(std::string("\xFF\xD8\xFF\xE0\x01\x02\x03", 7));
}

// Version 3 does not count the size field in the extended header size, while version 4 counts it
// and stores seven bits per byte. Mixing up the two would start the frame search at the wrong
// offset and lose the title.
Bytes Extended(std::uint8_t version)
{
    Tag tag{version, {Text("TIT2", "ext")}};
    tag.Extended = true;
    return Build(tag);
}

Bytes Whole_Tag_Unsynchronised()
{
    // The title contains FF E0, so the writer has to insert a zero byte. The second frame shows
    // that removing it leaves the following frame at the right offset.
    Tag tag{3, {Text("TIT2", "a\xFF\xE0z"), Text("TPE1", "next")}};
    tag.Unsynchronise = true;
    return Build(tag);
}

Bytes Wxxx(std::uint8_t encoding, std::string_view description)
{
    Frame f{"WXXX", {encoding}};
    // Only the description follows the encoding byte, and its terminator is two bytes wide in
    // UTF-16. The address after it is always single-byte text, so a parser that skipped one zero
    // too few or decoded the rest as UTF-16 would spoil it.
    Append(f.Body, Encode(encoding, description, true));
    Append(f.Body, "http://x.org");
    return V3({f});
}

Bytes Sylt()
{
    Frame f{"SYLT", {Latin1}};
    Append(f.Body, "eng");
    f.Body.push_back(2); // milliseconds
    f.Body.push_back(1); // lyrics
    // Each line ends with a zero and is followed by its time in four bytes. The case expects
    // "first" as the lyrics and rejects "second", so reading has to stop at the first line.
    Append(f.Body, Encode(Latin1, "first", true));
    Put_BE(f.Body, 1000, 4);
    Append(f.Body, Encode(Latin1, "second", true));
    Put_BE(f.Body, 2000, 4);
    return V3({f});
}

// Each entry gives a name, the tag, the output lines that must appear and the texts that must not.
// The static table is built on the first call, so it does not depend on the order in which globals
// of other source files are initialised.
const std::vector<Tag_Case>& Cases()
{
    // Some expected values are derived. TYER 2004, TDAT 1305 (day, then month) and TIME 1234 join
    // into 2004-05-13 12:34. The added_timestamp counts 100 ns steps from 1601, so
    // 132223104000000000 is the start of 2020. A TXXX body with an empty description and "t" has 3
    // bytes and is ignored, while "txt" makes 5 and becomes a Comment. In "TDRC wins" the rejected
    // text ends in a line break because the correct line, with its seconds, contains the same text
    // without one.
    static const std::vector<Tag_Case> cases = {
        {"padding only", Build(Tag{3, {}, false, false, 0, 10}), {"Audio 0: StreamKind = Audio"}, {}},
        {"two TPE1", V3({Text("TPE1", "A"), Text("TPE1", "B")}), {"General 0: Performer = A / B"}, {}},
        {"TCON (13)", V3({Text("TCON", "(13)")}), {"General 0: Genre = 13"}, {}},
        {"TCON (17)Rock", V3({Text("TCON", "(17)Rock")}), {"General 0: Genre = 17"}, {}},
        {"TCON (0) and 255", V3({Text("TCON", "(0)"), Text("TCON", "255")}), {}, {"Genre"}},
        {"TRCK 3/12", V3({Text("TRCK", "3/12")}),
         {"General 0: Track/Position = 3", "General 0: Track/Position_Total = 12"}, {}},
        {"TRCK 3", V3({Text("TRCK", "3")}), {"General 0: Track/Position = 3"}, {"Track/Position_Total"}},
        {"TPOS 1/2", V3({Text("TPOS", "1/2")}),
         {"General 0: Part/Position = 1", "General 0: Part/Position_Total = 2"}, {}},
        {"TYER TDAT TIME", V3({Text("TYER", "2004"), Text("TDAT", "1305"), Text("TIME", "1234")}),
         {"General 0: Recorded_Date = 2004-05-13 12:34"}, {}},
        {"TYER alone", V3({Text("TYER", "2004")}), {"General 0: Recorded_Date = 2004"}, {}},
        {"TDRC wins", V4({Text("TYER", "2004"), Text("TDAT", "1305"), Text("TDRC", "2004-05-13T12:34:56")}),
         {"General 0: Recorded_Date = UTC 2004-05-13 12:34:56"}, {"2004-05-13 12:34\n"}},
        {"TDAT not DDMM", V3({Text("TDAT", "2004-05-13")}), {"General 0: Encoded_Date = UTC 2004-05-13"}, {}},
        {"TIME not HHMM", V3({Text("TIME", "12h34")}), {"General 0: ThanksTo = 12h34"}, {}},
        {"COMM empty description", V3({Described("COMM", "", "x")}), {"General 0: Comment = x"}, {}},
        {"COMM iTunNORM", V3({Described("COMM", "iTunNORM", " 0000")}), {}, {"iTunNORM", "Comment"}},
        {"COMM MusicMatch_Mood", V3({Described("COMM", "MusicMatch_Mood", "calm")}), {"General 0: Mood = calm"}, {}},
        {"COMM MusicMatch_Mood after TMOO", V3({Text("TMOO", "sad"), Described("COMM", "MusicMatch_Mood", "calm")}),
         {"General 0: Mood = sad"}, {"calm"}},
        {"COMM described", V3({Described("COMM", "Notes", "n")}), {"General 0: Notes = n"}, {}},
        {"TXXX DISCNUMBER twice", V3({Txxx("DISCNUMBER", "2"), Txxx("DISCNUMBER", "3")}),
         {"General 0: Part/Position = 3"}, {"2 / 3"}},
        {"TXXX dropped", V3({Txxx("CT_GAPLESS_DATA", "1")}), {}, {"CT_GAPLESS"}},
        {"TXXX empty description", V3({Txxx("", "txt")}), {"General 0: Comment = txt"}, {}},
        {"TXXX shorter than 4 bytes", V3({Txxx("", "t")}), {}, {"Comment"}},
        {"TXXX totals", V3({Txxx("TRACKTOTAL", "12"), Txxx("DISCTOTAL", "2")}),
         {"General 0: Track/Position_Total = 12", "General 0: Part/Position_Total = 2"}, {}},
        {"TXXX play count and stamps",
         V3({Txxx("play_count", "42"), Txxx("added_timestamp", "132223104000000000"),
             Txxx("last_played_timestamp", "1")}),
         {"General 0: Played_Count = 42", "General 0: Added_Date = UTC 2020-01-01 00:00:00.000"},
         {"Played_Last_Date"}},
        {"TXXX replay gains",
         V3({Txxx("replaygain_track_gain", "-6.5 dB"), Txxx("replaygain_track_peak", "0.9"),
             Txxx("replaygain_album_gain", "-7.25 dB"), Txxx("replaygain_album_peak", "0.95")}),
         {"Audio 0: ReplayGain_Gain = -6.50", "Audio 0: ReplayGain_Peak = 0.900000",
          "General 0: Album_ReplayGain_Gain = -7.25", "General 0: Album_ReplayGain_Peak = 0.950000"},
         {}},
        {"TXXX replay gains in any case",
         V4({Txxx("REPLAYGAIN_TRACK_GAIN", "-6.50 dB"), Txxx("ReplayGain_Album_Peak", "0.5")}),
         {"Audio 0: ReplayGain_Gain = -6.50", "General 0: Album_ReplayGain_Peak = 0.500000"},
         {"REPLAYGAIN", "ReplayGain_Album"}},
        {"TXXX other special descriptions in their own case only", V3({Txxx("discnumber", "2")}),
         {"General 0: discnumber = 2"}, {"Part/Position"}},
        {"TCMP 1", V3({Text("TCMP", "1")}), {"General 0: Compilation = Yes"}, {}},
        {"TCMP 0", V3({Text("TCMP", "0")}), {}, {"Compilation"}},
        {"MCDI", V3({Raw("MCDI", {Latin1, 1, 2})}), {"General 0: MCDI = Yes"}, {}},
        {"TLEN not written", V3({Text("TLEN", "1000")}), {}, {"1000"}},
        {"data length agrees", Data_Length_Frames(0),
         {"General 0: Track = \xC3\xBF\xC3\xA0x", "General 0: Performer = after"}, {}},
        {"data length disagrees", Data_Length_Frames(1), {"General 0: Performer = after"}, {"Track ="}},
        {"two values, zero separated", Text_With_Zero(), {"General 0: Performer = A"}, {"Performer = AB"}},
        {"RGAD", Rgad(),
         {"Audio 0: ReplayGain_Gain = 3.5", "General 0: Album_ReplayGain_Gain = -1.2",
          "Audio 0: ReplayGain_Peak = 0.980000"},
         {}},
        {"APIC type 3", Picture_Frame("APIC", "image/jpeg"),
         {"General 0: Cover = Yes", "General 0: Cover_Type = Cover (front)", "General 0: Cover_Mime = image/jpeg",
          "General 0: Cover_Data = " + Base64_Of_Picture()},
         {"Cover_Description"}},
        {"two pictures", V3({Picture("APIC", "image/png", 4, "b", {1}), Picture("APIC", "image/png", 3, "f", {2})}),
         {"General 0: Cover = Yes / Yes", "General 0: Cover_Type = Cover (back) / Cover (front)"}, {}},
        {"APIC MIME without end", V3({Raw("APIC", {Latin1, 'i', 'm', 'a'})}), {}, {"Cover"}},
        {"major version 5", Build(Tag{5, {Text("TIT2", "no")}}), {}, {"General 0: Track", "Audio 0"}},
        {"version 2 frames", V2({Text("TT2", "t2"), Text("TP1", "p1"), Described("COM", "", "c2")}),
         {"General 0: Track = t2", "General 0: Performer = p1", "General 0: Comment = c2"}, {}},
        {"version 2 TSS TSI WAF", V2({Text("TSS", "enc"), Text("TSI", "9"), Raw("WAF", {'u', 'r', 'l'})}),
         {"General 0: Encoded_Library = enc", "General 0: Size = 9", "General 0: Official audio file webpage = url"},
         {}},
        {"PIC PNG", Picture_Frame("PIC", "PNG"), {"General 0: Cover = Yes", "General 0: Cover_Mime = image/png"}, {}},
        {"PIC JPG", Picture_Frame("PIC", "JPG"), {"General 0: Cover_Mime = image/jpeg"}, {}},
        {"PIC other format", Picture_Frame("PIC", "GIF"), {"General 0: Cover = Yes"}, {"Cover_Mime"}},
        {"UTF-16 with BOM", V3({Text("TIT2", "bom", Utf16)}), {"General 0: Track = bom"}, {}},
        {"UTF-16 without BOM", V3({Utf16_Without_Mark("le")}), {"General 0: Track = le"}, {}},
        {"UTF-16BE", V4({Text("TIT2", "be", Utf16_BE)}), {"General 0: Track = be"}, {}},
        {"UTF-8", V4({Text("TIT2", "u8", Utf8)}), {"General 0: Track = u8"}, {}},
        {"encoding above 3", V4({Raw("TIT2", {4, 'x'})}), {}, {"Track"}},
        {"described UTF-16", V3({Described("COMM", "d", "v", Utf16)}), {"General 0: d = v"}, {}},
        {"extended header v3", Extended(3), {"General 0: Track = ext"}, {}},
        {"extended header v4", Extended(4), {"General 0: Track = ext"}, {}},
        {"whole-tag unsynchronisation", Whole_Tag_Unsynchronised(),
         {"General 0: Track = a\xC3\xBF\xC3\xA0z", "General 0: Performer = next"}, {}},
        {"WXXX Latin1", Wxxx(Latin1, "site"), {"General 0: site = http://x.org"}, {}},
        {"WXXX UTF-16", Wxxx(Utf16, "site"), {"General 0: site = http://x.org"}, {}},
        {"WXXX UTF-16BE", Wxxx(Utf16_BE, "site"), {"General 0: site = http://x.org"}, {}},
        {"WXXX UTF-8 empty description", Wxxx(Utf8, ""), {"General 0: URL = http://x.org"}, {}},
        {"URL frame", V3({Raw("WOAR", {'h', 't'})}), {"General 0: Performer/Url = ht"}, {}},
        {"USLT with description", V3({Described("USLT", "verse", "la la")}), {"General 0: Lyrics = verse: la la"}, {}},
        {"USLT without description", V3({Described("USLT", "", "la")}), {"General 0: Lyrics = la"}, {}},
        {"SYLT first line", Sylt(), {"General 0: Lyrics = first"}, {"second"}},
        {"PRIV writes nothing", V3({Raw("PRIV", {'o', 0, 1, 2})}), {}, {"General 0: o"}},
        {"unknown frame passed over", V3({Raw("POPM", {'a', 0, 1}), Text("TALB", "al")}), {"General 0: Album = al"},
         {}},
        {"compressed v3 frame passed over", V3({Frame{"TIT2", {Latin1, 'z'}, 0x0080}, Text("TALB", "al")}),
         {"General 0: Album = al"}, {"Track ="}},
        {"encrypted v4 frame passed over", V4({Frame{"TIT2", {Latin1, 'z'}, 0x0004}, Text("TALB", "al")}),
         {"General 0: Album = al"}, {"Track ="}},
    };
    return cases;
}

} // namespace

TEST(File_Id3v2, Cases_Of_The_Frame_Rules)
{
    // Several cases place a readable frame after one that is passed over. The later field proves
    // that the parser skipped by the stated frame size instead of giving up on the tag.
    for (const Tag_Case& c : Cases())
        Check_Case(Tag_Kind::Id3v2, c);
}

TEST(File_Id3v2, Padding_Only_Ends_The_Tag_With_No_Field)
{
    // The last argument asks for 10 bytes of padding, and the frame list is empty.
    const Bytes tag = Build(Tag{3, {}, false, false, 0, 10});
    const Tag_Run run = Run_Tag(Tag_Kind::Id3v2, tag);
    EXPECT_TRUE(run.Recognised);
    // The parser must finish by itself on reaching the padding, not only when the input is
    // concluded.
    EXPECT_TRUE(run.Done_Before_Conclusion);
    // The raw lines are not empty here, since the table expects a StreamKind line for the same
    // tag. Written_Lines is used so that this line does not count as a field.
    EXPECT_EQ(Written_Lines(run.Lines), "");
}

TEST(File_Id3v2, Major_Version_5_Stays_Unconfirmed)
{
    const Tag_Run run = Run_Tag(Tag_Kind::Id3v2, Build(Tag{5, {Text("TIT2", "no")}}));
    EXPECT_FALSE(run.Recognised);
    // Unlike the padding-only tag, a refused version must not even create the audio stream, so the
    // raw lines are compared.
    EXPECT_EQ(run.Lines, "");
}

TEST(File_Id3v2, Custom_Mapping_Renames_The_Frame)
{
    // The options are shared by the whole process, so the defaults are put in place before the one
    // custom rule is added.
    QuorvintaLib::Global_Options().Fill_Defaults();
    // The rule holds the parser name, the frame id and the new field name, separated by commas.
    QuorvintaLib::Global_Options().Write_CustomMapping(u"Id3v2,TOWN,Owned by");
    const Tag_Run run = Run_Tag(Tag_Kind::Id3v2, V4({Text("TOWN", "me"), Text("TIT2", "t")}));
    EXPECT_NE(run.Lines.find("General 0: Owned by = me\n"), std::string::npos) << run.Lines;
    // The mapped name has to replace the usual one; writing the value under both would fail here.
    // TIT2 has no rule and keeps its name.
    EXPECT_EQ(run.Lines.find("Owner"), std::string::npos) << run.Lines;
    EXPECT_NE(run.Lines.find("General 0: Track = t\n"), std::string::npos) << run.Lines;
}

TEST(File_Id3v2, Picture_Type_Names)
{
    // Several types share a name, and 0 and 17 give an empty one. 20 is the last type with a name,
    // so 21 and 255 check that a byte from the file beyond the table is answered with an empty
    // string.
    const std::pair<std::uint8_t, const char16_t*> names[] = {
        {0, u""},          {1, u"File icon"},  {2, u"File icon"},      {3, u"Cover (front)"},
        {8, u"Performer"}, {10, u"Performer"}, {17, u""},              {18, u"Illustration"},
        {20, u"Publisher logo"}, {21, u""},    {255, u""},
    };
    // The cast makes a failure print the type as a number; a std::uint8_t would be streamed as a
    // character.
    for (const auto& [type, name] : names)
        EXPECT_EQ(QuorvintaLib::PictureType_Name(type), name) << int(type);
}

TEST(File_Id3v2, Normalise_Timestamp)
{
    using QuorvintaLib::File_Id3v2;
    // A year alone is returned unchanged. From a full date on, the result gets the "UTC " prefix,
    // and the T before the time becomes a space. The TDRC case in the table relies on the same
    // form.
    EXPECT_EQ(File_Id3v2::Normalise_Timestamp(u"2004"), u"2004");
    EXPECT_EQ(File_Id3v2::Normalise_Timestamp(u"2004-05-13"), u"UTC 2004-05-13");
    EXPECT_EQ(File_Id3v2::Normalise_Timestamp(u"2004-05-13T12:34"), u"UTC 2004-05-13 12:34");
}
