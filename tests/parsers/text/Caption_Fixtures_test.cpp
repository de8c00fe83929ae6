// The caption fixtures end to end: the AVC and MPEG video parsers hand their A/53 user
// data to the DTVCC transport carrier, whose decoders give the file's Text streams.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "framework/Feed_Helper.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/Video_Fixture_Report.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(QUORVINTA_FIXTURES) + "/text/" + name; }

// A file that can't be opened is a non-fatal failure naming it; the caller still gets an empty
// vector and runs on with no bytes.
std::vector<std::uint8_t> Read(const std::string& name)
{
    std::ifstream in(Fixture(name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Text streams of a parser's dump: "ID Format MuxingMode" each.
std::vector<std::string> Text_Streams(const std::string& dump)
{
    std::vector<std::string> streams;
    std::istringstream lines(dump);
    bool in_text = false;
    std::string id, format, muxing;
    // Closes the stream read so far: a Text stream is stored, another kind dropped. The three
    // fields are cleared either way, so a field missing from one stream comes out empty instead of
    // keeping the previous stream's value.
    auto flush = [&] {
        if (in_text)
            streams.push_back(id + " " + format + " " + muxing);
        id = format = muxing = "";
    };
    for (std::string line; std::getline(lines, line);) {
        // A header line ends the previous stream before the kind of the new one is known, so the
        // flush must come before in_text changes. rfind with position 0 matches at the start of
        // the line only.
        if (line.rfind("stream ", 0) == 0) {
            flush();
            in_text = line.rfind("stream 3/", 0) == 0;
            continue;
        }
        // The first pair is spelled out to fix the element type for the braced ones. The prefix
        // takes in the indent and the " = ", so "  ID = CC1" gives "CC1", while a longer name such
        // as "Format/String" does not match "Format".
        for (auto [name, target] : {std::pair{"ID", &id}, {"Format", &format}, {"MuxingMode", &muxing}}) {
            const std::string prefix = std::string("  ") + name + " = ";
            if (line.rfind(prefix, 0) == 0)
                *target = line.substr(prefix.size());
        }
    }
    // No header follows the last stream, so it is stored here.
    flush();
    return streams;
}

} // namespace

TEST(Caption_Fixtures, TextStreamsOfTheReport)
{
    struct Case {
        const char* File;
        const char* Muxing;
    };
    // Both files are expected to give the same three streams, in the same order; only the muxing
    // text depends on the video format.
    for (const Case& c : {Case{"cc.h264", "SCTE 128 / DTVCC Transport"}, Case{"cc.m2v", "A/53 / DTVCC Transport"}}) {
        SCOPED_TRACE(c.File);
        auto fields = VideoTest::Report(Fixture(c.File));
        EXPECT_EQ(fields["Text/count"], "3");
        EXPECT_EQ(fields["Text/0/Format"], "EIA-608");
        EXPECT_EQ(fields["Text/0/ID"], "CC1");
        EXPECT_EQ(fields["Text/1/Format"], "EIA-708");
        EXPECT_EQ(fields["Text/1/ID"], "1");
        EXPECT_EQ(fields["Text/2/Format"], "EIA-708");
        EXPECT_EQ(fields["Text/2/ID"], "3");
        for (const char* stream : {"0", "1", "2"})
            EXPECT_EQ(fields[std::string("Text/") + stream + "/MuxingMode"], c.Muxing) << stream;
    }
    // The injected stream without its captions has none.
    EXPECT_EQ(VideoTest::Report(Fixture("v.h264"))["Text/count"], "0");
}

TEST(Caption_Fixtures, SameTextStreamsForEverySplit)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* File;
        // Each call makes a new parser, so no state passes from one run to another.
        QuorvintaTest::Parser_Factory Make;
        const char* Muxing;
    };
    const Case cases[] = {
        {"cc.h264", [] { return std::make_unique<QuorvintaLib::File_Avc>(); }, "SCTE 128 / DTVCC Transport"},
        {"cc.m2v", [] { return std::make_unique<QuorvintaLib::File_Mpegv>(); }, "A/53 / DTVCC Transport"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const auto whole = QuorvintaTest::Expect_Same_For_Every_Split(c.Make, Read(c.File));
        const std::string m = c.Muxing;
        // Comparing whole lists also checks the count and the order; the first entry for cc.m2v is
        // "CC1 EIA-608 A/53 / DTVCC Transport".
        EXPECT_EQ(Text_Streams(whole.Streams),
                  (std::vector<std::string>{"CC1 EIA-608 " + m, "1 EIA-708 " + m, "3 EIA-708 " + m}));
    }
}
