/*
 * Turns numbers from the channel and codec-configuration atoms into text by searching constant
 * tables. Layout codes index their table directly through Layout_Of, so both texts of a code come
 * from the same row. Channel labels, bitmap bits and vendor codes have gaps and are found by a
 * linear search on the stored number. A set of labels has no table here: it is shifted into a
 * speaker mask and handed on. The tables are constant, so calls share no changing state and need
 * no order.
 */
#include "parsers/mpeg4/Mpeg4_Channel_Layouts.h"

#include <iterator>

#include "parsers/audio/Channel_Mask_Texts.h"
#include "parsers/mpeg4/File_Mpeg4.h"

namespace QuorvintaLib {

namespace {

// A row does not hold its own tag; its place in the table is the tag.
struct Layout_Row {
    // Speakers grouped by place, without channel order, so rows may share a text: 113 and 114 are
    // both "Front: L C R".
    const char* Positions;
    // Channels in stored order, which tells such rows apart: 113 is "L R C", 114 is "C L R".
    const char* Layout;
};

// kAudioChannelLayoutTag_* >> 16, from 100 (Mono) to 146; the texts are those files
// are described with, some of them as the writers of the table had them.
constexpr std::uint32_t First_Layout = 100;
constexpr Layout_Row Layouts[] = {
    {"Front: C", "C"},
    {"Front: L R", "L R"},
    {"Front: L R (Headphones)", "L R"},
    {"Front: L R (Matrix)", "Lt Rt"},
    {"Front: C S", "M S"},
    {"Front: X Y", "X Y"},
    {"Front: L R (Binaural)", "L R"},
    {"Front: W X Y Z", "W X Y Z"},
    {"Front: L R, Side: L R", "L R Ls Rs"},
    {"Front: L C R, Rear: L R", "L R Lrs Rrs C"},
    {"Front: L C R, Rear: L C R", "L R Lrs Rrs C Cs"},                            // 110
    {"Front: L C R, Side: L R, Rear: L C R", "L R Lrs Rrs C Crs, Ls, Rs"},
    {"Front: L R, TopFront: L R, Rear: L R, TopRear: L R", "L R Lrs Rrs Vhl Vhr, Vhlrs, Vhrrs"},
    {"Front: L C R", "L R C"},
    {"Front: L C R", "C L R"},
    {"Front: L C R, Rear: C", "L R C Cs"},
    {"Front: L C R, Rear: C", "C L R Cs"},
    {"Front: L C R, Side: L R", "L R C Ls Rs"},
    {"Front: L C R, Side: L R", "L R Ls Rs C"},
    {"Front: L C R, Side: L R", "L C R Ls Rs"},
    {"Front: L C R, Side: L R", "C L R Ls Rs"},                                  // 120
    {"Front: L C R, Side: L R, LFE", "L R C LFE Ls Rs"},
    {"Front: L C R, Side: L R, LFE", "L R Ls Rs C LFE"},
    {"Front: L C R, Side: L R, LFE", "L C R Ls Rs LFE"},
    {"Front: L C R, Side: L R, LFE", "C L R Ls Rs LFE"},
    {"Front: L C R, Side: L C R", "L R C LFE Ls Rs Cs"},
    {"Front: L Lc C Rc R, Side: L R", "L R C LFE Ls Rs Lc Rc"},
    {"Front: L Lc Rc R, Side: L R, LFE", "C Lc Rc L R Ls Rs LFE"},
    {"Front: L C R, Side: L R, Rear: L R, LFE", "L R C LFE Ls R Rls Rrs"},
    {"Front: L C R, Side: L R, Rear: L R, LFE", "L R Ls Rs C LFE Lc Rc"},
    {"Front: L C R, Side: L R, LFE / L R (Matrix)", "L R C LFE Ls Rs Lt Rt"},    // 130
    {"Front: L R, Rear: C", "L R Cs"},
    {"Front: L R, Side: L R", "L R Ls Rs"},
    {"Front: L R, LFE", "L R LFE"},
    {"Front: L R, Rear: C, LFE", "L R LFE Cs"},
    {"Front: L C R, Side: L R, LFE", "L R LFE Ls Rs"},
    {"Front: L C R, LFE", "L R C LFE"},
    {"Front: L C R, Rear: C, LFE", "L R C LFE Cs"},
    {"Front: L R, Rear: L R, LFE", "L R Ls Rs LFE"},
    {"Front: L C R, Rear: L R, LFE", "L R Ls Rs C Cs"},
    {"Front: L C R, Side: L R, Rear: L R", "L R Ls Rs C Rls Rrs"},               // 140
    {"Front: L C R, Side: L R, Rear: C", "C L R Ls Rs Cs "},
    {"Front: L C R, Side: L R, Rear: C, LFE", "C L R Ls Rs Cs LFE"},
    {"Front: L C R, Side: L R, Rear: L R", "C L R Ls Rs Rls Rrs"},
    {"Front: L C R, Side: L R, Rear: L C R", "C L R Ls Rs Rls Rrs Cs"},
    {"Front: Lw L C R Rw, TopFront: L C R, Side: L R, Rear: L C Cd R, LFE: L R",
     "L R C Vhc Lsd Rsd Ls Rs Vhl Vhr Lw Rw Csd Cs LFE1 LFE2"},
    {"Front: Lw L Lc C Rc R Rw, TopFront: L C R, Side: L R, Rear: L C Cd R, LFE: L R, HI, VI, Haptic",
     "L R C Vhc Lsd Rsd Ls Rs Vhl Vhr Lw Rw Csd Cs LFE1 LFE2 Lc Rc HI VI Haptic"},
};
// One row for each tag from 100 to 146. A dropped or extra row would shift the names of all tags
// after it; two swapped rows would still pass here.
static_assert(std::size(Layouts) == 47);

// Serves both tables below, whose numberings differ: 8 is "Rc" as a label but "Cs" as a bit, so a
// number must be looked up in its own table.
struct Name_Row {
    std::uint32_t Number;
    const char* Name;
};

// kAudioChannelLabel_*.
constexpr Name_Row Labels[] = {
    {1, "L"},     {2, "R"},     {3, "C"},     {4, "LFE"},   {5, "Ls"},   {6, "Rs"},   {7, "Lc"},
    {8, "Rc"},    {9, "Cs"},    {10, "Lsd"},  {11, "Rsd"},  {12, "Tcs"}, {13, "Vhl"}, {14, "Vhc"},
    {15, "Vhr"},  {16, "Trs"},  {17, "Trs"},  {18, "Trs"},  {33, "Lrs"}, {34, "Rrs"}, {35, "Lw"},
    {36, "Rw"},   {37, "LFE2"}, {38, "Lt"},   {39, "Rt"},   {200, "W"},  {201, "X"},  {202, "Y"},
    {203, "Z"},   {204, "M"},   {205, "S"},   {206, "X"},   {207, "Y"},
};

// kAudioChannelBit_*, by bit number.
constexpr Name_Row Bits[] = {
    {0, "L"}, {1, "R"}, {2, "C"}, {3, "LFE"}, {4, "Ls"}, {5, "Rs"}, {8, "Cs"}, {9, "Lsd"}, {10, "Rsd"},
};

struct Vendor_Row {
    std::uint32_t Code;
    const char16_t* Name;
};

// Codes are compared as whole numbers, so case matters and each spelling of Motorola needs its own
// row.
constexpr Vendor_Row Vendors[] = {
    {Code4("FFMP"), u"FFMpeg"}, {Code4("MOTO"), u"Motorola"}, {Code4("moto"), u"Motorola"},
    {Code4("PHLP"), u"Philips"}, {Code4("appl"), u"Apple"},   {Code4("noki"), u"Nokia"},
};

// Taking the array by reference keeps its length N, which the range loop needs. The first match
// wins, and the result is never null.
template <std::size_t N> const char* Name_Of(const Name_Row (&rows)[N], std::uint32_t number)
{
    for (const Name_Row& row : rows)
        if (row.Number == number)
            return row.Name;
    return "?";
}

// Expects the tag already shifted right by 16. Code 121 gives index 21 and 146 the last, 46; 99
// and 147 give null.
const Layout_Row* Layout_Of(std::uint32_t layout)
{
    return layout >= First_Layout && layout - First_Layout < std::size(Layouts) ? &Layouts[layout - First_Layout]
                                                                                 : nullptr;
}

} // namespace

// Label 1 becomes mask bit 0: labels 1 and 2 arrive as 0x6 and leave as 0x3. Bit 0, label 0, is
// dropped by the shift.
std::string Mpeg4_ChannelLabels_PositionText(std::uint32_t labels) { return ChannelMask_PositionText(labels >> 1); }

const char* Mpeg4_ChannelLayout_PositionText(std::uint32_t layout)
{
    const Layout_Row* row = Layout_Of(layout);
    // An empty text rather than null, so the result can be used as a string unchecked.
    return row ? row->Positions : "";
}

const char* Mpeg4_ChannelLayout_Text(std::uint32_t layout)
{
    const Layout_Row* row = Layout_Of(layout);
    return row ? row->Layout : "";
}

const char* Mpeg4_ChannelLabel_Name(std::uint32_t label) { return Name_Of(Labels, label); }

const char* Mpeg4_ChannelBit_Name(std::uint32_t bit) { return Name_Of(Bits, bit); }

OrnLib::WideText Mpeg4_Vendor_Name(std::uint32_t code)
{
    for (const Vendor_Row& row : Vendors)
        if (row.Code == code)
            return row.Name;
    return OrnLib::WideText().Format_Code4(code);
}

} // namespace QuorvintaLib
