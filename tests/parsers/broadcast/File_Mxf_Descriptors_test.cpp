// The essence descriptor sets into File_Mxf's descriptor records: picture geometry and
// scan type in either order, rates and durations, aspect ratio, colour spaces, the MPEG-2
// properties through the primer, sound formats and byte rates, data and multiple
// descriptors, and the count of streams to fill. Every input is fed in every split.
#include "parsers/broadcast/Mxf_Test_Support.h"

using namespace MxfTest;

namespace {

// The CDCI and sound descriptor kinds used below are not declared here: they come with the shared
// test header, as do the set builders.
constexpr std::uint8_t Set_Rgba_Descriptor = 0x29;
constexpr std::uint8_t Set_Multiple_Descriptor = 0x44;
constexpr std::uint8_t Set_Aes3_Descriptor = 0x47;
constexpr std::uint8_t Set_Wave_Descriptor = 0x48;
constexpr std::uint8_t Set_Mpeg2_Descriptor = 0x51;
constexpr std::uint8_t Set_Anc_Descriptor = 0x5C;

// Puts the metadata into the smallest file the helpers build, parses it and keeps the parser's
// records alone. Each call is a fresh parse, so no descriptor or stream count carries over from
// one case to the next.
Mxf_Records Records_Of(const Bytes& metadata) { return Run_Mxf(Minimal_File(metadata)).Records; }

// The one descriptor of a file whose metadata hold `set` (with InstanceUID 1 first).
File_Mxf::Descriptor Descriptor_Of(std::uint8_t kind, Local_Set properties, std::int32_t* countdown = nullptr)
{
    // The InstanceUID must come first: the stream count looks at a set when that property is read,
    // and a coding label read earlier changes the result (see StreamsToFill). The caller's
    // properties follow in the order they were added, which the either-order cases rely on.
    const Mxf_Records r = Records_Of(Set(kind, Local_Set().Uid(0x3C0A, 1).Raw(properties.Value())));
    EXPECT_EQ(r.Descriptors.size(), 1u);
    if (countdown)
        *countdown = r.Streams_Countdown;
    // ASSERT_EQ cannot be used in a function that returns a value, so the size check above does
    // not stop here. An empty map therefore gives a default descriptor, and the caller's
    // expectations fail instead of begin() being dereferenced.
    return r.Descriptors.empty() ? File_Mxf::Descriptor{} : r.Descriptors.begin()->second;
}

// A name that was never filled reads as "(none)", so an expectation can demand that the parser
// left an entry out.
std::string Info(const File_Mxf::Descriptor& d, const char* name)
{
    const auto it = d.Infos.find(name);
    return it == d.Infos.end() ? "(none)" : it->second.Encode_Utf8();
}

} // namespace

// An interlaced layout means the set gives the height of one field, so both heights are doubled:
// 288 becomes 576, and 240 becomes 480 for layout 255. The result must not depend on whether the
// height or the layout is read first, since a set may hold its properties in any order.
TEST(Mxf_Descriptors, HeightsAndFrameLayoutInEitherOrder)
{
    struct Case {
        const char* What;
        Local_Set Properties;
        std::uint32_t Height;
        // 0xFFFFFFFF is what the field holds when the set has no 0x3208; the doubling must leave
        // that value as it is.
        std::uint32_t Display_Height;
        const char* Scan;
    } cases[] = {
        {"stored then interlaced", Local_Set().U32(0x3202, 288).U32(0x3208, 288).U8(0x320C, 1), 576, 576, "Interlaced"},
        {"interlaced then stored", Local_Set().U8(0x320C, 1).U32(0x3202, 288).U32(0x3208, 288), 576, 576, "Interlaced"},
        {"layout 3", Local_Set().U32(0x3202, 288).U8(0x320C, 3), 288, 0xFFFFFFFF, "Progressive"},
        {"layout 255", Local_Set().U8(0x320C, 255).U32(0x3202, 240), 480, 0xFFFFFFFF, "Interlaced"},
        // A second layout replaces the scan type and doubles nothing again.
        {"twice", Local_Set().U32(0x3202, 288).U8(0x320C, 1).U8(0x320C, 4), 576, 0xFFFFFFFF, "Interlaced"},
        {"then progressive", Local_Set().U32(0x3202, 288).U8(0x320C, 1).U8(0x320C, 0), 576, 0xFFFFFFFF, "Progressive"},
        // The sampled height replaces the stored one, not the other way round.
        {"stored then sampled", Local_Set().U32(0x3202, 576).U32(0x3204, 288), 288, 0xFFFFFFFF, "(none)"},
        {"sampled then stored", Local_Set().U32(0x3204, 288).U32(0x3202, 576), 288, 0xFFFFFFFF, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const File_Mxf::Descriptor d = Descriptor_Of(Set_Cdci_Descriptor, c.Properties);
        EXPECT_EQ(d.Height, c.Height);
        EXPECT_EQ(d.Height_Display, c.Display_Height);
        EXPECT_EQ(Info(d, "ScanType"), c.Scan);
    }
}

TEST(Mxf_Descriptors, RatesDurationsAndAspectRatio)
{
    // Duration needs both properties, so it can be computed only when the second of them arrives,
    // whichever that is: 250 edit units at 25 per second are 10 seconds, filled as 10000
    // milliseconds.
    const File_Mxf::Descriptor rate_first =
        Descriptor_Of(Set_Cdci_Descriptor, Local_Set().Rational(0x3001, 25, 1).U64(0x3002, 250).Rational(0x320E, 16, 9));
    const File_Mxf::Descriptor duration_first =
        Descriptor_Of(Set_Cdci_Descriptor, Local_Set().U64(0x3002, 250).Rational(0x3001, 25, 1));
    for (const File_Mxf::Descriptor* d : {&rate_first, &duration_first}) {
        EXPECT_EQ(Info(*d, "FrameRate"), "25.000");
        EXPECT_EQ(Info(*d, "Duration"), "10000");
        EXPECT_EQ(d->SampleRate, 25.0);
        EXPECT_EQ(d->ContainerDuration, 250u);
    }
    EXPECT_EQ(Info(rate_first, "DisplayAspectRatio"), "1.778");
    // The text entry is rounded to three decimals while the field keeps the full quotient.
    EXPECT_DOUBLE_EQ(rate_first.DisplayAspectRatio, 16.0 / 9.0);

    // Zero denominators must not reach a division. The rate of 0/0 is still reported, as 0.000,
    // but the 250 units already read give no duration, and the 0/0 aspect ratio leaves both its
    // entry and its field unset.
    const File_Mxf::Descriptor zero =
        Descriptor_Of(Set_Cdci_Descriptor, Local_Set().U64(0x3002, 250).Rational(0x3001, 0, 0).Rational(0x320E, 0, 0));
    EXPECT_EQ(Info(zero, "FrameRate"), "0.000");
    EXPECT_EQ(Info(zero, "Duration"), "(none)");
    EXPECT_EQ(Info(zero, "DisplayAspectRatio"), "(none)");
    EXPECT_EQ(zero.DisplayAspectRatio, 0.0);
}

TEST(Mxf_Descriptors, ColourSpacesSubsamplingAndLabels)
{
    const File_Mxf::Descriptor cdci = Descriptor_Of(
        Set_Cdci_Descriptor,
        Local_Set()
            .Item(0x3201, Hex("060E2B34 0401010A 04010202 02020200"))
            .Item(0x3004, Hex("060E2B34 04010101 0D010301 02020102"))
            .U32(0x3301, 10)
            .U32(0x3302, 2)
            .U32(0x3308, 2));
    EXPECT_EQ(Info(cdci, "ColorSpace"), "YUV");
    // Made from two properties together: 2 in 0x3302 and 2 in 0x3308 give 4:2:0.
    EXPECT_EQ(Info(cdci, "ChromaSubsampling"), "4:2:0");
    EXPECT_EQ(Info(cdci, "BitDepth"), "10");
    EXPECT_EQ(Info(cdci, "Format"), "DV");
    EXPECT_EQ(Info(cdci, "Format_Version"), "");
    EXPECT_EQ(Info(cdci, "Format_Settings_Wrapping"), "Clip");
    EXPECT_EQ(cdci.StreamKind, QuorvintaLib::Stream_Video);

    // Only a width is given, so the RGB below can come from nothing but the kind of the set.
    const File_Mxf::Descriptor rgba = Descriptor_Of(Set_Rgba_Descriptor, Local_Set().U32(0x3203, 1920));
    EXPECT_EQ(Info(rgba, "ColorSpace"), "RGB");
    EXPECT_EQ(rgba.Width, 1920u);
}

TEST(Mxf_Descriptors, Mpeg2PropertiesThroughThePrimer)
{
    // Builds a 16-byte label: 13 fixed bytes, the byte that tells the properties apart, and two
    // zero bytes.
    auto mpeg2 = [](std::uint8_t property) { return Concat({Hex("060E2B34 01010105 04010602 01"), U8(property), U16(0)}); };
    // The tags from 0x8004 on have no fixed meaning; the primer ties each to its label, so it has
    // to precede the set that uses them. The label of 0x800A differs from the other four, and its
    // value must not disturb theirs.
    const Bytes primer = Primer_Pack({{0x8004, mpeg2(0x04)}, {0x8007, mpeg2(0x0A)}, {0x8008, mpeg2(0x09)},
                                      {0x8009, mpeg2(0x0B)}, {0x800A, Hex("060E2B34 01010105 04010602 01990000")}});
    // The byte splits into a profile, bits 4 to 6, and a level, the low four bits. 0x48 is profile
    // 4 and level 8, Main@Main; 0xC8 differs only in the top bit, which is ignored. Values without
    // a name are shown as numbers, so 0x6B gives 6@11. A zero in either half, as in 0x08 or 0x40,
    // gives no profile at all.
    struct Case {
        std::uint8_t Profile_And_Level;
        const char* Profile;
    } cases[] = {{0x48, "Main@Main"}, {0x14, "High@High"}, {0xC8, "Main@Main"}, {0x56, "Simple@High 1440"},
                 {0x6B, "6@11"},      {0x08, "(none)"},    {0x40, "(none)"}};
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(int(c.Profile_And_Level));
        const Mxf_Records r = Records_Of(Concat(
            {primer, Set(Set_Mpeg2_Descriptor, Local_Set()
                                                   .Uid(0x3C0A, 1)
                                                   .U32(0x3202, 288)
                                                   .U8(0x8004, 2)
                                                   .U8(0x8007, c.Profile_And_Level)
                                                   .U16(0x8008, 2)
                                                   .U32(0x8009, 50000000)
                                                   .U32(0x800A, 7))}));
        // Stops the test before begin() is dereferenced on an empty map.
        ASSERT_EQ(r.Descriptors.size(), 1u);
        const File_Mxf::Descriptor& d = r.Descriptors.begin()->second;
        EXPECT_EQ(Info(d, "Format_Profile"), c.Profile);
        EXPECT_EQ(Info(d, "ScanType"), "Interlaced"); // CodedContentType 2
        // The set holds no 0x320C, so it is the interlaced content type that doubles the stored
        // 288.
        EXPECT_EQ(d.Height, 576u);
        // Follows from the 2 given under 0x8008.
        EXPECT_TRUE(d.Has_B_Frames);
        EXPECT_EQ(Info(d, "BitRate"), "50000000");
        EXPECT_EQ(Info(d, "ColorSpace"), "YUV"); // the tags the primer does not hold are CDCI's
    }
}

TEST(Mxf_Descriptors, SoundProperties)
{
    // The byte rate given is taken as it is, not recomputed: 48000 samples of 6 bytes would make
    // 288000, yet 192000 is kept. BitRate is that value in bits, 192000 * 8 = 1536000.
    const File_Mxf::Descriptor wave = Descriptor_Of(Set_Wave_Descriptor, Local_Set()
                                                                             .U32(0x3D01, 24)
                                                                             .Rational(0x3D03, 48000, 1)
                                                                             .U32(0x3D07, 2)
                                                                             .U32(0x3D09, 192000)
                                                                             .U16(0x3D0A, 6)
                                                                             .Item(0x3D31, Bytes(33, 0)));
    EXPECT_EQ(wave.QuantizationBits, 24u);
    EXPECT_EQ(Info(wave, "BitDepth"), "24");
    EXPECT_EQ(Info(wave, "SamplingRate"), "48000");
    EXPECT_EQ(wave.ChannelCount, 2u);
    EXPECT_EQ(Info(wave, "Channel(s)"), "2");
    EXPECT_EQ(wave.Byte_Rate, 192000u);
    EXPECT_EQ(Info(wave, "BitRate"), "1536000");
    EXPECT_EQ(wave.BlockAlign, 6);
    EXPECT_EQ(wave.StreamKind, QuorvintaLib::Stream_Audio);

    // A bit depth of 0 counts as not given: the field reads 255 and no BitDepth is filled. A
    // sampling rate with a zero denominator is reported as 0 instead of being divided.
    const File_Mxf::Descriptor zero =
        Descriptor_Of(Set_Sound_Descriptor, Local_Set().U32(0x3D01, 0).Rational(0x3D03, 48000, 0));
    EXPECT_EQ(zero.QuantizationBits, 255u);
    EXPECT_EQ(Info(zero, "BitDepth"), "(none)");
    EXPECT_EQ(Info(zero, "SamplingRate"), "0");

    const File_Mxf::Descriptor big = Descriptor_Of(
        Set_Aes3_Descriptor, Local_Set().Item(0x3D06, Hex("060E2B34 04010101 04020201 7E000000")).Item(0x3D10, Bytes(4)));
    EXPECT_EQ(Info(big, "Format"), "PCM");
    EXPECT_EQ(Info(big, "Format_Settings_Endianness"), "Big");
    // This label differs from the one above in a single byte, 7F for 7E, and yields no endianness
    // entry, not even a "Little" one.
    const File_Mxf::Descriptor little =
        Descriptor_Of(Set_Sound_Descriptor, Local_Set().Item(0x3D06, Hex("060E2B34 04010101 04020201 7F000000")));
    EXPECT_EQ(Info(little, "Format_Settings_Endianness"), "(none)");
}

TEST(Mxf_Descriptors, ChannelStatusLongerThanTheElementIsUntrusted)
{
    // The set's last property claims 200 bytes where 4 are left: the property is not
    // passed over into whatever follows; the element is distrusted and ends there.
    const Mxf_Records r = Records_Of(
        Set(Set_Aes3_Descriptor, Local_Set().Uid(0x3C0A, 1).U16(0x3D0A, 4).Item_Declared(0x3D10, 200, Bytes(4, 0))));
    ASSERT_EQ(r.Descriptors.size(), 1u);
    // What was read before the overlong property is kept.
    EXPECT_EQ(r.Descriptors.begin()->second.BlockAlign, 4);
    EXPECT_TRUE(r.Header_End_Reached); // the file goes on after the set
}

TEST(Mxf_Descriptors, MultipleAndDataDescriptors)
{
    const Mxf_Records r = Records_Of(Concat({
        Set(Set_Multiple_Descriptor, Local_Set().Uid(0x3C0A, 1).Uid_Batch(0x3F01, {2, 3})),
        Set(Set_Anc_Descriptor, Local_Set().Uid(0x3C0A, 2).U32(0x3006, 4)),
        Set(Set_Anc_Descriptor, Local_Set().Uid(0x3C0A, 3).U32(0x3006, 5)),
    }));
    // The lookups below use at(), which throws on a missing key, so the test must end here if a
    // set was lost.
    ASSERT_EQ(r.Descriptors.size(), 3u);
    // The references are stored as UIDs in the order of the batch; the sets they name come later
    // in the metadata, so they cannot be resolved while this one is read.
    EXPECT_EQ(r.Descriptors.at(Uid_Value(1)).SubDescriptors, (std::vector<Unsigned128>{Uid_Value(2), Uid_Value(3)}));
    EXPECT_EQ(r.Descriptors.at(Uid_Value(1)).StreamKind, QuorvintaLib::Stream_None);
    for (std::uint64_t uid : {2, 3}) {
        EXPECT_EQ(r.Descriptors.at(Uid_Value(uid)).Data_Kind, 7u);
        // An ANC descriptor is told by its Data_Kind; its stream kind stays None although it is
        // counted as a stream below.
        EXPECT_EQ(r.Descriptors.at(Uid_Value(uid)).StreamKind, QuorvintaLib::Stream_None);
    }
    EXPECT_EQ(r.Descriptors.at(Uid_Value(3)).LinkedTrackID, 5u);
    EXPECT_EQ(r.Streams_Countdown, 2); // the two ANC descriptors; the multiple one counts none
}

TEST(Mxf_Descriptors, StreamsToFill)
{
    // The countdown stays at -1 until a stream is counted, and the first one makes it 1, not 0.
    // Sets are told apart by InstanceUID, so a repeated UID adds nothing while UIDs 1 and 2 give
    // 2.
    struct Case {
        const char* What;
        Bytes Metadata;
        std::int32_t Countdown;
    } cases[] = {
        {"none", {}, -1},
        {"picture, InstanceUID first", Set(Set_Cdci_Descriptor, Local_Set().Uid(0x3C0A, 1).U32(0x3203, 720)), 1},
        // The coding label makes it video before the count looks: no stream is counted.
        {"picture, coding first",
         Set(Set_Cdci_Descriptor, Local_Set().Item(0x3201, Hex("060E2B34 0401010A 04010202 02020200")).Uid(0x3C0A, 1)),
         -1},
        {"sound", Set(Set_Sound_Descriptor, Local_Set().Uid(0x3C0A, 1)), 1},
        // The same set twice (header and footer metadata): one stream.
        {"same set twice",
         Concat({Set(Set_Cdci_Descriptor, Local_Set().Uid(0x3C0A, 1)), Set(Set_Cdci_Descriptor, Local_Set().Uid(0x3C0A, 1))}),
         1},
        {"picture and sound",
         Concat({Set(Set_Cdci_Descriptor, Local_Set().Uid(0x3C0A, 1)), Set(Set_Wave_Descriptor, Local_Set().Uid(0x3C0A, 2))}),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Records_Of(c.Metadata).Streams_Countdown, c.Countdown);
    }
}
