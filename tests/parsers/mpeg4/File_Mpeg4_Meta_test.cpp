// Metadata atoms and user data: the typed values of item lists (by code and by key),
// QuickTime text items, the 3GPP items, chapter lists and the R3D atoms.
#include "parsers/mpeg4/Mpeg4_Sample_Test_Support.h"

#include "config/Base64.h"

using namespace Mpeg4Test;

namespace {

Bytes Item(const char* code, std::uint32_t type, const Bytes& value)
{
    return Atom(code, Atom("data", Cat({U32(type), U32(0), value})));
}
Bytes Item(std::uint32_t code, std::uint32_t type, const Bytes& value)
{
    return Atom_Code(code, Atom("data", Cat({U32(type), U32(0), value})));
}

Bytes Meta_Hdlr(const char* type) { return Full_Atom("hdlr", 0, 0, Cat({U32(0), U32(Code(type)), Bytes(12, 0), U8(0)})); }

Bytes Movie_With(const Bytes& moov_children)
{
    return Cat({Ftyp("isom"), Atom("moov", Cat({Mvhd(1000, 0), moov_children}))});
}

// moov/udta/meta (a full atom) of handler "mdir" with the items.
Bytes Item_List(const Bytes& items)
{
    return Atom("udta", Full_Atom("meta", 0, 0, Cat({Meta_Hdlr("mdir"), Atom("ilst", items)})));
}

// A QuickTime text item: entries of a 16-bit size, a language and the text.
Bytes Text_Item(std::uint32_t code, const std::string& text)
{
    return Atom_Code(code, Cat({U16(text.size()), U16(0), Text(text)}));
}

} // namespace

TEST(Mpeg4_Meta, ItemValuesByCode)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes cover = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    const Bytes items = Cat({
        Item("trkn", 0, Be({{0, 2}, {3, 2}, {12, 2}, {0, 2}})),
        Item("disk", 0, Be({{0, 2}, {0, 2}, {0, 2}, {0, 2}})), // 0 of 0: nothing
        Item("gnre", 0, U16(18)),                              // ID3 genres count from 1
        Item("covr", 13, cover),
        Item("tmpo", 21, Bytes{0, 0, 7}),                      // 3 bytes: no integer
        Item("cpil", 21, Bytes{1}),
        Item(0xA9646179, 1, Text("2009-05-01T12:34:56Z")),     // the date item
        Item(0xA96E616D, 1, Text("Name")),
    });
    const Mpeg4_Result r = Parse(Movie_With(Item_List(items)));
    EXPECT_EQ(r.Field("General/0/Track/Position"), "3");
    EXPECT_EQ(r.Field("General/0/Track/Position_Total"), "12");
    EXPECT_EQ(r.Field("General/0/Part/Position"), "");
    EXPECT_EQ(r.Field("General/0/Part/Position_Total"), "");
    EXPECT_EQ(r.Field("General/0/Genre"), "Rock"); // ID3 genre 17, which the completion names
    EXPECT_EQ(r.Field("General/0/Cover"), "Yes");
    EXPECT_EQ(r.Field("General/0/Cover_Data"), QuorvintaLib::Encode_Base64(std::string(cover.begin(), cover.end())));
    EXPECT_EQ(r.Field("General/0/BPM"), "Unknown kind of integer value!");
    EXPECT_EQ(r.Field("General/0/Compilation"), "Yes");
    EXPECT_EQ(r.Field("General/0/Recorded_Date"), "UTC 2009-05-01 12:34:56");
    EXPECT_EQ(r.Field("General/0/Title"), "Name");

    // A tempo of 0 and a compilation flag other than 1 write nothing.
    const Mpeg4_Result zero = Parse(Movie_With(Item_List(Cat({Item("tmpo", 21, U16(0)), Item("cpil", 21, Bytes{2})}))));
    EXPECT_EQ(zero.Field("General/0/BPM"), "");
    EXPECT_EQ(zero.Field("General/0/Compilation"), "");
}

TEST(Mpeg4_Meta, KeyedItemsTakeTheKeysInOrder)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Two keys, three items: the third takes the last key. Keys and items under another
    // handler are not read.
    const Bytes keys = Full_Atom("keys", 0, 0, Cat({U32(2), Atom("mdta", Text("com.apple.quicktime.comment")),
                                                    Atom("mdta", Text("com.example.take"))}));
    const Bytes items = Cat({Item(1, 1, Text("c")), Item(2, 1, Text("x")), Item(3, 1, Text("y"))});
    Mpeg4_Result r = Parse(Movie_With(Atom("meta", Cat({Meta_Hdlr("mdta"), keys, Atom("ilst", items)}))));
    EXPECT_EQ(r.Field("General/0/Comment"), "c");
    EXPECT_EQ(r.Field("General/0/com.example.take"), "y");
    r = Parse(Movie_With(Atom("meta", Cat({Meta_Hdlr("mdir"), keys, Atom("ilst", items)}))));
    EXPECT_EQ(r.Field("General/0/Comment"), "");
    EXPECT_EQ(r.Field("General/0/com.example.take"), "");
}

TEST(Mpeg4_User_Data, TextItemsAndTheThirdGenerationItems)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes utf16 = {0xFE, 0xFF, 0, 'k', 0, '3'};
    const Bytes udta = Atom("udta", Cat({
        Text_Item(0xA9737772, "First"), Text_Item(0xA9737772, "Second"), // (c)swr: the first stays
        // 32-bit lengths, the second running past the atom: bounded by it.
        Atom_Code(0xA9646972, Cat({U32(3), Text("Dir"), U32(0xFFFFFF), Text("xy")})),
        Full_Atom("kywd", 0, 0, Cat({U16(0), U8(3), U8(2), Text("k1"), U8(2), Text("k2"), U8(utf16.size()), utf16})),
        Full_Atom("clsf", 0, 0, Cat({Text("MPAA"), U16(99), U16(0), Text("Reason")})),
        Full_Atom("yrrc", 0, 0, U16(2009)),
        Full_Atom("rtng", 0, 0, Cat({Text("MPAA"), Text("PG13"), U16(0), Text("Why")})),
    }));
    const Mpeg4_Result r = Parse(Movie_With(udta));
    EXPECT_EQ(r.Field("General/0/Encoded_Application"), "First");
    EXPECT_EQ(r.Field("General/0/Director"), "Dir");
    EXPECT_EQ(r.Field("General/0/Keywords"), "k1 / k2 / k3");
    EXPECT_EQ(r.Field("General/0/Classification"), "MPAA");
    EXPECT_EQ(r.Field("General/0/Classification_Reason"), "Reason");
    EXPECT_EQ(r.Field("General/0/Released_Date"), "2009");
    EXPECT_EQ(r.Field("General/0/LawRating"), "PG13");
    EXPECT_EQ(r.Field("General/0/LawRating_Reason"), "Why");
}

TEST(Mpeg4_User_Data, ChapterLists)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes chpl = Full_Atom("chpl", 1, 0, Cat({U32(0), U8(2), U64(0), U8(5), Text("Intro"), U64(615000000), U8(4),
                                                    Text("Main")}));
    const Mpeg4_Result r = Parse(Movie_With(Atom("udta", chpl)));
    EXPECT_EQ(r.Field("Menu/0/00:00:00.000"), "Intro");
    EXPECT_EQ(r.Field("Menu/0/00:01:01.500"), "Main");
    const std::uint64_t begin = std::stoull(r.Field("Menu/0/Chapters_Pos_Begin"));
    EXPECT_EQ(std::stoull(r.Field("Menu/0/Chapters_Pos_End")), begin + 2);
}

TEST(Mpeg4_User_Data, RedFilesEndAtTheirHeaderUnlessParsedWhole)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A RED1 atom, then a movie: at parse speed 0.5 the movie is never read.
    const Bytes file = Cat({Atom("RED1", Bytes(20, 0)), Atom("moov", Cat({Mvhd(1000, 0), Trak(1, "vide", {})}))});
    Mpeg4_Result r = Parse(file);
    EXPECT_EQ(r.Field("General/0/Format"), "R3D");
    EXPECT_FALSE(r.Has_Stream("Video/0"));
    restore.With_Parse_Speed(1.0f);
    r = Parse(file);
    EXPECT_EQ(r.Field("General/0/Format"), "R3D");
    EXPECT_TRUE(r.Has_Stream("Video/0"));
}
