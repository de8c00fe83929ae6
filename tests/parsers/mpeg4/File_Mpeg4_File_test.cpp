// The file-level atoms of File_Mpeg4: file-type brands, QuickTime images, JPEG 2000 files
// and their codestreams, caption files, and free space after a fragment run.
#include "parsers/mpeg4/Mpeg4_Test_Support.h"

#include "config/Options_PerFile.h"
#include "engine/Quorvinta_Internal.h"
#include "parsers/image_archive/Image_Writer.h"
#include "util/Temp_Folder.h"

using namespace Mpeg4Test;

namespace {

const Bytes Movie = Atom("moov", Mvhd(600, 600));
// A JPEG 2000 codestream of 64 x 48 pictures, which the codestream box's parser describes.
const Bytes Codestream = ImageTest::J2k(ImageTest::Siz(64, 48, {{8, 1, 1}}));

std::vector<std::string> Payload_Lines(const std::string& events)
{
    std::vector<std::string> lines;
    std::istringstream in(events);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("payload v3 ", 0) == 0)
            lines.push_back(line);
    return lines;
}

} // namespace

TEST(Mpeg4_File, FileTypeBrands)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Mpeg4_Result r = Parse(Cat({Ftyp("mp42", {"isom", "caqv"}), Movie}));
    EXPECT_EQ(r.Field("General/0/Format"), "MPEG-4");
    EXPECT_EQ(r.Field("General/0/CodecID"), "mp42");
    EXPECT_EQ(r.Field("General/0/Encoded_Application"), "Casio Digital Camera");
    // A brand list cut short: the file type is not used; the movie atom recognises.
    Bytes cut = Ftyp("mp42", {"isom"});
    cut.push_back('x');
    cut[3] = std::uint8_t(cut.size());
    r = Parse(Cat({cut, Movie}));
    EXPECT_EQ(r.Field("General/0/Format"), "QuickTime");
    EXPECT_EQ(r.Field("General/0/CodecID"), "");
}

TEST(Mpeg4_File, QuickTimeImage)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Its two atoms describe one image file.
    for (const Bytes& image : {Cat({Atom("idsc", Bytes(86, 0)), Atom("idat", Bytes(300, 9))}),
                               Cat({Ftyp("qt  "), Atom("idsc", Bytes(86, 0)), Atom("idat", Bytes(300, 9))})}) {
        const Mpeg4_Result r = Parse(image);
        EXPECT_EQ(r.Field("General/0/Format"), "MPEG-4");
        EXPECT_EQ(r.Field("General/0/CodecID"), image[4] == 'f' ? "qt   / QTI " : "QTI ");
        EXPECT_EQ(r.Field("General/0/Format_Profile"), "QuickTime Image");
    }
}

TEST(Mpeg4_File, Jpeg2000File)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes header = Atom("jp2h", Cat({Atom("ihdr", Be({{480, 4}, {640, 4}, {3, 2}, {7, 1}, {7, 1}, {0, 1}, {0, 1}})),
                                           Atom("colr", Be({{1, 1}, {0, 1}, {0, 1}, {16, 4}}))}));
    const Mpeg4_Result r = Parse(Cat({Atom("jP  ", U32(0x0D0A870A)), Ftyp("jp2 ", {"jp2 "}), header,
                                      Atom("jp2c", Codestream)}));
    EXPECT_EQ(r.Field("General/0/Format"), "JPEG 2000");
    EXPECT_EQ(r.Field("General/0/Format_Profile"), "MPEG-4");
    EXPECT_EQ(r.Field("Image/0/Format"), "JPEG 2000");
    EXPECT_EQ(r.Field("Image/0/ChromaSubsampling"), "4:0:0"); // from the codestream
    EXPECT_FALSE(r.Has_Stream("Image/1"));
    EXPECT_FALSE(r.Has_Stream("Video/0"));
}

TEST(Mpeg4_File, ColourOfTheLastStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes movie = Atom("moov", Cat({Mvhd(600, 600), Trak(1, "vide", {})}));
    for (std::uint8_t method : {1, 2}) {
        SCOPED_TRACE(int(method));
        const Bytes colour = Atom("jp2h", Atom("colr", Be({{method, 1}, {0, 1}, {0, 1}, {18, 4}})));
        const Mpeg4_Result r = Parse(Cat({Ftyp("mjp2"), movie, colour}));
        EXPECT_EQ(r.Field("Video/0/ColorSpace"), method == 1 ? "YUV" : ""); // 2: a colour profile
    }
}

TEST(Mpeg4_File, CodestreamsAreDeliveredAtTheDemuxRate)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7).With_Parse_Speed(1.0f);
    const Bytes codestream = Atom("jp2c", Codestream);
    const Mpeg4_Result r = Parse(Cat({Ftyp("jp2 "), codestream, codestream, codestream}),
                                 [](QuorvintaLib::Options_PerFile& config) {
                                     config.Apply_Option(u"File_Demux_Rate", u"25");
                                 });
    const std::vector<std::string> payloads = Payload_Lines(r.Run.Events);
    ASSERT_EQ(payloads.size(), 3u);
    // The third: 80 ms at 25 frames per second, each of 40 ms; no stream id.
    EXPECT_NE(payloads[2].find("show=4C4B400 decode=4C4B400"), std::string::npos) << payloads[2];
    EXPECT_NE(payloads[2].find("duration=40000000"), std::string::npos) << payloads[2];
    EXPECT_NE(payloads[2].find("ordinal=2"), std::string::npos) << payloads[2];
    EXPECT_NE(payloads[2].find("length=" + std::to_string(Codestream.size())), std::string::npos) << payloads[2];
    EXPECT_NE(payloads[0].find("/0/9]"), std::string::npos) << payloads[0];
    EXPECT_EQ(r.Field("Image/0/Format"), "JPEG 2000"); // the first only is described
}

TEST(Mpeg4_File, CaptionFile)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7);
    const auto fed = [](const File__Analyze& parser) {
        const auto& mpeg4 = dynamic_cast<const File_Mpeg4&>(parser);
        std::string text;
        for (const auto& [id, track] : mpeg4.Tracks)
            text += "track " + std::to_string(id) + " fed " + std::to_string(track.Parser ? track.Parser->Bytes_Fed : 0) + "\n";
        return text;
    };
    // Pairs of caption bytes; the odd last byte of the 7 is not fed.
    const Mpeg4_Result r = Parse(Cat({Atom("cdat", {0x94, 0x20, 0x94, 0x20, 0xC1, 0xC2, 0x80}), Atom("cdt2", {0x80, 0x80})}),
                                 nullptr, Make_Mpeg4(), fed);
    EXPECT_EQ(r.Field("General/0/Format"), "Final Cut EIA-608");
    EXPECT_EQ(r.Extra, "track 1 fed 6\ntrack 2 fed 2\n");
    const std::vector<std::string> payloads = Payload_Lines(r.Run.Events);
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_NE(payloads[0].find("levels=[1/8/9]"), std::string::npos) << payloads[0];
    EXPECT_NE(payloads[0].find("length=7"), std::string::npos) << payloads[0];
    EXPECT_NE(payloads[1].find("levels=[2/8/9]"), std::string::npos) << payloads[1];
}

TEST(Mpeg4_File, FreeSpaceAfterAFragmentRun)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A track-fragment run that gave no data position.
    const Bytes fragment = Atom("moof", Atom("traf", Full_Atom("trun", 0, 0, U32(0))));
    // Its samples are taken to lie in the free space that follows.
    const Bytes with_track = Cat({Ftyp("iso5"), Atom("moov", Cat({Mvhd(600, 0), Trak(1, "vide", {})})), fragment,
                                  Atom("free", Bytes(40, 0))});
    Mpeg4_Result r = Parse(with_track);
    EXPECT_EQ(r.Track(1).stco, (std::vector<std::uint64_t>{with_track.size() - 40}));
    // Without a track there is nowhere to put it.
    r = Parse(Cat({Ftyp("iso5"), fragment, Atom("free", Bytes(40, 0))}));
    EXPECT_TRUE(r.Tracks.empty());
    EXPECT_EQ(r.Field("General/0/Format"), "MPEG-4");
}

namespace {

class Mpeg4_Jpeg2000_Sequence : public Temp_Folder_Test {};

} // namespace

// A Motion JPEG 2000 picture is one stream from the moment the format is known: an Image
// alone, a Video of the whole sequence among numbered files; a nested one makes none.
TEST_F(Mpeg4_Jpeg2000_Sequence, StreamOfTheFileOrOfTheSequence)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes picture = Cat({Ftyp("jp2 ", {"jp2 "}), Atom("jp2h", Atom("colr", Be({{1, 1}, {0, 1}, {0, 1}, {16, 4}}))),
                               Atom("jp2c", Bytes(200, 0x5A))});
    const Mpeg4_Result alone = Parse(picture);
    EXPECT_EQ(alone.Field("Image/0/ColorSpace"), "RGB"); // the Image stream exists before the colour atom
    EXPECT_FALSE(alone.Has_Stream("Image/1"));

    for (int i = 1; i <= 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pic%04d.jp2", i);
        Write_File(name, std::string(picture.begin(), picture.end()));
    }
    QuorvintaLib::Quorvinta_Internal instance;
    ASSERT_EQ(instance.Run_On_Name(Wide("pic0001.jp2")), 1u);
    EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_Video, 0, u"FrameCount").Encode_Utf8(), "30");
    EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_Image, 0, u"Format").Encode_Utf8(), "");

    // As a child: no stream of its own here.
    QuorvintaLib::Options_PerFile config;
    File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(picture.size());
    File_Mpeg4 nested;
    File__Analyze::Feed_Start_Child(&nested, &parent, picture.size());
    const Bytes header = Ftyp("jp2 ");
    File__Analyze::Feed_Bytes_Child(&nested, &parent, header.data(), header.size());
    EXPECT_TRUE(nested.Is_Recognised());
    EXPECT_EQ(nested.Count_Items(QuorvintaLib::Stream_Image), 0u);
    EXPECT_EQ(nested.Count_Items(QuorvintaLib::Stream_Video), 0u);
}
