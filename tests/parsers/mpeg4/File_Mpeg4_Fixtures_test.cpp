// The ffmpeg fixtures (tests/fixtures/mpeg4): the fields of their movie, track and
// sample-description atoms, through the analysis instance as the report program uses it,
// the parsers their tracks get, and their decoder initialisation data, fed in blocks of
// every size.
#include "parsers/mpeg4/Mpeg4_Entry_Test_Support.h"

#include <algorithm>

#include "config/Base64.h"
#include "engine/Quorvinta_Internal.h"

using namespace Mpeg4Test;
using QuorvintaLib::Quorvinta_Internal;

namespace {

std::string Fixture_Path(const char* name) { return std::string(QUORVINTA_FIXTURES) + "/mpeg4/" + name; }

struct Expected_Field {
    QuorvintaLib::StreamCategory Kind;
    std::uint32_t Position;
    const char16_t* Name;
    const char* Value;
};

void Expect_Fields(const char* file, std::initializer_list<Expected_Field> fields)
{
    SCOPED_TRACE(file);
    Quorvinta_Internal instance;
    ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(Fixture_Path(file))), 1u);
    for (const Expected_Field& f : fields)
        EXPECT_EQ(instance.Field_By_Name(f.Kind, f.Position, f.Name).Encode_Utf8(), f.Value)
            << OrnLib::WideText(f.Name).Encode_Utf8() << " of stream " << f.Kind << "/" << f.Position;
}

using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Menu;
using QuorvintaLib::Stream_Video;

} // namespace

TEST(Mpeg4_Fixtures, MovieAndTracksOfAnMp4)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* file : {"a.mp4", "a-faststart.mp4"})
        Expect_Fields(file, {
                                {Stream_General, 0, u"Format", "MPEG-4"},
                                {Stream_General, 0, u"CodecID", "isom"},
                                {Stream_General, 0, u"Encoded_Date", "UTC 2020-01-01 00:00:00"},
                                {Stream_Video, 0, u"ID", "1"},
                                {Stream_Video, 0, u"StreamOrder", "0"},
                                {Stream_Video, 0, u"Duration", "2000"},
                                {Stream_Video, 0, u"FrameCount", "50"},
                                {Stream_Video, 0, u"Encoded_Date", "UTC 2020-01-01 00:00:00"},
                                {Stream_Video, 0, u"Title", ""}, // "VideoHandler"
                                {Stream_Audio, 0, u"ID", "2"},
                                {Stream_Audio, 0, u"StreamOrder", "1"},
                                {Stream_Audio, 0, u"Duration", "2000"},
                                {Stream_Audio, 0, u"Language", "fr"},
                                {Stream_Audio, 0, u"Title", ""},
                            });
}

TEST(Mpeg4_Fixtures, QuickTimeMovies)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Expect_Fields("dv25.mov", {
                                  {Stream_General, 0, u"Format", "MPEG-4"},
                                  {Stream_General, 0, u"CodecID", "qt  "},
                                  {Stream_General, 0, u"Encoded_Date", ""}, // creation time 0
                                  {Stream_Video, 0, u"Duration", "200"},
                                  {Stream_Video, 0, u"FrameCount", "5"},
                                  {Stream_Audio, 0, u"Duration", "200"},
                                  {Stream_Audio, 0, u"Language", ""}, // 0x7FFF
                              });
    // The time-code track (ID 4) has its Menu stream; the three others keep their order.
    Expect_Fields("tc.mov", {
                                {Stream_Video, 0, u"ID", "1"},
                                {Stream_Audio, 0, u"ID", "2"},
                                {Stream_Audio, 1, u"ID", "3"},
                                {Stream_Audio, 1, u"StreamOrder", "2"},
                                {Stream_Menu, 0, u"ID", "4"},
                            });
}

TEST(Mpeg4_Fixtures, TheFinishOfTheFixtures)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The media data atom's offset, its size and the bytes after it; the edit lists'
    // delays; the header cutting the sound's last samples.
    const std::initializer_list<Expected_Field> a_streams = {
        {Stream_Video, 0, u"FrameRate", "25.000"},
        {Stream_Video, 0, u"FrameRate_Mode", "CFR"},
        {Stream_Video, 0, u"Delay", "-80"},
        {Stream_Video, 0, u"Delay_Source", "Container"},
        {Stream_Video, 0, u"FrameCount", "50"},
        {Stream_Audio, 0, u"Delay", "-21"},
        {Stream_Audio, 0, u"Duration", "2000"},
        {Stream_Audio, 0, u"Source_Duration", "2021"},
        {Stream_Audio, 0, u"FrameCount", "94"},
        {Stream_Audio, 0, u"Source_FrameCount", "95"},
        {Stream_General, 0, u"Encoded_Application", "Lavf59.27.100"},
    };
    Expect_Fields("a.mp4", a_streams);
    Expect_Fields("a.mp4", {
                               {Stream_General, 0, u"HeaderSize", "40"},
                               {Stream_General, 0, u"DataSize", "43633"},
                               {Stream_General, 0, u"FooterSize", "2884"},
                               {Stream_General, 0, u"IsStreamable", "No"},
                           });
    Expect_Fields("a-faststart.mp4", a_streams);
    Expect_Fields("a-faststart.mp4", {{Stream_General, 0, u"IsStreamable", "Yes"}, {Stream_General, 0, u"FooterSize", "0"}});
    std::uint64_t video_bytes = 0;
    const Mpeg4_Result tables = Parse(Read_Fixture("a.mp4"));
    for (std::uint64_t size : tables.Track(1).stsz_Total)
        video_bytes += size;
    const std::string video_size = std::to_string(video_bytes); // the sum of the sample sizes
    Expect_Fields("a.mp4", {{Stream_Video, 0, u"StreamSize", video_size.c_str()}});
    Expect_Fields("a-frag.mp4", {{Stream_Video, 0, u"FrameCount", "50"}, {Stream_Video, 0, u"Duration", "2000"}});
    // A fragment per sample, sizes and durations in each header; some sound fragments
    // give no duration, the next fragment's decode time does (ffprobe's durations and
    // the sums of its packet sizes).
    Expect_Fields("av-every-frame.mp4", {
                                            {Stream_Video, 0, u"FrameCount", "25"},
                                            {Stream_Video, 0, u"Duration", "1021"},
                                            {Stream_Video, 0, u"StreamSize", "28631"},
                                            {Stream_Audio, 0, u"FrameCount", "48"},
                                            {Stream_Audio, 0, u"Duration", "1021"},
                                            {Stream_Audio, 0, u"StreamSize", "8378"},
                                        });

    // The DV parser's fields merged, the container's duration kept; a QuickTime text item.
    Expect_Fields("dv25.mov", {
                                  {Stream_General, 0, u"Encoded_Application", "Lavf59.27.100"},
                                  {Stream_Video, 0, u"Format", "DV"},
                                  {Stream_Video, 0, u"Width", "720"},
                                  {Stream_Video, 0, u"Height", "576"},
                                  {Stream_Video, 0, u"FrameRate", "25.000"},
                                  {Stream_Video, 0, u"Duration", "200"},
                              });
    // The time code starts at one hour.
    Expect_Fields("tc.mov", {
                                {Stream_Video, 0, u"Delay", "3599920"},
                                {Stream_Video, 0, u"Delay_Settings", "DropFrame=No / 24HourMax=No / IsVisual=No"},
                                {Stream_Audio, 0, u"Delay", "3600000"},
                            });
    // Item lists, and a chapter list as a Menu stream beside the chapter track.
    Expect_Fields("meta.mp4", {
                                  {Stream_General, 0, u"Title", "T"},
                                  {Stream_General, 0, u"Performer", "A"},
                                  {Stream_General, 0, u"Album", "B"},
                                  {Stream_General, 0, u"Track/Position", "3"},
                                  {Stream_General, 0, u"Track/Position_Total", "12"},
                                  {Stream_General, 0, u"Encoded_Application", "Lavf59.27.100"},
                                  {Stream_Menu, 0, u"00:00:00.000", "Intro"},
                                  {Stream_Menu, 0, u"00:00:01.000", "Main"},
                                  {QuorvintaLib::Stream_Text, 0, u"ID", "3"},
                              });
}

TEST(Mpeg4_Fixtures, EveryFixtureInBlocks)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* file :
         {"a.mp4", "a-faststart.mp4", "a-frag.mp4", "dv25.mov", "tc.mov", "meta.mp4", "gop12.mov", "av-fk.mp4", "imx.mov"}) {
        SCOPED_TRACE(file);
        const Mpeg4_Result r = Parse(Read_Fixture(file));
        EXPECT_EQ(r.Field("General/0/Format"), "MPEG-4");
        EXPECT_TRUE(r.Has_Stream("Video/0"));
    }
}

TEST(Mpeg4_Fixtures, SampleTablesOfTheTracks)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Mpeg4_Result a = Parse(Read_Fixture("a.mp4"));
    const Track_Copy& video = a.Track(1);
    EXPECT_EQ(video.stts_FrameCount, 50u);
    EXPECT_EQ(video.stsz_Total.size(), 50u);
    EXPECT_EQ(video.stss, (std::vector<std::uint64_t>{0}));
    ASSERT_EQ(video.Edit_List.size(), 1u);
    EXPECT_EQ(video.Edit_List[0].Delay, 1024u);
    EXPECT_EQ(video.mdhd_TimeScale, 12800u);
    const Track_Copy& audio = a.Track(2);
    EXPECT_EQ(audio.mdhd_TimeScale, 48000u);
    EXPECT_EQ(audio.stts_Duration_LastFrame, 768u); // 94 x 1024 then one of 768
    EXPECT_EQ(audio.stts_Min, 1024u);

    // Constant-size sound: one size for every sample.
    const Mpeg4_Result dv = Parse(Read_Fixture("dv25.mov"));
    EXPECT_EQ(dv.Track(2).stsz_Sample_Size, 4u);
    EXPECT_EQ(dv.Track(2).stsz_Sample_Count, 9600u);
    EXPECT_EQ(dv.Track(2).stsz_StreamSize, 38400u);
    EXPECT_EQ(dv.Track(1).stco.size(), 5u);

    const Mpeg4_Result tc = Parse(Read_Fixture("tc.mov"));
    EXPECT_EQ(tc.Track(1).TimeCode_TrackID, 4u);
    // Its second handler atom (the data handler, under minf) comes after the time-code
    // media header made the Menu stream.
    EXPECT_EQ(tc.Track(4).StreamKind, QuorvintaLib::Stream_Menu);
}

TEST(Mpeg4_Fixtures, SampleDescriptionsOfTheTracks)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Expect_Fields("a.mp4", {
                               {Stream_Video, 0, u"Format", "AVC"},
                               {Stream_Video, 0, u"CodecID", "avc1"},
                               {Stream_Video, 0, u"Width", "320"},
                               {Stream_Video, 0, u"Height", "240"},
                               {Stream_Audio, 0, u"Format", "AAC"},
                               {Stream_Audio, 0, u"CodecID", "40"}, // the object type of the esds
                               {Stream_Audio, 0, u"Channel(s)", "2"},
                               {Stream_Audio, 0, u"SamplingRate", "48000"},
                               {Stream_Audio, 0, u"BitRate", "128058"}, // the nominal rate, which the measured one matches
                               {Stream_Audio, 0, u"BitRate_Nominal", ""},
                               {Stream_Audio, 0, u"BitDepth", ""},
                           });
    Expect_Fields("dv25.mov", {
                                  {Stream_Video, 0, u"Format", "DV"},
                                  {Stream_Video, 0, u"Codec/CC", "dvcp"},
                                  {Stream_Video, 0, u"Width", "720"},
                                  {Stream_Video, 0, u"Height", "576"},
                                  {Stream_Audio, 0, u"Codec/CC", "sowt"},
                                  {Stream_Audio, 0, u"Channel(s)", "2"},
                                  {Stream_Audio, 0, u"SamplingRate", "48000"},
                                  {Stream_Audio, 0, u"BitDepth", "16"},
                              });
    Expect_Fields("tc.mov", {
                                {Stream_Menu, 0, u"Format", "TimeCode"},
                                {Stream_Audio, 0, u"Channel(s)", "1"},
                                {Stream_Audio, 0, u"BitDepth", "24"}, // "in24"
                                {Stream_Audio, 0, u"SamplingRate", "48000"},
                                {Stream_Audio, 1, u"Channel(s)", "1"},
                                {Stream_Audio, 1, u"BitDepth", "24"},
                                {Stream_Audio, 1, u"SamplingRate", "48000"},
                            });
}

TEST(Mpeg4_Fixtures, TrackParsers)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Mpeg4_Result a = Parse_Recorded(Read_Fixture("a.mp4"));
    EXPECT_TRUE(Has_Words(Parser_Of(a, 1), "Avc kind=1 whole avcC"));
    // Its AudioSpecificConfig first, then the samples.
    EXPECT_TRUE(Has_Words(Parser_Of(a, 2), "Aac kind=2"));
    EXPECT_NE(Parser_Of(a, 2).find("fed=119056E500"), std::string::npos);
    const Mpeg4_Result dv = Parse_Recorded(Read_Fixture("dv25.mov"));
    EXPECT_TRUE(Has_Words(Parser_Of(dv, 1), "DvDif kind=1"));
    // The two mono tracks make a pair; the time code gets its parser at 25 frames a second.
    const Mpeg4_Result tc = Parse_Recorded(Read_Fixture("tc.mov"));
    EXPECT_TRUE(Has_Words(Parser_Of(tc, 2), "ChannelGrouping group=0/2/3/48000/- demux=4"));
    EXPECT_TRUE(Has_Words(Parser_Of(tc, 3), "ChannelGrouping group=1/2/3/0/2/shared demux=4"));
    EXPECT_TRUE(Has_Words(Parser_Of(tc, 4), "TimeCode rate=25 tc=1"));
    // The time-code track was read first and left the list of priorities.
    EXPECT_NE(tc.Extra.find("must_parse=1 priority=\n"), std::string::npos) << tc.Extra;
}

TEST(Mpeg4_Fixtures, DecoderInitialisationData)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Bytes file = Read_Fixture("a.mp4");
    const Mpeg4_Result r = Parse(file);
    // Two events before any sample: the avcC content (its atom's size less 8) from the
    // container, for track 1, and the AudioSpecificConfig from the descriptor parser.
    // ffmpeg's AudioSpecificConfig is 5 bytes here: 11 90 and the SBR extension 56 E5 00.
    std::vector<std::string> v3;
    std::istringstream lines(r.Run.Events);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("payload v3", 0) == 0 && line.find(" kind=2 ") != std::string::npos)
            v3.push_back(line);
    ASSERT_EQ(v3.size(), 2u) << r.Run.Events;
    EXPECT_LT(r.Run.Events.find(v3[1]), r.Run.Events.find(" kind=0 "));
    const std::size_t avcc = std::string(file.begin(), file.end()).find("avcC") - 4;
    const std::uint32_t avcc_size = std::uint32_t(file[avcc]) << 24 | file[avcc + 1] << 16 | file[avcc + 2] << 8 | file[avcc + 3];
    EXPECT_NE(v3[0].find("word=09AF0003"), std::string::npos) << v3[0];
    EXPECT_NE(v3[0].find("levels=[1/8/9] kind=2 length=" + std::to_string(avcc_size - 8)), std::string::npos) << v3[0];
    EXPECT_NE(v3[1].find("word=71AF0003"), std::string::npos) << v3[1];
    EXPECT_NE(v3[1].find("kind=2 length=5"), std::string::npos) << v3[1];

    // As a field instead: the Base64 of the avcC content.
    const Mpeg4_Result field =
        Parse(file, [](QuorvintaLib::Options_PerFile& config) { config.Write_Demux_InitData(true); });
    const std::string content(file.begin() + avcc + 8, file.begin() + avcc + avcc_size);
    EXPECT_EQ(field.Field("Video/0/Demux_InitBytes"), QuorvintaLib::Encode_Base64(content));
    EXPECT_EQ(field.Run.Events.find(" kind=2 "), std::string::npos);
}

TEST(Mpeg4_Fixtures, FieldsOfRealFilesGivenOnce)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The maximum bit rate of the elementary stream descriptor and of btrt: one value.
    Expect_Fields("m4v-maxrate.mp4", {{Stream_Video, 0, u"BitRate_Maximum", "1000000"}});
    // An empty edit of 500 and 478 ms first: the tracks last 2000 and 2022 ms, and start
    // that late; the movie lasts until both have ended.
    Expect_Fields("a-itsoffset.mp4", {
                                         {Stream_General, 0, u"Duration", "2500"},
                                         {Stream_Video, 0, u"Duration", "2000"},
                                         {Stream_Video, 0, u"Delay", "500"},
                                         {Stream_Video, 0, u"FrameCount", "50"},
                                         {Stream_Audio, 0, u"Duration", "2022"},
                                         {Stream_Audio, 0, u"Delay", "478"},
                                         {Stream_Audio, 0, u"FrameCount", "95"},
                                     });
    // Each sample an MXF element holding an MPEG-2 frame: described from the frames.
    Expect_Fields("imx.mov", {
                                 {Stream_Video, 0, u"Format", "MPEG Video"},
                                 {Stream_Video, 0, u"Format_Profile", "4:2:2@Main"},
                                 {Stream_Video, 0, u"ChromaSubsampling", "4:2:2"},
                                 {Stream_Video, 0, u"MuxingMode", "MXF"},
                             });
}

TEST(Mpeg4_Fixtures, ChildSizesPastTheirParent)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The sound track's edit box given a size of 0 (to the end) or 0xFFFFFFFF (past its
    // track): cut at the track's end, it ends before the media box, which its track
    // lists and it does not. The file is described as it is whole.
    const Bytes a = Read_Fixture("a.mp4");
    const std::map<std::string, std::string> expected = Parse(a).Fields;
    const std::string edts = "edts";
    const auto first = std::search(a.begin(), a.end(), edts.begin(), edts.end());
    const auto second = std::search(first + 4, a.end(), edts.begin(), edts.end());
    ASSERT_NE(second, a.end());
    for (const std::uint8_t size : {0x00, 0xFF}) {
        SCOPED_TRACE(int(size));
        Bytes edited = a;
        std::fill_n(edited.begin() + (second - a.begin()) - 4, 4, size);
        EXPECT_EQ(Parse(edited).Fields, expected);
    }
}
