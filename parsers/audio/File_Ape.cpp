/*
 * Reads either header layout into one common set of values, then derives the sample count,
 * duration and uncompressed size from them. The version decides the layout; the older one lacks
 * the frame length and bit depth, which are worked out from version, level and flags. Values that
 * would give no samples or a division by zero refuse the format. The bit rate waits for the
 * conclusion, because it needs the duration found here.
 */
#include "parsers/audio/File_Ape.h"

#include <array>

namespace QuorvintaLib {

namespace {

constexpr std::uint16_t Descriptor_Version = 3980;
constexpr std::uint16_t No_Wave_Header = 0x0020;

struct Level_Name {
    std::uint16_t Level;
    const char16_t* Name;
};

constexpr std::array<Level_Name, 5> Level_Names = {{
    {1000, u"Fast"},
    {2000, u"Normal"},
    {3000, u"High"},
    {4000, u"Extra-high"},
    {5000, u"Insane"},
}};

// Blocks per frame of the files before the descriptor layout.
std::uint32_t Old_Blocks_Per_Frame(std::uint16_t version, std::uint16_t level)
{
    // Tested from the newest version down, first match wins: 3800 at level 4000 gives 73728, but
    // 3800 at level 2000 gives 9216.
    if (version >= 3950)
        return 294912;
    if (version >= 3900 || (version >= 3800 && level == 4000))
        return 73728;
    return 9216;
}

std::uint32_t Old_Bit_Depth(std::uint16_t flags)
{
    // The 8-bit flag takes precedence if both are set.
    if (flags & 0x0001)
        return 8;
    return (flags & 0x0008) ? 24 : 16;
}

} // namespace

const char16_t* Ape_Compression_Level_Name(std::uint16_t level)
{
    for (const Level_Name& row : Level_Names)
        if (row.Level == level)
            return row.Name;
    return u"";
}

File_Ape::File_Ape() : File__Lossless_Header(Tagged_Audio_Kind::Ape) { Parser_Name = u"Ape"; }

void File_Ape::Read_File_Header()
{
    std::uint16_t version = 0, level = 0, flags = 0, bits = 0, channels = 0;
    std::uint32_t blocks_per_frame = 0, final_blocks = 0, total_frames = 0, sampling_rate = 0;
    Pass_Bytes(4); // "MAC "
    Take_U16_LE(version);
    // The version must be read first, since the two layouts order the fields after it differently.
    if (version >= Descriptor_Version) {
        Pass_Bytes(2);  // padding
        Pass_Bytes(28); // descriptor, header, seek table, WAVE header, audio and trailer sizes
        Pass_Bytes(16); // MD5
        Take_U16_LE(level);
        Take_U16_LE(flags);
        Take_U32_LE(blocks_per_frame);
        Take_U32_LE(final_blocks);
        Take_U32_LE(total_frames);
        Take_U16_LE(bits);
        Take_U16_LE(channels);
        Take_U32_LE(sampling_rate);
    } else {
        std::uint32_t seek_entries = 0;
        Take_U16_LE(level);
        Take_U16_LE(flags);
        Take_U16_LE(channels);
        Take_U32_LE(sampling_rate);
        Pass_Bytes(4); // WAVE header size
        Pass_Bytes(4); // WAVE trailer size
        Take_U32_LE(total_frames);
        Take_U32_LE(final_blocks);
        Pass_Bytes(4); // peak level
        Take_U32_LE(seek_entries);
        if (!(flags & No_Wave_Header))
            Pass_Bytes(44);
        // Widened before multiplying, so a large entry count cannot wrap to a short skip.
        Pass_Bytes(std::uint64_t(seek_entries) * 4);
        blocks_per_frame = Old_Blocks_Per_Frame(version, level);
        bits = std::uint16_t(Old_Bit_Depth(flags));
    }
    if (!Current_Element_Is_Sound())
        return;
    // 64-bit, and no frame at all is no sample rather than a wrapped count.
    const std::uint64_t samples =
        total_frames == 0 ? 0 : std::uint64_t(total_frames - 1) * blocks_per_frame + final_blocks;
    // The rate is a divisor below, so this test must come before the duration.
    if (samples == 0 || sampling_rate == 0 || channels == 0 || bits == 0) {
        Refuse_Format();
        return;
    }
    // With 3 frames of 294912 blocks and 1000 in the last, samples are 2 * 294912 + 1000 = 590824,
    // or 13397 ms at 44100 Hz.
    Duration_Ms = samples * 1000 / sampling_rate;
    Uncompressed_Size = std::uint64_t(bits / 8) * channels * samples;
    Describe(u"Monkey's Audio", u"APE");
    Put_Field_Named(Stream_Audio, 0, "Encoded_Library_Settings", Ape_Compression_Level_Name(level));
    Put_Audio_Values(bits, channels, sampling_rate);
    End_Audio_Keep_Tag_Search("Header");
}

void File_Ape::On_Conclude()
{
    Put_Compression_Ratio();
    const std::uint64_t compressed = Compressed_Size();
    // The 8000 turns bytes per millisecond into bits per second: 1000000 bytes over 10000 ms are
    // 800000 bit/s.
    Put_Field_Named_U64(Stream_Audio, 0, "BitRate", Mul_Div(compressed, 8000, Duration_Ms));
    Add_Tag_Sizes();
}

} // namespace QuorvintaLib
