// FLV: the AMF0 script data, its types and key tables, and hostile values.
#include <cmath>
#include <limits>

#include "parsers/containers/Flv_Test_Support.h"

using namespace FlvTest;

namespace {

using Properties = std::vector<std::pair<std::string, Amf>>;

// The described fields and records of a file made of the script tags given (video and
// audio streams from the header, no other tag).
std::string Scripted(const std::vector<Amf>& contents)
{
    // An empty list would give a file of the header alone. Each test here passes its own list, so
    // no state passes from one described file to the next.
    std::vector<Tag> tags;
    // One tag for each value, in the order given. The tags are not merged, so a caller with two
    // values also tests the step from one script tag to the next.
    for (const Amf& content : contents)
        tags.push_back(Script_Tag(content));
    return Run_Flv(File(tags, Header(5)));
}

} // namespace

// Table test: each case is one script tag, run as a file of its own, whose description is then
// searched for text that must be there and text that must not. A new AMF type or key rule needs
// only a new row. Values are written in the units of the metadata and expected in those of the
// output: a duration of 10.5 seconds becomes 10500 milliseconds, and a videodatarate of 500
// becomes 500000.
TEST(File_Flv_Amf, TypesAndKeyTables)
{
    // The table is built by aggregate initialisation, so the order of the members is the order of
    // the braces in each row.
    struct Case {
        const char* Name;
        // The value under test with what surrounds it. Several rows put a second key after it,
        // such as "after", "b" or "d", to show whether reading went on past the value.
        Amf Content;
        // Pieces of text sought anywhere in the description. They need not be whole lines: "wanted
        // 1 1 complete 1" and "oversized 1" are parts of a record of the parser's state, not
        // stream fields.
        std::vector<std::string> Lines;
        // Entries mostly stop before the " = ", so that the field fails the case whatever its
        // value: "General 0: foo" would also catch a foo written as 0.000.
        std::vector<std::string> Absent;
    } cases[] = {
        // The duration is kept for the fill; it writes no field itself.
        {"duration", Ecma_Array({{"duration", Number(10.5)}}), {"metadata duration 10500"}, {"General 0: duration"}},
        {"framerate", Ecma_Array({{"framerate", Number(29.97)}}),
         {"Video 0: FrameRate = 29.970", "Video 0: FrameRate_Mode = CFR", "wanted 1 1 complete 1"},
         {}},
        {"videoframerate", Ecma_Array({{"videoframerate", Number(25)}}), {"Video 0: FrameRate = 25.000"}, {}},
        {"sizes and rates",
         Ecma_Array({{"width", Number(640)}, {"height", Number(360)}, {"videodatarate", Number(500)},
                     {"audiodatarate", Number(96)}, {"audiosamplerate", Number(48000)}, {"audiosamplesize", Number(16)},
                     {"audiodelay", Number(0.5)}, {"totalduration", Number(12.25)}, {"totaldatarate", Number(600)},
                     {"totalframes", Number(300)}, {"videosize", Number(100)}, {"audiosize", Number(50)}}),
         {"Video 0: Width = 640", "Video 0: Height = 360", "Video 0: BitRate = 500000", "Audio 0: BitRate = 96000",
          "Audio 0: SamplingRate = 48000", "Audio 0: BitDepth = 16", "Audio 0: Delay = 500",
          "General 0: Duration = 12250", "General 0: OverallBitRate = 600000", "Video 0: FrameCount = 300",
          "Video 0: StreamSize = 100", "Audio 0: StreamSize = 50", "oversized 0"},
         {}},
        // Zero writes and sets nothing; the delay, rate and size only when positive.
        {"zero and negative", Ecma_Array({{"width", Number(0)}, {"audiodelay", Number(-1)}, {"audiosamplerate", Number(-8000)}, {"foo", Number(0)}}),
         {}, {"Video 0: Width", "Audio 0: Delay", "Audio 0: SamplingRate", "General 0: foo"}},
        // A size beyond the file: the size-dependent fields go, and the metadata duration.
        {"videosize above the file size",
         Ecma_Array({{"duration", Number(3)}, {"videodatarate", Number(500)}, {"audiodatarate", Number(96)},
                     {"totalduration", Number(3)}, {"totaldatarate", Number(600)}, {"audiosize", Number(50)},
                     {"videosize", Number(1e9)}}),
         {"oversized 1", "metadata duration 0"},
         {"Video 0: StreamSize", "Video 0: BitRate", "Audio 0: StreamSize", "Audio 0: BitRate", "General 0: Duration",
          "General 0: OverallBitRate"}},
        {"bytelength other than the file size", Ecma_Array({{"bytelength", Number(12345)}}), {"oversized 1"}, {}},
        {"silent numbers",
         Ecma_Array({{"filesize", Number(1)}, {"lasttimestamp", Number(2)}, {"audiocodecid", Number(2)},
                     {"videocodecid", Number(2)}, {"moovPosition", Number(3)}}),
         {}, {"General 0: filesize", "General 0: lasttimestamp", "General 0: audiocodecid", "General 0: moovPosition"}},
        {"other numbers", Ecma_Array({{"foo", Number(1.5)}}), {"General 0: foo = 1.500"}, {}},
        // "keyframes" holds arrays named keyframes_times and keyframes_filepositions.
        {"keyframes",
         Ecma_Array({{"keyframes", Object({{"times", Strict_Array({Number(0), Number(2)})},
                                           {"filepositions", Strict_Array({Number(13), Number(900)})}})},
                     {"after", String("x")}}),
         {"General 0: after = x"}, {"keyframes"}},
        {"object names", Ecma_Array({{"outer", Object({{"inner", Object({{"n", Number(2)}})}, {"t", Boolean(true)}})}}),
         {"General 0: outer_inner_n = 2.000", "General 0: outer_t = Yes"}, {}},
        {"typed object", Ecma_Array({{"obj", Typed_Object("Klass", {{"x", Number(3)}})}}), {"General 0: obj_x = 3.000"}, {}},
        // An object as the content: its names have a leading "_", which goes.
        {"object content", Object({{"creator", String("maker")}}), {"General 0: Encoded_Application = maker"}, {}},
        {"strict array values", Ecma_Array({{"list", Strict_Array({Number(1), Number(2)})}}), {"General 0: list = 2.000"}, {}},
        {"record set", Ecma_Array({{"set", Strict_Array({String("a"), String("b")}, 14)}}), {"General 0: set = b"}, {}},
        {"creator with CR LF", Ecma_Array({{"creator", String("encoder 1.0\r\n")}}),
         {"General 0: Encoded_Application = encoder 1.0"}, {}},
        {"string keys",
         Ecma_Array({{"encoder", String("enc")}, {"metadatacreator", String("tagger\nmore")}, {"sourcedata", String("s")},
                     {"major_brand", String("isom")}, {"title", String("T")}}),
         {"General 0: Encoded_Application = enc", "General 0: Tagged_Application = tagger", "General 0: title = T"},
         {"General 0: sourcedata", "General 0: major_brand"}},
        {"creationdate", Ecma_Array({{"creationdate", String("Tue Mar 04 05:06:07 2008\n")}}),
         {"General 0: Encoded_Date = 2008-03-04 05:06:07"}, {}},
        {"creation_time", Ecma_Array({{"creation_time", String("2020-01-02T03:04:05.000000Z")}}),
         {"General 0: Encoded_Date = UTC 2020-01-02T03:04:05.000000Z"}, {}},
        {"_foo", Ecma_Array({{"_foo", String("bar")}}), {"General 0: foo = bar"}, {"General 0: _foo"}},
        {"booleans", Ecma_Array({{"hasVideo", Boolean(true)}, {"stereo", Boolean(false)}, {"flag", Boolean(false)}, {"on", Boolean(true)}}),
         {"General 0: flag = No", "General 0: on = Yes"}, {"General 0: hasVideo", "General 0: stereo"}},
        {"long strings",
         Ecma_Array({{"creator", Long_String("long maker")}, {"liveXML", Long_String("<x/>")},
                     {"metadatacreator", Long_String("long tagger")}, {"note", Long_String("line one", 15)}}),
         {"General 0: Encoded_Application = long maker", "General 0: Tagged_Application = long tagger",
          "General 0: note = line one"},
         {"General 0: liveXML"}},
        {"movie clips", Ecma_Array({{"clip", Movie_Clip("abc")}, {"none", Movie_Clip("unknown")}}),
         {"General 0: clip = abc"}, {"General 0: none"}},
        {"reference", Ecma_Array({{"ref", Reference(7)}}), {"General 0: ref = 7"}, {}},
        {"dates", Ecma_Array({{"metadatadate", Date(1204607167000.0, 60)}, {"when", Date(1000.9)}}),
         {"General 0: Tagged_Date = UTC 2008-03-04 05:06:07", "General 0: when = UTC 1970-01-01 00:00:01"}, {}},
        {"null and undefined", Ecma_Array({{"a", Raw(5)}, {"b", Raw(6)}, {"c", Raw(13)}, {"d", String("after")}}),
         {"General 0: d = after"}, {"General 0: a", "General 0: b", "General 0: c"}},
        // An AVM+ switch to AMF3 (at least 4) or an unknown type ends the tag.
        {"AVM+ switch of 4", Ecma_Array({{"a", Avm_Plus(4)}, {"b", String("x")}}), {}, {"General 0: b"}},
        {"AVM+ switch of 3", Ecma_Array({{"a", Avm_Plus(3)}, {"b", String("x")}}), {"General 0: b = x"}, {}},
        {"type 18", Ecma_Array({{"a", Raw(18, {0, 0, 0, 0})}, {"b", String("x")}}), {}, {"General 0: b"}},
    };
    // The checks inside are EXPECT, not ASSERT, so a failing row does not keep the later rows from
    // running.
    for (const Case& c : cases) {
        // All rows share the same two checks, so without the name a failure message would not tell
        // directly which row it came from.
        SCOPED_TRACE(c.Name);
        // Run once for each row; both loops below search the same result. In the "dates" row,
        // 1204607167000 ms is 05:06:07 UTC, and the zone of 60 given with it does not shift the
        // expected hour.
        const std::string described = Scripted({c.Content});
        // An empty list makes no check here, as in "zero and negative", where the row rests on its
        // absent lines alone.
        for (const std::string& line : c.Lines)
            EXPECT_NE(described.find(line), std::string::npos) << line << "\n" << described;
        for (const std::string& line : c.Absent)
            EXPECT_TRUE(Lines_With(described, line).empty()) << line << "\n" << described;
    }
}

// The key "second" shows that the first tag is read beyond its first value, and "third" that the
// next tag is then found and read.
TEST(File_Flv_Amf, TwoScriptTagsInARowAreEachReadWhole)
{
    const std::string described =
        Scripted({Ecma_Array({{"first", String("1")}, {"second", String("2")}}), Ecma_Array({{"third", String("3")}})});
    Expect_Lines(described, {"General 0: first = 1", "General 0: second = 2", "General 0: third = 3"});
}

// All the hostile tags go into one file with an ordinary tag at the end, so the test covers both
// what each value writes and whether reading recovers after it.
TEST(File_Flv_Amf, HostileValuesEndWithTheTag)
{
    // Each ordered comparison with NaN is false, so a range check may let it through or stop it
    // depending on how it is written.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Converting an infinity to an integer type is undefined in C++, so it has to be dealt with
    // before any such conversion.
    const double infinity = std::numeric_limits<double>::infinity();

    // Objects nested 100000 deep: the rest of the tag is skipped below 32 levels, and the
    // next tag is read.
    Bytes deep = Amf_Bytes(String("onMetaData"));
    // Each round adds 4 bytes: object type 3, name length 1 and the name "a", whose value is the
    // object of the next round. No object is closed, and the data comes to about 400000 bytes.
    for (int i = 0; i < 100000; ++i)
        Append(deep, {3, 0, 1, 'a'});
    // Arrays and objects nested in each other the same way.
    Bytes mixed = Amf_Bytes(String("onMetaData"));
    // Each round adds 13 bytes and two levels: a strict array (10) with a count of 1, holding an
    // ECMA array (8) with a count of 1, whose key "b" has the next round as its value. 50000
    // rounds therefore also give 100000 levels.
    for (int i = 0; i < 50000; ++i)
        Append(mixed, {10, 0, 0, 0, 1, 8, 0, 0, 0, 1, 0, 1, 'b'});
    // Arrays declaring 0xFFFFFFFF values in a tag of 20 bytes.
    Amf ecma = Ecma_Array({});
    // The count is set apart from the contents, so the array claims 4294967295 values and holds
    // none.
    ecma.Declared_Count = 0xFFFFFFFF;
    // With no end marker either, only the end of the tag's data is left to stop the reading.
    ecma.End_Marker = false;
    // One real value, so that reading starts normally and runs out of data at the second.
    Amf strict = Strict_Array({Number(1)});
    strict.Declared_Count = 0xFFFFFFFF;
    const Bytes counted_ecma = Script_Data(ecma, "onX");
    const Bytes counted_strict = Script_Data(strict, "o");
    // ASSERT, because the case depends on the tag being tiny beside its declared count. The strict
    // array, for example, takes 18 bytes: 4 for the name "o", 5 for the type and count, 9 for the
    // number.
    ASSERT_LE(counted_ecma.size(), 20u);
    ASSERT_LE(counted_strict.size(), 20u);

    // The first four tags carry hand-made data, so they are written out with type 18 and time 0
    // instead of going through Script_Tag. The ordinary tag must stay last, and the date keys must
    // stay distinct, since the checks below look them up by name.
    const std::vector<Tag> tags = {
        {18, 0, deep, {}},
        {18, 0, mixed, {}},
        {18, 0, counted_ecma, {}},
        {18, 0, counted_strict, {}},
        Script_Tag(Ecma_Array({{"d1", Date(nan)}, {"d2", Date(infinity)}, {"d3", Date(-1000)}, {"d4", Date(1e300)},
                               {"d5", Date(4294967296000.0)}, {"d6", Date(-infinity)}})),
        Script_Tag(Ecma_Array({{"duration", Number(nan)}, {"width", Number(infinity)}, {"framerate", Number(1e300)},
                               {"totalduration", Number(-1e300)}, {"big", Number(1e300)}})),
        Script_Tag(Ecma_Array({{"after", String("yes")}})),
    };
    const std::string described = Run_Flv(File(tags, Header(5)));
    // This field comes from the seventh tag, behind the six hostile ones. It is also the only
    // check on the tag of extreme numbers, whose own fields are not compared.
    EXPECT_TRUE(Has_Line(described, "General 0: after = yes")) << described;
    // The float reader takes NaN and the infinities for 0; a date before 1970 or past
    // 2^32 seconds writes nothing.
    for (const char* date : {"d1", "d2", "d6"})
        EXPECT_TRUE(Has_Line(described, std::string("General 0: ") + date + " = UTC 1970-01-01 00:00:00")) << date;
    // d3 is one second before 1970, and d5 is 4294967296000 ms, which is 2^32 seconds, one more
    // than 32 bits can hold. The space after the key ends the name, so the search covers that
    // field with any value.
    for (const char* date : {"d3", "d4", "d5"})
        EXPECT_TRUE(Lines_With(described, std::string("General 0: ") + date + " ").empty()) << date << "\n" << described;
}
