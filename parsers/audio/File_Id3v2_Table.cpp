// File_Id3v2: the frame table. One row per frame: its version 3/4 id and version 2 twin,
// its reader, the rule that turns its text into a field, and the field.
#include <algorithm>
#include <array>

#include "parsers/audio/File_Id3v2.h"

namespace QuorvintaLib {

namespace {

using P = File_Id3v2;
using R = File_Id3v2::Frame_Rule;

// A frame id as its big-endian number: 4 characters (versions 3 and 4) or 3 (version 2).
constexpr std::uint32_t Code(const char (&id)[5])
{
    // "TALB" is 54 41 4C 42 and becomes 0x54414C42, the same number Take_U32_BE reads from a frame
    // header, so ids compare as plain integers. The cast to an unsigned byte comes first because
    // char may be signed, and a negative one would spread its sign over the higher bits.
    return std::uint32_t(std::uint8_t(id[0])) << 24 | std::uint32_t(std::uint8_t(id[1])) << 16
           | std::uint32_t(std::uint8_t(id[2])) << 8 | std::uint8_t(id[3]);
}
// The literal's length picks the overload: 3 characters and the closing zero make an array of 4.
// An id of any other length matches neither overload and does not compile, which catches a
// mistyped row. A 4-character id put in the version 2 column does compile, though, and would match
// no frame there.
constexpr std::uint32_t Code(const char (&id)[4])
{
    // "TAL" becomes 0x54414C, which is what Take_U24_BE gives for a version 2 header. The top byte
    // stays 0, so a version 2 code cannot equal the code of a 4-character id that starts with a
    // letter.
    return std::uint32_t(std::uint8_t(id[0])) << 16 | std::uint32_t(std::uint8_t(id[1])) << 8 | std::uint8_t(id[2]);
}

// The other frames (UFID, USER, OWNE, COMR, GRID, LINK, IPLS, POPM, PCNT, GEOB, ETCO,
// EQU2, RVA2, RVAD, SEEK, SIGN, SYTC, MLLT, AENC, ENCR; the version 2 ULT, SLT, IPL,
// LNK, MCI, UFI, TCP...) are passed over unread. The version 2 COM is read and written
// like COMM, and TSI, TSS and WAF like their version 3 counterparts.
const File_Id3v2::Frame_Row Rows[] = {
    {Code("TALB"), Code("TAL"), &P::Read_Text_Frame, R::Plain, "Album", false, nullptr},
    {Code("TBPM"), Code("TBP"), &P::Read_Text_Frame, R::Plain, "BPM", false, nullptr},
    {Code("TCMP"), 0, &P::Read_Text_Frame, R::Plain, "Compilation", false, nullptr},
    {Code("TCOM"), Code("TCM"), &P::Read_Text_Frame, R::Plain, "Composer", false, nullptr},
    {Code("TCON"), Code("TCO"), &P::Read_Text_Frame, R::Genre, "Genre", false, nullptr},
    {Code("TCOP"), Code("TCR"), &P::Read_Text_Frame, R::Plain, "Copyright", false, nullptr},
    {Code("TDAT"), Code("TDA"), &P::Read_Text_Frame, R::Day_Month, "Encoded_Date", false, nullptr},
    {Code("TDEN"), 0, &P::Read_Text_Frame, R::Timestamp, "Encoded_Date", false, nullptr},
    {Code("TDOR"), Code("TOR"), &P::Read_Text_Frame, R::Timestamp, "Original/Released_Date", false, nullptr},
    {Code("TORY"), 0, &P::Read_Text_Frame, R::Timestamp, "Original/Released_Date", false, nullptr},
    {Code("TDRC"), 0, &P::Read_Text_Frame, R::Timestamp, "Recorded_Date", false, nullptr},
    {Code("TDRL"), 0, &P::Read_Text_Frame, R::Timestamp, "Released_Date", false, nullptr},
    {Code("TDTG"), 0, &P::Read_Text_Frame, R::Timestamp, "Tagged_Date", false, nullptr},
    {Code("TENC"), 0, &P::Read_Text_Frame, R::Plain, "EncodedBy", false, nullptr},
    {0, Code("TEN"), &P::Read_Text_Frame, R::Plain, "Encoded_Library", false, nullptr},
    {Code("TEXT"), Code("TXT"), &P::Read_Text_Frame, R::Plain, "Lyricist", false, nullptr},
    {Code("TFLT"), Code("TFT"), &P::Read_Text_Frame, R::Plain, "File type", false, nullptr},
    {Code("TIME"), Code("TIM"), &P::Read_Text_Frame, R::Hour_Minute, "ThanksTo", false, nullptr},
    {Code("TIPL"), 0, &P::Read_Text_Frame, R::Plain, "ThanksTo", false, nullptr},
    {Code("TIT1"), Code("TT1"), &P::Read_Text_Frame, R::Plain, "Grouping", false, nullptr},
    {Code("TIT2"), Code("TT2"), &P::Read_Text_Frame, R::Plain, "Track", false, nullptr},
    {Code("TIT3"), Code("TT3"), &P::Read_Text_Frame, R::Plain, "Track/More", false, nullptr},
    {Code("TKEY"), Code("TKE"), &P::Read_Text_Frame, R::Plain, "Initial key", false, nullptr},
    {Code("TLAN"), Code("TLA"), &P::Read_Text_Frame, R::Plain, "Language", true, nullptr},
    {Code("TMCL"), 0, &P::Read_Text_Frame, R::Plain, "Musician Credit List", false, nullptr},
    {Code("TMED"), 0, &P::Read_Text_Frame, R::Plain, "Media Type", false, nullptr},
    {0, Code("TMT"), &P::Read_Text_Frame, R::Plain, "Media type", false, nullptr},
    {Code("TMOO"), 0, &P::Read_Text_Frame, R::Plain, "Mood", false, nullptr},
    {Code("TOAL"), Code("TOT"), &P::Read_Text_Frame, R::Plain, "Original/Album", false, nullptr},
    {Code("TOFN"), Code("TOF"), &P::Read_Text_Frame, R::Plain, "Original/FileName", false, nullptr},
    {Code("TOLY"), Code("TOL"), &P::Read_Text_Frame, R::Plain, "Original/Lyricist", false, nullptr},
    {Code("TOPE"), Code("TOA"), &P::Read_Text_Frame, R::Plain, "Original/Performer", false, nullptr},
    {Code("TOWN"), 0, &P::Read_Text_Frame, R::Plain, "Owner", false, nullptr},
    {Code("TPE1"), Code("TP1"), &P::Read_Text_Frame, R::Plain, "Performer", false, nullptr},
    {Code("TPE2"), 0, &P::Read_Text_Frame, R::Plain, "Album/Performer", false, nullptr},
    {0, Code("TP2"), &P::Read_Text_Frame, R::Plain, "Accompaniment", false, nullptr},
    {Code("TPE3"), Code("TP3"), &P::Read_Text_Frame, R::Plain, "Conductor", false, nullptr},
    {Code("TPE4"), Code("TP4"), &P::Read_Text_Frame, R::Plain, "RemixedBy", false, nullptr},
    {Code("TPOS"), Code("TPA"), &P::Read_Text_Frame, R::Split, "Part/Position", false, "Part/Position_Total"},
    {Code("TPRO"), 0, &P::Read_Text_Frame, R::Plain, "Producer_Copyright", false, nullptr},
    {Code("TPUB"), Code("TPB"), &P::Read_Text_Frame, R::Plain, "Publisher", false, nullptr},
    {Code("TRCK"), Code("TRK"), &P::Read_Text_Frame, R::Split, "Track/Position", false, "Track/Position_Total"},
    {Code("TRDA"), Code("TRD"), &P::Read_Text_Frame, R::Timestamp, "Recorded_Date", false, nullptr},
    {Code("TRSN"), 0, &P::Read_Text_Frame, R::Plain, "ServiceName", false, nullptr},
    {Code("TRSO"), 0, &P::Read_Text_Frame, R::Plain, "ServiceProvider", false, nullptr},
    {Code("TSIZ"), Code("TSI"), &P::Read_Text_Frame, R::Plain, "Size", false, nullptr},
    {Code("TSO2"), 0, &P::Read_Text_Frame, R::Plain, "Performer/Sort", false, nullptr},
    {Code("TSOP"), 0, &P::Read_Text_Frame, R::Plain, "Performer/Sort", false, nullptr},
    {Code("TSOA"), 0, &P::Read_Text_Frame, R::Plain, "Album/Sort", false, nullptr},
    {Code("TSOC"), 0, &P::Read_Text_Frame, R::Plain, "Composer/Sort", false, nullptr},
    {Code("TSOT"), 0, &P::Read_Text_Frame, R::Plain, "Track/Sort", false, nullptr},
    {Code("TSRC"), Code("TRC"), &P::Read_Text_Frame, R::Plain, "ISRC", false, nullptr},
    {Code("TSSE"), Code("TSS"), &P::Read_Text_Frame, R::Plain, "Encoded_Library", false, nullptr},
    {Code("TSST"), 0, &P::Read_Text_Frame, R::Plain, "Set subtitle", false, nullptr},
    {Code("TYER"), Code("TYE"), &P::Read_Text_Frame, R::Year, nullptr, false, nullptr},
    {Code("MCDI"), 0, &P::Read_Text_Frame, R::Yes, "MCDI", false, nullptr},
    {Code("TDLY"), Code("TDY"), &P::Read_Text_Frame, R::Not_Written, nullptr, false, nullptr},
    {Code("TLEN"), Code("TLE"), &P::Read_Text_Frame, R::Not_Written, nullptr, false, nullptr},
    {Code("WCOM"), Code("WCM"), &P::Read_Url_Frame, R::Plain, "Commercial information", false, nullptr},
    {Code("WCOP"), Code("WCP"), &P::Read_Url_Frame, R::Plain, "Copyright/Legal information", false, nullptr},
    {Code("WOAF"), Code("WAF"), &P::Read_Url_Frame, R::Plain, "Official audio file webpage", false, nullptr},
    {Code("WOAR"), Code("WAR"), &P::Read_Url_Frame, R::Plain, "Performer/Url", false, nullptr},
    {Code("WOAS"), Code("WAS"), &P::Read_Url_Frame, R::Plain, "Official audio source webpage", false, nullptr},
    {Code("WORS"), 0, &P::Read_Url_Frame, R::Plain, "Service/Url", false, nullptr},
    {Code("WPAY"), 0, &P::Read_Url_Frame, R::Plain, "Payment", false, nullptr},
    {Code("WPUB"), Code("WPB"), &P::Read_Url_Frame, R::Plain, "Publisher/Url", false, nullptr},
    {Code("COMM"), Code("COM"), &P::Read_COMM, R::Described, nullptr, false, nullptr},
    {Code("TXXX"), 0, &P::Read_TXXX, R::Described_Special, nullptr, false, nullptr},
    {0, Code("TXX"), &P::Read_TXXX, R::Described, nullptr, false, nullptr},
    {Code("WXXX"), Code("WXX"), &P::Read_WXXX, R::Described, nullptr, false, nullptr},
    {Code("USLT"), 0, &P::Read_USLT, R::Described, nullptr, false, nullptr},
    {Code("SYLT"), 0, &P::Read_SYLT, R::Plain, "Lyrics", false, nullptr},
    {Code("APIC"), Code("PIC"), &P::Read_APIC, R::Yes, "Cover", false, nullptr},
    {Code("RGAD"), 0, &P::Read_RGAD, R::Not_Written, nullptr, false, nullptr},
    {Code("PRIV"), 0, &P::Read_PRIV, R::Not_Written, nullptr, false, nullptr},
};

} // namespace

// Picks the id column by version and returns the row that holds the id. Versions 3 and 4 share a
// column, so TYER is also found in a version 4 tag and TDRC in a version 3 one. Where a version 2
// frame goes to another field or rule than its later relative, each has its own row with 0 in the
// other column: TP2 gives "Accompaniment", TPE2 "Album/Performer". The row is part of a constant
// table, so the pointer stays valid and the caller does not own it.
const File_Id3v2::Frame_Row* File_Id3v2::Find_Frame(std::uint8_t major_version, std::uint64_t id)
{
    // In the table 0 means that the frame has no id in that version, so it must not be looked up:
    // id 0 in a version 2 tag would otherwise find the TCMP row. Row ids have 32 bits and the
    // parameter 64, so nothing above the limit can match. The padding id is exactly at the limit
    // and goes through, but no row has it.
    if (id == 0 || id > 0xFFFFFFFFu)
        return nullptr;
    // A plain search from the top, so the order of the rows does not matter as long as an id
    // occurs once per column. If one were repeated, the first row would win and the later one
    // would never be used. 0 may be repeated, as the test above keeps it out of the search.
    for (const Frame_Row& row : Rows)
        if ((major_version == 2 ? row.Id_V2 : row.Id) == id)
            return &row;
    // An id without a row is a normal result, not an error: Read_Frame_Content tests for null and
    // then calls no reader, so the frame leaves no field. Supporting another frame therefore
    // starts with a row in the table, and the reader named there is called through it without
    // further checks.
    return nullptr;
}

} // namespace QuorvintaLib
