// AVS video through the test writer: the description from the sequence header and its
// extensions, profiles and levels, user data, the picture counts and their scan type,
// recognition at the frame budget or at the file end, and the distrust rules (stuffing,
// unlisted headers, system start codes past the scan limit), with conclusion and
// resumption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/video/Avs_Writer.h"
#include "parsers/video/File_AvsV.h"

using namespace QuorvintaTest;
using namespace AvsTest;
using QuorvintaLib::File_AvsV;

namespace {

std::unique_ptr<File__Analyze> Make_Avs() { return std::make_unique<File_AvsV>(); }

// Both the two leading spaces and the closing newline take part in the match: "Width = 720" is not
// found in a line for a longer name ending in Width, nor in one whose value is 7200.
bool Has(const std::string& streams, const std::string& field) { return streams.find("  " + field + "\n") != std::string::npos; }
// Looks for a name with whatever value. The " = " after it keeps a longer name that merely begins
// the same, such as Encoded_Library_Settings, from counting as Encoded_Library.
bool Has_Name(const std::string& streams, const std::string& name)
{
    return streams.find("  " + name + " = ") != std::string::npos;
}

// Joins the pieces with nothing between them. `head` is a copy, so a caller's stream stays as it
// was.
Bytes With_Tail(Bytes head, const std::vector<Bytes>& more)
{
    for (const Bytes& b : more)
        Append(head, b);
    return head;
}

TEST(AvsV, SequenceHeaderAndThirtyPictures)
{
    const Feed_Result r = Expect_Same_For_Every_Split(Make_Avs, Stream(Sequence{}, 30));
    EXPECT_TRUE(r.Status & QuorvintaLib::Status_Recognised);
    for (const char* field : {"Format = AVS Video", "Format_Profile = Base@6.2", "Width = 720", "Height = 576",
                              "FrameRate = 12.500", "DisplayAspectRatio = 1.778", "ChromaSubsampling = 4:2:0",
                              "ScanType = Progressive", "BitRate = 200000"})
        EXPECT_TRUE(Has(r.Streams, field)) << field << "\n" << r.Streams;
    // Without a picture, the end of the file recognises nothing.
    const Feed_Result no_picture = Feed_In_Blocks(Make_Avs, With_Tail(Stream(Sequence{}, 0), {Sequence_End()}), 0);
    EXPECT_FALSE(no_picture.Status & QuorvintaLib::Status_Recognised) << no_picture.Streams;
}

// Present holds whole "name = value" texts for Has, Absent bare names for Has_Name. A value put
// into Absent would never match and the check would pass without testing anything.
struct Stream_Case {
    const char* Name;
    Bytes Input;
    std::vector<const char*> Present;
    std::vector<const char*> Absent;
};


TEST(AvsV, DescriptionsOfWrittenStreams)
{
    Sequence profile72;
    // Neither number has a name in the tables, so both are expected in decimal: 0x48 is 72 and
    // 0x12 is 18, giving "72@18".
    profile72.Profile = 0x48;
    profile72.Level = 0x12;
    Sequence progressive;
    progressive.Progressive_Sequence = true;
    progressive.Aspect_Ratio = 1;
    progressive.Chroma_Format = 2;
    progressive.Frame_Rate_Code = 4;
    Picture interlaced_tff;
    interlaced_tff.Progressive_Frame = false;
    // Copied after Progressive_Frame was cleared, so the two pictures differ in field order alone.
    Picture interlaced_bff = interlaced_tff;
    interlaced_bff.Top_Field_First = false;
    Picture pb;
    pb.Intra = false;
    pb.Coding_Type = 2;
    pb.Progressive_Frame = false;
    // This picture comes last, after 29 interlaced frames; the expected scan type and field order
    // are still those of the frames before it.
    pb.Picture_Structure = false;
    pb.Loop_Filter_Parameters = true;
    Picture timed;
    timed.Time_Code = true;
    timed.Low_Delay = true;
    Sequence low_delay;
    low_delay.Low_Delay = true;
    // Ends on a bare picture header: no slice or further start code closes it, only the end of the
    // input. With two pictures instead of thirty, recognition has to come at the file end.
    const Bytes last_picture = With_Tail(Sequence_Header(Sequence{}), {Picture_Header({}), Slice(), Picture_Header({})});
    // The display extension cases keep the 720x576 picture and its 16:9 ratio but change the
    // display width: 1.778 * 720 / 1024 = 1.250, and 1.778 * 720 / 360 = 3.556. In the user data
    // cases the text is trimmed at the front and at control bytes, so "(x264 core)" followed by
    // 0x01 loses its opening parenthesis but keeps the closing one.
    const Stream_Case cases[] = {
        {"profile 72 level 18", Stream(profile72, 30), {"Format_Profile = 72@18"}, {}},
        {"aspect 1, 4:2:2, progressive sequence", Stream(progressive, 30),
         {"PixelAspectRatio = 1.000", "ChromaSubsampling = 4:2:2", "FrameRate = 29.970"}, {}},
        {"top field first", Stream(Sequence{}, 30, interlaced_tff),
         {"ScanType = Interlaced", "ScanOrder = TFF", "Interlacement = TFF"}, {}},
        {"bottom field first", Stream(Sequence{}, 30, interlaced_bff), {"ScanOrder = BFF"}, {}},
        {"field pictures, loop filter offsets", With_Tail(Stream(Sequence{}, 29, interlaced_tff), {Picture_Header(pb)}),
         {"ScanType = Interlaced", "Interlacement = TFF"}, {}},
        {"time code and low delay", Stream(low_delay, 30, timed), {"ScanType = Progressive"}, {}},
        {"display extension", With_Tail(Sequence_Header(Sequence{}), {Sequence_Display_Extension(1, 1024, 576), Copyright_Extension(), Camera_Parameters_Extension(), Stream(Sequence{}, 30)}),
         {"Standard = PAL", "DisplayAspectRatio = 1.250"}, {}},
        {"display extension without colour", With_Tail(Sequence_Header(Sequence{}), {Sequence_Display_Extension(0, 360, 576, false), Picture_Header({}), Stream(Sequence{}, 0)}),
         {"Standard = Component", "DisplayAspectRatio = 3.556"}, {}},
        {"the last element a picture", last_picture, {"Width = 720", "ScanType = Progressive"}, {}},
        {"3ivx", With_Tail(Sequence_Header(Sequence{}), {User_Data("3ivx"), Picture_Header({})}),
         {"Encoded_Library = 3ivx"}, {}},
        {"year before the name", With_Tail(Sequence_Header(Sequence{}), {User_Data("2019- Encoder"), Picture_Header({})}),
         {"Encoded_Library = Encoder"}, {}},
        {"parenthesis before a small letter", With_Tail(Sequence_Header(Sequence{}), {User_Data("(x264 core)\x01"), Picture_Header({})}),
         {"Encoded_Library = x264 core)"}, {}},
        {"three letters are no name", With_Tail(Sequence_Header(Sequence{}), {User_Data("abc"), Picture_Header({})}),
         {"Width = 720"}, {"Encoded_Library"}},
    };
    for (const Stream_Case& c : cases) {
        const Feed_Result r = Expect_Same_For_Every_Split(Make_Avs, c.Input);
        EXPECT_TRUE(r.Status & QuorvintaLib::Status_Recognised) << c.Name;
        for (const char* field : c.Present)
            EXPECT_TRUE(Has(r.Streams, field)) << c.Name << ": " << field << "\n" << r.Streams;
        for (const char* name : c.Absent)
            EXPECT_FALSE(Has_Name(r.Streams, name)) << c.Name << ": " << name << "\n" << r.Streams;
    }
}

TEST(AvsV, DistrustedElements)
{
    // The text returned here is searched for in Streams below, which gives access to counters that
    // are not stream fields. The cast relies on Make_Avs building nothing but File_AvsV.
    const auto probe = [](const File__Analyze& p) {
        const auto& avs = static_cast<const File_AvsV&>(p);
        return "frames=" + std::to_string(p.Frame_Count) + " seen=" + std::to_string(avs.Sequence_Header_Seen)
               + " progressive=" + std::to_string(avs.Progressive_Frames) + "\n";
    };
    // A stuffing byte without its leading 1 bit: the sequence header is not taken.
    Sequence bad_stuffing;
    // 0x40 is 0100 0000 in binary: the 1 bit comes one place too late.
    bad_stuffing.Stuffing = 0x40;
    const Feed_Result stuffed = Feed_In_Blocks(Make_Avs, With_Tail(Sequence_Header(bad_stuffing), {Picture_Header({})}), 0, nullptr, probe);
    EXPECT_NE(stuffed.Streams.find("seen=0"), std::string::npos) << stuffed.Streams;
    // A P/B picture right after the sequence header is not listed: distrusted, yet
    // counted, its scan included.
    Picture p;
    p.Intra = false;
    const Feed_Result unlisted = Feed_In_Blocks(Make_Avs, With_Tail(Sequence_Header(Sequence{}), {Picture_Header(p)}), 0, nullptr, probe);
    EXPECT_NE(unlisted.Streams.find("frames=1 seen=1 progressive=1"), std::string::npos) << unlisted.Streams;
    // System start codes beyond the scan limit without any picture empty the budget: the
    // stream is refused long before its end.
    Bytes system;
    // Roughly a hundred elements of 2000 bytes each. The filler 0x44 cannot form a 00 00 01
    // prefix, so no start code appears inside a body.
    while (system.size() < 200000)
        Append(system, Element(0xBA, Bytes(2000, 0x44)));
    // This tail would be recognised on its own, so a missing Status_Recognised shows that the
    // parser gave up before reaching it.
    Append(system, Stream(Sequence{}, 30));
    const Feed_Result refused = Feed_In_Blocks(Make_Avs, system, 0);
    EXPECT_FALSE(refused.Status & QuorvintaLib::Status_Recognised);
    EXPECT_TRUE(refused.Status & QuorvintaLib::Status_Done);
}

TEST(AvsV, ConcludedParserFedAgainStartsOverFromTheSequenceHeader)
{
    const Bytes s = Stream(Sequence{}, 30);
    // The parser receives the address of `config`; declared first, it is destroyed after the
    // parser.
    Options_PerFile config;
    Ensure_Global_Defaults();
    File_AvsV parser;
    parser.File_Name = u"named.avs";
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(s.size());
    parser.Feed_Bytes(s.data(), s.size());
    parser.Feed_End();
    // The checks below concern a concluded parser, so the test stops here if it is still running.
    ASSERT_TRUE(parser.Is_Done());
    // After conclusion the sequence header code 0xB0 stays wanted, while the intra picture code
    // 0xB3 is passed over. A second feed can therefore begin only at a sequence header.
    EXPECT_TRUE(parser.Wanted_Start_Codes[0xB0]);
    EXPECT_FALSE(parser.Wanted_Start_Codes[0xB3]);
    // The same bytes are fed again from position 0 to the same object, with no second Feed_Start.
    parser.Reset_Position();
    parser.Feed_Bytes(s.data(), s.size());
    parser.Feed_End();
    EXPECT_EQ(parser.Read_Field_Named(QuorvintaLib::Stream_Video, 0, "Width").Encode_Utf8(), "720");
}

TEST(AvsV, NameTables)
{
    EXPECT_EQ(QuorvintaLib::AvsvProfile_Name(0x20).Encode_Utf8(), "Base");
    EXPECT_EQ(QuorvintaLib::AvsvProfile_Name(0x48).Encode_Utf8(), "72");
    const std::pair<int, const char*> levels[] = {{0x00, ""},     {0x10, "@2.0"}, {0x20, "@4.0"}, {0x22, "@4.2"},
                                                  {0x40, "@6.0"}, {0x42, "@6.2"}, {0x12, "@18"}};
    // `level` is kept as an int so that a failure prints a number; a std::uint8_t would be printed
    // as a character.
    for (const auto& [level, name] : levels)
        EXPECT_EQ(QuorvintaLib::AvsvLevel_Name(std::uint8_t(level)).Encode_Utf8(), name) << level;
}

} // namespace
