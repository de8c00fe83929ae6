// The FLAC, Vorbis, Opus and Speex fixtures made by flac, ffmpeg, oggenc and opusenc,
// through the analysis instance (as the report program sees them) and through their
// container parser fed in every block size.
#include <gtest/gtest.h>

#include "parsers/audio/Audio_File_Test_Support.h"
#include "parsers/audio/File_Flac.h"
#include "parsers/audio/Xiph_Split.h"
#include "parsers/containers/File_Mk.h"
#include "parsers/containers/File_Ogg.h"
#include "parsers/video/Video_Fixture_Report.h"

#include "config/Base64.h"

using namespace XiphTest;
using namespace QuorvintaLib;

namespace {

using Expected = std::vector<std::pair<std::string, std::string>>;

// Checks just the keys in `wanted`, so a report may hold more fields without failing. A missing
// key is compared as "(absent)", which makes it fail even where the wanted value is an empty
// string. EXPECT_EQ lets the loop go on, so one run shows every mismatch, each with its key.
void Expect_Fields(const std::map<std::string, std::string>& fields, const Expected& wanted)
{
    for (const auto& [key, value] : wanted) {
        const auto found = fields.find(key);
        EXPECT_EQ(found == fields.end() ? "(absent)" : found->second, value) << key;
    }
}

// The factory lambda makes a new `Parser` on each call, so no state is carried from one feeding to
// the next. The resulting stream text is turned into the same key and value map that Expect_Fields
// takes from a report.
template <class Parser> std::map<std::string, std::string> Every_Split(const std::string& name)
{
    return DtsTest::Fields_Of(
        Same_Streams_For_Every_Split([] { return std::make_unique<Parser>(); }, Read_File(Fixture(name))).Streams);
}

// Derives the wanted value from the picture file itself, so the cover read from the FLAC fixtures
// must match cover.png byte for byte. `png` is a named local because the string_view only points
// into it.
std::string Cover_Base64()
{
    const Bytes png = Read_File(Fixture("cover.png"));
    return Encode_Base64(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

// A function, not a constant like Flac_Codec_Fields, so cover.png is read when a test asks for the
// list and not during static initialisation. Each caller gets its own copy and may extend it.
Expected Flac_Tags_Fields()
{
    return {{"General/0/Format", "FLAC"},
            {"General/0/Title", "flac tone"},
            {"General/0/Performer", "Tester"},
            {"General/0/Track/Position", "3"},
            {"General/0/Cover", "Yes"},
            {"General/0/Cover_Type", "Cover (front)"},
            {"General/0/Cover_Mime", "image/png"},
            {"General/0/Cover_Data", Cover_Base64()},
            {"Audio/0/Format", "FLAC"},
            {"Audio/0/Codec", "FLAC"},
            {"Audio/0/BitRate_Mode", "VBR"},
            {"Audio/0/SamplingRate", "44100"},
            {"Audio/0/Channel(s)", "2"},
            {"Audio/0/BitDepth", "16"},
            {"Audio/0/Duration", "4000"},
            {"Audio/0/StreamSize", "56544"}, // the bytes after the PADDING block
            {"Audio/0/Encoded_Library", "reference libFLAC 1.4.2 20221022"},
            {"Audio/0/Encoded_Library/Name", "libFLAC"}};
}

// Holds only what the native, Ogg and Matroska FLAC fixtures have in common; tags, duration and
// sizes differ between them and stay out.
const Expected Flac_Codec_Fields = {{"Audio/0/Format", "FLAC"},
                                    {"Audio/0/SamplingRate", "44100"},
                                    {"Audio/0/Channel(s)", "2"},
                                    {"Audio/0/BitDepth", "16"}};

} // namespace

TEST(Flac_Ogg_Fixtures, FlacFiles)
{
    // Needs a name: an unnamed temporary would be destroyed at the end of this statement instead
    // of at the end of the test.
    QuorvintaTest::Global_Settings_Guard restore;
    Expect_Fields(VideoTest::Report(Fixture("flac-tags.flac")), Flac_Tags_Fields());
    Expect_Fields(VideoTest::Report(Fixture("flac-tags.flac"), u"Flac"), Flac_Tags_Fields());

    // The list still wants the title "flac tone", so the ID3v2 tag may add its track but must not
    // displace the FLAC file's own tags.
    Expected leading = Flac_Tags_Fields();
    leading.push_back({"General/0/Track", "T"}); // from the ID3v2 tag, kept until recognition
    const auto id3 = VideoTest::Report(Fixture("id3-flac.flac"));
    Expect_Fields(id3, leading);
    const auto plain = VideoTest::Report(Fixture("flac-tags.flac"));
    // Stops the test here if either size is absent, since at() below would throw.
    ASSERT_TRUE(id3.count("General/0/StreamSize") && plain.count("General/0/StreamSize"));
    // The fixture with the leading tag must count 153 more bytes. The subtraction is unsigned:
    // were its size 10 smaller, the result would be 2^64 - 10, which fails as well.
    EXPECT_EQ(std::stoull(id3.at("General/0/StreamSize")) - std::stoull(plain.at("General/0/StreamSize")), 153u);

    Expect_Fields(VideoTest::Report(Fixture("ff.flac")),
                  {{"Audio/0/Encoded_Library", "Lavf59.27.100"}, {"General/0/Title", "T"}});
}

TEST(Flac_Ogg_Fixtures, FlacFilesInEveryBlockSize)
{
    for (const char* name : {"flac-tags.flac", "id3-flac.flac", "ff.flac"}) {
        SCOPED_TRACE(name);
        const auto fields = Every_Split<File_Flac>(name);
        Expect_Fields(fields, Flac_Codec_Fields);
    }
    // The loop above checks codec fields alone; this makes sure that the merge of both tags also
    // survives every split.
    Expect_Fields(Every_Split<File_Flac>("id3-flac.flac"), {{"General/0/Track", "T"}, {"General/0/Title", "flac tone"}});
}

TEST(Flac_Ogg_Fixtures, OggStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const struct {
        const char* Name;
        Expected Fields;
    } cases[] = {
        {"oggenc.ogg",
         {{"Audio/0/Format", "Vorbis"},
          {"Audio/0/Codec", "Vorbis"},
          {"Audio/0/Channel(s)", "2"},
          {"Audio/0/SamplingRate", "44100"},
          {"Audio/0/BitRate", "112000"},
          {"Audio/0/BitRate_Mode", "VBR"},
          {"Audio/0/Format_Settings_Floor", "1"},
          {"Audio/0/Codec_Settings_Floor", "1"},
          {"General/0/Title", "ogg tone"},
          {"General/0/Performer", "Tester"},
          {"Audio/0/Encoded_Library/Name", "libVorbis"}}},
        {"opusenc.opus",
         {{"Audio/0/Format", "Opus"},
          {"Audio/0/Codec", "Opus"},
          {"Audio/0/Channel(s)", "2"},
          {"Audio/0/SamplingRate", "44100"},
          {"Audio/0/ChannelPositions", "Front: L R"},
          {"Audio/0/ChannelPositions/String2", "2/0/0"},
          {"General/0/Title", "opus tone"},
          {"Audio/0/Encoded_Library", "libopus 1.3.1, libopusenc 0.2.1"}}},
        {"speex.spx",
         {{"Audio/0/Format", "Speex"},
          {"Audio/0/SamplingRate", "16000"},
          {"Audio/0/Channel(s)", "1"},
          {"Audio/0/BitRate", "27800"},
          {"Audio/0/BitRate_Mode", "CBR"},
          {"Audio/0/Encoded_Library", "1.2.1"}}},
        {"flac.ogg", Flac_Codec_Fields},
    };
    // One list serves both the full report and the bare container parser, so a field that only one
    // of them yields cannot be added to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Fields(VideoTest::Report(Fixture(c.Name)), c.Fields);
        Expect_Fields(Every_Split<File_Ogg>(c.Name), c.Fields);
    }
}

TEST(Flac_Ogg_Fixtures, MatroskaTracks)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const struct {
        const char* Name;
        Expected Fields;
    } cases[] = {
        {"flac.mkv", Flac_Codec_Fields},
        {"opus.mkv", {{"Audio/0/Format", "Opus"}, {"Audio/0/Channel(s)", "2"}, {"Audio/0/ChannelPositions", "Front: L R"}}},
    };
    for (const auto& c : cases) {
        // Expect_Fields reports its own line and the key; the trace adds which fixture failed.
        SCOPED_TRACE(c.Name);
        Expect_Fields(VideoTest::Report(Fixture(c.Name)), c.Fields);
        Expect_Fields(Every_Split<File_Mk>(c.Name), c.Fields);
    }
}
