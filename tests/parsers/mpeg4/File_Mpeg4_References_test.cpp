// Reference movies: a track whose media is another file (a QuickTime alias) gets its
// stream from that file, with a frame index from the track's tables for seeking; names
// that lead outside the movie's folder, to something other than a regular file or to
// the network open nothing.
#include "parsers/mpeg4/Mpeg4_Sample_Test_Support.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/Http_Test_Server.h"
#include "engine/Quorvinta_Internal.h"
#include "parsers/disc/File__Linked_Files.h"

using namespace Mpeg4Test;
using QuorvintaLib::Quorvinta_Internal;

namespace {

namespace fs = std::filesystem;

class Mpeg4_References : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "mpeg4_references_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        Folder = Root / "movies";
        fs::create_directory(Folder);
        // A copy of dv25.mov as the referenced take, and a file one level up that a
        // name climbing out of the folder would reach.
        fs::copy_file(std::string(QUORVINTA_FIXTURES) + "/mpeg4/dv25.mov", Folder / "take1.mov");
        fs::copy_file(std::string(QUORVINTA_FIXTURES) + "/mpeg4/dv25.mov", Root / "x.mov");
    }
    void TearDown() override { fs::remove_all(Root); }

    // A reference movie of one DV track whose alias names `name` in `directory`; its
    // tables are those of dv25.mov's video track, with sync samples 1 and 3.
    std::string Write_Movie(const std::string& name, const std::string& directory = "")
    {
        const Bytes stbl = Cat({Stsd({Visual_Entry("dvcp", 720, 576)}), Stts({{5, 512}}), Stsc({{1, 1}}),
                                Stsz_Constant(144000, 5), Table("stco", {36, 152228, 304420, 456612, 608804}),
                                Table("stss", {1, 3})});
        const Bytes track = Atom("trak", Cat({Tkhd(1, 200), Atom("mdia", Cat({Mdhd(12800, 2560), Hdlr("vide", ""),
                                                                              Atom("minf", Cat({Alias_Data_Information(0, name, directory),
                                                                                                Atom("stbl", stbl)}))}))}));
        const Bytes movie = Cat({Ftyp("qt  "), Atom("moov", Cat({Mvhd(1000, 200), track}))});
        const fs::path path = Folder / "reference.mov";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
        return path.string();
    }

    fs::path Root, Folder;
};

std::string Field(Quorvinta_Internal& instance, QuorvintaLib::StreamCategory kind, const char16_t* name)
{
    return instance.Field_By_Name(kind, 0, name).Encode_Utf8();
}

} // namespace

TEST_F(Mpeg4_References, TheTrackComesFromTheFileItNames)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Quorvinta_Internal instance;
    ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(Write_Movie("take1.mov"))), 1u);
    EXPECT_EQ(Field(instance, QuorvintaLib::Stream_Video, u"Format"), "DV");
    EXPECT_EQ(Field(instance, QuorvintaLib::Stream_Video, u"Source"), "take1.mov");
    EXPECT_EQ(Field(instance, QuorvintaLib::Stream_Video, u"Source_Info"), "");
    EXPECT_EQ(Field(instance, QuorvintaLib::Stream_Video, u"Width"), "720");
    EXPECT_EQ(Field(instance, QuorvintaLib::Stream_Audio, u"Format"), "PCM"); // the take's own sound
}

TEST_F(Mpeg4_References, SeeksGoThroughTheReferencedFile)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    instance.Apply_Option(u"File_NextPacket", u"1");
    ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(Write_Movie("take1.mov"))), 1u);
    for (int pulls = 0; pulls < 1000 && Sample_Events(log.Text()).empty(); ++pulls)
        if (!(instance.Input_Pull_Packet() & 0x100))
            break;

    // The seek points handed to the take: the chunks of the two sync samples.
    {
        auto* movie = dynamic_cast<File_Mpeg4*>(instance.Parser.get());
        ASSERT_NE(movie, nullptr);
        ASSERT_TRUE(movie->ReferenceFiles);
        ASSERT_EQ(movie->ReferenceFiles->Entry_List.size(), 1u);
        const auto& points = movie->ReferenceFiles->Entry_List[0].Index.Entries;
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0].StreamOffset, 36u);
        EXPECT_EQ(points[1].StreamOffset, 304420u);
        EXPECT_EQ(points[1].FrameNumber, 2u);
        EXPECT_EQ(points[1].Dts, 80000000u);
    }

    const std::size_t before = log.Lines.size();
    EXPECT_EQ(instance.Apply_Option(u"File_Seek", u"Frame=3").Encode_Utf8(), "");
    for (int pulls = 0; pulls < 1000 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
    }
    std::string after;
    for (std::size_t i = before; i < log.Lines.size(); ++i)
        after += log.Lines[i] + "\n";
    std::vector<Sample_Event> frames;
    for (const Sample_Event& e : Sample_Events(after))
        if (e.Length == 144000)
            frames.push_back(e);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].Ordinal, 3u);
    EXPECT_EQ(frames[0].Position, 456612u);
}

TEST_F(Mpeg4_References, NamesThatLeaveTheFolderOpenNothing)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Engine_Test::Silent_Listener listener;
    ASSERT_NE(listener.Port, 0);
    ASSERT_EQ(::mkfifo((Folder / "pipe.mov").c_str(), 0600), 0);
    struct Case {
        const char* Name;
        std::string File, Directory;
    } cases[] = {
        {"an absolute path", "passwd", "/etc"},
        {"a name climbing out", "x.mov", ".."},
        {"a FIFO", "pipe.mov", ""},
        {"a URL", "x.mov", "http://127.0.0.1:" + std::to_string(listener.Port)},
        {"a name with backslashes climbing out", "x.mov", "..\\movies\\.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Quorvinta_Internal instance;
        ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(Write_Movie(c.File, c.Directory))), 1u);
        EXPECT_EQ(Field(instance, QuorvintaLib::Stream_Video, u"Source_Info"), "Missing");
        EXPECT_EQ(Field(instance, QuorvintaLib::Stream_Video, u"Format"), "DV"); // the movie's own description
        EXPECT_EQ(instance.Tally(QuorvintaLib::Stream_Audio), 0u);
    }
    EXPECT_FALSE(listener.Connected());
}
