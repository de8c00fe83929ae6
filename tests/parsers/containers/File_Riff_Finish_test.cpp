// The finishing of the RIFF streams: the audio duration from the index sizes, 120 fps as
// variable frame rate, MPEG IMX, the alignment of audio chunks, the audio delay from
// bytes before synchronisation, short time codes, and the ancillary streams of a
// creating container.
#include "parsers/containers/Riff_Avi_Test_Support.h"

#include "parsers/containers/File_Codec_Stand_In.h"

using namespace RiffTest;
using QuorvintaLib::Riff_Codec_Maker;
using QuorvintaLib::Riff_Codec_Maker_Slot;

namespace {

// A sub-parser that synchronises on the first 0xFF byte, consumes whole blocks or holds
// each back until the next one, and writes the fields it is given.
struct Sub_Script {
    bool Keep_A_Byte = false;
    std::vector<std::pair<const char*, const char16_t*>> Fields;
    QuorvintaLib::StreamCategory Kind = QuorvintaLib::Stream_Audio;
};

Sub_Script& Script()
{
    static Sub_Script script;
    return script;
}

class Scripted_Sub : public File__Analyze {
public:
    Scripted_Sub() { Needs_Sync = true; }
    bool Check_File_Header() override { return true; }
    bool Find_Sync_Point() override
    {
        while (Parse_Offset < Buffer_Length && Buffer[Parse_Offset] != 0xFF)
            ++Parse_Offset;
        return Parse_Offset < Buffer_Length;
    }
    void Read_Element_Header() override
    {
        // Held back: elements of 1500 bytes do not end where the chunks of 1000 do.
        Set_Element_Total_Size(Script().Keep_A_Byte ? 1500 : Element_Length);
    }
    void Read_Element_Body() override
    {
        Pass_Rest_Of_Element();
        if (Is_Recognised())
            return;
        Confirm_Format();
        const auto s = std::uint32_t(Create_Stream(Script().Kind));
        for (const auto& [name, value] : Script().Fields)
            Put_Field_Named(Script().Kind, s, name, value);
    }
};

class Sub_Maker {
public:
    Sub_Maker(Riff_Codec codec, Sub_Script script) : Codec(codec)
    {
        Script() = std::move(script);
        Saved = Riff_Codec_Maker_Slot(codec);
        Riff_Codec_Maker_Slot(codec) = [](const QuorvintaLib::Riff_Codec_Settings&) -> File__Analyze* {
            return new Scripted_Sub;
        };
    }
    ~Sub_Maker() { Riff_Codec_Maker_Slot(Codec) = Saved; }
    Sub_Maker(const Sub_Maker&) = delete;
    Sub_Maker& operator=(const Sub_Maker&) = delete;

private:
    Riff_Codec Codec;
    Riff_Codec_Maker Saved = nullptr;
};

Bytes Video_Strl(const std::string& code, const Stream_Header& header)
{
    return Strl_List(Concat({Strh(header), Chunk("strf", Bitmap_Info(320, 240, code))}));
}

Bytes Audio_Strl(std::uint16_t tag, const Stream_Header& header, std::uint32_t byte_rate = 16000,
                 std::uint16_t block_align = 4)
{
    Wave_Format format;
    format.Tag = tag;
    format.Byte_Rate = byte_rate;
    format.Block_Align = block_align;
    return Strl_List(Concat({Strh(header), Chunk("strf", Format_Body(format))}));
}

// A byte ramp whose first 0xFF lies `before` bytes in.
Bytes Synced_At(std::size_t before, std::size_t size)
{
    Bytes out(size, 0x11);
    out[before] = 0xFF;
    return out;
}

} // namespace

TEST(File_Riff_Finish, AudioDurationFromIndexSizes)
{
    // An audio stream whose chunk count differs from its header's length by its scale:
    // the duration from the index sizes and the byte rate replaces the header's.
    Sub_Maker mpega(Riff_Codec::Mpega, {});
    std::vector<Movi_Entry> chunks;
    for (int i = 0; i < 10; ++i)
        chunks.push_back({"01wb", Synced_At(0, 1600)});
    const Bytes strls = Concat({Video_Strl("ABCD", Video_Header(25)), Audio_Strl(0x55, Audio_Header(30, 30, 3, 0))});
    const std::string run = Avi_Run(Avi_Indexed(Avi_Header(25, strls, 2), chunks));
    // Scale 3 x length 30 x 1000 / rate 30 = 3000 ms; the sizes say 16000 bytes at 16000
    // a second, 1000 ms, a third of it.
    EXPECT_TRUE(Has(run, "Audio 0: Duration = 1000")) << run;
    EXPECT_FALSE(Has(run, "Audio 0: Source_Duration = 1000"));
}

TEST(File_Riff_Finish, VideoSubParserFields)
{
    {
        // 120 frames a second: the common clock of 24 and 30 fps material.
        Sub_Maker mpeg4v(Riff_Codec::Mpeg4v, {false, {{"Format", u"MPEG-4 Visual"}}, QuorvintaLib::Stream_Video});
        const std::string run = Avi_Run(Avi_Indexed(Avi_Header(3, Video_Strl("FMP4", Video_Header(3, 120))),
                                                    {{"00dc", Synced_At(0, 10)}, {"00dc", Synced_At(0, 10)}}));
        EXPECT_TRUE(Has(run, "Video 0: FrameRate_Mode = VFR")) << run;
        EXPECT_TRUE(Has(run, "Video 0: FrameRate_Minimum = 24"));
        EXPECT_TRUE(Has(run, "Video 0: FrameRate_Maximum = 30"));
        EXPECT_TRUE(Has(run, "Video 0: FrameRate/String = 120.000 (24/30) fps"));
        EXPECT_TRUE(Has(run, "Video 0: Codec = FMP4"));
    }
    {
        // One MPEG-2 video stream of I-frames only, 4:2:2, 50 Mbit/s.
        Sub_Maker mpegv(Riff_Codec::Mpegv,
                        {false,
                         {{"Format", u"MPEG Video"}, {"Format_Settings_GOP", u"N=1"}, {"Colorimetry", u"4:2:2"},
                          {"BitRate", u"50000000"}},
                         QuorvintaLib::Stream_Video});
        const std::string run =
            Avi_Run(Avi_Indexed(Avi_Header(1, Video_Strl("DVR ", Video_Header(1))), {{"00dc", Synced_At(0, 10)}}));
        EXPECT_TRUE(Has(run, "General 0: Format_Commercial_IfAny = MPEG IMX 50")) << run;
        EXPECT_TRUE(Has(run, "Video 0: Format_Commercial_IfAny = MPEG IMX 50"));
    }
}

TEST(File_Riff_Finish, AudioAlignmentAndDelay)
{
    const Bytes strls = Concat({Video_Strl("ABCD", Video_Header(2)), Audio_Strl(0x55, [] {
                                    Stream_Header h = Audio_Header(2, 16000, 1, 0);
                                    h.Start = 1600; // 100 ms
                                    return h;
                                }())});
    const std::vector<Movi_Entry> chunks = {{"00dc", Samples(10)}, {"01wb", Synced_At(400, 1000)},
                                            {"00dc", Samples(10)}, {"01wb", Synced_At(0, 1000)}};
    const Bytes avi = Avi_Indexed(Avi_Header(2, strls, 2), chunks);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Sub_Maker mpega(Riff_Codec::Mpega, {keep, {{"Format", u"MPEG Audio"}}});
        const std::string run = Avi_Run(avi);
        EXPECT_TRUE(Has(run, keep ? "Audio 0: Alignment = Split" : "Audio 0: Alignment = Aligned")) << run;
        // 400 bytes before the first frame at 16000 a second, and a start of 100 ms.
        EXPECT_TRUE(Has(run, "Audio 0: Delay = 125")) << run;
        EXPECT_TRUE(Has(run, "Audio 0: Delay_Source = Stream"));
        EXPECT_TRUE(Has(run, "Video 0: Delay = 0"));
    }
}

TEST(File_Riff_Finish, TimeCodesOfOtherLengthsWriteNothing)
{
    const Bytes strls = Video_Strl("ABCD", Video_Header(2));
    for (const char* text : {"01:00:00", "01:00:00:000", "01:00:00:12"}) {
        SCOPED_TRACE(text);
        const std::string run =
            Avi_Run(Avi_Indexed(Avi_Header(2, strls), {}, false, Tdat({{"tc_O", text}}), false));
        const bool eleven = std::string(text).size() == 11;
        EXPECT_EQ(Has(run, "Video 0: Delay_Source = Container (tc_O)"), eleven) << run;
        if (eleven) {
            EXPECT_TRUE(Has(run, "Video 0: Delay = 3600480")); // 12 frames at 25 fps
        }
    }
}

TEST(File_Riff_Finish, AncillaryStreamsOfTheCreator)
{
    // A creating container's ancillary parser: concluded and its streams appended; the
    // records are not finished.
    QuorvintaTest::Ensure_Global_Defaults();
    QuorvintaLib::Options_PerFile config;
    const Bytes wave = Wave(Concat({Fmt(Wave_Format()), Data(Samples(400))}));
    File_Riff riff;
    riff.Attach_Stream_Tables(nullptr, &config, nullptr);
    riff.Feed_Start(wave.size());
    std::shared_ptr<File__Analyze> owner(new QuorvintaLib::File_Codec_Stand_In(QuorvintaLib::Stream_Text));
    File__Analyze* ancillary = owner.get();
    File__Analyze::Feed_Start_Child(ancillary, &riff, wave.size());
    const std::uint8_t byte = 0;
    File__Analyze::Feed_Bytes_Child(ancillary, &riff, &byte, 1);
    riff.Ancillary_Slot = &owner;
    riff.Feed_Bytes(wave.data(), wave.size());
    riff.Feed_End();
    EXPECT_EQ(riff.Count_Items(QuorvintaLib::Stream_Text), 1u);
    EXPECT_TRUE(ancillary->Is_Done());
    EXPECT_EQ(Field(riff, Stream_Audio, 0, "ID"), "");
}
