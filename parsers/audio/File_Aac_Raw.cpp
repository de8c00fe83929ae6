// File_Aac: the raw data block (ISO/IEC 14496-3 4.4.2.1), walked syntax element by syntax
// element down to every scalefactor and spectral codeword, so that each element's end is
// found and the fill elements after the channel elements (SBR, dynamic range) are reached.
// Nothing is decoded. Each block moves the frame times on.
#include "parsers/audio/File_Aac.h"

#include "parsers/audio/Aac_Tables.h"
#include "parsers/audio/Audio_Frame_Steps.h"

#include <algorithm>

namespace QuorvintaLib {

namespace {

// Scale factor band offsets (ISO/IEC 14496-3 4.5.4, Tables 4.129 to 4.147), by window type.
constexpr std::uint16_t Long_96[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,
                                     56,  64,  72,  80,  88,  96,  108, 120, 132, 144, 156, 172, 188, 212,
                                     240, 276, 320, 384, 448, 512, 576, 640, 704, 768, 832, 896, 960, 1024};
// The 64000 Hz long bands part from the 96000 Hz ones after 88 and settle into bands of 40 lines
// from 304 on: 47 bands against 41.
constexpr std::uint16_t Long_64[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  64,
                                     72,  80,  88,  100, 112, 124, 140, 156, 172, 192, 216, 240, 268, 304, 344, 384,
                                     424, 464, 504, 544, 584, 624, 664, 704, 744, 784, 824, 864, 904, 944, 984, 1024};
constexpr std::uint16_t Long_48[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  48,  56,
                                     64,  72,  80,  88,  96,  108, 120, 132, 144, 160, 176, 196, 216,
                                     240, 264, 292, 320, 352, 384, 416, 448, 480, 512, 544, 576, 608,
                                     640, 672, 704, 736, 768, 800, 832, 864, 896, 928, 1024};
// Equal to Long_48 up to 928, then three bands of 32 lines where Long_48 has a single one of 96.
// That makes 51 bands against 49, so the two cannot share a table.
constexpr std::uint16_t Long_32[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  48,  56,
                                     64,  72,  80,  88,  96,  108, 120, 132, 144, 160, 176, 196, 216,
                                     240, 264, 292, 320, 352, 384, 416, 448, 480, 512, 544, 576, 608,
                                     640, 672, 704, 736, 768, 800, 832, 864, 896, 928, 960, 992, 1024};
constexpr std::uint16_t Long_24[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  52,  60,  68,  76,
                                     84,  92,  100, 108, 116, 124, 136, 148, 160, 172, 188, 204, 220, 240, 260, 284,
                                     308, 336, 364, 396, 432, 468, 508, 552, 600, 652, 704, 768, 832, 896, 960, 1024};
constexpr std::uint16_t Long_16[] = {0,   8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  100, 112, 124,
                                     136, 148, 160, 172, 184, 196, 212, 228, 244, 260, 280, 300, 320, 344, 368,
                                     396, 424, 456, 492, 532, 572, 616, 664, 716, 772, 832, 896, 960, 1024};
constexpr std::uint16_t Long_8[] = {0,   12,  24,  36,  48,  60,  72,  84,  96,  108, 120, 132, 144, 156,
                                    172, 188, 204, 220, 236, 252, 268, 288, 308, 328, 348, 372, 396, 420,
                                    448, 476, 508, 544, 580, 620, 664, 712, 764, 820, 880, 944, 1024};
// Short offsets count lines within a single window of 128. ics_info stretches them by the group
// length when windows are grouped.
constexpr std::uint16_t Short_96[] = {0, 4, 8, 12, 16, 20, 24, 32, 40, 48, 64, 92, 128};
constexpr std::uint16_t Short_48[] = {0, 4, 8, 12, 16, 20, 28, 36, 44, 56, 68, 80, 96, 112, 128};
constexpr std::uint16_t Short_24[] = {0, 4, 8, 12, 16, 20, 24, 28, 36, 44, 52, 64, 76, 92, 108, 128};
constexpr std::uint16_t Short_16[] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 40, 48, 60, 72, 88, 108, 128};
constexpr std::uint16_t Short_8[] = {0, 4, 8, 12, 16, 20, 24, 28, 36, 44, 52, 60, 72, 88, 108, 128};

// A view of one of the arrays above. It owns nothing and relies on their static storage.
struct Band_Table {
    const std::uint16_t* Offsets; // Bands + 1 entries
    std::uint8_t Bands;
};
// Takes the array by reference so that its length is known at compile time. The last entry is the
// end of the last band and starts none: Long_96 has 42 entries and so 41 bands.
template <std::size_t N>
constexpr Band_Table Table_Of(const std::uint16_t (&offsets)[N])
{
    return Band_Table{offsets, std::uint8_t(N - 1)};
}
// Counting the entries at build time catches a value dropped or added by mistake, which would
// shift each band after it and lose the place in the bitstream.
static_assert(sizeof(Long_96) / 2 == 42 && sizeof(Long_64) / 2 == 48 && sizeof(Long_48) / 2 == 50);
static_assert(sizeof(Long_32) / 2 == 52 && sizeof(Long_24) / 2 == 48 && sizeof(Long_16) / 2 == 44);
static_assert(sizeof(Long_8) / 2 == 41 && sizeof(Short_96) / 2 == 13 && sizeof(Short_48) / 2 == 15);

// By sampling-frequency index 0 to 12; 7350 Hz (12) walks with the 8000 Hz tables.
const Band_Table Long_Tables[13] = {
    Table_Of(Long_96), Table_Of(Long_96), Table_Of(Long_64), Table_Of(Long_48), Table_Of(Long_48),
    Table_Of(Long_32), Table_Of(Long_24), Table_Of(Long_24), Table_Of(Long_16), Table_Of(Long_16),
    Table_Of(Long_16), Table_Of(Long_8),  Table_Of(Long_8),
};
// The grouping of rates differs from the long tables: 64000 Hz (index 2) shares the 96000 Hz short
// bands and 32000 Hz (index 5) the 48000 Hz ones, though both have long tables of their own.
const Band_Table Short_Tables[13] = {
    Table_Of(Short_96), Table_Of(Short_96), Table_Of(Short_96), Table_Of(Short_48), Table_Of(Short_48),
    Table_Of(Short_48), Table_Of(Short_24), Table_Of(Short_24), Table_Of(Short_16), Table_Of(Short_16),
    Table_Of(Short_16), Table_Of(Short_8),  Table_Of(Short_8),
};

// The value of window_sequence for a frame of eight short windows. It changes field widths in
// ics_info, section_data and tns_data, and it is the case in which windows can be grouped.
constexpr std::uint8_t Eight_Short_Sequence = 2;

} // namespace

void File_Aac::raw_data_block()
{
    // Only AAC LC (object type 2) is walked. For other types the block is passed over in one step,
    // leaving the last Raw_Block_End_Bits bits unread, as the loop below does.
    if (Audio_Object_Type != 2) {
        if (Bits_Remaining() > Raw_Block_End_Bits)
            Pass_Bits_Long(Bits_Remaining() - Raw_Block_End_Bits);
        return;
    }
    // The band tables have 13 entries, and without a known rate no band limits can be chosen. The
    // spectral data could then not be followed, so the element is distrusted before any bit is
    // taken.
    if (Sampling_Index >= 13 || Aac_Rate_Of_Index(Sampling_Index) == 0) {
        Distrust_Current_Element();
        return;
    }

    Push_Element();
    // The id of the element before the current one, handed to fill_element because an SBR payload
    // does not say itself whether it extends one channel or a pair.
    std::uint8_t previous = 0;
    bool ended = false;
    // Three things stop the walk: the END element, an element that is no longer sound, and having
    // no more than Raw_Block_End_Bits bits left, which are not part of the block. Each turn takes
    // at least the 3 id bits, so the loop moves on even when an element is empty.
    while (!ended && Current_Element_Is_Sound() && Bits_Remaining() > Raw_Block_End_Bits) {
        Push_Element();
        std::uint8_t id;
        Take_Bits_U8(3, id);
        switch (id) {
        case 0: // SCE
        case 3: // LFE
            single_channel_element();
            break;
        case 1:
            channel_pair_element();
            break;
        case 2:
            coupling_channel_element();
            break;
        case 4:
            data_stream_element();
            break;
        case 5:
            program_config_element();
            break;
        case 6:
            fill_element(previous);
            break;
        default: // END
            // Only a flag is set, so that the Pop_Element below still matches this turn's
            // Push_Element.
            ended = true;
            break;
        }
        Pop_Element();
        // Set after the switch, so fill_element sees the element before it and not itself. After a
        // fill element it is 6, for which sbr_data reads nothing.
        previous = id;
    }
    // Counts blocks that reached their END element, and keeps the largest number of bits found
    // between END and the reserved tail. It is measured before the alignment below, so padding is
    // included. The inner min keeps the unsigned subtraction from wrapping: 20 bits left with a
    // tail of 16 gives 4, and 10 left gives 0.
    if (ended && Current_Element_Is_Sound()) {
        ++Blocks_Ended_At_End;
        Most_Bits_Left_At_End = std::max(Most_Bits_Left_At_End, Bits_Remaining() - std::min(Bits_Remaining(), Raw_Block_End_Bits));
    }
    // Pads to a byte boundary. The position is taken from the bits left, which works because the
    // data itself ends on a whole byte: with 21 bits left, 5 are passed.
    if (Current_Element_Is_Sound() && Bits_Remaining() % 8 != 0)
        Pass_Bits(std::uint8_t(Bits_Remaining() % 8));
    Pop_Element();

    // A duration of 0 leaves the frame times where they are.
    const std::uint64_t duration = Frame_Duration_Ns();
    if (duration != 0)
        Advance_Frame_Times(*this, duration);
}

void File_Aac::single_channel_element()
{
    Pass_Bits(4); // element_instance_tag
    individual_channel_stream(0);
}

void File_Aac::channel_pair_element()
{
    Pass_Bits(4); // element_instance_tag
    // Kept as a member because ics_info tests it too, to know whether a second set of long-term
    // prediction data follows.
    Take_Bits_U8(1, common_window);
    // With a common window the pair sends one ics_info ahead of both streams, and its results stay
    // in the members for both. Without it, each stream reads its own and overwrites those of the
    // stream before.
    if (common_window) {
        ics_info();
        std::uint8_t ms_mask_present;
        Take_Bits_U8(2, ms_mask_present);
        // Only the value 1 is followed by a mask, one bit for each band of each window group. With
        // 3 groups and max_sfb 12 that is 36 bits. The other values carry no mask bits.
        if (ms_mask_present == 1) {
            for (std::uint8_t g = 0; g < num_window_groups; ++g) {
                Push_Element();
                Pass_Bits_Long(max_sfb); // ms_used
                Pop_Element();
            }
        }
    }
    // Both channels use the same members for sections and codebooks, so the second call replaces
    // what the first one found. That is enough, as each stream is walked to its end before the
    // next begins.
    individual_channel_stream(common_window);
    if (Current_Element_Is_Sound())
        individual_channel_stream(common_window);
}

// The steps follow the bitstream order and build on each other: ics_info sets the windows, groups
// and max_sfb that bound the later loops, and section_data sets the codebooks that spectral_data
// needs. Soundness is tested after each step, since a later one would otherwise work with tables
// left half filled or kept from an earlier stream.
void File_Aac::individual_channel_stream(std::uint8_t common)
{
    Pass_Bits(8); // global_gain
    if (!common)
        ics_info();
    if (!Current_Element_Is_Sound())
        return;
    section_data();
    if (!Current_Element_Is_Sound())
        return;
    scale_factor_data();
    if (!Current_Element_Is_Sound())
        return;
    // Three optional tools follow, each behind its own presence bit. A clear bit means that the
    // tool takes no further bits.
    bool present;
    Take_Bit(present);
    if (present)
        pulse_data();
    if (!Current_Element_Is_Sound())
        return;
    Take_Bit(present);
    if (present)
        tns_data();
    if (!Current_Element_Is_Sound())
        return;
    Take_Bit(present);
    if (present)
        gain_control_data();
    if (!Current_Element_Is_Sound())
        return;
    spectral_data();
}

void File_Aac::ics_info()
{
    Pass_Bits(1); // ics_reserved_bit
    Take_Bits_U8(2, window_sequence);
    Pass_Bits(1); // window_shape
    // max_sfb is narrower for short windows: 4 bits give at most 15, against 63 from 6 bits.
    // Either can exceed the band count of the rate, so spectral_data compares section ends with
    // num_swb before using them.
    if (window_sequence == Eight_Short_Sequence) {
        Take_Bits_U8(4, max_sfb);
        Take_Bits_U8(7, scale_factor_grouping);
    } else {
        Take_Bits_U8(6, max_sfb);
        bool predictor_data_present;
        Take_Bit(predictor_data_present);
        if (predictor_data_present) {
            bool ltp_data_present;
            Take_Bit(ltp_data_present);
            if (ltp_data_present)
                ltp_data();
            // A pair with a common window has one ics_info for two channels, so the second
            // channel's prediction data is sent in the same place, behind a presence bit of its
            // own.
            if (common_window) {
                Take_Bit(ltp_data_present);
                if (ltp_data_present)
                    ltp_data();
            }
        }
    }
    ++Window_Sequence_Count[window_sequence & 3];

    // Index 11 (8000 Hz) is the fallback that keeps the lookups within the 13 table entries.
    const std::uint8_t index = Sampling_Index < 13 ? Sampling_Index : 11;
    // A long frame is treated as one group of one window, so the loops over groups serve both
    // kinds of frame without a special case.
    if (window_sequence != Eight_Short_Sequence) {
        const Band_Table& table = Long_Tables[index];
        num_windows = 1;
        num_window_groups = 1;
        window_group_length[0] = 1;
        num_swb = table.Bands;
        // Runs to num_swb inclusive, because a band's end is read as the start of the next one and
        // the last band needs an end too.
        for (std::uint8_t i = 0; i <= num_swb; ++i) {
            // A 960-line frame ends its last band at 960.
            const std::uint16_t offset = std::min<std::uint16_t>(table.Offsets[i], Samples_Per_Frame);
            swb_offset[i] = offset;
            sect_sfb_offset[0][i] = offset;
        }
        return;
    }
    const Band_Table& table = Short_Tables[index];
    num_windows = 8;
    num_window_groups = 1;
    window_group_length[0] = 1;
    num_swb = table.Bands;
    for (std::uint8_t i = 0; i < num_swb; ++i)
        swb_offset[i] = table.Offsets[i];
    // The last offset comes from the frame length and not from the table: 1024 / 8 gives 128, and
    // 960 / 8 gives 120.
    swb_offset[num_swb] = std::uint16_t(Samples_Per_Frame / 8);
    // Window 0 opens the first group. Each of the 7 grouping bits, highest first, then tells
    // whether the next window joins the current group (1) or opens a new one (0). With 1101011 the
    // windows 0 to 2, 3 to 4 and 5 to 7 form groups of 3, 2 and 3.
    for (std::uint8_t window = 1; window < 8; ++window) {
        if (scale_factor_grouping & (1u << (7 - window))) {
            ++window_group_length[num_window_groups - 1];
        } else {
            window_group_length[num_window_groups] = 1;
            ++num_window_groups;
        }
    }
    // Eight groups mean that no two windows were joined; fewer mean that at least one grouping bit
    // was set.
    if (num_window_groups < 8)
        ++Grouped_Short_Blocks;
    // Within a group the lines of one band are sent for all its windows together, so each band is
    // as many times wider as the group has windows. At 48000 Hz a group of 3 turns the offsets 0,
    // 4, 8 into 0, 12, 24, and its last offset is 3 * 128 = 384. A section can then be walked as
    // one run of lines.
    for (std::uint8_t g = 0; g < num_window_groups; ++g) {
        std::uint16_t offset = 0;
        for (std::uint8_t i = 0; i < num_swb; ++i) {
            sect_sfb_offset[g][i] = offset;
            offset = std::uint16_t(offset + (table.Offsets[i + 1] - table.Offsets[i]) * window_group_length[g]);
        }
        sect_sfb_offset[g][num_swb] = offset;
    }
}

// Splits the bands of each group into runs that share a codebook. The result is stored by section
// (sect_cb, sect_start, sect_end) for spectral_data, and by band (sfb_cb) for
// coupling_channel_element.
void File_Aac::section_data()
{
    const bool short_windows = window_sequence == Eight_Short_Sequence;
    const std::uint8_t piece_bits = short_windows ? 3 : 5;
    // The largest value of a piece means that another piece follows and is added to it. In a long
    // frame the pieces 31 and 4 make a length of 35; a length of exactly 31 is sent as 31 and 0.
    const std::uint8_t escape = short_windows ? 7 : 31;
    for (std::uint8_t g = 0; g < num_window_groups; ++g) {
        if (num_window_groups > 1)
            Push_Element();
        std::uint8_t k = 0;
        std::uint8_t sections = 0;
        // Sections must cover the bands up to max_sfb without a gap. With max_sfb 0 no section is
        // read and the group has none.
        while (k < max_sfb && Current_Element_Is_Sound()) {
            std::uint8_t codebook;
            Take_Bits_U8(4, codebook);
            std::uint32_t length = 0;
            for (;;) {
                // A run of escape pieces has no end of its own, so the end of the data has to stop
                // it.
                if (Bits_Remaining() == 0) {
                    Distrust_Current_Element();
                    break;
                }
                std::uint8_t piece;
                Take_Bits_U8(piece_bits, piece);
                length += piece;
                if (piece != escape)
                    break;
            }
            if (!Current_Element_Is_Sound())
                break;
            // A section past max_sfb or past the band tables, or one section too many, is
            // not AAC that any encoder writes: the element is distrusted, as for short data.
            if (k + length > max_sfb || k + length > Max_Bands || sections >= Max_Bands) {
                Distrust_Current_Element();
                break;
            }
            // Stored only after the checks above, so the indexes stay below Max_Bands. A section
            // of length 0 fills no band and leaves k where it is, but still uses up a place, which
            // is why the sections are limited as well as the bands.
            sect_cb[g][sections] = codebook;
            sect_start[g][sections] = k;
            sect_end[g][sections] = std::uint16_t(k + length);
            for (std::uint32_t band = k; band < k + length; ++band)
                sfb_cb[g][band] = codebook;
            k = std::uint8_t(k + length);
            ++sections;
        }
        // Written even when the group was broken off, so that it matches the sections stored for
        // this group.
        num_sec[g] = sections;
        if (num_window_groups > 1)
            Pop_Element();
        if (!Current_Element_Is_Sound())
            return;
    }
}

void File_Aac::pulse_data()
{
    std::uint8_t number_pulse;
    Take_Bits_U8(2, number_pulse);
    Pass_Bits(6); // pulse_start_sfb
    // The field holds the number of pulses less one, and each pulse has a 5-bit offset and a 4-bit
    // amplitude: the value 3 stands for 4 pulses and 36 bits.
    Pass_Bits_Long((number_pulse + 1u) * 9); // pulse_offset, pulse_amp
}

void File_Aac::tns_data()
{
    const bool short_windows = window_sequence == Eight_Short_Sequence;
    // Each window has its own filter count. For short windows the count, length and order fields
    // are all narrower than for a long one.
    for (std::uint8_t w = 0; w < num_windows && Current_Element_Is_Sound(); ++w) {
        std::uint8_t n_filt;
        Take_Bits_U8(short_windows ? 1 : 2, n_filt);
        // The resolution bit is sent only when there is at least one filter, so it must not be
        // taken for a window without filters.
        if (n_filt == 0)
            continue;
        bool coef_res;
        Take_Bit(coef_res);
        for (std::uint8_t filt = 0; filt < n_filt; ++filt) {
            Pass_Bits(short_windows ? 4 : 6); // length
            std::uint8_t order;
            Take_Bits_U8(short_windows ? 3 : 5, order);
            // A filter of order 0 ends here: neither direction, compression bit nor coefficients
            // follow.
            if (order == 0)
                continue;
            Pass_Bits(1); // direction
            bool coef_compress;
            Take_Bit(coef_compress);
            // A coefficient has 3 bits, or 4 with coef_res set, less one when compressed. Order 12
            // with both bits set gives 12 * (1 + 3 - 1) = 36 bits.
            Pass_Bits_Long(std::uint32_t(order) * (coef_res + 3u - coef_compress)); // coef
        }
    }
}

void File_Aac::gain_control_data()
{
    std::uint8_t max_band;
    Take_Bits_U8(2, max_band);
    // Windows and aloccode widths by window sequence (ISO/IEC 13818-7 6.3, Table 6.6).
    static constexpr std::uint8_t Windows[4] = {1, 2, 8, 2};
    // The first column is for window 0, the second for the windows after it. Each adjustment also
    // has a 4-bit level: with window sequence 1 and 3 adjustments, window 0 takes 3 * (4 + 4) = 24
    // bits and window 1 takes 3 * (4 + 2) = 18.
    static constexpr std::uint8_t Widths[4][2] = {{5, 5}, {4, 2}, {2, 2}, {4, 5}};
    const std::uint8_t sequence = window_sequence & 3;
    for (std::uint8_t band = 0; band < max_band; ++band) {
        for (std::uint8_t w = 0; w < Windows[sequence] && Current_Element_Is_Sound(); ++w) {
            std::uint8_t adjust_num;
            Take_Bits_U8(3, adjust_num);
            Pass_Bits_Long(std::uint32_t(adjust_num) * (4u + Widths[sequence][w == 0 ? 0 : 1]));
        }
    }
}

void File_Aac::ltp_data()
{
    Take_Bits_U16(11, ltp_lag);
    Pass_Bits(3); // ltp_coef
    // One bit for each band, for no more than the first 40, so max_sfb must have been read before
    // this call, as ics_info does.
    if (window_sequence != Eight_Short_Sequence)
        Pass_Bits_Long(std::min<std::uint8_t>(max_sfb, 40)); // ltp_long_used
}

void File_Aac::spectral_data()
{
    for (std::uint8_t g = 0; g < num_window_groups; ++g) {
        if (num_window_groups > 1)
            Push_Element();
        for (std::uint8_t i = 0; i < num_sec[g] && Current_Element_Is_Sound(); ++i) {
            const std::uint8_t codebook = sect_cb[g][i];
            if (codebook == 0 || codebook > 12)
                continue; // ZERO_HCB, NOISE_HCB and the intensity codebooks carry no lines
            // section_data held the sections within max_sfb, which can be larger than the number
            // of bands at this rate. Beyond num_swb the offsets were not set for this frame, so
            // the section cannot be turned into lines.
            if (sect_end[g][i] > num_swb) {
                Distrust_Current_Element();
                break;
            }
            const std::uint8_t step = codebook < 5 ? 4 : 2;
            hcod_lines(codebook, sect_sfb_offset[g][sect_start[g][i]], sect_sfb_offset[g][sect_end[g][i]], step);
        }
        if (num_window_groups > 1)
            Pop_Element();
        if (!Current_Element_Is_Sound())
            return;
    }
}

void File_Aac::coupling_channel_element()
{
    Pass_Bits(4); // element_instance_tag
    bool ind_sw_cce_flag;
    Take_Bit(ind_sw_cce_flag);
    std::uint8_t num_coupled_elements;
    Take_Bits_U8(3, num_coupled_elements);
    std::uint32_t num_gain_element_lists = 0;
    // The count is sent less one, hence the <=. Each target adds one gain list, and a channel pair
    // coupled on both sides adds a second. A pair with both bits set and one single channel make 3
    // lists.
    for (std::uint8_t c = 0; c <= num_coupled_elements; ++c) {
        ++num_gain_element_lists;
        bool cc_target_is_cpe;
        Take_Bit(cc_target_is_cpe);
        Pass_Bits(4); // cc_target_tag_select
        if (cc_target_is_cpe) {
            bool cc_l, cc_r;
            Take_Bit(cc_l);
            Take_Bit(cc_r);
            if (cc_l && cc_r)
                ++num_gain_element_lists;
        }
    }
    Pass_Bits(4); // cc_domain, gain_element_sign, gain_element_scale
    // ics_info looks at this member and not at the argument passed on, so a value left by an
    // earlier channel pair has to be cleared.
    common_window = 0;
    individual_channel_stream(0);
    // Starts at 1 because the first list is not sent. An independently switched element has one
    // common gain for each list without a bit to say so; otherwise the bit chooses between one
    // common gain and one for each band whose codebook is not 0.
    for (std::uint32_t c = 1; c < num_gain_element_lists && Current_Element_Is_Sound(); ++c) {
        bool common_gain_element_present = true;
        if (!ind_sw_cce_flag)
            Take_Bit(common_gain_element_present);
        if (common_gain_element_present) {
            hcod_sf();
            continue;
        }
        for (std::uint8_t g = 0; g < num_window_groups; ++g)
            for (std::uint8_t band = 0; band < max_sfb && band < Max_Bands && Current_Element_Is_Sound(); ++band)
                if (sfb_cb[g][band] != 0)
                    hcod_sf();
    }
}

void File_Aac::data_stream_element()
{
    Pass_Bits(4); // element_instance_tag
    bool byte_align;
    Take_Bit(byte_align);
    std::uint8_t count;
    Take_Bits_U8(8, count);
    std::uint32_t bytes = count;
    // The value 255 adds a second byte to the count: 255 and 10 give 265 bytes, and 255 and 0 give
    // 255.
    if (count == 255) {
        std::uint8_t escape;
        Take_Bits_U8(8, escape);
        bytes += escape;
    }
    if (byte_align && Bits_Remaining() % 8 != 0)
        Pass_Bits(std::uint8_t(Bits_Remaining() % 8));
    Push_Element();
    Pass_Bits_Long(bytes * 8); // data_stream_byte
    Pop_Element();
}

void File_Aac::fill_element(std::uint8_t previous_id)
{
    std::uint8_t count;
    Take_Bits_U8(4, count);
    std::uint32_t bytes = count;
    // The escape byte is added to 14, not 15: an escape of 0 means 14 bytes, and 255 the maximum
    // of 269.
    if (count == 15) {
        std::uint8_t escape;
        Take_Bits_U8(8, escape);
        bytes = 15u + escape - 1u;
    }
    if (bytes == 0)
        return;
    // A fill element larger than the data uses up what is left. Subtracting its size would wrap
    // the unsigned end position below.
    if (Bits_Remaining() < bytes * 8) {
        Pass_Remaining_Bits();
        return;
    }
    // The end is given as the number of bits that must be left when the payload is over. With 400
    // bits left and 10 bytes of fill it is 320.
    extension_payload(Bits_Remaining() - bytes * 8, previous_id);
}

void File_Aac::extension_payload(std::uint32_t end, std::uint8_t previous_id)
{
    Push_Element();
    std::uint8_t extension_type;
    Take_Bits_U8(4, extension_type);
    switch (extension_type) {
    case 1: // EXT_FILL_DATA
        Pass_Bits(4); // fill_nibble
        Push_Element();
        if (Bits_Remaining() > end)
            Pass_Bits_Long((Bits_Remaining() - end) / 8 * 8); // fill_byte
        Pop_Element();
        break;
    case 2: { // EXT_DATA_ELEMENT
        std::uint8_t version;
        Take_Bits_U8(4, version);
        if (version == 0) { // ANC_DATA
            std::uint32_t length = 0;
            // Starts at 255 to enter the loop; each further 255 asks for one more length byte. The
            // bytes 255 and 10 give a length of 265.
            std::uint8_t piece = 255;
            while (piece == 255 && Current_Element_Is_Sound()) {
                Take_Bits_U8(8, piece);
                length += piece;
            }
            Pass_Bits_Long(length * 8); // data_element_byte
        }
        break;
    }
    case 11: // EXT_DYNAMIC_RANGE
        dynamic_range_info();
        break;
    case 12: // EXT_SAC_DATA
        sac_extension_data(end);
        break;
    case 13: // EXT_SBR_DATA
    case 14: // EXT_SBR_DATA_CRC
        sbr_extension_data(end, previous_id, extension_type == 14);
        break;
    default: // EXT_FILL and the reserved types: passed to the end
        break;
    }
    // Whatever the payload left unread is passed below, so an unknown or partly read type cannot
    // shift the elements that follow.
    Pop_Element();
    if (Bits_Remaining() < end) {
        // The payload read past its fill element.
        Pass_Remaining_Bits();
        Distrust_Current_Element();
        return;
    }
    if (Bits_Remaining() > end)
        Pass_Bits_Long(Bits_Remaining() - end);
}

void File_Aac::dynamic_range_info()
{
    bool present;
    Take_Bit(present); // pce_tag_present
    if (present)
        Pass_Bits(8); // pce_instance_tag, drc_tag_reserved_bits
    Take_Bit(present); // excluded_chns_present
    if (present) {
        // excluded_channels() (ISO/IEC 14496-3 4.4.2.7): 7 exclude_mask bits and an
        // additional_excluded_chns bit, repeated while that bit is set.
        bool more = true;
        while (more && Current_Element_Is_Sound()) {
            Pass_Bits(7);
            if (Bits_Remaining() == 0) {
                Distrust_Current_Element();
                break;
            }
            Take_Bit(more);
        }
    }
    // One band is assumed when no band data is sent. The count is used twice: drc_band_incr 2
    // gives 3 bands, with 24 bits of band limits and, at the end, 24 bits of gains.
    std::uint32_t bands = 1;
    Take_Bit(present); // drc_bands_present
    if (present) {
        std::uint8_t drc_band_incr;
        Take_Bits_U8(4, drc_band_incr);
        Pass_Bits(4); // drc_interpolation_scheme
        bands = drc_band_incr + 1u;
        Pass_Bits_Long(bands * 8); // drc_band_top
    }
    Take_Bit(present); // prog_ref_level_present
    if (present)
        Pass_Bits(8); // prog_ref_level, prog_ref_level_reserved_bits
    Pass_Bits_Long(bands * 8); // dyn_rng_sgn, dyn_rng_ctl
}

void File_Aac::sac_extension_data(std::uint32_t end)
{
    Pass_Bits(4); // ancType, ancStart, ancStop
    // Rounded down to whole bytes; a remainder of under 8 bits is passed by extension_payload.
    if (Bits_Remaining() > end)
        Pass_Bits_Long((Bits_Remaining() - end) / 8 * 8); // ancDataSegmentByte
}

} // namespace QuorvintaLib
