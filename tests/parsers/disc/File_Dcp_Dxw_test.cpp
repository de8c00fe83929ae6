// Asset maps and DXW clip indexes on the committed lists, with the P2 MXF files copied
// beside them: the General stream, the merged essences, the entries in every block size,
// and what a hostile name may open.
#include "parsers/disc/Lists_Test_Support.h"

#include "parsers/disc/File_Dcp.h"
#include "parsers/disc/File_Dxw.h"

using namespace ListsTest;

namespace {

bool Has_Run(const std::vector<std::string>& runs, const std::string& tail)
{
    for (const std::string& run : runs)
        if (run.size() >= tail.size() && run.compare(run.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    return false;
}

} // namespace

TEST_F(Lists, AssetMapsDescribeThePackageAndMergeItsEssences)
{
    const struct {
        const char* Map;
        const char* Version;
    } cases[] = {
        {"interop/ASSETMAP", "Interop"},
        {"smpte/ASSETMAP.xml", "SMPTE"},   // the SMPTE namespace as the default namespace
        {"prefixed/ASSETMAP.xml", "SMPTE"}, // "am:" on every element
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Map);
        const std::string folder = std::string(c.Map).substr(0, std::string(c.Map).find('/'));
        Copy_Fixture("dcp/" + folder, folder);
        Copy_Essences(folder);
        const Fields f = Report(c.Map);
        EXPECT_EQ(Get(f, "General/0/Format"), "DCP");
        EXPECT_EQ(Get(f, "General/0/Format_Version"), c.Version);
        EXPECT_EQ(Get(f, "General/0/Encoded_Date"), "2020-01-02T03:04:05+00:00");
        EXPECT_EQ(Get(f, "General/0/EncodedBy"), "ACME Post");
        EXPECT_EQ(Get(f, "General/0/Encoded_Library"), "Quorvinta test packager 1.0");
        EXPECT_EQ(Get(f, "Video/count"), "1");
        EXPECT_EQ(Get(f, "Video/0/Format"), "DV");
        EXPECT_EQ(Get(f, "Audio/count"), "1");
        EXPECT_EQ(Get(f, "Audio/0/Format"), "PCM");
        // The packing list, the first chunk of the second asset and the asset of another
        // name; never the second chunk.
        const std::vector<std::string> runs = Runs();
        EXPECT_EQ(runs.size(), 3u);
        EXPECT_TRUE(Has_Run(runs, "pkl.xml"));
        EXPECT_TRUE(Has_Run(runs, "dv25-atom.mxf"));
        EXPECT_TRUE(Has_Run(runs, "pcm-atom.mxf"));
        EXPECT_FALSE(Has_Run(runs, "second-chunk.mxf"));
        EXPECT_EQ(Same_For_Every_Split<File_Dcp>(c.Map), "list digits=8 parser=0\n"
                                                        "entry id=1 source=pkl.xml circular=0\n"
                           "entry id=2 source=dv25-atom.mxf circular=0\n"
                           "entry id=3 source=pcm-atom.mxf circular=0\n");
    }
}

TEST_F(Lists, AMissingAssetIsNamedOnTheGeneralStream)
{
    Copy_Fixture("dcp/interop", "interop");
    Copy_Essences("interop");
    std::filesystem::remove(Native("interop/dv25-atom.mxf"));
    const Fields f = Report("interop/ASSETMAP");
    EXPECT_EQ(Get(f, "Video/count"), "0");
    ASSERT_EQ(Get(f, "Audio/count"), "1");
    EXPECT_EQ(Get(f, "Audio/0/Format"), "PCM");
    // The asset reserved no stream: the General stream names it, and no other stream
    // takes its mark.
    EXPECT_EQ(Get(f, "General/0/Source"), "dv25-atom.mxf");
    EXPECT_EQ(Get(f, "General/0/Source_Info"), "Missing");
    for (const auto& [key, value] : f) {
        if (key.rfind("General/", 0) != 0) {
            EXPECT_NE(value, "Missing") << key;
        }
    }
    // Two such entries pair up in their order.
    std::filesystem::remove(Native("interop/pcm-atom.mxf"));
    const Fields both = Report("interop/ASSETMAP");
    EXPECT_EQ(Get(both, "General/0/Source"), "dv25-atom.mxf / pcm-atom.mxf");
    EXPECT_EQ(Get(both, "General/0/Source_Info"), "Missing / Missing");
}

TEST_F(Lists, HostileAssetPathsOpenNothingOutsideTheFolder)
{
    Copy_From(Mxf_Fixtures + "/dv25-atom.mxf", "outside.mxf");
    for (const char* path : {"../outside.mxf", "/etc/passwd", "file:///etc/passwd", "%2e%2e/outside.mxf"}) {
        SCOPED_TRACE(path);
        std::filesystem::create_directories(Native("pkg"));
        Write_File("pkg/ASSETMAP.xml", std::string("<?xml version=\"1.0\"?>\n<AssetMap><AssetList><Asset><ChunkList>"
                                                   "<Chunk><Path>") + path + "</Path></Chunk></ChunkList></Asset>"
                                                   "</AssetList></AssetMap>\n");
        const Fields f = Report("pkg/ASSETMAP.xml");
        EXPECT_EQ(Get(f, "General/0/Format"), "DCP");
        EXPECT_EQ(Get(f, "Video/count"), "0");
        EXPECT_TRUE(Runs().empty());
        EXPECT_EQ(Same_For_Every_Split<File_Dcp>("pkg/ASSETMAP.xml"),
                  std::string("list digits=8 parser=0\nentry id=1 source=") + path + " circular=0\n");
        EXPECT_TRUE(Runs().empty());
    }
}

TEST_F(Lists, DxwClipIndex)
{
    Copy_Fixture("dxw/clips.dxw", "clips.dxw");
    Copy_Essences("");
    const std::string dpx = Read_All(Lists_Fixtures + "/take1/take1_0000/take1_0000.dpx");
    for (int i = 0; i < 10; ++i)
        Write_File("f" + std::to_string(i) + ".dpx", dpx);
    const Fields f = Report("clips.dxw");
    EXPECT_EQ(Get(f, "General/0/Format"), "DXW");
    EXPECT_EQ(Get(f, "Video/0/Format"), "DV");
    EXPECT_EQ(Get(f, "Video/0/FrameRate"), "25.000");
    EXPECT_EQ(Get(f, "Video/0/Source"), "dv25-atom.mxf");
    EXPECT_EQ(Get(f, "Audio/0/Format"), "PCM");
    // The first rate of the list goes to every nested analysis.
    ASSERT_EQ(record.Instances.size(), 3u);
    for (const auto& one : record.Instances)
        EXPECT_EQ(one->Option("File_Demux_Rate"), "25.0000000000000000000000000");
    // The frames are one input: one run on the ten names, whose sizes count.
    const std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2], "f0.dpx,f1.dpx,f2.dpx,f3.dpx,f4.dpx,f5.dpx,f6.dpx,f7.dpx,f8.dpx,f9.dpx");
    const std::uint64_t expected = std::filesystem::file_size(Native("clips.dxw")) +
                                   std::filesystem::file_size(Native("dv25-atom.mxf")) +
                                   std::filesystem::file_size(Native("pcm-atom.mxf")) + 10 * dpx.size();
    EXPECT_EQ(Get(f, "General/0/FileSize"), std::to_string(expected));

    EXPECT_EQ(Same_For_Every_Split<File_Dxw>("clips.dxw"), "list digits=8 parser=0\n"
                                                            "entry id=1 source=dv25-atom.mxf circular=0\n"
                                                            "entry id=2 source=pcm-atom.mxf circular=0\n"
                                                            "entry id=3 source=f0.dpx circular=0\n");
}

TEST_F(Lists, DxwFrameClimbingOutOpensNothing)
{
    Write_File("x", "outside");
    std::filesystem::create_directories(Native("in"));
    Write_File("in/i.dxw", "<?xml version=\"1.0\"?>\n<indexFile xmlns=\"urn:digimetrics-xml-wrapper\">"
                           "<clip framerate=\"25\" type=\"video\"><frame file=\"../x\"/></clip></indexFile>\n");
    const Fields f = Report("in/i.dxw");
    EXPECT_EQ(Get(f, "General/0/Format"), "DXW");
    EXPECT_EQ(Get(f, "Video/0/Source_Info"), "Missing");
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(Same_For_Every_Split<File_Dxw>("in/i.dxw"), "list digits=8 parser=0\nentry id=1 source=../x circular=0\n");
    EXPECT_TRUE(Runs().empty());
}

// A chain of indexes cut at its depth limit leaves its streams empty and says so on each
// of them, through every renaming of their sources on the way up: "Missing", as for a
// file that is not there. "Circular" is kept for a chain that comes back.
TEST_F(Lists, DxwChainCutAtTheDepthLimitIsMissingNotCircular)
{
    Copy_Essences("");
    const auto dxw = [this](const std::string& name, const std::vector<std::string>& files) {
        std::string text = "<?xml version=\"1.0\"?>\n<indexFile xmlns=\"urn:digimetrics-xml-wrapper\">\n";
        for (const std::string& file : files)
            text += "<clip file=\"" + file + "\" type=\"video\"/>\n";
        Write_File(name, text + "</indexFile>\n");
    };
    // Eight indexes down to two entries of a ninth, which names the essence.
    for (int i = 1; i <= 7; ++i)
        dxw("p" + std::to_string(i) + ".dxw", {"p" + std::to_string(i + 1) + ".dxw"});
    dxw("p8.dxw", {"p9.dxw", "p9.dxw"});
    dxw("p9.dxw", {"dv25-atom.mxf"});
    Fields f = Report("p1.dxw");
    EXPECT_EQ(Get(f, "Video/0/Source"), "p2.dxw");
    EXPECT_EQ(Get(f, "Video/0/Source_Original_Info"), "Missing");
    EXPECT_EQ(Get(f, "Video/0/Source_Info"), "(absent)");
    EXPECT_EQ(Get(f, "Video/1/Source"), "p9.dxw");
    EXPECT_EQ(Get(f, "Video/1/Source_Info"), "Missing");

    // A plain chain: the essence is one index too deep from c6, within reach from c7.
    for (int i = 6; i <= 12; ++i)
        dxw("c" + std::to_string(i) + ".dxw", {"c" + std::to_string(i + 1) + ".dxw"});
    dxw("c13.dxw", {"dv25-atom.mxf"});
    f = Report("c6.dxw");
    EXPECT_EQ(Get(f, "Video/0/Format"), "(absent)");
    EXPECT_EQ(Get(f, "Video/0/Source_Original_Info"), "Missing");
    f = Report("c7.dxw");
    EXPECT_EQ(Get(f, "Video/0/Format"), "DV");
    EXPECT_EQ(Get(f, "Video/0/Source_Original_Info"), "(absent)");

    // A chain that comes back, with the essence beside it.
    dxw("x1.dxw", {"x2.dxw"});
    dxw("x2.dxw", {"x3.dxw", "dv25-atom.mxf"});
    dxw("x3.dxw", {"x1.dxw"});
    f = Report("x1.dxw");
    EXPECT_EQ(Get(f, "Video/0/Source_Original_Info"), "Circular");
    EXPECT_EQ(Get(f, "Video/1/Format"), "DV");
}
