// The folder reader: which folder names are recognised, and how each structure is
// handed over (the structure's parser given the folder, or the clip description
// analysed like any file), also from an instance's worker.
#include "Engine_Test_Support.h"

#include "engine/Parser_Registry.h"
#include "engine/Reader_Directory.h"

namespace Engine_Test {
namespace {

// What the stand-ins were given; one test at a time.
struct Handover {
    int Structure_Starts = 0;
    WideText Structure_Name;
    std::uint64_t Structure_Size = 1;
    std::vector<WideText> Files; // names the file recorder was started with

    static Handover& Current()
    {
        static Handover handover;
        return handover;
    }
};

// Stands in for the parsers of the structures: records how it was started and
// describes the input with one field.
class Structure_Stand_In : public File__Analyze {
protected:
    void On_Input_Start() override
    {
        Handover& h = Handover::Current();
        ++h.Structure_Starts;
        h.Structure_Name = File_Name;
        h.Structure_Size = Input_Size;
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"Structure");
    }
};

// First in the trial order: records the name of every file analysed.
class File_Recorder : public File__Analyze {
protected:
    void On_Input_Start() override { Handover::Current().Files.push_back(File_Name); }
    void On_Raw_Buffer() override
    {
        if (!Is_Recognised())
            Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"Clip");
        Pass_Rest_Of_Element();
    }
};

class Reader_Directory_Test : public Folder_Test {
protected:
    void SetUp() override
    {
        Folder_Test::SetUp();
        Handover::Current() = Handover();
        for (const char* folder : {"DISC/BDMV", "DISC/bdmv", "BDMV/copy", "x", "CARD/CONTENT/CLIP",
                                   "PRO/XDCAM/CLIP", "EMPTY/CONTENT", "FILE"})
            std::filesystem::create_directories(Native(folder));
        Write_File("CARD/CONTENT/CLIP/0013MM.XML", "<P2Main/>");
        Write_File("PRO/XDCAM/CLIP/0013MM.XML", "<NonRealTimeMeta/>");
        Write_File("FILE/BDMV", "a file named like the folder");
    }

    Scoped_Parser_Registration bdmv{{"Structure_Stand_In", {u"Bdmv"}, Make<Structure_Stand_In>, 0, 0}};
    Scoped_Parser_Registration recorder{{"File_Recorder", {}, Make<File_Recorder>, 0, 1}};
};

TEST_F(Reader_Directory_Test, RecognisesOnlyTheExactFolderNames)
{
    Scoped_Parser_Registration p2{{"Structure_Stand_In", {u"P2_Clip", u"Xdcam_Clip"}, Make<Structure_Stand_In>, 0, 0}};
    struct Case {
        const char* Name;
        int Result;
    };
    const Case cases[] = {
        {"DISC/BDMV", 1},  {"CARD/CONTENT", 1}, {"PRO/XDCAM", 1},
        {"DISC/bdmv", 0},  {"DISC/BDMV/", 1},   {"BDMV/copy", 0}, // the separator completion adds
        {"PRO/XDCAM//", 1},
        {"x", 0},          {"FILE/BDMV", 0},    {"NONE/BDMV", 0},
        {"CARD/CONTENT/CLIP", 0},
    };
    for (const Case& c : cases) {
        Quorvinta_Internal instance;
        Reader_Directory reader;
        EXPECT_EQ(reader.Try_Open(&instance, Wide(c.Name)), c.Result) << c.Name;
    }
    Quorvinta_Internal instance;
    EXPECT_EQ(Reader_Directory().Try_Open(&instance, u"/x"), 0);
    EXPECT_EQ(Reader_Directory().Try_Open(nullptr, Wide("DISC/BDMV")), 0);
}

TEST_F(Reader_Directory_Test, BlurayFolderGoesToItsParser)
{
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(Wide("DISC/BDMV")), 1u);
    const Handover& h = Handover::Current();
    EXPECT_EQ(h.Structure_Starts, 1);
    EXPECT_EQ(U8(h.Structure_Name), Native("DISC/BDMV"));
    EXPECT_EQ(h.Structure_Size, 0u);
    EXPECT_TRUE(h.Files.empty());
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "Structure");
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"CompleteName")), Native("DISC/BDMV"));

    // Names that only resemble it are not handed over: a file is read as a file, other
    // folders are not analysed.
    for (const char* other : {"DISC/bdmv", "BDMV/copy", "FILE/BDMV"}) {
        Quorvinta_Internal again;
        again.Run_On_Name(Wide(other));
    }
    EXPECT_EQ(h.Structure_Starts, 1);
    ASSERT_EQ(h.Files.size(), 1u);
    EXPECT_EQ(U8(h.Files[0]), Native("FILE/BDMV"));
}

TEST_F(Reader_Directory_Test, ClipFoldersHaveTheirDescriptionAnalysed)
{
    Scoped_Parser_Registration clips{{"Structure_Stand_In", {u"P2_Clip", u"Xdcam_Clip"}, Make<Structure_Stand_In>, 0, 0}};
    for (const char* folder : {"CARD/CONTENT", "PRO/XDCAM"}) {
        Handover::Current() = Handover();
        Quorvinta_Internal instance;
        EXPECT_EQ(instance.Run_On_Name(Wide(folder)), 1u) << folder;
        const Handover& h = Handover::Current();
        // The structure's parser only confirmed that it exists: it was never started.
        EXPECT_EQ(h.Structure_Starts, 0) << folder;
        ASSERT_EQ(h.Files.size(), 1u) << folder;
        EXPECT_EQ(U8(h.Files[0]), Native(std::string(folder) + "/CLIP/0013MM.XML"));
        EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "Clip");
        EXPECT_EQ(instance.Progress_Permyriad(), 10000);
    }

    // A missing description is a missing file.
    Handover::Current() = Handover();
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(Wide("EMPTY/CONTENT")), 0u);
    EXPECT_TRUE(Handover::Current().Files.empty());
}

TEST_F(Reader_Directory_Test, ClipFoldersGoToTheBuiltClipParsers)
{
    // The P2 and XDCAM clip parsers are built: each folder is handed to its own.
    for (const char* folder : {"CARD/CONTENT", "PRO/XDCAM"}) {
        Quorvinta_Internal instance;
        EXPECT_EQ(Reader_Directory().Try_Open(&instance, Wide(folder)), 1) << folder;
    }
}

TEST_F(Reader_Directory_Test, WorkerAnalysesTheClipWithoutWaitingForItself)
{
    Scoped_Parser_Registration clips{{"Structure_Stand_In", {u"P2_Clip"}, Make<Structure_Stand_In>, 0, 0}};
    Quorvinta_Internal instance;
    instance.Apply_Option(u"Thread", u"1");
    EXPECT_EQ(instance.Run_On_Name(Wide("CARD/CONTENT")), 0u);
    instance.Wait_For_End(); // a worker waiting for itself would never end
    ASSERT_EQ(instance.Progress_Permyriad(), 10000);
    ASSERT_EQ(Handover::Current().Files.size(), 1u);
    EXPECT_EQ(U8(Handover::Current().Files[0]), Native("CARD/CONTENT/CLIP/0013MM.XML"));
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "Clip");
}

} // namespace
} // namespace Engine_Test
