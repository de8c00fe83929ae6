// The vendor, language and metadata-field look-ups of the MPEG-4 parser.
#include <gtest/gtest.h>

#include "config/Options_Global.h"
#include "parsers/mpeg4/File_Mpeg4.h"
#include "parsers/mpeg4/File_Mpeg4_Names.h"

using namespace QuorvintaLib;

// Known codes give a product or company name; an unknown one comes back as its four characters,
// even when these are all spaces.
TEST(Mpeg4_Names, Vendors)
{
    EXPECT_EQ(Mpeg4_Handler_Vendor_Name(Code4("appl")), u"Apple QuickTime");
    EXPECT_EQ(Mpeg4_Handler_Vendor_Name(Code4("omne")), u"Omneon");
    EXPECT_EQ(Mpeg4_Handler_Vendor_Name(Code4("3IVX")), u"3ivX");
    EXPECT_EQ(Mpeg4_Handler_Vendor_Name(Code4("FFMP")), u"FFMP");
    EXPECT_EQ(Mpeg4_Handler_Vendor_Name(Code4("    ")), u"    ");
}

// Larger codes pack three letters of 5 bits each, counted from 'a' as 1: 0x15C7 is 5, 14, 7, hence
// "eng". Small ones are the old Macintosh language numbers, and one without a known name, such as
// 7, is written as a number. 0x7FFF means unspecified and gives an empty text, with or without the
// padding bit.
TEST(Mpeg4_Names, MediaHeaderLanguages)
{
    struct Case {
        std::uint16_t Code;
        const char16_t* Text;
    } cases[] = {
        {0x55C4, u"und"}, {0x15C7, u"eng"}, {0x9A41, u"fra"}, // bit 15 is padding
        {0, u"en"},       {1, u"fr"},       {2, u"de"},       {6, u"es"},
        {7, u"7"},        {255, u"255"},    {0x7FFF, u""},    {0xFFFF, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mpeg4_Language_Text(c.Code), c.Text) << c.Code;
}

// `Plain` asks for the raw code instead of the field name, which also changes the method: 3
// becomes 1 for the title. An unknown code is its own name with method 1, while "pgap" yields an
// empty name and method 0. The last name needs an explicit length because it begins with zero
// bytes.
TEST(Mpeg4_Names, MetadataFieldsByCode)
{
    struct Case {
        std::uint32_t Code;
        bool Plain;
        std::string Name;
        unsigned Method;
    } cases[] = {
        {0xA96E616D, false, "Title", 3},
        {0xA96E616D, true, "\xA9nam", 1},
        {0xA9415254, false, "Performer", 1},
        {0xA9646179, false, "Recorded_Date", 1},
        {Code4("trkn"), false, "Track", 5},
        {Code4("tool"), false, "Encoded_Application", 3},
        {Code4("aART"), false, "Album/Performer", 2},
        {Code4("pgap"), false, "", 0},
        {Code4("zzzz"), false, "zzzz", 1},
        {0x00000001, false, std::string("\0\0\0\1", 4), 1},
    };
    for (const Case& c : cases) {
        const Mpeg4_Metadata_Field field = Mpeg4_Metadata_Field_Name(c.Code, c.Plain);
        EXPECT_EQ(field.Name, c.Name) << std::hex << c.Code;
        EXPECT_EQ(field.Method, c.Method) << std::hex << c.Code;
    }
}

TEST(Mpeg4_Names, CustomMappingOfTheFormatMp4)
{
    Options_Global& global = Global_Options();
    // The code's four characters in the local code page name the item in the mapping.
    global.Write_CustomMapping(u"MP4,\u00A9nam,Name");
    global.Write_CustomMapping(u"MP4,zzzz,Custom Field");
    global.Write_CustomMapping(u"MOV,tmpo,Tempo");
    EXPECT_EQ(Mpeg4_Metadata_Field_Name(0xA96E616D, false).Name, "Name");
    // The mapping replaces the name alone; the method is still the one of the built-in entry.
    EXPECT_EQ(Mpeg4_Metadata_Field_Name(0xA96E616D, false).Method, 3u);
    // A custom name wins even where the raw code was asked for.
    EXPECT_EQ(Mpeg4_Metadata_Field_Name(0xA96E616D, true).Name, "Name");
    EXPECT_EQ(Mpeg4_Metadata_Field_Name(Code4("zzzz"), false).Name, "Custom Field");
    EXPECT_EQ(Mpeg4_Metadata_Field_Name(Code4("tmpo"), false).Name, "BPM"); // another format's
    // The mapping cannot be removed: the other tests see the names of the table again.
    global.Write_CustomMapping(u"MP4,\u00A9nam,Title");
}

// A key without an entry is returned unchanged, whereas "iTunSMPB" has an entry with an empty
// name.
TEST(Mpeg4_Names, MetadataFieldsByKey)
{
    EXPECT_EQ(Mpeg4_Metadata_Key_Field_Name("com.apple.quicktime.displayname"), "Title");
    EXPECT_EQ(Mpeg4_Metadata_Key_Field_Name("com.apple.quicktime.copyright"), "Copyright");
    EXPECT_EQ(Mpeg4_Metadata_Key_Field_Name("DATE"), "Encoded_Date");
    EXPECT_EQ(Mpeg4_Metadata_Key_Field_Name("iTunSMPB"), "");
    EXPECT_EQ(Mpeg4_Metadata_Key_Field_Name("PUBLISHER"), "Publisher");
    EXPECT_EQ(Mpeg4_Metadata_Key_Field_Name("date"), "date"); // exact comparison
    EXPECT_EQ(Mpeg4_Metadata_Key_Field_Name("com.example.rating"), "com.example.rating");
}
