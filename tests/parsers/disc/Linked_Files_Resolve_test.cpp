// The entries of a list of referenced files: their order and ids, the owner's reserved
// streams, and the resolution of their names to files beside the list.
#include "parsers/disc/Linked_Files_Test_Support.h"

#include "parsers/broadcast/Dv_Test_Support.h"

namespace Linked_Test {
namespace {

class Linked_Resolve : public Linked_Files_Test {
protected:
    // The entries' sources in list order, with their ids, kinds and positions.
    static std::string Entries(Quorvinta_Internal& instance)
    {
        std::string text;
        for (const Linked_File_Entry& e : Linked_Of(instance)->Entry_List) {
            text += U8(e.Source) + ":" + std::to_string(e.Id) + ":" + std::to_string(e.Stream_Kind) + ":" +
                    (e.Stream_Pos == Linked_File_Entry::No_Position ? std::string("-") : std::to_string(e.Stream_Pos));
            text += " ";
        }
        return text;
    }
    std::string Copy_Fixture(const std::string& fixture, const std::string& as)
    {
        std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/disc/linked/" + fixture, std::ios::binary);
        EXPECT_TRUE(in.good()) << fixture;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Write_File(as, bytes);
        return Native(as);
    }
};

TEST_F(Linked_Resolve, EntriesAreOrderedAndRenumbered)
{
    struct Case {
        const char* Lines;
        const char* Expected; // source:id:kind:position, in list order
    };
    const Case cases[] = {
        // A repeated id renumbers every entry, in list order.
        {"a\tid=5\nb\tid=5\nc\tid=9\n", "a:1:7:- b:2:7:- c:3:7:- "},
        // Distinct ids are kept and ordered.
        {"x\tid=7\ny\tid=3\n", "y:3:7:- x:7:7:- "},
        // Kind first (Video before Audio, none last); two entries without id count as one
        // id met twice.
        {"au\tkind=Audio\nv1\tkind=Video\nno\nv2\tkind=Video\n", "v1:1:1:0 v2:2:1:1 au:3:2:0 no:4:7:- "},
    };
    for (const Case& c : cases) {
        Write_File("list.qlst", std::string("QLST\n") + c.Lines);
        auto instance = Analyse("list.qlst");
        EXPECT_EQ(Entries(*instance), c.Expected) << c.Lines;
    }
}

TEST_F(Linked_Resolve, ReservedStreamsAreMadeAtTheEndAndLaterPositionsMoveUp)
{
    // "b" points at Video 2, beyond the two streams the list has; "a" has no stream: it
    // gets one at the end (2), and "b" moves up to 3.
    Write_File("list.qlst", "QLST\n#streams=Video:2\nb\tkind=Video\tpos=2\nc\tkind=Video\tpos=1\na\tkind=Video\n");
    auto instance = Analyse("list.qlst");
    EXPECT_EQ(Entries(*instance), "c:1:1:1 b:2:1:3 a:3:1:2 ");
    ASSERT_EQ(instance->Tally(Stream_Video), 3u);
    EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Source"), "");
    EXPECT_EQ(Field(*instance, Stream_Video, 1, u"Source"), "c");
    // Every name is missing here.
    EXPECT_EQ(Field(*instance, Stream_Video, 1, u"Source_Info"), "Missing");
}

TEST_F(Linked_Resolve, NamesAreFoundBesideTheList)
{
    std::filesystem::create_directories(Native("clips"));
    std::filesystem::create_directories(Native("media"));
    const std::string mxf = Copy_Fixture("tiny.mxf", "clips/a.mxf");
    const std::string spaced = Copy_Fixture("tiny.mp4", "a b.mxf");
    const std::string moved = Copy_Fixture("tiny.mxf", "media/m.mxf");
    const std::string last = Copy_Fixture("tiny.mp4", "l.mxf");
    struct Case {
        std::string Name;
        std::string Opened; // empty: Missing
    };
    const Case cases[] = {
        {"clips/a.mxf", mxf},
        {"clips\\a.mxf", mxf},               // "\" is read as "/"
        {"./clips/../clips/a.mxf", mxf},     // normalised, still under the folder
        {"file:clips/a.mxf", mxf},           // a relative "file:" URI
        {"a%20b.mxf", spaced},               // decoded once more
        {"a+b.mxf", spaced},                 // "+" is a blank in the second decoding
        {"old/place/l.mxf", last},           // the last part (another folder)
        {"old/media/m.mxf", moved},          // the last two parts
        {"E:\\old\\media\\m.mxf", moved},    // a drive letter is never opened as written
        {"unknown.mxf", ""},
    };
    Nested_Record record;
    Recording_Scope recording(record);
    for (const Case& c : cases) {
        record.Instances.clear();
        Write_File("list.qlst", "QLST\n" + c.Name + "\tkind=Video\n");
        auto instance = Analyse("list.qlst");
        EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Source"), c.Name);
        EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Source_Info"), c.Opened.empty() ? "Missing" : "") << c.Name;
        const std::vector<std::string> expected = c.Opened.empty() ? std::vector<std::string>{}
                                                                   : std::vector<std::string>{c.Opened};
        EXPECT_EQ(record.All_Runs(), expected) << c.Name;
    }
}

TEST_F(Linked_Resolve, SeveralNamesFormOneInputWhenEveryOneIsAdmitted)
{
    const DvTest::Bytes dv = DvTest::Generate({"--frames", "2"});
    Write_File("p1.dv", std::string(dv.begin(), dv.end()));
    Write_File("p2.dv", std::string(dv.begin(), dv.end()));
    Nested_Record record;
    Recording_Scope recording(record);
    const std::string list = "QLST\np1.dv|p2.dv\tkind=Video\n";
    Write_File("list.qlst", list);
    auto instance = Analyse("list.qlst");
    EXPECT_EQ(record.All_Runs(), std::vector<std::string>{Native("p1.dv") + "," + Native("p2.dv")});
    EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Format"), "DV");
    EXPECT_EQ(Field(*instance, Stream_General, 0, u"FileSize"), std::to_string(2 * dv.size() + list.size()));

    // One name that would leave the folder refuses the whole group.
    record.Instances.clear();
    Write_File("list.qlst", "QLST\np1.dv|/etc/passwd\tkind=Video\n");
    instance = Analyse("list.qlst");
    EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Source_Info"), "Missing");
    EXPECT_TRUE(record.All_Runs().empty());
}

} // namespace
} // namespace Linked_Test
