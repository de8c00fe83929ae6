// Numbered pictures read as one video: the stream of the sequence, each file delivered
// as one frame, and seeks by frame.
#include <filesystem>
#include <fstream>

#include "engine/Quorvinta_Internal.h"
#include "parsers/image_archive/Image_Test_Support.h"

using namespace ImageTest;
using QuorvintaLib::Quorvinta_Internal;
using QuorvintaLib::Stream_Image;
using QuorvintaLib::Stream_Video;
using QuorvintaTest::Global_Settings_Guard;

namespace {

OrnLib::WideText Wide(const std::string& text) { return OrnLib::WideText::Text_Of_Utf8(text); }

std::string Field_Of(Quorvinta_Internal& instance, StreamCategory kind, const char16_t* name)
{
    return instance.Field_By_Name(kind, 0, name).Encode_Utf8();
}

// The number is padded to four digits and the path is relative to the fixture directory: "seq", 1,
// "png" gives seq/seq0001.png.
std::string Numbered(const char* prefix, int number, const char* extension)
{
    char name[64];
    std::snprintf(name, sizeof name, "seq/%s%04d.%s", prefix, number, extension);
    return name;
}

// The payload hash the event log prints for a file's bytes.
std::string Hash_Of(const Bytes& bytes)
{
    // The start value and multiplier must stay those behind the log's data= field, because the
    // tests compare the two as text. The product wraps modulo 2^64.
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    char text[32];
    // Sixteen upper-case digits with leading zeros; the cast gives %llX the exact type it
    // requires.
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(hash));
    return text;
}

// Keeps the log's order, so index i is the i-th payload delivered; lines that do not begin with
// this prefix are dropped.
std::vector<std::string> Payloads(const QuorvintaTest::Event_Log& log)
{
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines)
        if (line.rfind("payload v3 ", 0) == 0)
            lines.push_back(line);
    return lines;
}

} // namespace

// Only the first file is named in each run; the frame count shows whether the files numbered after
// it were joined to it.
TEST(Picture_Sequence, OneVideoOfTheNumberedFiles)
{
    Global_Settings_Guard restore;
    std::uint64_t total = 0;
    for (int i = 1; i <= 30; ++i)
        total += std::filesystem::file_size(Fixture_Path(Numbered("seq", i, "png")));
    Quorvinta_Internal png;
    ASSERT_EQ(png.Run_On_Name(Wide(Fixture_Path(Numbered("seq", 1, "png")))), 1u);
    EXPECT_EQ(Field_Of(png, Stream_Video, u"Format"), "PNG");
    EXPECT_EQ(Field_Of(png, Stream_Video, u"FrameCount"), "30");
    // The size of the sequence is the plain sum of its files' sizes.
    EXPECT_EQ(Field_Of(png, Stream_Video, u"StreamSize"), std::to_string(total));
    EXPECT_EQ(Field_Of(png, Stream_Video, u"Width"), "64");
    // The pictures must not be reported a second time as images.
    EXPECT_EQ(png.Tally(Stream_Image), 0u);

    Quorvinta_Internal jpeg;
    ASSERT_EQ(jpeg.Run_On_Name(Wide(Fixture_Path(Numbered("j", 1, "jpg")))), 1u);
    EXPECT_EQ(Field_Of(jpeg, Stream_Video, u"Format"), "JPEG");
    EXPECT_EQ(Field_Of(jpeg, Stream_Video, u"FrameCount"), "24");

    // 23 files are too few for a sequence, unless the input is referenced by another file.
    Quorvinta_Internal short_run;
    ASSERT_EQ(short_run.Run_On_Name(Wide(Fixture_Path(Numbered("k", 1, "jpg")))), 1u);
    EXPECT_EQ(Field_Of(short_run, Stream_Image, u"Format"), "JPEG");
    EXPECT_EQ(short_run.Tally(Stream_Video), 0u);
    Quorvinta_Internal referenced;
    // Set before the run, as it changes how the same 23 files are taken. An empty answer means the
    // option was accepted.
    EXPECT_EQ(referenced.Apply_Option(u"File_IsReferenced", u"1"), u"");
    ASSERT_EQ(referenced.Run_On_Name(Wide(Fixture_Path(Numbered("k", 1, "jpg")))), 1u);
    EXPECT_EQ(Field_Of(referenced, Stream_Video, u"FrameCount"), "23");
    EXPECT_EQ(Field_Of(referenced, Stream_Video, u"Width"), "64");
}

TEST(Picture_Sequence, EachFileIsOneFrame)
{
    Global_Settings_Guard restore;
    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    // The log is registered and the options are set before the run, so that they apply from the
    // first file on.
    QuorvintaTest::Register_Log(instance.Config, log);
    EXPECT_EQ(instance.Apply_Option(u"Demux", u"container"), u"");
    EXPECT_EQ(instance.Apply_Option(u"File_Demux_Unpacketize", u"1"), u"");
    EXPECT_EQ(instance.Apply_Option(u"ParseSpeed", u"1.0"), u"");
    ASSERT_EQ(instance.Run_On_Name(Wide(Fixture_Path(Numbered("seq", 1, "png")))), 1u);
    const std::vector<std::string> payloads = Payloads(log);
    // Stops the test here on a wrong count, since the loop below indexes all 30 entries.
    ASSERT_EQ(payloads.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        const Bytes file = Read_Fixture(Numbered("seq", i + 1, "png"));
        // Index 0 belongs to file 1. Matching length and hash together shows that the payload is
        // the whole file, unchanged and in its place in the sequence.
        EXPECT_NE(payloads[i].find(" length=" + std::to_string(file.size()) + " data=" + Hash_Of(file)), std::string::npos)
            << i << " " << payloads[i];
    }
}

TEST(Picture_Sequence, SeeksByFrame)
{
    Global_Settings_Guard restore;
    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    EXPECT_EQ(instance.Apply_Option(u"Demux", u"container"), u"");
    EXPECT_EQ(instance.Apply_Option(u"File_Demux_Unpacketize", u"1"), u"");
    EXPECT_EQ(instance.Apply_Option(u"ParseSpeed", u"1.0"), u"");
    EXPECT_EQ(instance.Apply_Option(u"File_NextPacket", u"1"), u"");
    instance.Run_On_Name(Wide(Fixture_Path(Numbered("seq", 1, "png"))));
    // Without a frame rate a time gives no frame.
    EXPECT_EQ(instance.Apply_Option(u"File_Seek", u"00:00:01.000").Encode_Utf8(), "Feature not supported");
    // Payloads logged so far are counted, so that payloads[before] is the first one after the
    // seek.
    const std::size_t before = Payloads(log).size();
    EXPECT_EQ(instance.Apply_Option(u"File_Seek", u"Frame=10"), u"");
    // The pull itself is the work, so the body is empty. It goes on while bit 0x100 is set in the
    // result; the limit of 100 keeps a bit that never clears from hanging the test.
    for (int pulls = 0; pulls < 100 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
    }
    const std::vector<std::string> payloads = Payloads(log);
    ASSERT_GT(payloads.size(), before);
    // Frames count from 0 and files from 1, so Frame=10 lands on file 11.
    EXPECT_NE(payloads[before].find(" data=" + Hash_Of(Read_Fixture(Numbered("seq", 11, "png")))), std::string::npos)
        << payloads[before];
    // Files 11 to 30 remain after the seek, which makes 20 payloads.
    EXPECT_EQ(payloads.size() - before, 20u);
}
