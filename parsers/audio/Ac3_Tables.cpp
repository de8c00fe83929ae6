/*
 * Turns coded fields of AC-3, E-AC-3 and TrueHD/MLP headers into sizes, rates, channel texts and
 * decibels, by table lookup and a little arithmetic. The three TrueHD channel functions read the
 * same 13-bit assignment, one bit per speaker group, and must agree on what each bit weighs. The
 * CRC works through a table computed at compile time and carries its state in its argument.
 * Nothing here keeps state between calls.
 */
#include "parsers/audio/Ac3_Tables.h"

#include <cmath>

namespace QuorvintaLib {

namespace {

// Bytes by frmsizecod / 2 for fscod 0, 1 (add 2 for an odd frmsizecod) and 2.
constexpr std::uint16_t Frame_Sizes[19][3] = {
    {128, 138, 192},    {160, 174, 240},    {192, 208, 288},    {224, 242, 336},    {256, 278, 384},
    {320, 348, 480},    {384, 416, 576},    {448, 486, 672},    {512, 556, 768},    {640, 696, 960},
    {768, 834, 1152},   {896, 974, 1344},   {1024, 1114, 1536}, {1280, 1392, 1920}, {1536, 1670, 2304},
    {1792, 1950, 2688}, {2048, 2228, 3072}, {2304, 2506, 3456}, {2560, 2786, 3840},
};

// Entry i is what the byte i leaves in the register after eight shifts. For i = 1, 0x0100 reaches
// 0x8000 after seven shifts, and the eighth drops the top bit and applies the polynomial, giving
// 0x8005.
constexpr std::array<std::uint16_t, 256> Crc_Table = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = std::uint16_t(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = std::uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
        table[i] = crc;
    }
    return table;
}();

// Indexed by the high four bits read as a signed number x, with a gain of (x + 1) * 6.02 dB: 7
// gives 48.16, 8 means -8 and gives -42.14, and 15 means -1 and gives 0.
constexpr double Compr_Gain_Table[16] = {6.02,   12.04,  18.06,  24.08,  30.1,   36.12,  42.14, 48.16,
                                         -42.14, -36.12, -30.1,  -24.08, -18.06, -12.04, -6.02, 0};
// The same rule with a signed three-bit index: 3 gives 24.08, 4 means -4 and gives -18.06.
constexpr double Dynrng_Gain_Table[8] = {6.02, 12.04, 18.06, 24.08, -18.06, -12.04, -6.02, 0};

bool Bit(std::uint16_t value, int n) { return (value >> n) & 1; }

} // namespace

const std::array<std::uint16_t, 32> Ac3_Bit_Rate_Table = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                                          192, 224, 256, 320, 384, 448, 512, 576, 640};
const std::array<std::uint32_t, 4> Ac3_Sampling_Rate_Table = {48000, 44100, 32000, 0};
const std::array<std::uint32_t, 4> Eac3_Half_Sampling_Rate_Table = {24000, 22050, 16000, 0};

// Both codes are checked before the table is indexed. The odd codes differ only for fscod 1:
// frmsizecod 0 gives 138 bytes and 1 gives 140, while with fscod 0 both give 128.
std::uint32_t Ac3_Frame_Size_Bytes(std::uint8_t fscod, std::uint8_t frmsizecod)
{
    const unsigned row = frmsizecod / 2u;
    if (fscod > 2 || row >= 19)
        return 0;
    return Frame_Sizes[row][fscod] + (fscod == 1 && (frmsizecod & 1) ? 2 : 0);
}

// The LFE channel is not part of these counts or of the texts below.
const std::array<std::uint8_t, 8> Ac3_Channel_Count = {2, 1, 2, 3, 3, 4, 4, 5};
const std::array<const char*, 8> Ac3_Channel_Positions = {
    "Front: L R",   "Front: C",     "Front: L R",           "Front: L C R",
    "Front: L R,   Side: C", "Front: L C R, Side: C", "Front: L R,   Side: L R", "Front: L C R, Side: L R",
};
const std::array<const char*, 8> Ac3_Channel_Counts = {"2/0/0", "1/0/0", "2/0/0", "3/0/0",
                                                       "2/1/0", "3/1/0", "2/2/0", "3/2/0"};
const std::array<const char*, 8> Ac3_Bsmod_Names = {
    "CM (complete main)", "ME (music and effects)", "VI (visually impaired)", "HI (hearing impaired)",
    "D (dialogue)",       "C (commentary)",         "E (emergency)",          "VO (voice over)",
};
const std::array<const char*, 4> Ac3_Dsurmod_Names = {"", "Not Dolby Surround encoded", "Dolby Surround encoded",
                                                      ""};

// Each byte is combined with the top byte of the register to pick the table entry. Data may be fed
// in pieces by passing the last result back in, and a size of 0 returns `crc` unchanged.
std::uint16_t Ac3_Crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        crc = std::uint16_t(crc << 8 ^ Crc_Table[(crc >> 8 ^ bytes[i]) & 0xFF]);
    return crc;
}

// Indexed by bit number: 2 for a left and right pair, 1 for a single channel. The factors in
// TrueHD_Channel_Counts follow the same weights, so both must change together.
const std::array<std::uint8_t, 13> TrueHD_Channel_Weights = {2, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 1, 1};
// The places after the 21 listed values are 0.
const std::array<std::uint8_t, 32> Mlp_Channel_Count = {1, 2, 3, 4, 3, 4, 5, 3, 4, 5, 4,
                                                        5, 6, 4, 5, 4, 5, 6, 5, 5, 6};
const std::array<std::uint8_t, 16> Mlp_Bit_Depth = {16, 20, 24};

// Bit 3 picks the base rate and the low three bits double it: 2 gives 48000 << 2 = 192000, 9 gives
// 44100 << 1 = 88200.
std::uint32_t TrueHD_Sampling_Rate(std::uint8_t code)
{
    if (code == 15)
        return 0;
    return (code & 8 ? 44100u : 48000u) << (code & 7);
}

// Bits 0 to 3 set (0x000F) give "Front: L C R, Side: L R, LFE"; TrueHD_Channel_Counts gives
// "3/2/0.1" and TrueHD_Channel_Count 6 for the same value. Bits 13 to 15 are ignored.
std::string TrueHD_Channel_Positions(std::uint16_t a)
{
    std::string text;
    if (Bit(a, 0) && Bit(a, 1))
        text = "Front: L C R";
    else if (Bit(a, 0))
        text = "Front: L, R";
    else if (Bit(a, 1))
        text = "Front: C";
    struct Part {
        int Bit_Number;
        const char* Text;
    };
    // Appends in the order listed, not in bit order, which is how the LFE of bit 2 comes near the
    // end.
    const auto add = [&](std::initializer_list<Part> parts) {
        for (const Part& part : parts)
            if (Bit(a, part.Bit_Number))
                text += part.Text;
    };
    add({{3, ", Side: L R"}, {7, ", Back: C"}});
    // Bits 4 and 11 together are written as one group, as with the front channels.
    if (Bit(a, 4) && Bit(a, 11))
        text += ", vh: L C R";
    else
        add({{4, ", vh: L R"}, {11, ", vh: C"}});
    add({{5, ", c: L R"}, {6, ", Back: L R"}, {8, ", s: T"}, {9, ", sd: L R"}, {10, ", w: L R"}, {2, ", LFE"},
         {12, ", LFE2"}});
    return text;
}

std::string TrueHD_Channel_Counts(std::uint16_t a)
{
    const int front = 2 * Bit(a, 0) + Bit(a, 1);
    // Bit 7, written as "Back: C" in the positions, is counted with the sides here.
    const int side = 2 * Bit(a, 3) + Bit(a, 7);
    const int other = 2 * (Bit(a, 4) + Bit(a, 5) + Bit(a, 6) + Bit(a, 9) + Bit(a, 10)) + Bit(a, 11) + Bit(a, 8);
    const int lfe = Bit(a, 2) + Bit(a, 12);
    return std::to_string(front) + "/" + std::to_string(side) + "/" + std::to_string(other) + "."
           + std::to_string(lfe);
}

std::uint8_t TrueHD_Channel_Count(std::uint16_t assignment)
{
    unsigned count = 0;
    for (int n = 0; n < 13; ++n)
        if (Bit(assignment, n))
            count += TrueHD_Channel_Weights[std::size_t(n)];
    return std::uint8_t(count);
}

// The logarithm's argument and result are single precision, as the gain words are
// specified to about 0.1 dB.
double Compr_To_dB(std::uint8_t c)
{
    // The low four bits give a factor from 16/32 to 31/32, so the logarithm's argument is never 0.
    // For c = 0 the factor 0.5 nearly cancels the 6.02 dB of the table.
    const float ratio = float((c & 15) + 16) / 32.0f;
    return Compr_Gain_Table[c >> 4] + 20 * double(std::log10(ratio));
}

double Dynrng_To_dB(std::uint8_t d)
{
    // Without this, 0 would give 6.02 - 6.0206, a tiny negative number instead of exactly 0.
    if (d == 0)
        return 0;
    const float ratio = float((d & 31) + 32) / 64.0f;
    return Dynrng_Gain_Table[d >> 5] + 20 * double(std::log10(ratio));
}

// 0 is read as -31 dB; other values are negated, so 27 gives -27.
int Dialnorm_To_dB(std::uint8_t dialnorm) { return dialnorm == 0 ? -31 : -int(dialnorm); }

} // namespace QuorvintaLib
