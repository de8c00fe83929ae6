/*
 * Turns numeric codes from descriptors and service tables into fixed display texts, and
 * registration identifiers also into a stream kind. Genre names are indexed directly by the low
 * four bits of the code. The other codes are matched exactly against rows, by binary search in the
 * tables of Named rows and by a linear scan in the registration table. The internal lookups return
 * null for a code without a row, and the public functions replace that null with their own
 * fallback, so their callers get a text or a kind for any input. The tables are compile-time
 * constants and there is no state to set up, so calls may come in any order.
 */
#include "parsers/mpeg_systems/Mpeg_Descriptor_Names.h"

#include <algorithm>
#include <iterator>

#include "parsers/mpeg_systems/MpegTs_ProgramRecord.h"

namespace QuorvintaLib {

namespace {

// Shared by the genre lookup and DvbService_TypeName, so both word their fallbacks the same way.
constexpr const char* User_Defined = "user defined";
constexpr const char* Reserved = "reserved for future use";

// N is deduced from the array passed by reference, so the bounds check follows the table when
// names are added. Passing a plain pointer would lose that size and not compile.
template <std::size_t N> const char* Genre(const char* const (&names)[N], std::uint8_t level_2)
{
    // Only the low four bits count, so a value with the upper bits set still works: 0x14 and 0x04
    // both select entry 4, which is "comedy" in Movie.
    level_2 &= 0x0F;
    // Tested before the table, so 15 gives this text whatever the table's length. A sixteenth name
    // in a genre array could therefore never be returned.
    if (level_2 == 0x0F)
        return User_Defined;
    // The bounds check is what permits the short arrays. Show has four names, so 3 gives "talk
    // show" while 4 to 14 give the reserved text without reading past the end.
    return level_2 < N ? names[level_2] : Reserved;
}

// In this and the following genre arrays the position is the code, so a name inserted in the
// middle would shift the meaning of those after it. New names go at the end unless the codes
// themselves change. Here 0 to 8 are named and 9 to 14 fall to the reserved text.
constexpr const char* Movie[] = {"movie/drama",
                                 "detective/thriller",
                                 "adventure/western/war",
                                 "science fiction/fantasy/horror",
                                 "comedy",
                                 "soap/melodrama/folkloric",
                                 "romance",
                                 "serious/classical/religious/historical movie/drama",
                                 "adult movie/drama"};
constexpr const char* News[] = {"news/current affairs", "news/weather report", "news magazine", "documentary",
                                "discussion/interview/debate"};
constexpr const char* Show[] = {"show/game show", "game show/quiz/contest", "variety show", "talk show"};
// Twelve names, so 0x0B is the last one found, "martial sports", and 0x0C to 0x0E are reserved.
constexpr const char* Sports[] = {"sports",       "special events", "sports magazines",
                                  "football/soccer", "tennis/squash", "team sports (excluding football)",
                                  "athletics",    "motor sport",    "water sport",
                                  "winter sports", "equestrian",    "martial sports"};
constexpr const char* Children[] = {"children's/youth programmes",
                                    "pre-school children's programmes",
                                    "entertainment programmes for 6 to 14",
                                    "entertainment programmes for 10 to 16",
                                    "informational/educational/school programmes",
                                    "cartoons/puppets"};
constexpr const char* Music[] = {"music/ballet/dance", "rock/pop", "serious music/classical music",
                                 "folk/traditional music", "jazz", "musical/opera", "ballet"};
constexpr const char* Arts[] = {"arts/culture (without music)",
                                "performing arts",
                                "fine arts",
                                "religion",
                                "popular culture/traditional arts",
                                "literature",
                                "film/cinema",
                                "experimental film/video",
                                "broadcasting/press",
                                "new media",
                                "arts/culture magazines",
                                "fashion"};
constexpr const char* Social[] = {"social/political issues/economics", "magazines/reports/documentary",
                                  "economics/social advisory", "remarkable people"};
constexpr const char* Education[] = {"education/science/factual topics",
                                     "nature/animals/environment",
                                     "technology/natural sciences",
                                     "medicine/physiology/psychology",
                                     "foreign countries/expeditions",
                                     "social/spiritual sciences",
                                     "further education",
                                     "languages"};
constexpr const char* Leisure[] = {"leisure hobbies", "tourism/travel",    "handicraft",
                                   "motoring",        "fitness and health", "cooking",
                                   "advertisement/shopping", "gardening"};
// Indexed from 0 like the other genres: 3 gives "live broadcast", and 4 to 14 are reserved.
constexpr const char* Special[] = {"original language", "black and white", "unpublished", "live broadcast"};

// One row of a searched table. Key is the integer type of the code, 8 or 16 bits wide in the
// tables here. Several rows may share a Name, but a Value may occur only once in a table.
template <typename Key> struct Named {
    Key Value;
    const char* Name;
};

// Compile-time check of the order that the binary search in Find depends on. The comparison is
// strict, so it also refuses a repeated value, whose second row the search would never return.
template <typename Key, std::size_t N> constexpr bool Ascending(const Named<Key> (&rows)[N])
{
    // Starts at 1 because each row is compared with the one before it. A table of one row passes
    // without a comparison.
    for (std::size_t i = 1; i < N; ++i)
        if (!(rows[i - 1].Value < rows[i].Value))
            return false;
    return true;
}

// Rows in ascending value.
template <typename Key, std::size_t N> const char* Find(const Named<Key> (&rows)[N], Key value)
{
    // Finds the first row whose value is not less than the key. Rows out of order would make the
    // search miss codes that are present, which is why each table passed to Find has an Ascending
    // assertion.
    const auto found = std::lower_bound(std::begin(rows), std::end(rows), value,
                                        [](const Named<Key>& row, Key key) { return row.Value < key; });
    // The search may stop at the next higher row or at the end, so both are checked, the end first
    // because it must not be dereferenced. For service type 0x07 it stops at the 0x0A row, the
    // values differ, and the result is null rather than the neighbour's name.
    return found != std::end(rows) && found->Value == value ? found->Name : nullptr;
}

// Gaps such as 0x07 to 0x09 and 0x12 to 0x15 have no row on purpose of the lookup:
// DvbService_TypeName supplies the text for them. The row for 0x0D carries a reserved wording of
// its own, which is returned in place of the general one.
constexpr Named<std::uint8_t> Service_Types[] = {
    {0x01, "digital television"},
    {0x02, "digital radio"},
    {0x03, "teletext"},
    {0x04, "NVOD reference"},
    {0x05, "NVOD time-shifted"},
    {0x06, "Mosaic"},
    {0x0A, "advanced codec digital radio sound"},
    {0x0B, "advanced codec mosaic service"},
    {0x0C, "data broadcast"},
    {0x0D, "reserved for Common Interface Usage"},
    {0x0E, "RCS Map"},
    {0x0F, "RCS FLS"},
    {0x10, "DVB MHP"},
    {0x11, "MPEG-2 HD digital television"},
    {0x16, "advanced codec SD digital television"},
    {0x17, "advanced codec SD NVOD time-shifted"},
    {0x18, "advanced codec SD NVOD reference"},
    {0x19, "advanced codec HD digital television"},
    {0x1A, "advanced codec HD NVOD time-shifted"},
    {0x1B, "advanced codec HD NVOD reference"},
};
// Fails the build if a row is added out of order or twice, instead of letting lookups go wrong at
// run time.
static_assert(Ascending(Service_Types));

// Each profile group counts its levels up from L1 at its first value.
constexpr Named<std::uint8_t> Mpeg4_Audio_Profiles[] = {
    {0x10, "Main@L1"},
    {0x11, "Main@L2"},
    {0x12, "Main@L3"},
    {0x13, "Main@L4"},
    {0x18, "Scalable@L1"},
    {0x19, "Scalable@L2"},
    {0x1A, "Scalable@L3"},
    {0x1B, "Scalable@L4"},
    {0x20, "Speech@L1"},
    {0x21, "Speech@L2"},
    {0x28, "Synthesis@L1"},
    {0x29, "Synthesis@L2"},
    {0x2A, "Synthesis@L3"},
    {0x30, "High quality audio@L1"},
    {0x31, "High quality audio@L2"},
    {0x32, "High quality audio@L3"},
    {0x33, "High quality audio@L4"},
    {0x34, "High quality audio@L5"},
    {0x35, "High quality audio@L6"},
    {0x36, "High quality audio@L7"},
    {0x37, "High quality audio@L8"},
    {0x38, "Low delay audio@L1"},
    {0x39, "Low delay audio@L2"},
    {0x3A, "Low delay audio@L3"},
    {0x3B, "Low delay audio@L4"},
    {0x3C, "Low delay audio@L5"},
    {0x3D, "Low delay audio@L6"},
    {0x3E, "Low delay audio@L7"},
    {0x3F, "Low delay audio@L8"},
    {0x40, "Natural audio@L1"},
    {0x41, "Natural audio@L2"},
    {0x42, "Natural audio@L3"},
    {0x43, "Natural audio@L4"},
    {0x48, "Mobile audio internetworking@L1"},
    {0x49, "Mobile audio internetworking@L2"},
    {0x4A, "Mobile audio internetworking@L3"},
    {0x4B, "Mobile audio internetworking@L4"},
    {0x4C, "Mobile audio internetworking@L5"},
    {0x4D, "Mobile audio internetworking@L6"},
    {0x50, "LC@L1"},
    {0x51, "LC@L2"},
    {0x52, "LC@L3"},
    {0x53, "LC@L4"},
    {0x58, "HE-AAC@L2 / LC@L2"},
    {0x59, "HE-AAC@L3 / LC@L3"},
    {0x5A, "HE-AAC@L4 / LC@L4"},
    {0x5B, "HE-AAC@L5 / LC@L5"},
    {0x60, "HE-AACv2@L2 / HE-AAC@L2 / LC@L2"},
    {0x61, "HE-AACv2@L3 / HE-AAC@L3 / LC@L3"},
    {0x62, "HE-AACv2@L4 / HE-AAC@L4 / LC@L4"},
    {0x63, "HE-AACv2@L5 / HE-AAC@L5 / LC@L5"},
};
// The groups leave gaps between them, for example 0x14 to 0x17, and the assertion accepts that:
// only the order matters, not that the values follow one another.
static_assert(Ascending(Mpeg4_Audio_Profiles));

// A separate row type, because a registration gives a stream kind as well as a name.
struct Registration_Row {
    std::uint32_t Format_Identifier;
    const char* Name;
    // Stream_None where the identifier does not settle whether the stream is audio or video, as
    // for "HDMV".
    StreamCategory Kind;
};
// Searched from first to last, so the order of the rows has no effect on the result as long as
// each identifier occurs once. Different identifiers may share a name: "DTS1", "DTS2" and "DTS3"
// all give "DTS".
constexpr Registration_Row Registrations[] = {
    {Mpeg_Code4("AC-3"), "AC-3", Stream_Audio},
    {Mpeg_Code4("BSSD"), "PCM", Stream_Audio},
    {Mpeg_Code4("CUEI"), "SCTE 35 2003 - Digital Program Insertion Cueing Message for Cable", Stream_None},
    {Mpeg_Code4("DTS1"), "DTS", Stream_Audio},
    {Mpeg_Code4("DTS2"), "DTS", Stream_Audio},
    {Mpeg_Code4("DTS3"), "DTS", Stream_Audio},
    {Mpeg_Code4("GA94"), "ATSC - Terrestrial", Stream_None},
    {Mpeg_Code4("HDMV"), "Blu-ray", Stream_None},
    {Mpeg_Code4("KLVA"), "KLV", Stream_None},
    {Mpeg_Code4("MANZ"), "Manzanita Systems", Stream_None},
    {Mpeg_Code4("S14A"), "ATSC - Satellite", Stream_None},
    {Mpeg_Code4("SCTE"), "SCTE 54 2003 - DV Service Multiplex and Transport System for Cable Television",
     Stream_None},
    {Mpeg_Code4("TSHV"), "DV", Stream_None},
    {Mpeg_Code4("VC-1"), "VC-1", Stream_Video},
};

// The one search behind both the name and the kind, so the two answers for an identifier come from
// the same row. The pointer refers to the constant table, stays valid for the whole run and must
// not be freed.
const Registration_Row* Registration_Of(std::uint32_t format_identifier)
{
    // Iterates by reference: the address of the row is returned, and a copy would be gone when the
    // function ends.
    for (const Registration_Row& row : Registrations)
        if (row.Format_Identifier == format_identifier)
            return &row;
    return nullptr;
}

// Four names hold an en dash (U+2013), written here in UTF-8 as the text decoders of
// the network-information handler expect.
constexpr Named<std::uint16_t> Networks[] = {
    {0x0001, "Astra Satellite Network 19,2'E"},
    {0x0002, "Astra Satellite Network 28,2'E"},
    {0x0003, "Astra 1"},
    {0x0004, "Astra 2"},
    {0x0005, "Astra 3"},
    {0x0006, "Astra 4"},
    {0x0007, "Astra 5"},
    {0x0008, "Astra 6"},
    {0x0009, "Astra 7"},
    {0x000A, "Astra 8"},
    {0x000B, "Astra 9"},
    {0x000C, "Astra 10"},
    {0x000D, "Astra 11"},
    {0x000E, "Astra 12"},
    {0x000F, "Astra 13"},
    {0x0010, "Astra 14"},
    {0x0011, "Astra 15"},
    {0x0012, "Astra 16"},
    {0x0013, "Astra 17"},
    {0x0014, "Astra 18"},
    {0x0015, "Astra 19"},
    {0x0016, "Astra 20"},
    {0x0017, "Astra 21"},
    {0x0018, "Astra 22"},
    {0x0019, "Astra 23"},
    {0x0020, "ASTRA"},
    {0x0021, "Hispasat Network 1"},
    {0x0022, "Hispasat Network 2"},
    {0x0023, "Hispasat Network 3"},
    {0x0024, "Hispasat Network 4"},
    {0x0025, "Hispasat Network 5"},
    {0x0026, "Hispasat Network 6"},
    {0x0027, "Hispasat 30'W (FSS)"},
    {0x0028, "Hispasat 30'W (DBS)"},
    {0x0029, "Hispasat 30'W (America)"},
    {0x0030, "Canal+ Satellite Network"},
    {0x0031, "Hispasat \xE2\x80\x93 VIA DIGITAL"},
    {0x0032, "Hispasat Network 7"},
    {0x0033, "Hispasat Network 8"},
    {0x0034, "Hispasat Network 9"},
    {0x0035, "Nethold Main Mux System"},
    {0x0037, "STENTOR"},
    {0x0040, "HPT \xE2\x80\x93 Croatian Post and Telecommunications"},
    {0x0041, "Mindport"},
    {0x0046, "1 degree W (Telenor)"},
    {0x0047, "1 degree W (Telenor)"},
    {0x0050, "HRT \xE2\x80\x93 Croatian Radio and Television"},
    {0x0051, "Havas"},
    {0x0052, "Osaka Yusen Satellite"},
    {0x0055, "Sirius Satellite System"},
    {0x0058, "Thiacom 1 & 2 co-located 78.5'E (UBC Thailand)"},
    {0x005E, "Sirius Satellite System (Nordic Coverage)"},
    {0x005F, "Sirius Satellite System (FSS)"},
    {0x0060, "Deutsche Telekom"},
    {0x0069, "Optus B3 156'E"},
    {0x0070, "BONUM1 36 Degrees East (NTV+)"},
    {0x0073, "PanAmSat 4 68.5'E"},
    {0x007E, "Eutelsat Satellite System at 7'E"},
    {0x0085, "BetaTechnik"},
    {0x0090, "TDF"},
    {0x00A0, "News Datacom"},
    {0x00A1, "News Datacom"},
    {0x00A2, "News Datacom"},
    {0x00A3, "News Datacom"},
    {0x00A4, "News Datacom"},
    {0x00A5, "News Datacom"},
    {0x00A6, "ART"},
    {0x00A7, "Globecast"},
    {0x00A8, "Foxtel"},
    {0x00A9, "Sky New Zealand"},
    {0x00B0, "TPS"},
    {0x00B1, "TPS"},
    {0x00B2, "TPS"},
    {0x00B3, "TPS"},
    {0x00B4, "Telesat 107.3'W"},
    {0x00B5, "Telesat 111.1'W"},
    {0x00BA, "Satellite Express \xE2\x80\x93 6 (80'E)"},
    {0x00C0, "Canal+"},
    {0x00C1, "Canal+"},
    {0x00C2, "Canal+"},
    {0x00C3, "Canal+"},
    {0x00C4, "Canal+"},
    {0x00C5, "Canal+"},
    {0x00C6, "Canal+"},
    {0x00C7, "Canal+"},
    {0x00C8, "Canal+"},
    {0x00C9, "Canal+"},
    {0x00CA, "Canal+"},
    {0x00CB, "Canal+"},
    {0x00CC, "Canal+"},
    {0x00CD, "Canal+"},
    {0x0100, "ExpressVu Express"},
    {0x010E, "Eutelsat Satellite System at 10'E"},
    {0x0110, "Mediaset"},
    {0x013E, "Eutelsat Satellite System at 13'E"},
    {0x016E, "Eutelsat Satellite System at 16'E"},
    {0x029E, "Eutelsat Satellite System at 29'E"},
    {0x02BE, "Arabsat Arabsat (Scientific Atlanta, Eutelsat)"},
    {0x036E, "Eutelsat Satellite System at 36'E"},
    {0x03E8, "Telia"},
    {0x048E, "Eutelsat Satellite System at 48'E"},
    {0x0800, "Nilesat 101"},
    {0x0801, "Nilesat 101"},
    {0x0880, "MEASAT 1, 91.5'E"},
    {0x0882, "MEASAT 2, 91.5'E"},
    {0x0883, "MEASAT 2, 148.0'E"},
    {0x088F, "MEASAT 3"},
    {0x1000, "Optus B3 156'E Optus Communications"},
    {0x1001, "DISH Network Echostar Communications"},
    {0x1002, "Dish Network 61.5 W Echostar Communications"},
    {0x1003, "Dish Network 83 W Echostar Communications"},
    {0x1004, "Dish Network 119 W Echostar Communications"},
    {0x1005, "Dish Network 121 W Echostar Communications"},
    {0x1006, "Dish Network 148 W Echostar Communications"},
    {0x1007, "Dish Network 175 W Echostar Communications"},
    {0x1008, "Dish Network W Echostar Communications"},
    {0x1009, "Dish Network X Echostar Communications"},
    {0x100A, "Dish Network Y Echostar Communications"},
    {0x100B, "Dish Network Z Echostar Communications"},
    {0x2000, "Thiacom 1 & 2 co-located 78.5'E"},
    {0x2024, "Australian Digital Terrestrial Television"},
    {0x2114, "German Digital Terrestrial Television"},
    {0x22D4, "Spanish Digital Terrestrial Television"},
    {0x22F1, "Swedish Digital Terrestrial Television"},
    {0x233A, "UK Digital Terrestrial Television"},
    {0x3000, "PanAmSat 4 68.5'E"},
    {0x5000, "Irdeto Mux System"},
    {0xF000, "Small Cable networks"},
    {0xF001, "Deutsche Telekom"},
    {0xF010, "Telefonica Cable"},
    {0xF020, "Cable and Wireless Communication"},
    {0xFBFC, "MATAV"},
    {0xFBFD, "Telia Kabel-TV"},
    {0xFBFE, "TPS"},
    {0xFBFF, "Stream"},
    {0xFC00, "France Telecom Cable"},
    {0xFC10, "Rhone Vision Cable"},
    {0xFD00, "Lyonnaise Communications"},
    {0xFE00, "TeleDenmark Cable TV"},
};
// The row count is asserted along with the order, so a row lost or added by accident stops the
// build. A deliberate change to the table needs the count changed here too.
static_assert(std::size(Networks) == 139 && Ascending(Networks));

// Each identifier stands for itself, not for a range. 0x0602 and 0x0604 are both "Irdeto", but
// 0x0603 has no row and does not inherit the name of its neighbours.
constexpr Named<std::uint16_t> Ca_Systems[] = {
    {0x0100, "Seca Mediaguard 1/2"},
    {0x0101, "RusCrypto"},
    {0x0464, "EuroDec"},
    {0x0500, "TPS-Crypt  or Viaccess"},
    {0x0602, "Irdeto"},
    {0x0604, "Irdeto"},
    {0x0606, "Irdeto"},
    {0x0608, "Irdeto"},
    {0x0622, "Irdeto"},
    {0x0626, "Irdeto"},
    {0x0700, "DigiCipher 2"},
    {0x0911, "NDS Videoguard 1/2"},
    {0x0919, "NDS Videoguard 1/2"},
    {0x0960, "NDS Videoguard 1/2"},
    {0x0961, "NDS Videoguard 1/2"},
    {0x0B00, "Conax CAS 5 /7"},
    {0x0D00, "Cryptoworks"},
    {0x0D02, "Cryptoworks"},
    {0x0D03, "Cryptoworks"},
    {0x0D05, "Cryptoworks"},
    {0x0D07, "Cryptoworks"},
    {0x0D20, "Cryptoworks"},
    {0x0E00, "PowerVu"},
    {0x1000, "RAS (Remote Authorisation System)"},
    {0x1702, "BetaCrypt 1 or Nagravision"},
    {0x1710, "BetaCrypt 2"},
    {0x1722, "BetaCrypt 1 or Nagravision"},
    {0x1762, "BetaCrypt 1 or Nagravision"},
    {0x1800, "Nagravision"},
    {0x1801, "Nagravision"},
    {0x1810, "Nagravision"},
    {0x1830, "Nagravision"},
    {0x22F0, "Codicrypt"},
    {0x2600, "BISS"},
    {0x4800, "Accessgate"},
    {0x4900, "China Crypt"},
    {0x4A10, "EasyCas"},
    {0x4A20, "AlphaCrypt"},
    {0x4A60, "SkyCrypt or Neotioncrypt or Neotion SHL"},
    {0x4A61, "SkyCrypt or Neotioncrypt or Neotion SHL"},
    {0x4A63, "SkyCrypt or Neotioncrypt or Neotion SHL"},
    {0x4A70, "DreamCrypt"},
    {0x4A80, "ThalesCrypt"},
    {0x4AA1, "KeyFly"},
    {0x4ABF, "DG-Crypt"},
    {0x4AD0, "X-Crypt"},
    {0x4AD1, "X-Crypt"},
    {0x4AD4, "OmniCrypt"},
    {0x4AE0, "RossCrypt"},
    {0x4B13, "PlayReady"},
    {0x5500, "Z-Crypt or DRE-Crypt"},
    {0x5501, "Griffin"},
};
// As for the networks, adding or removing a row means updating this count as well.
static_assert(std::size(Ca_Systems) == 52 && Ascending(Ca_Systems));

} // namespace

// This function and the ten after it differ only in the table they pass. The choice among them, by
// the first genre nibble, is left to the caller, and none of them returns null.
const char* DvbContent_MovieName(std::uint8_t level_2) { return Genre(Movie, level_2); }
const char* DvbContent_NewsName(std::uint8_t level_2) { return Genre(News, level_2); }
const char* DvbContent_ShowName(std::uint8_t level_2) { return Genre(Show, level_2); }
const char* DvbContent_SportsName(std::uint8_t level_2) { return Genre(Sports, level_2); }
const char* DvbContent_ChildrenName(std::uint8_t level_2) { return Genre(Children, level_2); }
const char* DvbContent_MusicName(std::uint8_t level_2) { return Genre(Music, level_2); }
const char* DvbContent_ArtsName(std::uint8_t level_2) { return Genre(Arts, level_2); }
const char* DvbContent_SocialName(std::uint8_t level_2) { return Genre(Social, level_2); }
const char* DvbContent_EducationName(std::uint8_t level_2) { return Genre(Education, level_2); }
const char* DvbContent_LeisureName(std::uint8_t level_2) { return Genre(Leisure, level_2); }
const char* DvbContent_SpecialName(std::uint8_t level_2) { return Genre(Special, level_2); }

// The table is asked first, then the range. 0x19 has a row; 0x12 has none and is reserved; 0x80 to
// 0xFE without a row are user defined; 0x00 and 0xFF lie outside that range and are reserved.
const char* DvbService_TypeName(std::uint8_t service_type)
{
    if (const char* name = Find(Service_Types, service_type))
        return name;
    // Reached only without a row, so a row added for a value from 0x80 to 0xFE would take
    // precedence over the user-defined text.
    return service_type >= 0x80 && service_type <= 0xFE ? User_Defined : Reserved;
}

// 0x29 gives "Synthesis@L2", while 0x2B, in the gap before 0x30, gives the empty text.
const char* Mpeg4Audio_ProfileLevelName(std::uint8_t profile_and_level)
{
    const char* name = Find(Mpeg4_Audio_Profiles, profile_and_level);
    // An empty text in place of null, so the result can be used as a string without a null check.
    return name ? name : "";
}

// The match is on all 32 bits, so letter case and each of the four characters count.
const char* Registration_FormatName(std::uint32_t format_identifier)
{
    const Registration_Row* row = Registration_Of(format_identifier);
    return row ? row->Name : "";
}

StreamCategory Registration_StreamKind(std::uint32_t format_identifier)
{
    const Registration_Row* row = Registration_Of(format_identifier);
    // Stream_None is the answer both for an unknown identifier and for a known one without a kind,
    // such as "GA94". A caller that must tell the two apart can use Registration_FormatName, which
    // is empty only for the unknown one.
    return row ? row->Kind : Stream_None;
}

// The rows are keyed in hexadecimal, so 0x0019 and 0x0020 are not neighbours: 0x001A to 0x001F lie
// between them and give the empty text.
const char* DvbNetwork_Name(std::uint16_t network_id)
{
    const char* name = Find(Networks, network_id);
    return name ? name : "";
}

// Unlike the other fallbacks to an empty text, this one is a visible word, so an empty result
// cannot serve as the sign of an unlisted identifier. For example, 0x0603 gives "Encrypted".
const char* CaSystem_Name(std::uint16_t ca_system_id)
{
    const char* name = Find(Ca_Systems, ca_system_id);
    return name ? name : "Encrypted";
}

} // namespace QuorvintaLib
