// The writer's AMR, tracker and TwinVQ files through the analysis instance: the parser
// selection finds each by its registry rows, by detection and by name.
#include "parsers/audio/Audio_File_Test_Support.h"
#include "parsers/audio/Temp_File.h"
#include "parsers/video/Video_Fixture_Report.h"

using namespace AudioFileTest;

namespace {

// Checks only the keys listed, so a report may hold further fields without failing. A key missing
// from the report compares as "(absent)", which fails against any other expected text instead of
// throwing from at().
void Expect_Fields(const std::map<std::string, std::string>& report,
                   const std::vector<std::pair<const char*, const char*>>& expected)
{
    // EXPECT_EQ does not stop the loop, so one run shows each field that differs, with its key.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(report.count(key) ? report.at(key) : "(absent)", value) << key;
}

} // namespace

TEST(Audio_Files_Engine, WriterFilesAreFoundAndDescribed)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Expected values follow from the writer's bytes. For AMR, type 7 makes 32-byte frames: 100 of
    // them in 2000 ms is 20 ms each, and 32 * 8 bits / 0.020 s gives 12800; the General StreamSize
    // of 6 is the length of "#!AMR\n". For TwinVQ, 16 header bytes, 94 of chunks and 8 + 64 of
    // DATA make 182.
    const struct {
        const char* Name;
        // Parser name given to the second report of the case.
        const char16_t* Forced;
        Bytes File;
        std::vector<std::pair<const char*, const char*>> Fields;
    } cases[] = {
        {"a.amr", u"Amr", Amr_File("#!AMR\n", std::vector<std::uint8_t>(100, 7)),
         {{"General/0/Format", "AMR"},
          {"General/0/StreamSize", "6"},
          {"Audio/0/Format", "AMR"},
          {"Audio/0/Format_Profile", "Narrow band"},
          {"Audio/0/Codec", "samr"},
          {"Audio/0/Channel(s)", "1"},
          {"Audio/0/SamplingRate", "8000"},
          {"Audio/0/BitDepth", "13"},
          {"Audio/0/BitRate_Mode", "CBR"},
          {"Audio/0/BitRate", "12800"},
          {"Audio/0/Duration", "2000.000"}}},
        {"a.it", u"It", Impulse_Tracker({}),
         {{"General/0/Format", "Impulse Tracker"},
          {"General/0/Format_Version", "Version 2.00"},
          {"General/0/Encoded_Application", "Impulse Tracker 2.14"},
          {"General/0/BPM", "125"},
          {"Audio/0/Channel(s)", "2"}}},
        {"a.mod", u"Mod", Module("fLT8"), {{"General/0/Format", "Module"}, {"Audio/count", "1"}}},
        {"a.s3m", u"S3m", Scream_Tracker_3({}),
         {{"General/0/Format", "Scream Tracker 3"}, {"General/0/Encoded_Application", "Scream Tracker 3.20"}}},
        {"a.xm", u"Xm", Extended_Module({}),
         {{"General/0/Format", "Extended Module"},
          {"General/0/Format_Version", "1.04"},
          {"General/0/Track", "Padded name"},
          {"Audio/0/Sampler, Channels", "8"}}},
        {"a.vqf", u"TwinVQ", Twin_Standard(),
         {{"Audio/0/Format", "TwinVQ"},
          {"Audio/0/Channel(s)", "2"},
          {"Audio/0/BitRate", "48000"},
          {"Audio/0/SamplingRate", "44100"},
          {"Audio/0/StreamSize", "182"}, // the file's size
          {"General/0/Title", "A title"},
          {"General/0/Performer", "A performer"},
          {"General/0/Copyright", "A copyright"},
          {"General/0/Comment", "A comment"}}},
    };
    for (const auto& c : cases) {
        // A mismatch is reported at the line inside Expect_Fields, so the trace is what tells
        // which case it came from.
        SCOPED_TRACE(c.Name);
        // Lives for one pass of the loop, so both reports below read the same file.
        const Temp_File file(c.Name, c.File);
        Expect_Fields(VideoTest::Report(file.Path()), c.Fields);
        // The same fields are expected when the parser is named as when it is detected.
        Expect_Fields(VideoTest::Report(file.Path(), c.Forced), c.Fields);
    }
}
