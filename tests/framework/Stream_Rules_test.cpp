// The rules a write runs: line breaks, joining, forced replacement, aspect ratios,
// General lists, readable and translated texts, table expansions and derived values.
#include "Stream_Fixture.h"

#include "util/TextGrid.h"

using namespace Stream_Test;

namespace {

// Checks what one write sets off in other fields: joined or replaced text, mirrored fields, lists
// in the General stream, texts from tables and values computed from several fields. The fixture
// class leaves P with a General, a Video and an Audio stream at position 0. Rules run at the
// moment of a write and see only what is stored by then, so the order of the puts is part of each
// test. Cases that could disturb one another get a Parser_State of their own. Separator, language
// and readable-text options are global and act on whatever state is written next.
class Rules_Test : public Stream_Fields_Test {
protected:
    void SetUp() override
    {
        Stream_Fields_Test::SetUp();
        With_General();
        P.Create(Stream_Video);
        P.Create(Stream_Audio);
    }
};

} // namespace

// A break at the end of a value is dropped and one inside it becomes the separator, with "\r\n"
// counting as a single break. The cases run in order on one field, so the fourth expects the text
// stored by the third.
TEST_F(Rules_Test, LineBreaksJoiningAndReplacing)
{
    struct Case { const char16_t* Value; bool Replace; const char* Stored; };
    const Case cases[] = {
        {u"A\r\n", false, "A"}, {u"A\rB", true, "A / B"}, {u"A\nB\r\nC\n", true, "A / B / C"},
        {u"\n", false, "A / B / C"},  // the empty text changes nothing
        {u"\n", true, ""},            // and erases when it replaces
    };
    for (const Case& c : cases) {
        P.Put(Stream_Audio, 0, "Title", c.Value, c.Replace);
        EXPECT_EQ(P.Get(Stream_Audio, 0, "Title"), c.Stored) << U8(c.Value);
    }

    // The last case erased the field, so A is stored alone and B is the first text to be joined.
    P.Put(Stream_Audio, 0, "Title", u"A");
    P.Put(Stream_Audio, 0, "Title", u"B");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Title"), "A / B");
    // The separator is read when a write joins. Text that is already stored keeps its old one,
    // which gives "A / B;C".
    Global_Options().Write_TagSeparator(u";");
    P.Put(Stream_Audio, 0, "Title", u"C");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Title"), "A / B;C");
    // A replacement drops the whole joined text, not just its last part.
    P.Put(Stream_Audio, 0, "Title", u"D", true);
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Title"), "D");
}

TEST_F(Rules_Test, ChangedBitAndDroppedWrites)
{
    // Starts from a status with one bit set, to show that a write adds the changed bit and leaves
    // the other in place.
    P.Status = Stream_Fields::Status_Recognised;
    Stream_Fields f = P.Fields();
    // A negative field index and the kind 8 are both dropped: the status stays as it was and
    // nothing is left in Pending.
    f.Put_Field(Stream_Audio, 0, -1, u"x");
    f.Put_Field(8, 0, 3, u"x");
    EXPECT_EQ(P.Status, Stream_Fields::Status_Recognised);
    EXPECT_TRUE(P.Pending.empty());
    f.Put_Field(Stream_Audio, 0, std::int32_t(Field_Audio::Title), u"x");
    EXPECT_EQ(P.Status, Stream_Fields::Status_Recognised | Stream_Fields::Status_Changed);
    // A stray index far past any catalog grows no row.
    f.Put_Field(Stream_Audio, 0, 0x7FFFFFFF, u"x");
    // The bound only has to be far below 0x7FFFFFFF: growing the row up to that index would need
    // about 2^31 cells.
    EXPECT_LT(P.Values.Kinds[Stream_Audio][0].size(), 1000u);
}

// Writing Format fills the commercial name with the same text. A second write to an ordinary field
// would join to "AVC / X"; here it replaces even without the flag, and a write to
// Format_Commercial_IfAny overwrites the commercial name in the same way.
TEST_F(Rules_Test, CommercialFormatIsAlwaysReplaced)
{
    P.Put(Stream_Video, 0, "Format", u"AVC");
    EXPECT_EQ(P.Get(Stream_Video, 0, "Format_Commercial"), "AVC");
    P.Put(Stream_Video, 0, "Format_Commercial", u"X");
    EXPECT_EQ(P.Get(Stream_Video, 0, "Format_Commercial"), "X");
    P.Put(Stream_Video, 0, "Format_Commercial_IfAny", u"XDCAM HD");
    EXPECT_EQ(P.Get(Stream_Video, 0, "Format_Commercial"), "XDCAM HD");
}

TEST_F(Rules_Test, BitDepthAndColorimetry)
{
    // Equal values are joined like different ones, so 8 written twice reads "8 / 8". Resolution
    // mirrors the joined text, not the last value.
    P.Put(Stream_Audio, 0, "BitDepth", u"8");
    P.Put(Stream_Audio, 0, "BitDepth", u"8");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "BitDepth"), "8 / 8");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Resolution"), "8 / 8");
    // Colorimetry is carried over into ChromaSubsampling.
    P.Put(Stream_Video, 0, "Colorimetry", u"4:2:0");
    EXPECT_EQ(P.Get(Stream_Video, 0, "ChromaSubsampling"), "4:2:0");
}

// The pixel ratio is display * height / width: 1.778 * 480 / 720 = 1.185. The display ratio is
// pixel * width / height: 1.091 * 720 / 576 = 1.364. The result has three decimals, and with a
// width or height missing nothing is derived. The same holds for images.
TEST_F(Rules_Test, AspectRatiosFromEachOther)
{
    struct Case { std::uint32_t Kind; const char16_t* Width; const char16_t* Height; const char* Written; const char16_t* Value;
                  const char* Derived; const char* Expected; };
    const Case cases[] = {
        {Stream_Video, u"720", u"480", "DisplayAspectRatio", u"1.778", "PixelAspectRatio", "1.185"},
        {Stream_Video, u"720", u"576", "PixelAspectRatio", u"1.091", "DisplayAspectRatio", "1.364"},
        {Stream_Video, u"720", u"576", "PixelAspectRatio", u"1.0926", "DisplayAspectRatio", "1.366"},
        {Stream_Video, u"", u"576", "DisplayAspectRatio", u"1.778", "PixelAspectRatio", ""},
        {Stream_Video, u"720", u"", "PixelAspectRatio", u"1.091", "DisplayAspectRatio", ""},
        {Stream_Image, u"640", u"480", "DisplayAspectRatio", u"1.333", "PixelAspectRatio", "1.000"},
        {Stream_Image, u"640", u"480", "PixelAspectRatio", u"1.5", "DisplayAspectRatio", "2.000"},
    };
    for (const Case& c : cases) {
        // A new state for each case, because both ratios and sizes left from an earlier case would
        // take part in the calculation.
        Parser_State p;
        p.Create(Stream_General);
        p.Create(c.Kind);
        // The sizes go in before the ratio, so that both are known when the ratio is written. An
        // empty text stores nothing, which is how a case leaves a size out.
        p.Put(c.Kind, 0, "Width", c.Width);
        p.Put(c.Kind, 0, "Height", c.Height);
        p.Put(c.Kind, 0, c.Written, c.Value);
        EXPECT_EQ(p.Get(c.Kind, 0, c.Derived), c.Expected) << c.Written << " " << U8(c.Value);
        // The derived ratio does not bounce back onto the one written.
        EXPECT_EQ(p.Get(c.Kind, 0, c.Written), U8(c.Value));
    }
}

TEST_F(Rules_Test, ChildParsersRunOnlyTheCommonRules)
{
    Parser_State child;
    // Set before the first write, since the rules look at it while a field is being written.
    child.Is_Child = true;
    child.Create(Stream_General);
    child.Create(Stream_Video);
    child.Put(Stream_Video, 0, "Format", u"AVC");
    child.Put(Stream_Video, 0, "Width", u"720");
    // The copy into the commercial name is made for a child as well. The General format, the
    // stream lists and the readable and table texts checked below are left empty, although the
    // same writes fill them in the fixture's parser.
    EXPECT_EQ(child.Get(Stream_Video, 0, "Format_Commercial"), "AVC");
    EXPECT_EQ(child.Get(Stream_General, 0, "Format"), "");
    EXPECT_EQ(child.Get(Stream_General, 0, "Video_Format_List"), "");
    EXPECT_EQ(child.Get(Stream_Video, 0, "Width/String"), "");
    EXPECT_EQ(child.Get(Stream_Video, 0, "Format/Info"), "");
}

TEST_F(Rules_Test, GeneralListsFollowTheStreams)
{
    // Second streams of both kinds, at position 1, so that the lists have two entries.
    P.Create(Stream_Video);
    P.Create(Stream_Audio);
    P.Put(Stream_Video, 0, "Format", u"AVC");
    P.Put(Stream_Video, 1, "CodecID/Hint", u"DivX 5");
    P.Put(Stream_Video, 1, "Format", u"MPEG-4 Visual");
    // One entry for each stream, in the order of the streams. The hint list puts the hint in
    // brackets behind the format, and only for the stream that has one.
    EXPECT_EQ(P.Get(Stream_General, 0, "Video_Format_List"), "AVC / MPEG-4 Visual");
    EXPECT_EQ(P.Get(Stream_General, 0, "Video_Format_WithHint_List"), "AVC / MPEG-4 Visual (DivX 5)");
    P.Put(Stream_Audio, 1, "Codec/String", u"AC-3");
    // The first audio stream has no codec text but keeps its place as an empty entry, so the
    // position in the list still tells the stream. The language list below does the same at its
    // other end.
    EXPECT_EQ(P.Get(Stream_General, 0, "Audio_Codec_List"), " / AC-3");
    P.Put(Stream_Audio, 0, "Language", u"en");
    EXPECT_EQ(P.Get(Stream_General, 0, "Audio_Language_List"), "English / ");
    // The first format written anywhere is the file's format.
    EXPECT_EQ(P.Get(Stream_General, 0, "Format"), "AVC");
    P.Put(Stream_Audio, 0, "Format", u"AAC");
    // A later format neither replaces nor joins the one already in the General stream.
    EXPECT_EQ(P.Get(Stream_General, 0, "Format"), "AVC");
}

TEST_F(Rules_Test, ReadableTextsOnlyWhileReadByHuman)
{
    // Turns off only part of the derived fields: the text beside a width and the encoder text stay
    // empty, while the format list, the ID text, the table's Format/Info and the rounding of the
    // frame rate are still written.
    Global_Options().Write_ReadByHuman(false);
    P.Put(Stream_Video, 0, "Width", u"720");
    P.Put(Stream_Audio, 0, "Encoded_Library/Name", u"LAME");
    P.Put(Stream_Audio, 0, "Format", u"AAC");
    P.Put(Stream_Audio, 0, "ID", u"2");
    P.Put(Stream_Video, 0, "FrameRate", u"25.01");
    EXPECT_EQ(P.Get(Stream_Video, 0, "Width/String"), "");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Encoded_Library/String"), "");
    EXPECT_EQ(P.Get(Stream_General, 0, "Audio_Format_List"), "AAC");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "ID/String"), "2");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Format/Info"), "Advanced Audio Codec");
    EXPECT_EQ(P.Get(Stream_Video, 0, "FrameRate"), "25.000");
}

// A known word is written beside the value in its translated form, CBR as Constant, and an unknown
// one is copied as it stands. Interlacement differs: XYZ is looked up with the prefix Interlaced_
// and, having no translation, shows that key, while Whatever is copied unchanged.
TEST_F(Rules_Test, TranslatedTexts)
{
    struct Case { std::uint32_t Kind; const char* Field; const char16_t* Value; const char* Sibling; const char* Text; };
    const Case cases[] = {
        {Stream_Audio, "BitRate_Mode", u"CBR", "BitRate_Mode/String", "Constant"},
        {Stream_Audio, "BitRate_Mode", u"Wobbly", "BitRate_Mode/String", "Wobbly"},
        {Stream_General, "OverallBitRate_Mode", u"CBR", "OverallBitRate_Mode/String", "Constant"},
        {Stream_Video, "ScanType", u"Progressive", "ScanType/String", "Progressive"},
        {Stream_Video, "FrameRate_Mode", u"Unheard", "FrameRate_Mode/String", "Unheard"},
        {Stream_Video, "Interlacement", u"PPF", "Interlacement/String", "Progressive"},
        {Stream_Video, "Interlacement", u"XYZ", "Interlacement/String", "Interlaced_XYZ"},
        {Stream_Video, "Interlacement", u"Whatever", "Interlacement/String", "Whatever"},
        {Stream_Audio, "Compression_Mode", u"Lossy", "Compression_Mode/String", "Lossy"},
    };
    for (const Case& c : cases) {
        Parser_State p;
        p.Create(Stream_General);
        // For the General case this adds a second General stream; the write and the check use the
        // first.
        p.Create(c.Kind);
        p.Put(c.Kind, 0, c.Field, c.Value);
        EXPECT_EQ(p.Get(c.Kind, 0, c.Sibling), c.Text) << c.Field << " " << U8(c.Value);
    }
}

// The readable encoder text is built again after each part. The raw library text serves until a
// name is there; from then on it is name, version and date, with the date in brackets.
TEST_F(Rules_Test, EncoderText)
{
    P.Put(Stream_Audio, 0, "Encoded_Library", u"LAME3.99r");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Encoded_Library/String"), "LAME3.99r");
    P.Put(Stream_Audio, 0, "Encoded_Library/Name", u"LAME");
    P.Put(Stream_Audio, 0, "Encoded_Library/Version", u"3.99");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Encoded_Library/String"), "LAME 3.99");
    P.Put(Stream_Audio, 0, "Encoded_Library/Date", u"2011");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Encoded_Library/String"), "LAME 3.99 (2011)");
}

TEST_F(Rules_Test, GeneralFormatExpansion)
{
    // The table row of the format fills its description, media type and extensions, and the name
    // is also copied to Format/String and the codec fields.
    P.Put(Stream_General, 0, "Format", u"AVI", true);
    EXPECT_EQ(P.Get(Stream_General, 0, "Format/Info"), "Audio Video Interleave");
    EXPECT_EQ(P.Get(Stream_General, 0, "InternetMediaType"), "video/vnd.avi");
    EXPECT_EQ(P.Get(Stream_General, 0, "Format/Extensions"), "avi");
    EXPECT_EQ(P.Get(Stream_General, 0, "Format/String"), "AVI");
    EXPECT_EQ(P.Get(Stream_General, 0, "Codec"), "AVI");
    EXPECT_EQ(P.Get(Stream_General, 0, "Codec/String"), "AVI");
    // The format fields are mirrored into the codec fields, without rules.
    EXPECT_EQ(P.Get(Stream_General, 0, "Codec/Info"), "Audio Video Interleave");
    EXPECT_EQ(P.Get(Stream_General, 0, "Codec/Extensions"), "avi");

    // A second format joins in Format itself, but Extensions and String now describe only DV, the
    // format just written. The description still reads as it did for AVI.
    P.Put(Stream_General, 0, "Format", u"DV");
    EXPECT_EQ(P.Get(Stream_General, 0, "Format"), "AVI / DV");
    EXPECT_EQ(P.Get(Stream_General, 0, "Format/Info"), "Audio Video Interleave");
    EXPECT_EQ(P.Get(Stream_General, 0, "Format/Extensions"), "dv dif");
    EXPECT_EQ(P.Get(Stream_General, 0, "Format/String"), "DV");
    P.Put(Stream_General, 0, "Format", u"Unknown thing");
    // A format that the table lacks empties the extensions, so those of DV do not stay behind.
    EXPECT_EQ(P.Get(Stream_General, 0, "Format/Extensions"), "");

    // The settings are mirrored into the codec fields as well.
    P.Put(Stream_General, 0, "Format_Settings", u"rec");
    EXPECT_EQ(P.Get(Stream_General, 0, "Codec_Settings"), "rec");
}

// A codec found in the table gives its readable name and family. One that is not found, written as
// a replacement, becomes its own readable name, so the earlier AC3 does not remain.
TEST_F(Rules_Test, CodecExpansionAndDescription)
{
    P.Put(Stream_Audio, 0, "Codec", u"2000");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Codec/String"), "AC3");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Codec/Family"), "AC3");
    P.Put(Stream_Audio, 0, "Codec", u"no such codec", true);
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Codec/String"), "no such codec");

    // A description is kept only while it says something else than CodecID/Info. The comparison is
    // made when Info is written: different words leave it, the same words empty it.
    P.Put(Stream_Audio, 0, "CodecID_Description", u"Same words");
    P.Put(Stream_Audio, 0, "CodecID/Info", u"Other words");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "CodecID_Description"), "Same words");
    P.Put(Stream_Audio, 0, "CodecID/Info", u"Same words", true);
    EXPECT_EQ(P.Get(Stream_Audio, 0, "CodecID_Description"), "");
}

// A nominal or maximum rate close to the actual one replaces it and is itself emptied. 104000 is
// 4% above 100000 and is folded in; 110240 is 6% above 104000 and stays. The maximum of 104500 is
// under 0.5% away from 104000, so it becomes the rate.
TEST_F(Rules_Test, NominalAndMaximumBitRates)
{
    P.Put(Stream_Audio, 0, "BitRate", u"100000");
    P.Put(Stream_Audio, 0, "BitRate_Nominal", u"104000");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "BitRate"), "104000");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "BitRate_Nominal"), "");
    P.Put(Stream_Audio, 0, "BitRate_Nominal", u"110240");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "BitRate_Nominal"), "110240");
    P.Put(Stream_Audio, 0, "BitRate_Maximum", u"104500");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "BitRate"), "104500");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "BitRate_Maximum"), "");
}

// The difference is the stream's own delay minus that of the first video stream: 100 - 40 = 60 for
// the text stream and 40 - 40 = 0 for the audio stream.
TEST_F(Rules_Test, DelaysAgainstTheFirstVideoStream)
{
    P.Create(Stream_Text);
    P.Put(Stream_Audio, 0, "Delay", u"40");
    P.Put(Stream_Text, 0, "Delay", u"100");
    // The video delay is written last, so this one write has to update the streams whose delays
    // were stored before it.
    P.Put(Stream_Video, 0, "Delay", u"40");
    for (const char* target : {"Video_Delay", "Video0_Delay"}) {
        EXPECT_EQ(P.Get(Stream_Audio, 0, target), "0") << target;
        // A zero delay keeps no readable texts.
        for (const char* suffix : {"/String", "/String1", "/String2", "/String3"})
            EXPECT_EQ(P.Get(Stream_Audio, 0, (std::string(target) + suffix).c_str()), "") << target << suffix;
        EXPECT_EQ(P.Get(Stream_Text, 0, target), "60");
    }
    EXPECT_EQ(P.Get(Stream_Text, 0, "Video_Delay/String3"), "00:00:00.060");

    // Here the audio delay is the one written, and the video delay of 40 is already there: -20 -
    // 40 = -60. So the pair is worked out from either side.
    P.Put(Stream_Audio, 0, "Delay", u"-20", true);
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Video_Delay"), "-60");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Video_Delay/String3"), "-00:00:00.060");
    // A second audio delay has no video delay to pair with: nothing is added.
    P.Put(Stream_Audio, 0, "Delay", u"10");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Delay"), "-20 / 10");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Video_Delay"), "-60");

    // Differences that do not fit 64 bits write nothing.
    P.Put(Stream_Text, 0, "Delay", u"-9223372036854775808", true);
    // Taking 40 from the lowest 64-bit value would overflow, so the earlier 60 stays.
    EXPECT_EQ(P.Get(Stream_Text, 0, "Video_Delay"), "60");
}

// Codes and English names are recognised in either case and stored as the short code: ENG and
// French become en and fr. A region is kept in Language and String4 and shown in brackets in the
// name, but is dropped from the two-letter String2 and the three-letter String3. The code und
// leaves the fields empty. An unknown word is kept as value and name, without codes.
TEST_F(Rules_Test, LanguageNormalisationAndTexts)
{
    struct Case { const char16_t* Value; const char* Language; const char* S1; const char* S2; const char* S3; const char* S4; };
    const Case cases[] = {
        {u"ENG", "en", "English", "en", "eng", "en"},
        {u"en-US", "en-US", "English (US)", "en", "eng", "en-US"},
        {u"French", "fr", "French", "fr", "fra", "fr"},
        {u"und", "", "", "", "", ""},
        {u"Klingonese", "Klingonese", "Klingonese", "", "", ""},
    };
    for (const Case& c : cases) {
        Parser_State p;
        p.Create(Stream_General);
        p.Create(Stream_Audio);
        p.Put(Stream_Audio, 0, "Language", c.Value);
        EXPECT_EQ(p.Get(Stream_Audio, 0, "Language"), c.Language) << U8(c.Value);
        EXPECT_EQ(p.Get(Stream_Audio, 0, "Language/String"), c.S1) << U8(c.Value);
        EXPECT_EQ(p.Get(Stream_Audio, 0, "Language/String1"), c.S1) << U8(c.Value);
        EXPECT_EQ(p.Get(Stream_Audio, 0, "Language/String2"), c.S2) << U8(c.Value);
        EXPECT_EQ(p.Get(Stream_Audio, 0, "Language/String3"), c.S3) << U8(c.Value);
        EXPECT_EQ(p.Get(Stream_Audio, 0, "Language/String4"), c.S4) << U8(c.Value);
    }
}

// The prefix is cut only at the start of the text: "eng:News" becomes News, while the same
// characters further in are left alone. A colon after some other text, as in x:y, is not enough in
// the General stream.
TEST_F(Rules_Test, ServiceNamesLoseTheirLanguagePrefix)
{
    P.Create(Stream_Menu);
    P.Put(Stream_Menu, 0, "ServiceName", u"eng:News");
    EXPECT_EQ(P.Get(Stream_Menu, 0, "ServiceName"), "News");
    P.Put(Stream_Menu, 0, "ServiceProvider", u"Big - eng:News");
    EXPECT_EQ(P.Get(Stream_Menu, 0, "ServiceProvider"), "Big - eng:News");
    P.Put(Stream_General, 0, "ServiceName", u"x:y");
    EXPECT_EQ(P.Get(Stream_General, 0, "ServiceName"), "x:y");
}

// A rate near a standard one is rewritten to it: 25.01 becomes 25.000, 25.02 is too far off.
// 23.988 lies exactly midway between 23.976 and 24.000 and goes to the lower; 23.9881 goes to the
// upper. A nominal rate near the actual one is emptied: 25.000 goes, 25.200 is 0.8% off and stays.
// For 29.97 and 29.970 the stored rate keeps its own spelling.
TEST_F(Rules_Test, FrameRates)
{
    struct Case { const char16_t* Rate; const char16_t* Nominal; const char* Rate_After; const char* Nominal_After; };
    const Case cases[] = {
        {u"25.000", u"25.000", "25.000", ""},
        {u"25.000", u"25.200", "25.000", "25.200"},
        {u"25.01", u"", "25.000", ""},
        {u"25.02", u"", "25.02", ""},
        {u"23.988", u"", "23.976", ""},
        {u"23.9881", u"", "24.000", ""},
        {u"29.97", u"29.970", "29.97", ""},
    };
    for (const Case& c : cases) {
        Parser_State p;
        p.Create(Stream_General);
        p.Create(Stream_Video);
        p.Put(Stream_Video, 0, "FrameRate", c.Rate);
        p.Put(Stream_Video, 0, "FrameRate_Nominal", c.Nominal);
        EXPECT_EQ(p.Get(Stream_Video, 0, "FrameRate"), c.Rate_After) << U8(c.Rate);
        EXPECT_EQ(p.Get(Stream_Video, 0, "FrameRate_Nominal"), c.Nominal_After) << U8(c.Rate);
    }
    // A nominal rate within half a percent is folded into a rate written later.
    P.Put(Stream_Video, 0, "FrameRate_Nominal", u"30.000");
    // The nominal rate is already there this time, so the comparison has to happen on the write of
    // the actual rate. 29.990 is 0.03% below 30.000, and the nominal figure wins.
    P.Put(Stream_Video, 0, "FrameRate", u"29.990");
    EXPECT_EQ(P.Get(Stream_Video, 0, "FrameRate"), "30.000");
    EXPECT_EQ(P.Get(Stream_Video, 0, "FrameRate_Nominal"), "");
    // Writing the original rate does not compare it; that happens when FrameRate is written. The
    // written text has to match: 30 leaves the original in place, 30.000 empties it.
    P.Put(Stream_Video, 0, "FrameRate_Original", u"30.000");
    EXPECT_EQ(P.Get(Stream_Video, 0, "FrameRate_Original"), "30.000");
    P.Put(Stream_Video, 0, "FrameRate", u"30", true);
    EXPECT_EQ(P.Get(Stream_Video, 0, "FrameRate_Original"), "30.000");
    P.Put(Stream_Video, 0, "FrameRate", u"30.000", true);
    EXPECT_EQ(P.Get(Stream_Video, 0, "FrameRate_Original"), "");
}

// A ratio close to a known one gets its name, so 2.21 reads 2.2:1. One that is near none, like
// 2.225, is shown as the number itself.
TEST_F(Rules_Test, DisplayAspectRatioNames)
{
    struct Case { const char16_t* Ratio; const char* Name; };
    const Case cases[] = {{u"1.778", "16:9"}, {u"1.333", "4:3"}, {u"2.21", "2.2:1"}, {u"2.225", "2.225"}, {u"1.85", "1.85:1"}};
    for (const Case& c : cases) {
        P.Put(Stream_Video, 0, "DisplayAspectRatio", c.Ratio, true);
        EXPECT_EQ(P.Get(Stream_Video, 0, "DisplayAspectRatio/String"), c.Name) << U8(c.Ratio);
    }
    P.Put(Stream_Video, 0, "DisplayAspectRatio_Original", u"1.333");
    EXPECT_EQ(P.Get(Stream_Video, 0, "DisplayAspectRatio_Original/String"), "4:3");

    // In French the ratio is written with a slash, except the ":1" forms.
    Global_Options().Apply_Language(OrnLib::TextGrid(WideText(u"  Language_ISO639;fr\r\n  Config_Text_FloatSeparator;,")));
    P.Put(Stream_Video, 0, "DisplayAspectRatio", u"1.778", true);
    EXPECT_EQ(P.Get(Stream_Video, 0, "DisplayAspectRatio/String"), "16/9");
    // The ":1" form takes the decimal separator of the language table, here a comma.
    P.Put(Stream_Video, 0, "DisplayAspectRatio", u"1.85", true);
    EXPECT_EQ(P.Get(Stream_Video, 0, "DisplayAspectRatio/String"), "1,85:1");
    // The language is a global option, so the test puts an empty table in place of the French one
    // before it ends.
    Global_Options().Apply_Language(OrnLib::TextGrid());
}

// The figure is the bit rate divided by width * height * frame rate: 5000000 / (720 * 576 * 25) =
// 0.482. It is worked out as soon as the last of the four values arrives, here the frame rate.
TEST_F(Rules_Test, BitsPerPixelAndFrame)
{
    P.Put(Stream_Video, 0, "Width", u"720");
    P.Put(Stream_Video, 0, "Height", u"576");
    P.Put(Stream_Video, 0, "BitRate", u"5000000");
    EXPECT_EQ(P.Get(Stream_Video, 0, "Bits-(Pixel*Frame)"), "");  // no frame rate yet
    P.Put(Stream_Video, 0, "FrameRate", u"25.000");
    EXPECT_EQ(P.Get(Stream_Video, 0, "Bits-(Pixel*Frame)"), "0.482");

    Parser_State p;
    p.Create(Stream_General);
    p.Create(Stream_Video);
    for (const char* f : {"Width", "Height"})
        p.Put(Stream_Video, 0, f, u"720");
    // The loop gave both sizes 720, so the height has to be replaced; a plain write would leave
    // "720 / 576".
    p.Put(Stream_Video, 0, "Height", u"576", true);
    p.Put(Stream_Video, 0, "FrameRate", u"25.000");
    // This state has no actual bit rate, so the nominal one takes its place and gives the same
    // figure.
    p.Put(Stream_Video, 0, "BitRate_Nominal", u"5000000");
    EXPECT_EQ(p.Get(Stream_Video, 0, "Bits-(Pixel*Frame)"), "0.482");
    // Sizes whose product does not fit 32 bits still give a true figure.
    p.Put(Stream_Video, 0, "Width", u"100000", true);
    p.Put(Stream_Video, 0, "Height", u"100000", true);
    // The product is 10^10, and 5000000 / (10^10 * 25) = 0.00002 rounds to 0.000.
    EXPECT_EQ(p.Get(Stream_Video, 0, "Bits-(Pixel*Frame)"), "0.000");
    p.Put(Stream_Video, 0, "Width", u"-720", true);
    p.Put(Stream_Video, 0, "BitRate_Nominal", u"6000000", true);
    // No negative figure appears, although 6000000 / (-720 * 100000 * 25) would come to -0.003.
    EXPECT_EQ(p.Get(Stream_Video, 0, "Bits-(Pixel*Frame)"), "0.000");
}

// These codec identifiers fill in one channel only where the count is still empty: the second
// stream already has 2 and keeps it.
TEST_F(Rules_Test, AmrIsMono)
{
    P.Put(Stream_Audio, 0, "CodecID", u"samr");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Channel(s)"), "1");
    P.Create(Stream_Audio);
    P.Put(Stream_Audio, 1, "Channel(s)", u"2");
    P.Put(Stream_Audio, 1, "CodecID", u"sawb");
    EXPECT_EQ(P.Get(Stream_Audio, 1, "Channel(s)"), "2");
}

// The format decides whether a video rate is moved to a standard one, so it is stored first.
// 55000000 becomes 56064000 for AVC and stays for AVC Intra.
TEST_F(Rules_Test, BitRateSnapping)
{
    P.Put(Stream_Video, 0, "Format", u"AVC");
    P.Put(Stream_Video, 0, "BitRate", u"55000000");
    EXPECT_EQ(P.Get(Stream_Video, 0, "BitRate"), "56064000");
    P.Put(Stream_Video, 0, "Format", u"AVC Intra", true);
    // Replaces, because the field still holds the 56064000 from the step before.
    P.Put(Stream_Video, 0, "BitRate", u"55000000", true);
    EXPECT_EQ(P.Get(Stream_Video, 0, "BitRate"), "55000000");

    // Whether and how far a rate is moved depends on the codec: 38500 becomes 40000 for A_MPEG/L2
    // but stays for 2000, where 39500 is near enough. Vorbis rates are left alone. The mode VBR
    // switches the rounding off: 127000 and 130462 stay as written.
    struct Case { const char16_t* Codec; const char16_t* Mode; const char16_t* Rate; const char* After; };
    const Case cases[] = {
        {u"A_MPEG/L2", u"", u"127000", "128000"}, {u"A_MPEG/L2", u"VBR", u"127000", "127000"},
        {u"A_MPEG/L2", u"", u"38500", "40000"},  {u"2000", u"", u"38500", "38500"},
        {u"2000", u"", u"39500", "40000"},       {u"Vorbis", u"", u"127000", "127000"},
        // A variable AAC rate is an average too.
        {u"AAC LC", u"", u"130462", "132300"},   {u"AAC LC", u"VBR", u"130462", "130462"},
    };
    for (const Case& c : cases) {
        Parser_State p;
        p.Create(Stream_General);
        p.Create(Stream_Audio);
        // Codec and mode go in before the rate, since the rounding happens when the rate is
        // written. An empty mode stores nothing, and the rate is then treated as one that may be
        // rounded.
        p.Put(Stream_Audio, 0, "Codec", c.Codec);
        p.Put(Stream_Audio, 0, "BitRate_Mode", c.Mode);
        p.Put(Stream_Audio, 0, "BitRate", c.Rate);
        EXPECT_EQ(p.Get(Stream_Audio, 0, "BitRate"), c.After) << U8(c.Codec) << " " << U8(c.Rate);
    }
}
