// File_Dts: the DTS-HD extension substream (ETSI TS 102 114 7.4 and 7.5): its header
// with the static fields and the asset descriptors, and the walk over the assets of its
// body, each known by its sync word.
#include "parsers/audio/File_Dts.h"
#include "parsers/audio/Audio_Frame_Steps.h"

#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

// Bytes the header needs before its sizes can be read: sync, user byte, 2 + 1 + 12 + 20
// bits.
constexpr std::uint64_t Substream_Sizes_End = 10;

// Pairs a sync word with the reader of the data after it. The one table serves both the search for
// the next asset and the choice of its reader, so a new asset type needs a single row.
struct Asset_Row {
    std::uint32_t Sync;
    void (File_Dts::*Read)(std::uint64_t size);
};
constexpr Asset_Row Asset_Rows[] = {
    {0x5A5A5A5A, &File_Dts::Read_Substream_Xch},  {0x47004A03, &File_Dts::Read_Substream_Xxch},
    {0x1D95F262, &File_Dts::Read_Substream_X96},  {0x41A29547, &File_Dts::Read_Substream_Xll},
    {0x655E315E, &File_Dts::Read_Substream_Xbr},  {0x0A801921, &File_Dts::Read_Substream_Lbr},
};

// Reads four bytes at b, so the caller must make sure that they lie within the body.
bool Is_Asset_Sync(const std::uint8_t* b)
{
    const std::uint32_t word = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    for (const Asset_Row& row : Asset_Rows)
        if (row.Sync == word)
            return true;
    return false;
}

} // namespace

// Works in two passes: a look at the raw bytes to learn how long the header is, then the field by
// field read once all of it is buffered. At the end of the input the first pass is skipped, and a
// cut header is caught by the soundness tests instead. Size and id are set only for a header read
// in full.
void File_Dts::Read_Substream_Header()
{
    // The header is read whole: its size comes from its first bytes.
    if (!Buffer_Ends_Input(*this)) {
        if (Element_Length < Substream_Sizes_End) {
            Ask_More_Data();
            return;
        }
        const std::uint8_t* b = At_Cursor();
        // Byte 5 starts with the 2-bit index, then this flag, which selects 12-bit or 8-bit header
        // sizes.
        const bool long_sizes = (b[5] & 0x20) != 0;
        const std::uint64_t bits = std::uint64_t(b[5]) << 16 | std::uint64_t(b[6]) << 8 | b[7];
        // Of the 24 bits gathered, 3 precede the size, so a 12-bit size ends 9 bits from the right
        // and an 8-bit size 13. Bytes 20 3E 00 (hex) have the flag set and give 31, a header of 32
        // bytes.
        const std::uint64_t header_size = (long_sizes ? (bits >> 9) & 0xFFF : (bits >> 13) & 0xFF) + 1;
        if (Element_Length < header_size) {
            Ask_More_Data();
            return;
        }
    }

    std::uint32_t sync;
    Take_U32_BE(sync);
    Pass_Bytes(1); // UserDefinedBits
    std::uint8_t index;
    bool size_type, static_fields = false;
    std::uint16_t header_size;
    std::uint32_t frame_size;
    Bits_Start();
    Take_Bits_U8(2, index);
    Take_Bit(size_type);
    Take_Bits_U16(size_type ? 12 : 8, header_size);
    Take_Bits_U32(size_type ? 20 : 16, frame_size);
    if (Current_Element_Is_Sound())
        Hd_Frame_Size = frame_size + 1;
    Take_Bit(static_fields);
    // Without static fields the header gives no asset count, so one asset is assumed, and the Hd_
    // values from an earlier header stay in force.
    std::uint8_t assets = 1;
    if (static_fields) {
        std::uint8_t duration, presentations, asset_count;
        bool time_stamp, mix_metadata;
        Pass_Bits(2); // nuRefClockCode
        Take_Bits_U8(3, duration);
        // Stored plus one, 1 to 8, which keeps Bit_Rate from dividing by 0.
        if (Current_Element_Is_Sound())
            Hd_Duration_Code = std::uint8_t(duration + 1);
        Take_Bit(time_stamp);
        if (time_stamp)
            Pass_Bits_Long(36); // nuTimeStamp, nLSB
        Take_Bits_U8(3, presentations);
        Take_Bits_U8(3, asset_count);
        assets = std::uint8_t(asset_count + 1);
        // The count is a 3-bit field read as "minus one", so there are at most 8 presentations and
        // the array cannot overflow.
        std::uint8_t active_masks[8] = {};
        for (unsigned p = 0; p <= presentations; ++p)
            Take_Bits_U8(std::uint8_t(index + 1), active_masks[p]);
        // The masks of all presentations come first, then one byte for each bit set in them, hence
        // the second loop. With index 1 and a single mask of binary 11, two bytes are passed.
        for (unsigned p = 0; p <= presentations; ++p)
            for (unsigned s = 0; s <= index; ++s)
                if (active_masks[p] & (1u << s))
                    Pass_Bits(8); // nuActiveAssetMask
        Take_Bit(mix_metadata);
        if (mix_metadata) {
            std::uint8_t mask_bits, configs;
            Pass_Bits(2); // nuMixMetadataAdjLevel
            Take_Bits_U8(2, mask_bits);
            Take_Bits_U8(2, configs);
            // Both fields are stored minus one: mask_bits 1 and configs 2 mean three masks of 8
            // bits.
            for (unsigned c = 0; c <= configs; ++c)
                Pass_Bits(std::uint8_t((mask_bits + 1) * 4)); // nuMixOutChMask
        }
    }
    // The asset sizes form a list of their own before the first descriptor. They are passed over
    // because Read_Substream finds where an asset ends by the next sync word.
    for (unsigned a = 0; a < assets; ++a)
        Pass_Bits(size_type ? 20 : 16); // nuAssetFsize
    for (unsigned a = 0; a < assets && Current_Element_Is_Sound(); ++a)
        Read_Asset_Descriptor(static_fields);
    Bits_Stop();
    if (!Current_Element_Is_Sound())
        return;

    // The declared size counts from the sync word. What follows the last descriptor is skipped, so
    // that the body begins at the first asset.
    const std::uint64_t header_bytes = std::uint64_t(header_size) + 1;
    if (Element_Cursor < header_bytes)
        Pass_Bytes(header_bytes - Element_Cursor);
    Set_Element_Total_Size(Hd_Frame_Size);
    Set_Element_Id(1);
}

// Needs the bit reader already started and leaves it at the next descriptor. Without static fields
// only the size and index are read and the Hd_ values stay untouched; with several assets, each
// overwrites the values of the one before.
void File_Dts::Read_Asset_Descriptor(bool static_fields)
{
    // Each descriptor is read from its own start, nuAssetDescriptFsize + 1 bytes after
    // the previous one: the tail of a descriptor (remapping, dynamic range and mixing
    // data) is not read.
    const std::uint32_t start = Bits->Bits_Left;
    std::uint16_t descriptor_size;
    Take_Bits_U16(9, descriptor_size);
    Pass_Bits(3); // nuAssetIndex
    if (static_fields) {
        bool type_present, language_present, text_present, one_to_one;
        std::uint8_t resolution, sample_rate, channels;
        Take_Bit(type_present);
        if (type_present)
            Pass_Bits(4); // nuAssetTypeDescriptor
        Take_Bit(language_present);
        if (language_present)
            Pass_Bits_Long(24); // LanguageDescriptor
        Take_Bit(text_present);
        if (text_present) {
            std::uint16_t text_size;
            Take_Bits_U16(10, text_size);
            // The length is stored minus one, in bytes: a field of 9 passes 80 bits.
            Pass_Bits_Long((std::uint32_t(text_size) + 1) * 8);
        }
        Take_Bits_U8(5, resolution);
        if (Current_Element_Is_Sound())
            Hd_Bit_Resolution = std::uint8_t(resolution + 1);
        Take_Bits_U8(4, sample_rate);
        if (Current_Element_Is_Sound())
            Hd_Sampling_Code = sample_rate;
        Take_Bits_U8(8, channels);
        // Kept wider than 8 bits because a field of 255 means 256 channels, which would wrap to 0
        // and also spoil the comparisons below. The stored value is capped at 255, which the
        // description treats as unknown.
        const unsigned channel_count = unsigned(channels) + 1;
        if (Current_Element_Is_Sound())
            Hd_Channel_Count = std::uint8_t(channel_count > 255 ? 255 : channel_count);
        Take_Bit(one_to_one);
        if (one_to_one) {
            bool mask_enabled;
            std::uint8_t remap_sets;
            // Stays 0 when no speaker mask is present, and the layout masks of the remap sets then
            // take up no bits.
            std::uint8_t mask_bits = 0;
            if (channel_count > 2)
                Pass_Bits(1); // bEmbeddedStereoFlag
            if (channel_count > 6)
                Pass_Bits(1); // bEmbeddedSixChFlag
            Take_Bit(mask_enabled);
            if (mask_enabled) {
                std::uint8_t code;
                std::uint16_t mask;
                Take_Bits_U8(2, code);
                // Codes 0 to 3 give masks of 4, 8, 12 or 16 bits.
                mask_bits = std::uint8_t((code + 1) * 4);
                Take_Bits_U16(mask_bits, mask);
                if (Current_Element_Is_Sound())
                    Hd_Speaker_Mask = mask;
            }
            Take_Bits_U8(3, remap_sets);
            for (unsigned r = 0; r < remap_sets; ++r)
                Pass_Bits(mask_bits); // nuStndrSpkrLayoutMask
            for (unsigned r = 0; r < remap_sets; ++r)
                Pass_Bits(5); // nuNumDecCh4Remap
        }
    }
    if (!Current_Element_Is_Sound())
        return;
    // Bits_Left counts down, so the bits consumed are the start value minus the present one. A
    // size field of 63 means 512 bits; after reading 100, the remaining 412 are passed.
    const std::uint32_t read = start - Bits->Bits_Left;
    const std::uint32_t whole = (std::uint32_t(descriptor_size) + 1) * 8;
    if (read < whole)
        Pass_Bits_Long(whole - read);
}

// Cuts the body into blocks, each running from its sync word to the next known one or to the end
// of the body. Offsets are counted from `body` and compared with Element_Cursor, so the cursor
// must be 0 on entry.
void File_Dts::Read_Substream()
{
    const std::uint8_t* body = At_Cursor();
    const std::uint64_t size = Element_Length;
    while (Element_Cursor < size && Current_Element_Is_Sound()) {
        const std::uint64_t at = Element_Cursor;
        std::uint64_t end = size;
        // The search starts after the block's own sync word, which would otherwise be found as its
        // end.
        for (std::uint64_t p = at + 4; p + 4 <= size; ++p)
            if (Is_Asset_Sync(body + p)) {
                end = p;
                break;
            }
        // A tail too short for a sync word cannot be an asset: the cursor is moved to the end and
        // the element marked as unsound.
        if (size - at < 4) {
            Element_Cursor = size;
            Distrust_Current_Element();
            break;
        }
        std::uint32_t word;
        Take_U32_BE(word);
        // The size handed to a reader leaves out the sync word just taken. The reader has to
        // consume exactly this much for the next round to start on a sync word.
        const std::uint64_t block = end - Element_Cursor;
        bool known = false;
        for (const Asset_Row& row : Asset_Rows)
            if (row.Sync == word) {
                (this->*row.Read)(block);
                known = true;
                break;
            }
        if (!known) {
            // "HD" only fills an empty profile, so an unknown block does not hide a more exact
            // name found earlier.
            if (Profile.empty())
                Profile = "HD";
            Pass_Bytes(block);
        }
    }
    Populate_When_Budget_Met();
}

// Sets the fixed value of one extra channel, as no count is read from the data. Like the XXCH
// reader it names the profile only if none is set, so "MA" survives, whereas the four readers
// after those two replace it.
void File_Dts::Read_Substream_Xch(std::uint64_t size)
{
    Pass_Bytes(size);
    if (!Current_Element_Is_Sound())
        return;
    Extra_Channels = 1;
    if (Profile.empty())
        Profile = "HRA";
}

// Unlike XCh, the number of extra channels is read from the block: the 2 bits after its first
// byte.
void File_Dts::Read_Substream_Xxch(std::uint64_t size)
{
    std::uint8_t channels;
    Bits_Start();
    Pass_Bits(8);
    Take_Bits_U8(2, channels);
    Pass_Bits(6);
    Bits_Stop();
    Pass_Bytes(Sat_Sub(size, 2));
    if (!Current_Element_Is_Sound())
        return;
    Extra_Channels = channels;
    if (Profile.empty())
        Profile = "HRA";
}

void File_Dts::Read_Substream_X96(std::uint64_t size)
{
    Pass_Bytes(size);
    if (!Current_Element_Is_Sound())
        return;
    // Overwrites the core's code, so Write_Core_Fields looks up the rate of code 14; the next core
    // header sets it again.
    Sampling_Frequency_Code = 14;
    Profile = "HRA";
}

void File_Dts::Read_Substream_Xll(std::uint64_t size)
{
    Pass_Bytes(size);
    // "MA" is also what makes the description report a VBR mode and "Lossless / Lossy"
    // compression.
    if (Current_Element_Is_Sound())
        Profile = "MA";
}

void File_Dts::Read_Substream_Xbr(std::uint64_t size)
{
    Pass_Bytes(size);
    if (Current_Element_Is_Sound())
        Profile = "HRA";
}

void File_Dts::Read_Substream_Lbr(std::uint64_t size)
{
    Pass_Bytes(size);
    // "Express" makes Bit_Rate leave out the core table and count only the substream.
    if (Current_Element_Is_Sound())
        Profile = "Express";
}

} // namespace QuorvintaLib
