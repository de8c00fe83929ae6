// The cross-stream completion rules: the General stream from the others and the file size.
#include <gtest/gtest.h>

#include "Table_Parser.h"
#include "framework/File__Analyze_Settle.h"

namespace QuorvintaTest {
namespace {

// Checks the rules that complete fields from several streams at once, mostly through a table of
// stream setups and expected texts. For each row a new parser gets the input size and the streams,
// Settle_Across_Streams runs once, and the listed fields are read back as text. Sizes are in
// bytes, durations in milliseconds and rates in bits per second. A separate test covers elementary
// video, where the size of the input can replace an estimated stream size.
struct Across_Case {
    const char* Name;
    std::uint64_t Input_Size; // all ones: not given
    std::vector<Stream_Setup> Streams;
    // An empty value expects the field to read as empty, which is how a row shows that a rule must
    // hold back or has cleared a field.
    std::vector<Expected_Field> Expected;
};

// All bits set stands for an input size that is not given; zero would be a real size. Rows using
// it take any file size they need from the FileSize field.
constexpr std::uint64_t No_Size = ~std::uint64_t(0);

// The General StreamSize is what the streams leave over: 10000000 - 8000000 - 1000000 = 1000000,
// and with an encoded size of 9000000 beside 500000 it is 500000. A rate is size x 8000 /
// duration: 10000000 x 8000 / 80000 = 1000000. For 3000000000000000 bytes the product is 2.4e19,
// above the 64-bit limit of about 1.8e19, so nothing is written. One frame at 29.970 lasts about
// 33.37 ms, so the rate is 1000000 x 8 x 29.970 = 239760000, where the rounded 33 ms would give
// about 242424242.
const Across_Case Across_Cases[] = {
    {"duration of the longest stream",
     No_Size,
     {{Stream_Video, {{"Duration", u"60000"}}}, {Stream_Audio, {{"Duration", u"59980"}}}},
     {{Stream_General, 0, "Duration", "60000"}}},
    {"container overhead",
     10000000,
     {{Stream_Video, {{"StreamSize", u"8000000"}}}, {Stream_Audio, {{"StreamSize", u"1000000"}}}},
     {{Stream_General, 0, "StreamSize", "1000000"}}},
    {"no overhead when a stream has no size",
     10000000,
     {{Stream_Video, {{"StreamSize", u"8000000"}}}, {Stream_Audio, {}}},
     {{Stream_General, 0, "StreamSize", ""}}},
    {"the remainder may leave a text stream without size",
     10000,
     {{Stream_Video, {{"StreamSize", u"6000"}}}, {Stream_Text, {}}},
     {{Stream_General, 0, "StreamSize", "4000"}}},
    {"overall bit rate of a lone audio stream",
     No_Size,
     {{Stream_General, {{"Format", u"MPEG Audio"}}}, {Stream_Audio, {{"Format", u"MPEG Audio"}, {"BitRate", u"128000"}}}},
     {{Stream_General, 0, "OverallBitRate", "128000"}}},
    {"overall bit rate from file size and duration",
     No_Size,
     {{Stream_General, {{"FileSize", u"10000000"}, {"Duration", u"80000"}}}},
     {{Stream_General, 0, "OverallBitRate", "1000000"}}},
    {"duration from file size and overall bit rate",
     No_Size,
     {{Stream_General, {{"FileSize", u"10000000"}, {"OverallBitRate", u"1000000"}}}},
     {{Stream_General, 0, "Duration", "80000"}}},
    {"file size x 8000 overflows",
     No_Size,
     {{Stream_General, {{"FileSize", u"3000000000000000"}, {"Duration", u"80000"}}}},
     {{Stream_General, 0, "OverallBitRate", ""}}},
    {"nominal bit rate of a short video file",
     No_Size,
     {{Stream_General, {{"Duration", u"3000"}}}, {Stream_Video, {{"BitRate_Nominal", u"5000000"}}}},
     {{Stream_Video, 0, "BitRate", "5000000"}, {Stream_Video, 0, "BitRate_Nominal", ""}}},
    {"nominal bit rate kept from 4 seconds on",
     No_Size,
     {{Stream_General, {{"Duration", u"4000"}}}, {Stream_Video, {{"BitRate_Nominal", u"5000000"}}}},
     {{Stream_Video, 0, "BitRate", ""}, {Stream_Video, 0, "BitRate_Nominal", "5000000"}}},
    // 1500000 x 0.98 - 5000 - (2000 + 128000 / 0.98) = 1332387.76; x 0.98 - 2000.
    {"video bit rate estimated with the default parameters",
     No_Size,
     {{Stream_General, {{"Format", u"Some container"}, {"OverallBitRate", u"1500000"}, {"Duration", u"60000"}}},
      {Stream_Video, {{"Duration", u"60000"}}},
      {Stream_Audio, {{"BitRate", u"128000"}}}},
     {{Stream_Video, 0, "BitRate", "1303740"}, {Stream_Video, 0, "StreamSize", "9778050"}}},
    // 10000000 x 0.98 - 192000 / 0.96, x 0.97.
    {"video bit rate estimated in a transport stream",
     No_Size,
     {{Stream_General, {{"Format", u"MPEG-TS"}, {"OverallBitRate", u"10000000"}, {"Duration", u"60000"}}},
      {Stream_Video, {}},
      {Stream_Audio, {{"BitRate", u"192000"}}}},
     {{Stream_Video, 0, "BitRate", "9312000"}}},
    // The same transport stream in its 192- and 204-byte packet forms: the bytes added to
    // each packet carry no stream.
    {"video bit rate estimated in BDAV packets",
     No_Size,
     {{Stream_General, {{"Format", u"BDAV"}, {"OverallBitRate", u"10212766"}, {"Duration", u"60000"}}},
      {Stream_Video, {}},
      {Stream_Audio, {{"BitRate", u"192000"}}}},
     {{Stream_Video, 0, "BitRate", "9312000"}}},
    {"video bit rate estimated in 188+16-byte packets",
     No_Size,
     {{Stream_General, {{"Format", u"MPEG-TS 188+16"}, {"OverallBitRate", u"10851064"}, {"Duration", u"60000"}}},
      {Stream_Video, {}},
      {Stream_Audio, {{"BitRate", u"192000"}}}},
     {{Stream_Video, 0, "BitRate", "9312000"}}},
    // 2000000 x 0.99 - 128000 / 0.99 - 1000 / 0.99, x 0.99.
    {"video bit rate estimated in Matroska beside audio and text",
     No_Size,
     {{Stream_General, {{"Format", u"Matroska"}, {"OverallBitRate", u"2000000"}, {"Duration", u"60000"}}},
      {Stream_Video, {}},
      {Stream_Audio, {{"BitRate", u"128000"}}},
      {Stream_Text, {{"BitRate", u"1000"}}}},
     {{Stream_Video, 0, "BitRate", "1831200"}}},
    {"no estimate beside an audio stream of unknown rate",
     No_Size,
     {{Stream_General, {{"OverallBitRate", u"1500000"}, {"Duration", u"60000"}}},
      {Stream_Video, {}},
      {Stream_Audio, {{"BitRate", u"Variable"}}}},
     {{Stream_Video, 0, "BitRate", ""}}},
    {"overhead over the encoded sizes",
     10000000,
     {{Stream_Video, {{"StreamSize", u"8000000"}, {"StreamSize_Encoded", u"9000000"}}},
      {Stream_Audio, {{"StreamSize", u"500000"}}}},
     {{Stream_General, 0, "StreamSize", "500000"}}},
    {"overall bit rate of a lone audio stream behind a header",
     No_Size,
     {{Stream_General, {{"Format", u"Wave"}, {"HeaderSize", u"44"}}}, {Stream_Audio, {{"Format", u"PCM"}, {"BitRate", u"1411200"}}}},
     {{Stream_General, 0, "OverallBitRate", "1411200"}}},
    {"no overall bit rate of a lone audio stream of another format",
     No_Size,
     {{Stream_General, {{"Format", u"Wave"}}}, {Stream_Audio, {{"Format", u"PCM"}, {"BitRate", u"1411200"}}}},
     {{Stream_General, 0, "OverallBitRate", ""}}},
    {"overall bit rate over the exact duration of the frames",
     No_Size,
     {{Stream_General, {{"FileSize", u"1000000"}, {"Duration", u"33"}}},
      {Stream_Video, {{"Duration", u"33"}, {"FrameCount", u"1"}, {"FrameRate", u"29.970"}}}},
     {{Stream_General, 0, "OverallBitRate", "239760000"}}},
    {"no remainder beside a chapters stream",
     10000,
     {{Stream_Video, {{"StreamSize", u"6000"}}}, {Stream_Text, {}}, {Stream_Chapters, {}}},
     {{Stream_General, 0, "StreamSize", ""}}},
    {"every stream constant",
     No_Size,
     {{Stream_Video, {{"BitRate_Mode", u"CBR"}}}, {Stream_Audio, {{"BitRate_Mode", u"CBR"}}}},
     {{Stream_General, 0, "OverallBitRate_Mode", "CBR"}}},
    {"one variable stream",
     No_Size,
     {{Stream_Video, {{"BitRate_Mode", u"CBR"}}}, {Stream_Audio, {{"BitRate_Mode", u"VBR"}}}},
     {{Stream_General, 0, "OverallBitRate_Mode", "VBR"}}},
    {"one unknown mode and none variable",
     No_Size,
     {{Stream_Video, {{"BitRate_Mode", u"CBR"}}}, {Stream_Audio, {}}},
     {{Stream_General, 0, "OverallBitRate_Mode", ""}}},
};

// Calls the cross-stream step directly instead of the global completion, so no per-stream pass can
// fill a field first and hide which rule produced it. The packet rows scale the overall rate to
// the 188 bytes that carry streams: 10212766 x 188 / 192 and 10851064 x 188 / 204 both come to
// about 10000000, which is why they expect the same 9312000 as the plain transport stream:
// (9800000 - 200000) x 0.97.
TEST(Settle_Across_Streams, Rules)
{
    for (const Across_Case& c : Across_Cases) {
        // Adds the row's name to any failure, since all rows share the same check below.
        SCOPED_TRACE(c.Name);
        // Settling writes into the parser's streams, so each row needs its own.
        Table_Parser parser;
        // Set before settling, because the remainder rows subtract the stream sizes from it; they
        // give no FileSize field.
        parser.Input_Size = c.Input_Size;
        Build_Streams(parser, c.Streams);
        Settle_Across_Streams(parser);
        for (const Expected_Field& e : c.Expected)
            EXPECT_EQ(parser.Get(e.Kind, e.Position, e.Name), e.Value) << e.Name;
    }
}

// The whole input of an elementary stream is nearly all video: an estimated size within
// 1% of the input is the input size.
TEST(Settle_Across_Streams, Elementary_Video_Size_Close_To_The_Input_Is_The_Input)
{
    // The estimate is 1000000 bit/s x 8000 ms / 8000 = 1000000 bytes. An input of 1005000 is 5000
    // away, under its 1% of 10050, and is taken as the size; 1020000 is 20000 away, over its
    // 10200, and the estimate stays.
    for (std::uint64_t input_size : {std::uint64_t(1005000), std::uint64_t(1020000)}) {
        Table_Parser parser;
        parser.Is_Elementary = true;
        parser.Input_Size = input_size;
        // The video stream has neither rate nor size, so both have to come from the General rate
        // and the duration.
        Build_Streams(parser, {{Stream_General, {{"OverallBitRate", u"1000000"}, {"Duration", u"8000"}}},
                               {Stream_Video, {{"Duration", u"8000"}}}});
        Settle_Across_Streams(parser);
        // The elementary stream gets the overall rate with no share taken off for a container, and
        // the same rate for both inputs: only the size is adjusted to the input.
        EXPECT_EQ(parser.Get(Stream_Video, 0, "BitRate"), "1000000");
        EXPECT_EQ(parser.Get(Stream_Video, 0, "StreamSize"), input_size == 1005000 ? "1005000" : "1000000");
    }
}

} // namespace
} // namespace QuorvintaTest
