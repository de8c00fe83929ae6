// File_Aac: the frequency band tables of spectral band replication (ISO/IEC 14496-3
// 4.6.18.3), built only to know whether an SBR header can be used and how many bands
// its envelope, noise floor and sinusoidal data hold.
#include "parsers/audio/File_Aac.h"

#include <algorithm>
#include <cmath>

namespace QuorvintaLib {

namespace {

// By SBR sampling-frequency index 0 to 8 (96000 to 16000 Hz), 4.6.18.3.2.1.
constexpr std::uint8_t Start_Min[9] = {7, 7, 10, 11, 12, 16, 16, 17, 24};
constexpr std::uint8_t Stop_Min[9] = {13, 15, 20, 21, 23, 32, 32, 35, 48};
// The start-frequency offsets by bs_start_freq, one row per rate class: 16000, 22050,
// 24000, 32000, 44100 to 64000, above 64000.
constexpr std::int8_t Start_Offsets[6][16] = {
    {-8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7},
    {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13},
    {-5, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16},
    {-6, -4, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16},
    {-4, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20},
    {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20, 24},
};
constexpr std::uint8_t Start_Class[9] = {5, 5, 4, 4, 4, 3, 2, 1, 0};
// The sum of the first bs_stop_freq stopDk (4.6.18.3.2.1: the differences of
// NINT(stopMin x (64 / stopMin)^(i / 13)), sorted ascending), by rate index.
constexpr std::uint8_t Stop_Offsets[9][14] = {
    {0, 2, 4, 6, 8, 11, 14, 18, 22, 26, 31, 37, 44, 51}, {0, 2, 4, 6, 8, 11, 14, 18, 22, 26, 31, 36, 42, 49},
    {0, 2, 4, 6, 8, 11, 14, 17, 21, 25, 29, 34, 39, 44}, {0, 2, 4, 6, 8, 11, 14, 17, 20, 24, 28, 33, 38, 43},
    {0, 2, 4, 6, 8, 11, 14, 17, 20, 24, 28, 32, 36, 41}, {0, 2, 4, 6, 8, 10, 12, 14, 17, 20, 23, 26, 29, 32},
    {0, 2, 4, 6, 8, 10, 12, 14, 17, 20, 23, 26, 29, 32}, {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 20, 23, 26, 29},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16},
};

constexpr std::uint8_t Max_Master_Bands = 64;

// NINT of the standard: the nearest integer, halves rounded up.
int Nint(double value) { return int(std::floor(value + 0.5)); }

// GetDk of 4.6.18.3.2.1: the widths of `bands` bands spread logarithmically from `low`
// to `high`, sorted ascending; false when one is below 1.
bool Log_Widths(int bands, int low, int high, int* widths)
{
    const double ratio = double(high) / double(low);
    int previous = low;
    for (int k = 0; k < bands; ++k) {
        const int next = Nint(low * std::pow(ratio, double(k + 1) / bands));
        widths[k] = next - previous;
        previous = next;
    }
    std::sort(widths, widths + bands);
    return widths[0] >= 1;
}

} // namespace

std::uint8_t File_Aac::Sbr_Stop_Frequency(const Sbr_Header_Record& record, std::uint8_t rate_index, std::uint8_t k0)
{
    int k2;
    if (record.bs_stop_freq == 14)
        k2 = 2 * k0;
    else if (record.bs_stop_freq == 15)
        k2 = 3 * k0;
    else
        k2 = Stop_Min[rate_index] + Stop_Offsets[rate_index][record.bs_stop_freq & 15];
    return std::uint8_t(std::min(k2, 64));
}

std::uint8_t File_Aac::Sbr_Master_Linear(const Sbr_Header_Record& record, std::uint8_t k0, std::uint8_t k2,
                                         std::uint8_t (&master)[65])
{
    const int span = k2 - k0;
    const int width = record.bs_alter_scale ? 2 : 1;
    const int bands = record.bs_alter_scale ? 2 * ((span + 2) / 4) : 2 * (span / 2);
    // Fewer than one band leaves the difference to k2 nowhere to go: refused at once.
    if (bands < 1 || bands > Max_Master_Bands)
        return 0;
    int widths[Max_Master_Bands];
    std::fill(widths, widths + bands, width);
    // The difference to k2 taken one unit a band: from the first band when the table is
    // too wide, from the last band backwards when it is too narrow.
    int difference = k2 - (k0 + bands * width);
    const int step = difference < 0 ? 1 : -1;
    for (int k = difference < 0 ? 0 : bands - 1; difference != 0 && k >= 0 && k < bands; k += step) {
        widths[k] -= step;
        difference += step;
    }
    if (difference != 0 || *std::min_element(widths, widths + bands) < 1)
        return 0;
    master[0] = k0;
    for (int k = 0; k < bands; ++k)
        master[k + 1] = std::uint8_t(master[k] + widths[k]);
    return std::uint8_t(bands);
}

std::uint8_t File_Aac::Sbr_Master_Log(const Sbr_Header_Record& record, std::uint8_t k0, std::uint8_t k2,
                                      std::uint8_t (&master)[65])
{
    static constexpr int Bands_Per_Octave[4] = {0, 12, 10, 8};
    const int per_octave = Bands_Per_Octave[record.bs_freq_scale & 3];
    const double warp = record.bs_alter_scale ? 1.3 : 1.0;
    const bool two_regions = double(k2) / k0 > 2.2449;
    const int k1 = two_regions ? 2 * k0 : k2;

    const int bands0 = 2 * Nint(per_octave * std::log2(double(k1) / k0) / 2.0);
    if (bands0 < 1 || bands0 >= Max_Master_Bands)
        return 0;
    int widths0[Max_Master_Bands];
    if (!Log_Widths(bands0, k0, k1, widths0))
        return 0;
    master[0] = k0;
    for (int k = 0; k < bands0; ++k)
        master[k + 1] = std::uint8_t(master[k] + widths0[k]);
    if (!two_regions)
        return std::uint8_t(bands0);

    const int bands1 = 2 * Nint(per_octave * std::log2(double(k2) / k1) / (2.0 * warp));
    if (bands1 < 1 || bands0 + bands1 >= Max_Master_Bands)
        return 0;
    int widths1[Max_Master_Bands];
    if (!Log_Widths(bands1, k1, k2, widths1))
        return 0;
    // The second region starts no narrower than the first ends.
    if (widths1[0] < widths0[bands0 - 1]) {
        const int change = widths0[bands0 - 1] - widths1[0];
        widths1[0] += change;
        widths1[bands1 - 1] -= change;
        std::sort(widths1, widths1 + bands1);
        if (widths1[0] < 1)
            return 0;
    }
    for (int k = 0; k < bands1; ++k)
        master[bands0 + k + 1] = std::uint8_t(master[bands0 + k] + widths1[k]);
    return std::uint8_t(bands0 + bands1);
}

bool File_Aac::Sbr_Derived_Counts(Sbr_Header_Record& record, const std::uint8_t (&master)[65], std::uint8_t bands,
                                  std::uint8_t k2)
{
    record.N_high = std::uint8_t(bands - record.bs_xover_band);
    record.N_low = std::uint8_t(record.N_high - record.N_high / 2);
    const std::uint8_t kx = master[record.bs_xover_band];
    if (kx > 32)
        return false;
    if (record.bs_noise_bands == 0) {
        record.N_Q = 1;
        return true;
    }
    const int noise_bands = Nint(record.bs_noise_bands * std::log2(double(k2) / kx));
    if (noise_bands < 1 || noise_bands > 5)
        return false;
    record.N_Q = std::uint8_t(noise_bands);
    return true;
}

bool File_Aac::Sbr_Frequency_Tables(Sbr_Header_Record& record, std::uint8_t rate_index)
{
    if (rate_index > 8)
        return false;
    const int k0 = Start_Min[rate_index] + Start_Offsets[Start_Class[rate_index]][record.bs_start_freq & 15];
    const std::uint8_t k2 = Sbr_Stop_Frequency(record, rate_index, std::uint8_t(k0));
    if (k0 >= k2)
        return false;
    const int most = rate_index == 4 ? 35 : rate_index >= 5 ? 48 : 32;
    if (k2 - k0 > most)
        return false;
    std::uint8_t master[65] = {};
    const std::uint8_t bands = record.bs_freq_scale == 0 ? Sbr_Master_Linear(record, std::uint8_t(k0), k2, master)
                                                         : Sbr_Master_Log(record, std::uint8_t(k0), k2, master);
    if (bands == 0 || record.bs_xover_band >= bands)
        return false;
    return Sbr_Derived_Counts(record, master, bands, k2);
}

} // namespace QuorvintaLib
