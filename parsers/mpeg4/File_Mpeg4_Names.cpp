// The vendor, language and metadata-field tables of the MPEG-4 parser.
#include "parsers/mpeg4/File_Mpeg4_Names.h"

#include "config/Options_Global.h"
#include "parsers/mpeg4/File_Mpeg4.h"

namespace QuorvintaLib {

using OrnLib::WideText;

namespace {

struct Vendor_Row {
    std::uint32_t Code;
    const char16_t* Name;
};
// Codes are matched exactly, case included. A code without a row is shown as its own four
// characters, so a row is needed only where the name should differ from the code.
constexpr Vendor_Row Vendors[] = {
    {Code4("3IVX"), u"3ivX"},  {Code4("appl"), u"Apple QuickTime"}, {Code4("niko"), u"Nikon"},
    {Code4("olym"), u"Olympus"}, {Code4("omne"), u"Omneon"},
};

struct Language_Row {
    std::uint16_t Code;
    const char16_t* Name;
};
// Codes 3 to 5 have no row, so they come out as numbers, as does everything above 6.
constexpr Language_Row QuickTime_Languages[] = {{0, u"en"}, {1, u"fr"}, {2, u"de"}, {6, u"es"}};

// Codes beginning with 0xA9 are the QuickTime user-data text items.
struct Field_Row {
    std::uint32_t Code;
    const char* Name;
    // Handed to the caller unchanged. 1 is also what a code without a row gets.
    unsigned Method;
};
// Several codes may share a field: (c)enc, (c)swr and (c)too all fill "Encoded_Application". The
// search stops at the first row with the code, so a second row for the same code would have no
// effect.
constexpr Field_Row Metadata_Fields[] = {
    {0xA9646573, "Title/More", 1},          // (c)des
    {0xA9696E66, "Title/More", 1},          // (c)inf
    {0xA9646972, "Director", 1},            // (c)dir
    {0xA9646973, "TermsOfUse", 1},          // (c)dis
    {0xA965646C, "Tagged_Date", 1},         // (c)edl
    {0xA9656E63, "Encoded_Application", 1}, // (c)enc
    {0xA9737772, "Encoded_Application", 1}, // (c)swr
    {0xA9746F6F, "Encoded_Application", 1}, // (c)too
    {0xA9666D74, "Origin", 1},              // (c)fmt
    {0xA967656E, "Genre", 1},               // (c)gen
    {0xA9677270, "Grouping", 1},            // (c)grp
    {0xA9686F73, "HostComputer", 1},        // (c)hos
    {0xA96B6579, "Keywords", 1},            // (c)key
    {0xA96D616B, "Make", 1},                // (c)mak
    {0xA96D6F64, "Model", 1},               // (c)mod
    {0xA96E616D, "Title", 3},               // (c)nam
    {0xA9707264, "Producer", 1},            // (c)prd
    {0xA9707266, "Performer", 1},           // (c)prf
    {0xA9415254, "Performer", 1},           // (c)ART
    {0xA9617574, "Performer", 1},           // (c)aut
    {0xA9726571, "Comment", 1},             // (c)req
    {0xA9636D74, "Comment", 1},             // (c)cmt
    {0xA9737263, "DistribtedBy", 1},        // (c)src
    {0xA977726E, "Warning", 1},             // (c)wrn
    {0xA9777274, "Composer", 1},            // (c)wrt
    {0xA9646179, "Recorded_Date", 1},       // (c)day
    {0xA9637079, "Copyright", 1},           // (c)cpy
    {0xA9616C62, "Album", 1},               // (c)alb
    {0xA9505244, "Product", 1},             // (c)PRD
    {Code4("year"), "Recorded_Date", 2},
    {Code4("trkn"), "Track", 5},
    {Code4("tmpo"), "BPM", 5},
    {Code4("tool"), "Encoded_Application", 3},
    {Code4("aART"), "Album/Performer", 2},
    {Code4("albm"), "Album", 2},
    {Code4("auth"), "Performer", 2},
    {Code4("perf"), "Performer", 2},
    {Code4("cpil"), "Compilation", 5},
    {Code4("cprt"), "Copyright", 2},
    {Code4("disk"), "Part", 5},
    {Code4("dscp"), "Title/More", 2},
    {Code4("gnre"), "Genre", 2},
    {Code4("name"), "Title", 1},
    {Code4("titl"), "Title", 2},
    {Code4("pgap"), "", 0},
};

struct Key_Row {
    const char* Key;
    const char* Name;
};
// An empty name marks a key whose item is dropped, which differs from having no row: an unlisted
// key is kept under its own text.
constexpr Key_Row Metadata_Keys[] = {
    {"com.apple.quicktime.copyright", "Copyright"},
    {"com.apple.quicktime.displayname", "Title"},
    {"DATE", "Encoded_Date"},
    {"iTunNORM", ""},
    {"iTunes_CDDB_IDs", ""},
    {"iTunSMPB", ""},
    {"PERFORMER", "Performer"},
    {"PUBLISHER", "Publisher"},
};

std::string Code_Bytes(std::uint32_t code)
{
    // Highest byte first, so 0x7469746C gives "titl". The result has four bytes even if some are
    // zero, and a leading 0xA9 stays a single raw byte.
    return std::string{char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

} // namespace

WideText Mpeg4_Handler_Vendor_Name(std::uint32_t code)
{
    for (const Vendor_Row& row : Vendors)
        if (row.Code == code)
            return row.Name;
    return WideText().Format_Code4(code);
}

WideText QuickTime_Language_Name(std::uint16_t code)
{
    for (const Language_Row& row : QuickTime_Languages)
        if (row.Code == code)
            return row.Name;
    return WideText::Text_Of_U16(code);
}

WideText Mpeg4_Language_Text(std::uint16_t code)
{
    // Must come before the unpacking: 0x7FFF has all three 5-bit groups at 31, which would give
    // three 0x7F control characters, and 0xFFFF differs only in the padding bit.
    if (code == 0x7FFF || code == 0xFFFF)
        return WideText();
    // The ranges can't collide: a packed code whose first letter is at least "a" (1) is 0x400 or
    // more.
    if (code < 0x100)
        return QuickTime_Language_Name(code);
    // Bit 15 is padding; each letter is its 5-bit value plus 0x60.
    WideText text;
    // First letter in the highest bits: 0x15C7 splits into 5, 14 and 7, giving 0x65, 0x6E and
    // 0x67, "eng".
    text += char16_t(((code >> 10) & 0x1F) + 0x60);
    text += char16_t(((code >> 5) & 0x1F) + 0x60);
    text += char16_t((code & 0x1F) + 0x60);
    return text;
}

Mpeg4_Metadata_Field Mpeg4_Metadata_Field_Name(std::uint32_t code, bool plain)
{
    // Stands when `plain` is set or no row matches: the code's own bytes, with method 1.
    Mpeg4_Metadata_Field field{Code_Bytes(code), 1};
    if (!plain)
        for (const Field_Row& row : Metadata_Fields)
            if (row.Code == code) {
                field = {row.Name, row.Method};
                break;
            }
    Options_Global& global = Global_Options();
    const WideText key = WideText().Format_Code4(code);
    // Runs after the table and also for `plain`, so a custom mapping wins over both names. Only
    // the name changes: a mapped "pgap" keeps method 0 and is still dropped.
    if (global.Has_Mapped_Field(u"MP4", key))
        field.Name = global.Mapped_Field_Name(u"MP4", key).Encode_Local();
    return field;
}

std::string Mpeg4_Metadata_Key_Field_Name(const std::string& key)
{
    // The whole key must match, case included: "DATE" becomes "Encoded_Date", while "date" is
    // returned as it is.
    for (const Key_Row& row : Metadata_Keys)
        if (key == row.Key)
            return row.Name;
    return key;
}

} // namespace QuorvintaLib
