// The descriptor name tables: the edges of each, the registrations with their kinds,
// and the network names that hold an en dash.
#include <gtest/gtest.h>

#include "parsers/mpeg_systems/MpegTs_ProgramRecord.h"
#include "parsers/mpeg_systems/Mpeg_Descriptor_Names.h"

using namespace QuorvintaLib;

// Each genre group has its own look-up function, so a row pairs a function with a value and the
// expected text. The same value means different things by group: 0x0B is "martial sports" for
// sports but "fashion" for arts. The rows next to a gap, such as 0x08 and 0x09 for movies, pin
// where the named values stop.
TEST(Mpeg_Descriptor_Names, Genres)
{
    struct Case {
        // A plain function pointer lets one loop drive the look-ups of all groups, so a function
        // listed here must keep exactly this signature.
        const char* (*Name)(std::uint8_t);
        std::uint8_t Level_2;
        const char* Expected;
    } cases[] = {
        {DvbContent_MovieName, 0x00, "movie/drama"},
        {DvbContent_MovieName, 0x08, "adult movie/drama"},
        {DvbContent_MovieName, 0x09, "reserved for future use"},
        {DvbContent_NewsName, 0x04, "discussion/interview/debate"},
        {DvbContent_ShowName, 0x03, "talk show"},
        {DvbContent_SportsName, 0x0B, "martial sports"},
        {DvbContent_SportsName, 0x0C, "reserved for future use"},
        {DvbContent_SportsName, 0x0F, "user defined"},
        {DvbContent_ChildrenName, 0x05, "cartoons/puppets"},
        {DvbContent_MusicName, 0x06, "ballet"},
        {DvbContent_ArtsName, 0x0B, "fashion"},
        {DvbContent_SocialName, 0x03, "remarkable people"},
        {DvbContent_EducationName, 0x07, "languages"},
        {DvbContent_LeisureName, 0x07, "gardening"},
        {DvbContent_SpecialName, 0x03, "live broadcast"},
        {DvbContent_SpecialName, 0x0E, "reserved for future use"},
        {DvbContent_SpecialName, 0xFF, "user defined"}, // the low nibble counts
    };
    // The cast to int matters for the failure message, since a std::uint8_t would be streamed as a
    // character. The value alone does not identify a row (0x03 is used with three functions), but
    // the expected text does.
    for (const Case& c : cases)
        EXPECT_STREQ(c.Name(c.Level_2), c.Expected) << int(c.Level_2);
}

// The two look-ups answer unnamed values differently: service types give "reserved for future
// use", audio profiles give an empty string.
TEST(Mpeg_Descriptor_Names, ServiceTypesAndAudioProfiles)
{
    EXPECT_STREQ(DvbService_TypeName(0x01), "digital television");
    EXPECT_STREQ(DvbService_TypeName(0x1B), "advanced codec HD NVOD reference");
    EXPECT_STREQ(DvbService_TypeName(0x12), "reserved for future use");
    // 0x80 and 0xFE are both user defined while 0xFF is reserved again, so a test for values from
    // 0x80 upwards without an upper bound would fail here.
    EXPECT_STREQ(DvbService_TypeName(0x80), "user defined");
    EXPECT_STREQ(DvbService_TypeName(0xFE), "user defined");
    EXPECT_STREQ(DvbService_TypeName(0xFF), "reserved for future use");
    EXPECT_STREQ(DvbService_TypeName(0x00), "reserved for future use");

    EXPECT_STREQ(Mpeg4Audio_ProfileLevelName(0x10), "Main@L1");
    EXPECT_STREQ(Mpeg4Audio_ProfileLevelName(0x2A), "Synthesis@L3");
    // One past "Synthesis@L3" (0x2A) there is no name. EXPECT_STREQ tells a null pointer from "",
    // so the look-up has to return an empty string here, not null.
    EXPECT_STREQ(Mpeg4Audio_ProfileLevelName(0x2B), "");
    EXPECT_STREQ(Mpeg4Audio_ProfileLevelName(0x37), "High quality audio@L8");
    EXPECT_STREQ(Mpeg4Audio_ProfileLevelName(0x4D), "Mobile audio internetworking@L6");
    EXPECT_STREQ(Mpeg4Audio_ProfileLevelName(0x53), "LC@L4");
    EXPECT_STREQ(Mpeg4Audio_ProfileLevelName(0x58), "HE-AAC@L2 / LC@L2");
    // One value can stand for several profiles, joined by " / " in a single string. The next
    // value, 0x64, already has no name.
    EXPECT_STREQ(Mpeg4Audio_ProfileLevelName(0x63), "HE-AACv2@L5 / HE-AAC@L5 / LC@L5");
    EXPECT_STREQ(Mpeg4Audio_ProfileLevelName(0x64), "");
}

// Name and kind come from separate look-ups and need not go together: "CUEI" has a name but
// Stream_None, while "DTS4" has neither, although "DTS1" to "DTS3" are known.
TEST(Mpeg_Descriptor_Names, Registrations)
{
    struct Case {
        const char* Code;
        const char* Name;
        StreamCategory Kind;
    } cases[] = {
        {"AC-3", "AC-3", Stream_Audio},
        {"BSSD", "PCM", Stream_Audio},
        {"DTS1", "DTS", Stream_Audio},
        {"DTS2", "DTS", Stream_Audio},
        {"DTS3", "DTS", Stream_Audio},
        {"DTS4", "", Stream_None},
        {"VC-1", "VC-1", Stream_Video},
        {"CUEI", "SCTE 35 2003 - Digital Program Insertion Cueing Message for Cable", Stream_None},
        {"GA94", "ATSC - Terrestrial", Stream_None},
        {"S14A", "ATSC - Satellite", Stream_None},
        {"SCTE", "SCTE 54 2003 - DV Service Multiplex and Transport System for Cable Television", Stream_None},
        {"HDMV", "Blu-ray", Stream_None},
        {"KLVA", "KLV", Stream_None},
        {"MANZ", "Manzanita Systems", Stream_None},
        {"TSHV", "DV", Stream_None},
    };
    for (const Case& c : cases) {
        // Packs the four characters with the first in the highest byte, so "AC-3" becomes
        // 0x41432D33. Each char goes through std::uint8_t first, because a negative char would
        // otherwise be sign-extended over the higher bytes.
        const std::uint32_t code = std::uint32_t(std::uint8_t(c.Code[0])) << 24 | std::uint32_t(std::uint8_t(c.Code[1])) << 16
                                   | std::uint32_t(std::uint8_t(c.Code[2])) << 8 | std::uint8_t(c.Code[3]);
        EXPECT_STREQ(Registration_FormatName(code), c.Name) << c.Code;
        EXPECT_EQ(Registration_StreamKind(code), c.Kind) << c.Code;
    }
    // Zero cannot be written as four printable characters, so it is checked outside the table; it
    // answers as an unknown code does.
    EXPECT_STREQ(Registration_FormatName(0), "");
    EXPECT_EQ(Registration_StreamKind(0), Stream_None);
}

TEST(Mpeg_Descriptor_Names, Networks)
{
    // The dash of four names is U+2013, as the UTF-8 decoding of the network
    // information expects.
    EXPECT_STREQ(DvbNetwork_Name(0x0031), "Hispasat \xE2\x80\x93 VIA DIGITAL");
    EXPECT_STREQ(DvbNetwork_Name(0x0040), "HPT \xE2\x80\x93 Croatian Post and Telecommunications");
    EXPECT_STREQ(DvbNetwork_Name(0x0050), "HRT \xE2\x80\x93 Croatian Radio and Television");
    // The space after \x93 also ends the hex escape; a digit directly behind it would be read as
    // part of the escape.
    EXPECT_STREQ(DvbNetwork_Name(0x00BA), "Satellite Express \xE2\x80\x93 6 (80'E)");
    EXPECT_STREQ(DvbNetwork_Name(0x0001), "Astra Satellite Network 19,2'E");
    EXPECT_STREQ(DvbNetwork_Name(0x0003), "Astra 1");
    // Both ends of the numbered Astra names fit the id minus 2: 0x0003 gives 1, and 0x0019 (25)
    // gives 23.
    EXPECT_STREQ(DvbNetwork_Name(0x0019), "Astra 23");
    EXPECT_STREQ(DvbNetwork_Name(0x0026), "Hispasat Network 6");
    // The Hispasat numbers do not follow the ids with one offset: 0x0026 is Network 6, yet 0x0032,
    // twelve ids later, is Network 7.
    EXPECT_STREQ(DvbNetwork_Name(0x0032), "Hispasat Network 7");
    EXPECT_STREQ(DvbNetwork_Name(0x0034), "Hispasat Network 9");
    EXPECT_STREQ(DvbNetwork_Name(0x0036), "");
    EXPECT_STREQ(DvbNetwork_Name(0x0046), "1 degree W (Telenor)");
    EXPECT_STREQ(DvbNetwork_Name(0x0047), "1 degree W (Telenor)");
    EXPECT_STREQ(DvbNetwork_Name(0x00CD), "Canal+");
    EXPECT_STREQ(DvbNetwork_Name(0x1008), "Dish Network W Echostar Communications");
    EXPECT_STREQ(DvbNetwork_Name(0xFE00), "TeleDenmark Cable TV");
    EXPECT_STREQ(DvbNetwork_Name(0xFFFF), "");
}

// An id without a name yields "Encrypted", not the empty string the network look-up gives.
TEST(Mpeg_Descriptor_Names, ConditionalAccessSystems)
{
    EXPECT_STREQ(CaSystem_Name(0x0602), "Irdeto");
    EXPECT_STREQ(CaSystem_Name(0x0604), "Irdeto");
    // 0x0603 lies between two Irdeto ids and is still unnamed, so matching on the high byte alone
    // would be wrong.
    EXPECT_STREQ(CaSystem_Name(0x0603), "Encrypted");
    EXPECT_STREQ(CaSystem_Name(0x0100), "Seca Mediaguard 1/2");
    // The two spaces before "or" belong to the expected string, as the comparison is exact.
    EXPECT_STREQ(CaSystem_Name(0x0500), "TPS-Crypt  or Viaccess");
    EXPECT_STREQ(CaSystem_Name(0x1710), "BetaCrypt 2");
    // Same high byte as 0x1710 but another name, so the low byte takes part in the choice.
    EXPECT_STREQ(CaSystem_Name(0x1762), "BetaCrypt 1 or Nagravision");
    EXPECT_STREQ(CaSystem_Name(0x4B13), "PlayReady");
    EXPECT_STREQ(CaSystem_Name(0x5501), "Griffin");
    EXPECT_STREQ(CaSystem_Name(0x0000), "Encrypted");
    EXPECT_STREQ(CaSystem_Name(0xFFFF), "Encrypted");
}
