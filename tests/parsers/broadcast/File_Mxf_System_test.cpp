// Content-package system items, the system scheme time codes, the DMS-1 language and the
// measure of the system item before each edit unit's essence.
#include "parsers/broadcast/Mxf_Test_Support.h"

using namespace MxfTest;

namespace {

const Bytes Any_Label = Hex("060E2B34 01010101 0D010301 04010200");

// A system item element with one item of tag 0x88 holding two BER-framed values.
Bytes System_Item_Element()
{
    const Bytes item_value = Concat({Any_Label, Ber(3), Bytes(3, 0x42), Hex("83 000001"), Bytes(1, 0x43)});
    return Klv(System_Item_Element_Key(), Concat({U8(0x88), U16(item_value.size()), item_value}));
}

struct Content_Package_File {
    Bytes Input;
    std::uint64_t System_Item = 0; // bytes from the end of the metadata and index to the essence
};

// A header partition whose body offset lies past its system items (the case in which
// they are measured), header metadata, then an index segment, then two content
// packages: system metadata pack, system item element, fill, essence.
Content_Package_File Make_Content_Package_File(std::uint64_t body_offset)
{
    const Bytes metadata = Set(Set_Timeline_Track, Local_Set().Uid(0x3C0A, 1).U32(0x4801, 2).U32(0x4804, 0x15010500));
    const Bytes segment = Klv(Index_Key(), Local_Set().Uid(0x3C0A, 2).U32(0x3F05, 400).Rational(0x3F0B, 25, 1).Value());
    const Bytes system_item = Concat({System_Metadata_Pack(0x04, 10, 0, 0, 12), System_Item_Element(), Fill_Item(9)});
    const Bytes essence = Klv(Essence_Key(0x15010500), Bytes(100, 0x10));
    Partition_Fields header;
    header.Header_Byte_Count = metadata.size();
    header.Index_Byte_Count = segment.size();
    header.Body_Offset = body_offset;
    Mxf_File file;
    file.Add(Partition_Pack(Partition_Kind::Header, 4, header));
    file.Add(metadata);
    file.Add(segment);
    file.Add(system_item);
    file.Add(essence);
    file.Add(System_Metadata_Pack(0x04, 11, 0, 0, 0));
    file.Add(System_Item_Element());
    file.Add(essence);
    file.Add(Random_Index_Pack({{0, 0}}));
    return {file.Content(), system_item.size()};
}

} // namespace

// The system item is counted from the end of the partition's header metadata and of its
// index, up to the first key that is neither a system item nor fill.
TEST(Mxf_System, SystemItemSizeStartsAfterTheIndex)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Content_Package_File file = Make_Content_Package_File(100000);
    const Mxf_Records r = Run_Mxf(file.Input).Records;
    EXPECT_FALSE(r.No_System_Item);
    EXPECT_EQ(r.System_Item_Size, file.System_Item);
    EXPECT_EQ(r.SDTI_Start_Ms, 36000480); // 10:00:00:12 at 25 frames a second; the second pack leaves it
    ASSERT_EQ(r.Index_Segments.size(), 1u);
    EXPECT_EQ(r.Index_Segments[0].EditUnitByteCount, 400u);
}

TEST(Mxf_System, NoSystemItemMeasuredPastTheBodyOffset)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Mxf_Records r = Run_Mxf(Make_Content_Package_File(0).Input).Records;
    EXPECT_TRUE(r.No_System_Item);
    EXPECT_EQ(r.System_Item_Size, 0u);
    EXPECT_EQ(r.SDTI_Start_Ms, 36000480);
}

TEST(Mxf_System, SystemMetadataPackTimeCode)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        std::uint8_t Rate_Byte;
        std::int64_t Ms;
    } cases[] = {
        {0x04, 36000480}, // code 2: 25 frames a second
        {0x05, 36000480}, // 25 / 1.001: 480.48, rounded
        {0x06, 36000400}, // code 3: 30
        {0x00, 36000000}, // code 0: no rate, the frames do not count
        {0x1A, 36000000}, // code 13: unknown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Rate_Byte));
        const Bytes body = Concat({System_Metadata_Pack(c.Rate_Byte, 10, 0, 0, 12), System_Metadata_Pack(0x04, 1, 0, 0, 0)});
        EXPECT_EQ(Run_Mxf(Minimal_File({}, body)).Records.SDTI_Start_Ms, c.Ms);
    }
}

// ffmpeg writes the pack of fixed size (7 + 16 + 17 + 17 bytes) with the creation-stamp
// bit clear and that stamp zero: read by the bitmap, the zero stamp was taken for the
// user stamp. A pack of another size is read by its bitmap.
TEST(Mxf_System, FixedSizePackHasItsUserStampAtItsPlace)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes label = Hex("060E2B34 04010103 0D010301 027F0100");
    const Bytes user_stamp = Concat({U8(0x81), Hex("12 00 00 10"), Bytes(4, 0), Bytes(8, 0)}); // 10:00:00:12
    const Bytes creation_stamp = Bytes(17, 0);
    struct Case {
        const char* Name;
        Bytes Value;
    } cases[] = {
        {"fixed, creation bit clear", Concat({U8(0x5C), U8(0x04), U8(0), U16(0), U16(0), label, creation_stamp, user_stamp})},
        {"fixed, both bits", Concat({U8(0x7C), U8(0x04), U8(0), U16(0), U16(0), label, creation_stamp, user_stamp})},
        {"by the bitmap", Concat({U8(0x50), U8(0x04), U8(0), U16(0), U16(0), label, user_stamp})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes body = Klv(System_Metadata_Pack_Key(), c.Value);
        EXPECT_EQ(Run_Mxf(Minimal_File({}, body)).Records.SDTI_Start_Ms, 36000480);
    }
}

TEST(Mxf_System, SystemSchemeTimeCodesWithoutFrames)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // 01:02:03:04 and 05:00:00:00 in BCD, then 4 bytes of binary groups each.
    const Bytes array = Concat({U32(2), U32(8), Hex("04 03 02 01 00000000"), Hex("00 00 00 05 00000000")});
    const Bytes set = Klv(System_Scheme_Key(), Local_Set().Uid(0x3C0A, 1).Item(0x0102, array).Value());
    EXPECT_EQ(Run_Mxf(Minimal_File({}, set)).Records.SystemScheme1_Start_Ms, 3723000);
}

TEST(Mxf_System, Dms1LanguageThroughThePrimer)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes language_label = Hex("060E2B34 01010107 03010102 03110000");
    const Bytes primer = Primer_Pack({{0x8010, language_label}, {0x8011, Any_Label}});
    struct Case {
        const char* Name;
        std::uint16_t Tag;
        const char* Language;
    } cases[] = {
        {"the language label", 0x8010, "fre"},
        {"another label", 0x8011, ""},
        {"a tag missing from the primer", 0x8012, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes framework =
            Klv(Dms1_Framework_Key(), Local_Set().Uid(0x3C0A, 4).Item(c.Tag, Hex("66 72 65")).Value());
        const Mxf_Records r = Run_Mxf(Minimal_File(Concat({primer, framework}))).Records;
        const auto found = r.Dms1_Frameworks.find(Uid_Value(4));
        EXPECT_EQ(found == r.Dms1_Frameworks.end() ? std::string() : found->second.Language.Encode_Utf8(), c.Language);
    }
}
