// The per-stream completion rules, one case per rule or edge, run as one per-stream pass.
#include <gtest/gtest.h>

#include "framework/File__Analyze_Settle.h"
#include "Table_Parser.h"
#include "config/Field_Index.h"

namespace QuorvintaTest {
namespace {

// Checks the rules that complete a stream's missing fields, such as rate, size, duration and
// counts, in a single per-stream pass. The table rows are built into a new parser, settled once
// and compared as text; the later tests set parser state that a row cannot express, such as the
// input size, the frame counter or a raw field value. Since only one pass runs, an expected value
// has to be reachable within it. Sizes are in bytes, durations in milliseconds and rates in bits
// per second.
struct Stream_Case {
    const char* Name;
    std::vector<Stream_Setup> Streams;
    // Lists only the fields a row is about; other fields the pass may fill are not compared. An
    // empty value expects no text.
    std::vector<Expected_Field> Expected;
};

const Stream_Case Stream_Cases[] = {
    {"bit rate from size and duration",
     {{Stream_Audio, {{"StreamSize", u"1000000"}, {"Duration", u"8000"}}}},
     {{Stream_Audio, 0, "BitRate", "1000000"}}},
    {"bit rate over the exact duration of the frames",
     {{Stream_Video, {{"FrameCount", u"1"}, {"FrameRate", u"29.970"}, {"Duration", u"33"}, {"StreamSize", u"4000"}}}},
     {{Stream_Video, 0, "BitRate", "959040"}}},
    {"encoded bit rate from encoded size",
     {{Stream_Text, {{"StreamSize_Encoded", u"2000"}, {"Duration", u"16000"}}}},
     {{Stream_Text, 0, "BitRate_Encoded", "1000"}}},
    {"no duration from size and bit rate for a lone stream",
     {{Stream_Video, {{"StreamSize", u"1000000"}, {"BitRate", u"8000000"}}}},
     {{Stream_Video, 0, "Duration", ""}}},
    {"duration from size and bit rate beside another stream",
     {{Stream_Video, {{"StreamSize", u"1000000"}, {"BitRate", u"8000000"}}}, {Stream_Audio, {}}},
     {{Stream_Video, 0, "Duration", "1000"}}},
    {"size from bit rate and duration",
     {{Stream_Audio, {{"BitRate", u"128000"}, {"Duration", u"10000"}}}},
     {{Stream_Audio, 0, "StreamSize", "160000"}}},
    {"no size from a list of bit rates",
     {{Stream_Audio, {{"BitRate", u"128000 / 64000"}, {"Duration", u"10000"}}}},
     {{Stream_Audio, 0, "StreamSize", ""}}},
    {"square pixels by default", {{Stream_Video, {}}}, {{Stream_Video, 0, "PixelAspectRatio", "1.000"}}},
    {"DPX is progressive",
     {{Stream_Video, {{"Format", u"DPX"}}}, {Stream_Video, {{"Format", u"dpx"}}}},
     {{Stream_Video, 0, "ScanType", "Progressive"}, {Stream_Video, 1, "ScanType", ""}}},
    {"sampling count from duration",
     {{Stream_Audio, {{"Duration", u"10000"}, {"SamplingRate", u"48000"}}}},
     {{Stream_Audio, 0, "SamplingCount", "480000"}}},
    {"sampling count over a duration that is not whole seconds",
     {{Stream_Audio, {{"Duration", u"10500"}, {"SamplingRate", u"48000"}}}},
     {{Stream_Audio, 0, "SamplingCount", "504000"}}},
    {"duration from sampling count",
     {{Stream_Audio, {{"SamplingCount", u"441000"}, {"SamplingRate", u"44100"}}}},
     {{Stream_Audio, 0, "Duration", "10000"}}},
    {"size of a constant-rate audio stream",
     {{Stream_Audio, {{"BitRate", u"192000"}, {"Duration", u"1000"}, {"BitRate_Mode", u"CBR"}}}},
     {{Stream_Audio, 0, "StreamSize", "24000"}}},
    {"bit-rate mode from the codec table",
     {{Stream_Audio, {{"Codec", u"2000"}}}, {Stream_Audio, {{"Codec", u"A_VORBIS"}}}},
     {{Stream_Audio, 0, "BitRate_Mode", "CBR"}, {Stream_Audio, 1, "BitRate_Mode", "VBR"}}},
    {"frame count and then duration from the General duration",
     {{Stream_General, {{"Duration", u"60000"}}}, {Stream_Video, {{"FrameRate", u"25"}}}},
     {{Stream_Video, 0, "FrameCount", "1500"}, {Stream_Video, 0, "Duration", "60000"}}},
    {"no frame count from a negative duration",
     {{Stream_Video, {{"Duration", u"-5000"}, {"FrameRate", u"25"}}}},
     {{Stream_Video, 0, "FrameCount", ""}}},
    // Products that do not fit 64 bits: the rule writes nothing.
    {"size x 8000 overflows",
     {{Stream_Audio, {{"StreamSize", u"3000000000000000"}, {"Duration", u"8000"}}}},
     {{Stream_Audio, 0, "BitRate", ""}}},
    {"duration x bit rate overflows",
     {{Stream_Audio, {{"BitRate", u"100000000000"}, {"Duration", u"1000000000000"}}}},
     {{Stream_Audio, 0, "StreamSize", ""}}},
    {"size x 8000 overflows for the duration",
     {{Stream_Video, {{"StreamSize", u"3000000000000000"}, {"BitRate", u"8"}}}, {Stream_Audio, {}}},
     {{Stream_Video, 0, "Duration", ""}}},
    // Float results beyond 64 bits are not written either.
    {"absurdly small frame rate",
     {{Stream_Video, {{"FrameCount", u"5"}, {"FrameRate", u"0.0000000000000000000000000000001"}}}},
     {{Stream_Video, 0, "Duration", ""}}},
    {"sampling count beyond 64 bits",
     {{Stream_Audio, {{"Duration", u"9000000000000000000"}, {"SamplingRate", u"48000"}}}},
     {{Stream_Audio, 0, "SamplingCount", ""}}},
    {"sampling count x 1000 overflows",
     {{Stream_Audio, {{"SamplingCount", u"100000000000000000"}, {"SamplingRate", u"48000"}}}},
     {{Stream_Audio, 0, "Duration", ""}}},
};

TEST(Settle_Each_Stream, Rules)
{
    for (const Stream_Case& c : Stream_Cases) {
        SCOPED_TRACE(c.Name);
        // A new parser per row; how many streams it holds matters too, as a lone video stream gets
        // no duration from size and rate while one beside an audio stream does.
        Table_Parser parser;
        Build_Streams(parser, c.Streams);
        parser.Settle_Each_Stream();
        for (const Expected_Field& e : c.Expected)
            EXPECT_EQ(parser.Get(e.Kind, e.Position, e.Name), e.Value) << e.Name;
    }
}

// A maximum that only repeats the bit rate says the rate is constant. The values are
// stored past the write rules, which would already merge a maximum this close.
TEST(Settle_Each_Stream, A_Maximum_Equal_To_The_Bit_Rate_Marks_CBR)
{
    // The second maximum is a single bit per second higher, to show that the rule wants equality
    // and not closeness.
    for (const char16_t* maximum : {u"4000000", u"4000001"}) {
        // Wrapped in WideText to compare the characters; two bare literals would compare as
        // pointers.
        const bool equal = WideText(maximum) == u"4000000";
        Table_Parser parser;
        parser.Add(Stream_Video, {{"BitRate", u"4000000"}});
        // Stored after Add and just before the pass, so that the pass is the first to see rate and
        // maximum together.
        parser.Set_Raw(Stream_Video, 0, Field_Video::BitRate_Maximum, maximum);
        parser.Settle_Each_Stream();
        // An equal maximum is cleared and the mode becomes CBR; one that differs stays, and the
        // mode stays empty.
        EXPECT_EQ(parser.Get(Stream_Video, 0, "BitRate_Maximum"), equal ? "" : "4000001");
        EXPECT_EQ(parser.Get(Stream_Video, 0, "BitRate_Mode"), equal ? "CBR" : "");
    }
}

TEST(Settle_Each_Stream, Television_Standard_From_Picture_Size)
{
    struct Size_Case {
        const char16_t* Width;
        const char16_t* Height;
        const char* Standard;
    };
    // Width and height have to fit together: 720 and 704 go with the full heights 576, 480 and
    // 486, and 352 with their halves 288, 240 and 243. So 704 x 288 gets no standard although both
    // numbers occur in other rows, and 640 x 480 fails on its width.
    const Size_Case cases[] = {
        {u"720", u"576", "PAL"}, {u"704", u"480", "NTSC"}, {u"720", u"486", "NTSC"}, {u"352", u"288", "PAL"},
        {u"352", u"240", "NTSC"}, {u"352", u"243", "NTSC"}, {u"640", u"480", ""}, {u"704", u"288", ""},
    };
    for (const Size_Case& c : cases) {
        Table_Parser parser;
        parser.Add(Stream_Video, {{"Width", c.Width}, {"Height", c.Height}});
        parser.Settle_Each_Stream();
        // Width and height are printed on failure because the rows have no name.
        EXPECT_EQ(parser.Get(Stream_Video, 0, "Standard"), c.Standard) << parser.Get(Stream_Video, 0, "Width") << "x"
                                                                      << parser.Get(Stream_Video, 0, "Height");
    }

    // A standard that is already set is kept, even though 720 x 576 alone would give PAL.
    Table_Parser parser;
    parser.Add(Stream_Video, {{"Width", u"720"}, {"Height", u"576"}, {"Standard", u"SECAM"}});
    parser.Settle_Each_Stream();
    EXPECT_EQ(parser.Get(Stream_Video, 0, "Standard"), "SECAM");
}

// The counted frames are taken only when the parser read to the end of its input.
TEST(Settle_Each_Stream, Counted_Frames_Need_The_End_Of_Input)
{
    // Both rounds place the buffer at the end of the input, 1000 of 1000, so the parsed-end flag
    // is the one difference that decides whether the 250 frames are written.
    for (bool at_end : {true, false}) {
        Table_Parser parser;
        // An audio stream is used here, so the count does not depend on the rule for a lone video
        // stream.
        parser.Add(Stream_Audio, {});
        parser.Frame_Number = 250;
        parser.Input_Size = 1000;
        parser.Buffer_Start = 1000;
        parser.Input_End_Parsed = at_end; // a buffer at the end is not enough
        parser.Settle_Each_Stream();
        EXPECT_EQ(parser.Get(Stream_Audio, 0, "FrameCount"), at_end ? "250" : "");
    }
}

// A size derived from a rounded duration and a rate stays within the input less the
// other streams and the tags (General's size); without an input size it is not bounded.
TEST(Settle_Each_Stream, Derived_Sizes_Stay_Within_The_Input)
{
    struct Size_Case {
        const char* Name;
        std::uint64_t Input_Size;
        std::vector<Stream_Setup> Streams;
        // One field per case: the size that is derived and, where needed, cut to the limit.
        Expected_Field Expected;
    };
    // The limit is the input size less the General size and the sizes of the other streams. After
    // the tags, 128000 x 4101 / 8000 = 65616 is cut to 65582 - 382 = 65200. For the video, 8000000
    // x 1000 / 8000 = 1000000 is cut to 900000 - 100000 = 800000. The 24000 bytes of the third
    // case lie below the limit and are not raised to it. The last case repeats the first without
    // an input size and keeps the full 96293.
    const Size_Case cases[] = {
        // 1021 ms x 754500 bit/s is 96293 bytes, in a file of 96256.
        {"constant-rate audio", 96256,
         {{Stream_Audio, {{"BitRate", u"754500"}, {"Duration", u"1021"}, {"BitRate_Mode", u"CBR"}}}},
         {Stream_Audio, 0, "StreamSize", "96256"}},
        {"constant-rate audio after the tags", 65582,
         {{Stream_General, {{"StreamSize", u"382"}}},
          {Stream_Audio, {{"BitRate", u"128000"}, {"Duration", u"4101"}, {"BitRate_Mode", u"CBR"}}}},
         {Stream_Audio, 0, "StreamSize", "65200"}},
        {"a size that fits is kept", 100000,
         {{Stream_Audio, {{"BitRate", u"192000"}, {"Duration", u"1000"}, {"BitRate_Mode", u"CBR"}}}},
         {Stream_Audio, 0, "StreamSize", "24000"}},
        {"any stream beside the other streams", 900000,
         {{Stream_Video, {{"BitRate", u"8000000"}, {"Duration", u"1000"}}}, {Stream_Audio, {{"StreamSize", u"100000"}}}},
         {Stream_Video, 0, "StreamSize", "800000"}},
        {"no input size", QuorvintaLib::All_Ones,
         {{Stream_Audio, {{"BitRate", u"754500"}, {"Duration", u"1021"}, {"BitRate_Mode", u"CBR"}}}},
         {Stream_Audio, 0, "StreamSize", "96293"}},
    };
    for (const Size_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Table_Parser parser;
        // Has to be in place before the pass, which reads it as the upper limit; all ones switches
        // the limit off.
        parser.Input_Size = c.Input_Size;
        Build_Streams(parser, c.Streams);
        parser.Settle_Each_Stream();
        EXPECT_EQ(parser.Get(c.Expected.Kind, c.Expected.Position, c.Expected.Name), c.Expected.Value);
    }
}

} // namespace
} // namespace QuorvintaTest
