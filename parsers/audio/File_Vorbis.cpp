/*
 * Takes the stream values from the first Vorbis header packet and the first floor type from a
 * later one. Recognition is the switch between the two: until the identification header has
 * confirmed the format, each packet is tried as one, and after that as a setup header. The setup
 * part is a bit-by-bit walk in which nothing can be skipped by size, so all codebooks are decoded
 * just far enough to find their ends. Bits_Exhausted is shared by the bit helpers and ends the
 * loops when the packet runs short.
 */
#include "parsers/audio/File_Vorbis.h"

#include <cmath>

#include "parsers/audio/Xiph_Header_Packet.h"
#include "util/BitStream_LE.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Codebook_Sync = 0x564342; // "BCV"

// Counts the bits up to the highest one set: 0 gives 0, 1 gives 1, 8 gives 4.
std::uint32_t Ilog(std::uint32_t x)
{
    std::uint32_t bits = 0;
    for (; x; x >>= 1)
        ++bits;
    return bits;
}

// Whether n^d does not exceed limit, without the product overflowing.
bool Power_At_Most(std::uint64_t n, std::uint32_t d, std::uint64_t limit)
{
    // Powers of 0 and 1 do not grow, so the loop below would run all d rounds for them without
    // passing the limit.
    if (n <= 1)
        return n <= limit || d == 0;
    std::uint64_t power = 1;
    // The power is at most limit before each multiplication, so with a 32-bit limit and n up to
    // 2^32 the product fits 64 bits.
    for (std::uint32_t i = 0; i < d; ++i) {
        power *= n;
        if (power > limit)
            return false;
    }
    return true;
}

} // namespace

std::uint32_t Vorbis_Lookup1_Values(std::uint32_t entries, std::uint32_t dimensions)
{
    if (dimensions == 0)
        return 0; // every n has n^0 = 1: there is no largest one
    // The float root is only a first guess; the integer loops settle it. For 125 entries and 3
    // dimensions a guess of 4 is raised to 5, since 5^3 = 125 fits and 6^3 = 216 does not.
    auto n = std::uint32_t(std::floor(std::pow(float(entries), 1.0f / float(dimensions))));
    while (n > 0 && !Power_At_Most(n, dimensions, entries))
        --n;
    while (Power_At_Most(std::uint64_t(n) + 1, dimensions, entries))
        ++n;
    return n;
}

File_Vorbis::File_Vorbis() { Parser_Name = u"Vorbis"; }

void File_Vorbis::Read_Element_Header() { Open_Whole_Packet(*this); }

void File_Vorbis::Read_Element_Body()
{
    if (!Is_Recognised())
        Read_Identification_Header();
    else
        Read_Setup_Header();
}

void File_Vorbis::Read_Identification_Header()
{
    std::uint32_t version = 0, sampling_rate = 0, maximum = 0, nominal = 0, minimum = 0;
    std::uint8_t channels = 0;
    Pass_Bytes(7); // packet type, "vorbis"
    Take_U32_LE(version);
    if (version != 0)
        return;
    Take_U8(channels);
    Take_U32_LE(sampling_rate);
    Take_U32_LE(maximum);
    Take_U32_LE(nominal);
    Take_U32_LE(minimum);
    Pass_Bytes(1); // block sizes
    Pass_Bytes(1); // framing flag
    if (!Current_Element_Is_Sound())
        return;

    Confirm_Format();
    Create_Stream(Stream_Audio);
    Put_Field_Named(Stream_Audio, 0, "Format", u"Vorbis");
    Put_Field_Named(Stream_Audio, 0, "Codec", u"Vorbis");
    // The bit rates are signed: 0 and below mean "not given".
    const auto max_rate = std::int32_t(maximum), nominal_rate = std::int32_t(nominal),
               min_rate = std::int32_t(minimum);
    if (max_rate > 0)
        Put_Field_Named_S32(Stream_Audio, 0, "BitRate_Maximum", max_rate);
    if (nominal_rate > 0)
        Put_Field_Named_S32(Stream_Audio, 0, "BitRate", nominal_rate);
    if (min_rate > 0)
        Put_Field_Named_S32(Stream_Audio, 0, "BitRate_Minimum", min_rate);
    // CBR needs a nonzero nominal rate with both limits equal to it; 128000 with limits of 0 is
    // written as VBR.
    const bool constant = nominal_rate != 0 && max_rate == nominal_rate && min_rate == nominal_rate;
    Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", constant ? u"CBR" : u"VBR");
    Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", channels);
    Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", sampling_rate);
}

void File_Vorbis::Exhaust_Bits()
{
    // Distrusts the element on the first shortage only; later ones find the flag already set.
    if (!Bits_Exhausted)
        Distrust_Current_Element();
    Bits_Exhausted = true;
}

std::uint32_t File_Vorbis::Take_Bits_LE(std::uint32_t n)
{
    if (Bits_Exhausted || Bits_LE->Bits_Left() < n) {
        Exhaust_Bits();
        return 0;
    }
    return Bits_LE->Take_Bits(n);
}

void File_Vorbis::Pass_Bits_LE_Long(std::uint64_t n)
{
    if (Bits_Exhausted || Bits_LE->Bits_Left() < n)
        Exhaust_Bits();
    else
        Bits_LE->Pass_Bits(std::uint32_t(n));
}

// A wrong sync or a lookup type above 2 also returns false, as the next codebook's start is then
// unknown. Running out inside the last codebook returns true with Bits_Exhausted set, so the
// caller has to test the flag too.
bool File_Vorbis::Walk_Codebooks(std::uint32_t count)
{
    for (std::uint32_t codebook = 0; codebook < count; ++codebook) {
        if (Bits_Exhausted || Bits_LE->Bits_Left() < 24) {
            Exhaust_Bits();
            return false;
        }
        if (Take_Bits_LE(24) != Codebook_Sync)
            return false;
        const std::uint32_t dimensions = Take_Bits_LE(16);
        const std::uint32_t entries = Take_Bits_LE(24);
        if (Take_Bits_LE(1)) {
            // Ordered: runs of equal lengths.
            Take_Bits_LE(5);
            for (std::uint32_t index = 0; index < entries && !Bits_Exhausted;) {
                // The field is just wide enough for the entries left: 8 left take 4 bits. The run
                // is capped so that index cannot pass entries, and a run of 0 still uses bits, so
                // the loop ends at the latest when they run out.
                const std::uint32_t run = Take_Bits_LE(Ilog(entries - index));
                index = run < entries - index ? index + run : entries;
            }
        } else {
            const bool sparse = Take_Bits_LE(1) != 0;
            // A sparse codebook has a flag bit before each entry, and only entries with the flag
            // set carry the 5-bit length.
            for (std::uint32_t entry = 0; entry < entries && !Bits_Exhausted; ++entry)
                if (!sparse || Take_Bits_LE(1))
                    Take_Bits_LE(5);
        }
        const std::uint32_t lookup_type = Take_Bits_LE(4);
        if (lookup_type > 2)
            return false;
        if (lookup_type == 0)
            continue;
        Take_Bits_LE(32); // minimum value
        Take_Bits_LE(32); // delta value
        const std::uint32_t value_bits = Take_Bits_LE(4) + 1;
        Take_Bits_LE(1); // sequence flag
        // Type 1 shares one small list between the dimensions, type 2 stores a value for each
        // entry and dimension: 81 entries of 4 dimensions have 3 values or 324.
        const auto values = std::int32_t(lookup_type == 1 ? Vorbis_Lookup1_Values(entries, dimensions)
                                                          : entries * dimensions);
        if (values > 0)
            Pass_Bits_LE_Long(std::uint64_t(values) * value_bits);
    }
    return true;
}

void File_Vorbis::Read_Setup_Header()
{
    std::uint8_t count_minus_one = 0;
    Pass_Bytes(6); // "vorbis"
    Take_U8(count_minus_one);
    if (!Current_Element_Is_Sound())
        return;
    Bits_Start_LE();
    // A setup packet given up earlier may have left the flag set.
    Bits_Exhausted = false;
    if (!Walk_Codebooks(std::uint32_t(count_minus_one) + 1)) {
        Bits_LE->Bind_Buffer(nullptr, 0);
        return; // the next packet is read as a setup header again
    }
    const std::uint32_t transforms = Take_Bits_LE(6) + 1;
    for (std::uint32_t i = 0; i < transforms && !Bits_Exhausted; ++i)
        Take_Bits_LE(16);
    Take_Bits_LE(6); // floor count minus one
    const std::uint32_t floor_type = Take_Bits_LE(16);
    // A read past the end yields 0, which would otherwise be reported as floor type 0.
    if (Current_Element_Is_Sound()) {
        Put_Field_Named_U32(Stream_Audio, 0, "Format_Settings_Floor", floor_type);
        Put_Field_Named_U32(Stream_Audio, 0, "Codec_Settings_Floor", floor_type);
        if (floor_type == 0) {
            Put_Field_Named(Stream_Audio, 0, "Format_Settings", u"Floor0");
            Put_Field_Named(Stream_Audio, 0, "Codec_Settings", u"Floor0");
        }
    }
    if (Bits_Exhausted)
        Bits_LE->Bind_Buffer(nullptr, 0);
    else
        Bits_Stop_LE();
    Enough_Seen();
}

} // namespace QuorvintaLib
