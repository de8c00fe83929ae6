// The sub-parser of each essence: by the descriptor's coding label, by its container
// label, by the element key; the settings the makers record; channel pairs, the shared
// ancillary parser and the nested File_Mxf of a system item.
#include "parsers/broadcast/Mxf_Test_Support.h"

using namespace MxfTest;
using Kind = File_Mxf::Essence_Parser;

namespace {

constexpr std::uint8_t Set_Wave_Descriptor = 0x48;
const Bytes No_Label = Bytes(16, 0xFF);

// A file with one descriptor (its coding and container labels, and more properties) and
// one essence element of each track number given.
Bytes File_With(std::uint8_t set_kind, const Bytes& coding, const Bytes& container, const std::vector<std::uint32_t>& tracks,
                Local_Set more = Local_Set())
{
    Local_Set properties = Local_Set().Uid(0x3C0A, 1);
    if (!coding.empty())
        properties.Item(set_kind == Set_Cdci_Descriptor ? 0x3201 : 0x3D06, coding);
    if (!container.empty())
        properties.Item(0x3004, container);
    properties.Raw(more.Value());
    Bytes body;
    for (std::uint32_t track : tracks)
        Append(body, Klv(Essence_Key(track), Bytes(64, 0x11)));
    return Minimal_File(Set(set_kind, properties), body);
}

// A copy: the records are often those of a run that ends with the statement.
Essence_Copy Essence_Of(const Mxf_Records& r, std::uint32_t track)
{
    const auto it = r.Essences.find(track);
    EXPECT_NE(it, r.Essences.end()) << track;
    return it == r.Essences.end() ? Essence_Copy{} : it->second;
}

} // namespace

TEST(Mxf_Choice, ByCodingLabelThenContainerThenKey)
{
    struct Case {
        const char* What;
        std::uint8_t Set_Kind;
        const char* Coding;
        const char* Container;
        std::uint32_t Track;
        Kind Expected;
        QuorvintaLib::StreamCategory Stream;
    } cases[] = {
        {"DV coding", Set_Cdci_Descriptor, "060E2B34 0401010A 04010202 02020200", "", 0x15010501, Kind::DvDif,
         QuorvintaLib::Stream_Video},
        // DV is not chosen by its container label; a generic-container picture item of
        // element type 02 is uncompressed.
        {"DV container, picture key", Set_Cdci_Descriptor, "FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF",
         "060E2B34 04010101 0D010301 02020102", 0x15010201, Kind::Yuv, QuorvintaLib::Stream_Video},
        {"DV container, compound key", Set_Cdci_Descriptor, "FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF",
         "060E2B34 04010101 0D010301 02020102", 0x18010201, Kind::DvDif, QuorvintaLib::Stream_Video},
        // A registry coding label that matches no row does not fall back to the
        // container label (AVC here); the key decides.
        {"unknown coding", Set_Cdci_Descriptor, "060E2B34 04010101 04010202 01050000", "060E2B34 04010101 0D010301 02106000",
         0x15010201, Kind::Yuv, QuorvintaLib::Stream_Video},
        {"container AVC", Set_Cdci_Descriptor, "", "060E2B34 04010101 0D010301 02106000", 0x15010501, Kind::Avc,
         QuorvintaLib::Stream_Video},
        {"MPEG-2 coding", Set_Cdci_Descriptor, "060E2B34 04010103 04010202 01041000", "", 0x15010501, Kind::Mpegv,
         QuorvintaLib::Stream_Video},
        {"JPEG 2000 container", Set_Cdci_Descriptor, "", "060E2B34 04010107 0D010301 020C0100", 0x15010801, Kind::Jpeg,
         QuorvintaLib::Stream_Video},
        {"VC-3 registered container", Set_Cdci_Descriptor, "", "060E2B34 04010101 0E040301 02060100", 0x15010501,
         Kind::Vc3, QuorvintaLib::Stream_Video},
        {"AC-3", Set_Sound_Descriptor, "060E2B34 04010101 04020202 03020100", "", 0x16010501, Kind::Ac3,
         QuorvintaLib::Stream_Audio},
        {"MPEG audio layer 2", Set_Sound_Descriptor, "060E2B34 04010101 04020202 03020500", "", 0x16010501, Kind::Mpega,
         QuorvintaLib::Stream_Audio},
        {"AAC", Set_Sound_Descriptor, "060E2B34 04010101 04020202 03040800", "", 0x16010501, Kind::Aac,
         QuorvintaLib::Stream_Audio},
        {"A-law", Set_Sound_Descriptor, "060E2B34 04010101 04020202 03010100", "060E2B34 04010101 0D010301 020A0100",
         0x16010801, Kind::Alaw, QuorvintaLib::Stream_Audio},
        {"A-law in an AES/BWF container", Set_Sound_Descriptor, "060E2B34 04010101 04020202 03010100",
         "060E2B34 04010101 0D010301 02060100", 0x16010101, Kind::Pcm, QuorvintaLib::Stream_Audio},
        {"Dolby E", Set_Sound_Descriptor, "060E2B34 04010101 04020202 03021C00", "", 0x16010101, Kind::ChannelGrouping,
         QuorvintaLib::Stream_Audio},
        {"D-10 sound", Set_Sound_Descriptor, "", "060E2B34 04010101 0D010301 02010101", 0x06011001, Kind::D10_Audio,
         QuorvintaLib::Stream_Audio},
        {"no labels: sound key", Set_Cdci_Descriptor, "", "", 0x16010501, Kind::Mpega, QuorvintaLib::Stream_Audio},
        {"no labels: content package picture", Set_Cdci_Descriptor, "", "", 0x05010101, Kind::Mpegv,
         QuorvintaLib::Stream_Video},
        {"no labels: clip-wrapped MPEG picture", Set_Cdci_Descriptor, "", "", 0x15010601, Kind::Mpegv,
         QuorvintaLib::Stream_Video},
        {"unknown item", Set_Cdci_Descriptor, "", "", 0x30010101, Kind::Bare, QuorvintaLib::Stream_Video},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Mxf_Records r = Run_Mxf(File_With(c.Set_Kind, Hex(c.Coding), Hex(c.Container), {c.Track})).Records;
        const Essence_Copy& e = Essence_Of(r, c.Track);
        EXPECT_EQ(e.Choice.Kind, c.Expected);
        EXPECT_TRUE(e.Has_Parser);
        if (c.Expected != Kind::Bare) {
            EXPECT_EQ(e.StreamKind, c.Stream);
        }
    }
}

TEST(Mxf_Choice, BuiltClassesAndStandIns)
{
    // DV, MPEG video, VC-3, JPEG, AC-3 and the uncompressed-picture placeholder are built;
    // MPEG audio is not yet in the table: its stand-in is recognised and populated at once
    // and delivers nothing of its own.
    const Mxf_Records dv = Run_Mxf(File_With(Set_Cdci_Descriptor, Hex("060E2B34 0401010A 04010202 02020200"), {}, {0x15010501})).Records;
    EXPECT_FALSE(Essence_Of(dv, 0x15010501).Choice.Stand_In);
    const Mxf_Records mpeg = Run_Mxf(File_With(Set_Cdci_Descriptor, Hex("060E2B34 04010103 04010202 01041000"), {}, {0x15010501})).Records;
    const Essence_Copy& built = Essence_Of(mpeg, 0x15010501);
    EXPECT_FALSE(built.Choice.Stand_In);
    EXPECT_TRUE(built.Choice.Gets_Shared_Ancillary);
    EXPECT_EQ(mpeg.Streams_Countdown, 1); // no MPEG video in the file: nothing is described
    const Mxf_Records vc3 = Run_Mxf(File_With(Set_Cdci_Descriptor, Hex("060E2B34 0401010A 04010202 71010000"), {}, {0x15010501})).Records;
    const Essence_Copy& vc3_essence = Essence_Of(vc3, 0x15010501);
    EXPECT_EQ(vc3_essence.Choice.Kind, Kind::Vc3);
    EXPECT_FALSE(vc3_essence.Choice.Stand_In);
    const Mxf_Records jpeg2000 = Run_Mxf(File_With(Set_Cdci_Descriptor, Hex("060E2B34 04010107 04010202 03010100"), {}, {0x15010501})).Records;
    EXPECT_EQ(Essence_Of(jpeg2000, 0x15010501).Choice.Kind, Kind::Jpeg);
    EXPECT_FALSE(Essence_Of(jpeg2000, 0x15010501).Choice.Stand_In);
    const Mxf_Records ac3 = Run_Mxf(File_With(Set_Sound_Descriptor, Hex("060E2B34 04010101 04020202 03020100"), {}, {0x16010501})).Records;
    EXPECT_EQ(Essence_Of(ac3, 0x16010501).Choice.Kind, Kind::Ac3);
    EXPECT_FALSE(Essence_Of(ac3, 0x16010501).Choice.Stand_In);
    const Mxf_Records mpega = Run_Mxf(File_With(Set_Sound_Descriptor, Hex("060E2B34 04010101 04020202 03020500"), {}, {0x16010501})).Records;
    const Essence_Copy& mpega_essence = Essence_Of(mpega, 0x16010501);
    EXPECT_EQ(mpega_essence.Choice.Kind, Kind::Mpega);
    EXPECT_FALSE(mpega_essence.Choice.Stand_In);
    EXPECT_EQ(mpega.Streams_Countdown, 1); // no MPEG audio in the file: nothing is described
    // A picture item of element type 06 records its wrapping; a JPEG essence its scan.
    const Mxf_Records clip = Run_Mxf(File_With(Set_Cdci_Descriptor, {}, {}, {0x15010601})).Records;
    EXPECT_EQ(Essence_Of(clip, 0x15010601).Infos.at("Format_Settings_Wrapping").Encode_Utf8(), "Clip");
    const Bytes interlaced_jpeg = File_With(Set_Cdci_Descriptor, {}, Hex("060E2B34 04010107 0D010301 020C0100"), {0x15010801},
                                            Local_Set().U8(0x320C, 1));
    const Essence_Copy& jpeg = Essence_Of(Run_Mxf(interlaced_jpeg).Records, 0x15010801);
    EXPECT_TRUE(jpeg.Choice.Video_Kind);
    EXPECT_TRUE(jpeg.Choice.Interlaced);
}

TEST(Mxf_Choice, PcmSettings)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes file = File_With(Set_Wave_Descriptor, {}, Hex("060E2B34 04010101 0D010301 02060100"), {0x16010101},
                                 Local_Set().U16(0x3D0A, 4).Rational(0x3D03, 48000, 1).U32(0x3D07, 2));
    const Essence_Copy& pcm = Essence_Of(Run_Mxf(file).Records, 0x16010101);
    EXPECT_EQ(pcm.Choice.Kind, Kind::Pcm);
    EXPECT_EQ(pcm.Choice.Block_Align, 4u);
    EXPECT_EQ(pcm.Choice.Sampling_Rate, 48000u);
    EXPECT_EQ(pcm.Choice.Channel_Count, 2u);
    EXPECT_EQ(pcm.Choice.Byte_Order, 'L');
    EXPECT_FALSE(pcm.Choice.Unpacketize);
    const Essence_Copy& cut = Essence_Of(
        Run_Mxf(file, [](QuorvintaLib::Options_PerFile& c) { c.Write_Demux_Unpacketize(true); }).Records, 0x16010101);
    EXPECT_TRUE(cut.Choice.Unpacketize);

    const Bytes d10 = File_With(Set_Sound_Descriptor, Hex("060E2B34 04010101 04020201 7E000000"),
                                Hex("060E2B34 04010101 0D010301 02010101"), {0x06011001}, Local_Set().U32(0x3D01, 24));
    const Essence_Copy& d10_sound = Essence_Of(Run_Mxf(d10).Records, 0x06011001);
    EXPECT_EQ(d10_sound.Choice.Kind, Kind::Pcm); // the PCM coding label comes first
    EXPECT_EQ(d10_sound.Choice.Byte_Order, 'B');
    const Bytes d10_key = File_With(Set_Sound_Descriptor, {}, {}, {0x06011001}, Local_Set().U32(0x3D01, 24));
    const Essence_Copy& by_key = Essence_Of(Run_Mxf(d10_key).Records, 0x06011001);
    EXPECT_EQ(by_key.Choice.Kind, Kind::D10_Audio);
    EXPECT_TRUE(by_key.Choice.Element_Mode);
    EXPECT_EQ(by_key.Choice.Quantization_Bits, 24u);
}

TEST(Mxf_Choice, ChannelPairs)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f); // the whole body, not the tail rules
    const Bytes mono_bwf = Hex("060E2B34 04010101 0D010301 02060100");
    struct Case {
        const char* What;
        std::vector<std::uint32_t> Tracks;
        std::uint16_t Block_Align;
        std::vector<Kind> Kinds;
        std::vector<int> Positions;
        std::uint32_t Bytes_Per_Sample;
        bool From_One;
    } cases[] = {
        {"1 2 3 4", {0x16010101, 0x16010102, 0x16010103, 0x16010104}, 6,
         {Kind::ChannelGrouping, Kind::ChannelGrouping, Kind::ChannelGrouping, Kind::ChannelGrouping}, {0, 1, 0, 1}, 3, true},
        {"0 1", {0x16010100, 0x16010101}, 4, {Kind::ChannelGrouping, Kind::ChannelGrouping}, {0, 1}, 4, false},
        // Numbered from one, the first essence is a second channel without an open pair.
        {"2 3", {0x16010102, 0x16010103}, 2, {Kind::Pcm, Kind::ChannelGrouping}, {-1, 0}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Mxf_Records r = Run_Mxf(File_With(Set_Wave_Descriptor, {}, mono_bwf, c.Tracks,
                                                Local_Set().U32(0x3D07, 1).U16(0x3D0A, c.Block_Align)))
                                  .Records;
        EXPECT_EQ(r.Element_Numbers_From_One, c.From_One);
        for (std::size_t i = 0; i < c.Tracks.size(); ++i) {
            const Essence_Copy& e = Essence_Of(r, c.Tracks[i]);
            EXPECT_EQ(e.Choice.Kind, c.Kinds[i]) << i;
            if (c.Positions[i] < 0)
                continue;
            EXPECT_EQ(e.Choice.Channel_Position, c.Positions[i]) << i;
            EXPECT_EQ(e.Choice.Group_Channels, 2) << i;
            EXPECT_EQ(e.Choice.Bytes_Per_Channel_Sample, c.Bytes_Per_Sample) << i;
            EXPECT_EQ(e.Choice.Group_First_Track, c.Positions[i] == 1 ? c.Tracks[i] - 1 : 0xFFFFFFFF) << i;
        }
    }
}

TEST(Mxf_Choice, AncillaryParserSharedAndDataWithoutParser)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f); // the whole body, not the tail rules
    // Two ancillary essences (element type 02) share one parser; VBI-like data of type
    // 08 to 0A gets none, and a system item of a generic container gets a File_Mxf.
    const Bytes file = File_With(Set_Cdci_Descriptor, {}, {}, {0x17010201, 0x17010202, 0x17010801, 0x17010A01, 0x14010101});
    const Mxf_Records r = Run_Mxf(file).Records;
    const Essence_Copy& first = Essence_Of(r, 0x17010201);
    const Essence_Copy& second = Essence_Of(r, 0x17010202);
    EXPECT_EQ(first.Choice.Kind, Kind::Ancillary);
    EXPECT_EQ(second.Choice.Kind, Kind::Ancillary);
    EXPECT_TRUE(first.Parser_Address != nullptr && first.Parser_Address == second.Parser_Address);
    EXPECT_FALSE(Essence_Of(r, 0x17010801).Has_Parser);
    EXPECT_FALSE(Essence_Of(r, 0x17010A01).Has_Parser);
    const Essence_Copy& system = Essence_Of(r, 0x14010101);
    EXPECT_EQ(system.Choice.Kind, Kind::Mxf);
    EXPECT_FALSE(system.Choice.Stand_In);
}
