// The stream formats of AVI streams other than audio: the video header by its code with
// its bit depth and sub-parser, the AVC codec bytes in their two forms, interleaved DV
// with its DVINFO record, MIDI and text.
#include "parsers/containers/Riff_Avi_Test_Support.h"

#include "parsers/broadcast/File_DvDif.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/Nal_Writer.h"

using namespace RiffTest;
using QuorvintaLib::File_Avc;
using QuorvintaLib::File_DvDif;

namespace {

// The given bytes go into strf untouched, so a test can pass a bitmap header, one with codec bytes
// behind it, a bare DVINFO or a body of the wrong length. Apart from the type, the stream header
// stays that of a one-frame video.
Bytes Video_Strl(const Bytes& format, const std::string& type = "vids")
{
    Stream_Header header = Video_Header(1);
    header.Type = type;
    return Strl_List(Concat({Strh(header), Chunk("strf", format)}));
}

Bytes Avi_Of(const Bytes& strls, const std::vector<Movi_Entry>& chunks = {})
{
    return Avi_Indexed(Avi_Header(1, strls), chunks, false, {}, !chunks.empty());
}

// What the candidates of stream 00 are: their classes and settings.
std::string Candidates(const File__Analyze& parser)
{
    // A cast to a reference throws std::bad_cast for any other parser, so a wrong factory cannot
    // pass for a stream without candidates.
    const auto& riff = dynamic_cast<const File_Riff&>(parser);
    std::string out = riff.Dvinfo_Parser ? "dvinfo\n" : "";
    // The key holds the two id characters in its upper half: '0' is 0x30, so stream 00 is
    // 0x30300000.
    const auto found = riff.Streams.find(0x30300000);
    if (found == riff.Streams.end())
        return out;
    // The lines keep the order of the parser list, which the DV test depends on. An empty pointer
    // fails both casts and the last check, so it writes no line.
    for (const auto& candidate : found->second.Parsers) {
        if (const auto* dv = dynamic_cast<const File_DvDif*>(candidate.get()))
            out += std::string("candidate DV ignore audio ") + std::to_string(dv->Ignore_Audio) + "\n";
        else if (const auto* avc = dynamic_cast<const File_Avc*>(candidate.get()))
            out += "candidate AVC recognised " + std::to_string(avc->Is_Recognised()) + " length prefixed "
                   + std::to_string(avc->Length_Prefixed) + "\n";
        else if (candidate)
            out += "candidate other\n";
    }
    return out;
}

std::string Run_With_Candidates(const Bytes& input)
{
    return Probed(QuorvintaTest::Expect_Same_For_Every_Split(Make_Riff, input, nullptr, [](const File__Analyze& p) {
        return "described\n" + All_Fields(p) + Candidates(p);
    }));
}

} // namespace

TEST(File_Riff_Avi_Formats, VideoCodes)
{
    // The literal is cut in two because a hex escape takes all the hex digits after it: unsplit,
    // 0x01 and the letter D would be read as one character.
    Bytes control = Bitmap_Info(64, 48, "AB\x01" "D");
    // The height lies at offset 8 of the bitmap header, behind its size and width of 4 bytes each.
    // The loop overwrites the 0 given here with -120 in little-endian, 88 FF FF FF.
    Bytes top_down = Bitmap_Info(160, 0, "ABCD");
    for (std::size_t i = 0; i < 4; ++i)
        top_down[8 + i] = std::uint8_t(std::uint32_t(-120) >> (8 * i));
    Bytes no_width = Bitmap_Info(0, 48, "ABCD");
    for (std::size_t i = 0; i < 4; ++i)
        no_width[4 + i] = 0xFF; // -1
    // For code 0 the expected depth is that of one component: 24 bits over three give 8, 32 over
    // four with alpha give 8, and 48 over three give 16. Codes 0 and 3 are strings of explicit
    // length, as a plain literal would end at its first zero byte.
    const struct {
        const char* Name;
        Bytes Format;
        // The absent lines catch a wrong choice, not just a missing value: DivX matches more than
        // one key once case is ignored, so no row is taken and the code itself stands as the
        // format.
        std::vector<std::string> Lines, Absent;
    } cases[] = {
        {"dvsd", Bitmap_Info(720, 576, "dvsd", 24),
         {"Video 0: Codec = dvsd", "Video 0: Format = DV", "candidate DV ignore audio 1"}, {"Video 0: BitDepth = 8"}},
        {"code 0, 24 bits", Bitmap_Info(16, 16, std::string(4, '\0'), 24),
         {"Video 0: Codec = 0x00000000", "Video 0: Format = RGB", "Video 0: BitDepth = 8"}, {}},
        {"code 0, 32 bits", Bitmap_Info(16, 16, std::string(4, '\0'), 32),
         {"Video 0: Format = RGBA", "Video 0: BitDepth = 8"}, {"Video 0: Format = RGB"}},
        {"code 0, 48 bits", Bitmap_Info(16, 16, std::string(4, '\0'), 48), {"Video 0: BitDepth = 16"}, {}},
        {"code 3", Bitmap_Info(16, 16, std::string("\x03\0\0\0", 4), 16), {"Video 0: Codec = 0x00000003"}, {}},
        {"HFYU 16", Bitmap_Info(16, 16, "HFYU", 16),
         {"Video 0: ColorSpace = YUV", "Video 0: ChromaSubsampling = 4:2:2", "Video 0: BitDepth = 8"},
         {"candidate other"}},
        {"HFYU 24", Bitmap_Info(16, 16, "HFYU", 24), {"Video 0: ColorSpace = RGB"}, {"Video 0: ChromaSubsampling = 4:2:2"}},
        {"DXSB", Bitmap_Info(720, 576, "DXSB", 2),
         {"General 0: Format = DivX", "Text 0: Width = 720", "Text 0: Height = 576", "Text 0: BitDepth = 2"},
         {"General 0: VideoCount = 1"}},
        {"a control byte", control, {"General 0: VideoCount = 1"}, {"Video 0: Codec = AB", "Video 0: Width = 64"}},
        {"a top-down bitmap", top_down, {"Video 0: Height = 120", "Video 0: Width = 160"}, {"Video 0: Height = -120"}},
        {"a negative width", no_width, {"Video 0: Height = 48"}, {"Video 0: Width = -1"}},
        {"MJPG", Bitmap_Info(16, 16, "MJPG", 24), {"Video 0: Format = JPEG", "candidate other"}, {}},
        {"a short header", Bytes(12, 0), {"General 0: VideoCount = 1"}, {}},
        // A code without a row is looked up again ignoring letter case, when one key
        // alone matches so; the fields keep the code as written.
        {"xvid", Bitmap_Info(16, 16, "xvid"),
         {"Video 0: Format = MPEG-4 Visual", "Video 0: CodecID = xvid", "Video 0: Codec = xvid",
          "Video 0: CodecID/Hint = XviD", "candidate other"},
         {"Video 0: Format = xvid"}},
        {"divx, a row of its own", Bitmap_Info(16, 16, "divx"), {"Video 0: CodecID = divx"},
         {"Video 0: CodecID/Hint = DivX 4"}},
        {"DivX, two keys but for case", Bitmap_Info(16, 16, "DivX"), {"Video 0: Format = DivX"},
         {"Video 0: Format = MPEG-4 Visual", "candidate other"}},
        {"dx50", Bitmap_Info(16, 16, "dx50"), {"Video 0: CodecID/Hint = DivX 5", "Video 0: CodecID = dx50"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string run = Run_With_Candidates(Avi_Of(Video_Strl(c.Format)));
        for (const std::string& line : c.Lines)
            EXPECT_TRUE(Has(run, line)) << line << "\n" << run;
        // Has must compare whole lines: the 32-bit row holds "Format = RGBA" and still wants
        // "Format = RGB" absent, which a plain substring search would find.
        for (const std::string& line : c.Absent)
            EXPECT_FALSE(Has(run, line)) << line;
    }
}

TEST(File_Riff_Avi_Formats, AvcCodecBytesInTheirTwoForms)
{
    // Byte 0 of the set is its NAL header; bytes 1 to 3 are the profile, compatibility flags and
    // level, which the record repeats. The record's 0xFF ends in the length size minus one, 3, so
    // lengths take 4 bytes, and its 0xE1 ends in a count of one sequence parameter set.
    const Bytes sps = NalTest::Sps();
    const Bytes pps = NalTest::Pps();
    // An AVC decoder configuration record (ISO/IEC 14496-15 5.2.4.1): the byte stream
    // reading does not recognise it, and a parser for a record and length fields takes
    // its place, which reads the record's parameter sets and is recognised by them.
    Bytes record = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1};
    // Sizes inside the record are 16 bits big-endian, unlike the little-endian fields of the
    // bitmap header in front of it.
    Be(record, sps.size(), 2);
    Append(record, sps);
    record.push_back(1);
    Be(record, pps.size(), 2);
    Append(record, pps);
    std::string run = Run_With_Candidates(Avi_Of(Video_Strl(Concat({Bitmap_Info(320, 240, "H264"), record}))));
    EXPECT_TRUE(Has(run, "candidate AVC recognised 1 length prefixed 1")) << run;
    EXPECT_TRUE(Has(run, "Video 0: Format = AVC"));

    // Parameter sets behind start codes: the first parser keeps them.
    run = Run_With_Candidates(
        Avi_Of(Video_Strl(Concat({Bitmap_Info(320, 240, "H264"), NalTest::Annex_B({sps, pps})}))));
    // The code and the parameter sets are those of the first run, so the form of the codec bytes
    // alone decides whether the parser reads length fields.
    EXPECT_TRUE(Has(run, "candidate AVC recognised 1 length prefixed 0")) << run;
}

TEST(File_Riff_Avi_Formats, InterleavedDvFormats)
{
    Bytes dvinfo;
    // Eight words of 4 bytes make the 32 bytes of a DVINFO. The 20-byte body tried last is too
    // short for one and must leave no stream.
    for (std::uint32_t pack : {0xC0C00000u, 0x00000000u, 0u, 0u, 0xFF00BFu, 0x0000C8u, 0u, 0u})
        Le(dvinfo, pack, 4);
    // The DVINFO alone: one Video row and a default DV parser; after a video header of
    // code "dvsd": two rows and two DV parsers, the first ignoring audio; 20 bytes:
    // nothing.
    std::string run = Run_With_Candidates(Avi_Of(Video_Strl(dvinfo, "iavs")));
    EXPECT_TRUE(Has(run, "General 0: VideoCount = 1")) << run;
    EXPECT_TRUE(Has(run, "candidate DV ignore audio 0"));
    EXPECT_TRUE(Has(run, "dvinfo"));
    run = Run_With_Candidates(Avi_Of(Video_Strl(Concat({Bitmap_Info(720, 576, "dvsd"), dvinfo}), "iavs")));
    EXPECT_TRUE(Has(run, "General 0: VideoCount = 2")) << run;
    // One search across both lines checks their order as well: the parser made for the video
    // header comes before the one made for the DVINFO.
    EXPECT_NE(run.find("candidate DV ignore audio 1\ncandidate DV ignore audio 0\n"), std::string::npos);
    EXPECT_TRUE(Has(run, "Video 0: Width = 720"));
    run = Run_With_Candidates(Avi_Of(Video_Strl(Bytes(20, 0), "iavs")));
    EXPECT_FALSE(Has(run, "General 0: VideoCount = 1")) << run;
    EXPECT_FALSE(Has(run, "dvinfo"));
}

TEST(File_Riff_Avi_Formats, TypeOneDvCarriesItsAudio)
{
    // The frames of a DV file with its audio, in the "00__" chunks of an iavs stream.
    const Bytes dv = ContainerTest::Read_Fixture("../dv/pal_25m_3frames.dv");
    // A 25 Mbit/s PAL frame is 12 sequences of 150 blocks of 80 bytes, 144000 bytes. This is an
    // ASSERT because the slices below would run past the end of a shorter fixture.
    ASSERT_EQ(dv.size(), 3u * 144000u);
    Bytes dvinfo(32, 0);
    std::vector<Movi_Entry> chunks;
    for (std::size_t f = 0; f < 3; ++f)
        chunks.push_back({"00__", Bytes(dv.begin() + std::ptrdiff_t(f * 144000), dv.begin() + std::ptrdiff_t((f + 1) * 144000))});
    Stream_Header header = Video_Header(3);
    header.Type = "iavs";
    header.Handler = "dvsd";
    const Bytes avi =
        Avi_Indexed(Avi_Header(3, Strl_List(Concat({Strh(header), Chunk("strf", dvinfo)}))), chunks);
    for (const float speed : {0.5f, 1.0f}) {
        QuorvintaTest::Global_Settings_Guard settings;
        settings.With_Parse_Speed(speed);
        const std::string run = Avi_Run(avi);
        EXPECT_TRUE(Has(run, "Video 0: Format = DV")) << run;
        EXPECT_TRUE(Has(run, "Video 0: ID = 0"));
        EXPECT_TRUE(Has(run, "Audio 0: MuxingMode = DV"));
        // The number here counts from one, so "Video #1" is the stream listed as Video 0.
        EXPECT_TRUE(Has(run, "Audio 0: MuxingMode_MoreInfo = Muxed in Video #1"));
        EXPECT_TRUE(Has(run, "Audio 0: Format = PCM"));
        EXPECT_TRUE(Has(run, "Audio 0: StreamSize_Encoded = 0"));
        // Searching for the start alone ties the audio to stream 0 and leaves open what follows
        // the dash.
        EXPECT_NE(run.find("Audio 0: ID = 0-"), std::string::npos);
        EXPECT_TRUE(Has(run, "General 0: Format_Commercial = AVI DV"));
    }
}

TEST(File_Riff_Avi_Formats, MidiAndText)
{
    // 10 bytes of name and 22 zeros make 32, the length at which a txts body names its format. The
    // rows of 20 and 40 bytes, on either side of it, must give no text stream at all.
    Bytes text_format;
    Fixed_Text(text_format, "subtitles", 10);
    Append(text_format, Zeros(22));
    const struct {
        const char* Name;
        std::string Type;
        Bytes Format;
        std::vector<std::string> Lines, Absent;
    } cases[] = {
        {"mids, empty", "mids", {}, {"Audio 0: Format = MIDI", "Audio 0: Codec = Midi"}, {}},
        {"mids, 32 bytes", "mids", Bytes(32, 0), {"Audio 0: Format = MIDI"}, {}},
        {"txts, empty", "txts", {}, {"General 0: TextCount = 1", "candidate other"}, {}},
        {"txts, 32 bytes", "txts", text_format, {"Text 0: Format = subtitles"}, {"candidate other"}},
        {"txts, 20 bytes", "txts", Bytes(20, 'a'), {}, {"General 0: TextCount = 1"}},
        {"txts, 40 bytes", "txts", Bytes(40, 'a'), {}, {"General 0: TextCount = 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string run = Run_With_Candidates(Avi_Of(Video_Strl(c.Format, c.Type)));
        for (const std::string& line : c.Lines)
            EXPECT_TRUE(Has(run, line)) << line << "\n" << run;
        for (const std::string& line : c.Absent)
            EXPECT_FALSE(Has(run, line)) << line;
    }
}
