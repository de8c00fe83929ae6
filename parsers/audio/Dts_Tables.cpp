/*
 * Holds lookup tables indexed directly by stream codes, and turns a 16-bit speaker mask into two
 * texts. Both texts use Join, which walks a table of pieces and appends those the mask matches, so
 * row order is text order. The count text first works out its front, side and back centre digits
 * without a table, because an absent group there may need a 0.
 */
#include "parsers/audio/Dts_Tables.h"

#include <iterator>

namespace QuorvintaLib {

const std::array<std::uint32_t, 32> DtsBitRate_Table = {
    32000,   56000,   64000,   96000,   112000,  128000,  192000,  224000,  256000,  320000,  384000,
    448000,  512000,  576000,  640000,  754500,  960000,  1024000, 1152000, 1280000, 1344000, 1408000,
    1411200, 1472000, 1509750, 1920000, 2048000, 3072000, 3840000, 0,       0,       0,
};

const std::array<std::uint32_t, 16> DtsSamplingRate_Table = {
    0, 8000, 16000, 32000, 0, 0, 11025, 22050, 44100, 0, 0, 12000, 24000, 48000, 96000, 192000,
};

const std::array<std::uint32_t, 16> DtsHdSamplingRate_Table = {
    8000,  16000, 32000,  64000, 128000, 22050,  44100,  88200,
    176400, 352800, 12000, 24000, 48000, 96000, 192000, 384000,
};

const std::array<std::uint8_t, 4> DtsBitDepth_Table = {16, 20, 24, 24};

const std::array<Dts_Channel_Arrangement, 16> DtsChannelArrangement_Table = {{
    {1, "Front: C", "1/0/0"},
    {2, "Front: C C", "2/0/0"},
    {2, "Front: L R", "2/0/0"},
    {2, "Front: L R", "2/0/0"},
    {2, "Front: L R", "2/0/0"},
    {3, "Front: L C R", "3/0/0"},
    {3, "Front: L R, Side: C", "2/1/0"},
    {4, "Front: L C R, Side: C", "3/1/0"},
    {4, "Front: L R, Side: L R", "2/2/0"},
    {5, "Front: L C R, Side: L R", "3/2/0"},
    {6, "Front: L R, Side: L R, Back: L R", "2/2/2"},
    {6, "Front: L C R, Side: L R", "3/2/0"},
    {6, "Front: L R, Side: L R, Back: L R", "2/2/2"},
    {7, "Front: L C R, Side: L R, Back: L R", "3/2/2"},
    {8, "Front: L R, Side: L R, Back: L C C R", "2/2/4"},
    {8, "Front: L C R, Side: L R, Back: L C R", "3/2/3"},
}};

namespace {

// One piece of a mask text: appended when the mask holds all of `Bits` (and, for a
// piece of a pair, not the whole pair, which has a piece of its own before it).
struct Mask_Piece {
    std::uint16_t Bits;
    // Holds the full mask of the pair on the rows for one half of it. With 0x0020 set alone, ",
    // High: L R" is written; with 0x00A0 set, the row before has already written ", High: L C R"
    // and the halves are skipped.
    std::uint16_t Not_All_Of; // 0: no condition
    const char* Text;
};

std::string Join(std::uint16_t mask, const Mask_Piece* pieces, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const Mask_Piece& piece = pieces[i];
        if ((mask & piece.Bits) != piece.Bits)
            continue;
        if (piece.Not_All_Of && (mask & piece.Not_All_Of) == piece.Not_All_Of)
            continue;
        text += piece.Text;
    }
    return text;
}

// Separators are part of the pieces, so a mask without front bits gives a text that starts with
// one: 0x0008 gives ", LFE".
constexpr Mask_Piece Position_Pieces[] = {
    {0x0003, 0, "Front: L C R"},
    {0x0001, 0x0003, "Front: C"},
    {0x0002, 0x0003, "Front: L R"},
    {0x0004, 0, ", Side: L R"},
    {0x0010, 0, ", Back: C"},
    {0x00A0, 0, ", High: L C R"},
    {0x0020, 0x00A0, ", High: L R"},
    {0x0080, 0x00A0, ", High: C"},
    {0x0800, 0, ", Side: L R"},
    {0x0040, 0, ", Back: L R"},
    {0x0100, 0, ", TopCtrSrrd"},
    {0x0200, 0, ", Ctr: L R"},
    {0x0400, 0, ", Wide: L R"},
    {0x2000, 0, ", HiSide: L R"},
    {0xC000, 0, ", HiRear: L C R"},
    {0x4000, 0xC000, ", HiRear: C"},
    {0x8000, 0xC000, ", HiRear: L R"},
    {0x0008, 0, ", LFE"},
    {0x1000, 0, ", LFE2"},
};

// Bits 0x0001, 0x0002, 0x0004 and 0x0010 have no row: the caller has already written them, and a
// row here would count them twice.
constexpr Mask_Piece Count_Pieces_After_Middle[] = {
    {0x00A0, 0, ".3"},
    {0x0020, 0x00A0, ".2"},
    {0x0080, 0x00A0, ".1"},
    {0x0800, 0, "/2"},
    {0x0040, 0, "/2"},
    {0x0100, 0, ".1"},
    {0x0200, 0, ".2"},
    {0x0400, 0, ".2"},
    {0x2000, 0, ".2"},
    {0xC000, 0, ".3"},
    {0x4000, 0xC000, ".1"},
    {0x8000, 0xC000, ".2"},
    {0x0008, 0, ".1"},
    {0x1000, 0, ".1"},
};

} // namespace

std::string DtsSpeakerMask_PositionText(std::uint16_t mask)
{
    return Join(mask, Position_Pieces, std::size(Position_Pieces));
}

// 0x000F gives "3", "/2", "/0" and ".1", so "3/2/0.1". 0x0843 writes no "/0" and takes both "/2"
// from the table, so "3/2/2". A mask of 0 gives "0/0/0", not an empty text.
std::string DtsSpeakerMask_CountText(std::uint16_t mask)
{
    std::string text;
    // The whole pair is tested first, since either single test below would match it too.
    if ((mask & 0x0003) == 0x0003)
        text = "3";
    else if (mask & 0x0001)
        text = "1";
    else if (mask & 0x0002)
        text = "2";
    else
        text = "0";
    // Side and back surround: a "/0" stands for a missing group only when no other
    // surround pair takes its place.
    const bool other_surround = (mask & 0x0840) != 0;
    if (mask & 0x0004)
        text += "/2";
    else if (!other_surround)
        text += "/0";
    if (mask & 0x0010)
        text += "/1";
    else if (!other_surround)
        text += "/0";
    return text + Join(mask, Count_Pieces_After_Middle, std::size(Count_Pieces_After_Middle));
}

} // namespace QuorvintaLib
