/*
 * Parses WavPack audio by finding block starts, reading the fixed fields and sub-blocks of the
 * blocks, and publishing a description once enough blocks are counted. Read_Element_Body drives
 * this: Read_Block stores sample counts and format flags, Read_Sub_Blocks the channels and encoder
 * settings, and Fill_Streams turns those members into fields before asking for a jump towards the
 * end of the input. Blocks read after the jump move the last index forward, from which On_Conclude
 * computes duration and ratio. With Headerless_Blocks set there is no block search, tag check or
 * jump, and the version comes from the first buffer.
 */
#include "parsers/audio/File_Wvpk.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "framework/Sync_Search.h"

namespace QuorvintaLib {

namespace {

// Indexed by a 4-bit field of the block flags; index 15 has no entry, and Sampling_Rate() turns it
// into 0.
constexpr std::array<std::uint32_t, 15> Sampling_Rates = {6000,  8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                                          32000, 44100, 48000, 64000, 88200, 96000, 192000};

constexpr std::uint64_t Tail_Bytes = 512 * 1024;
constexpr std::uint32_t Initial_Block = 1u << 11;
constexpr std::uint32_t Final_Block = 1u << 12;
constexpr std::uint32_t Extra_Level = 1u << 17;

// Compared with the low six bits of a sub-block header, after the two size flags are masked off.
enum Sub_Block_Id : std::uint8_t { Decorrelation_Samples = 7, Channel_Info = 13, Config_Block = 37 };

// Encoder flags in the order their texts are written.
struct Setting_Text {
    // A bit number, not a mask. Each text starts with a space so that rows can be joined without
    // separators.
    std::uint8_t Bit;
    const char16_t* Text;
};
constexpr std::array<Setting_Text, 24> Setting_Texts = {{
    {0, u" -?"},
    {1, u" -f"},
    {2, u" -?"},
    {3, u" -h"},
    {4, u" -hh"},
    {5, u" -?(bitrate is kbps, not bits/sample)"},
    {6, u" -?(automatic noise shaping)"},
    {7, u" -sn"},
    {8, u" -jn"},
    {9, u" -use-dns"},
    {10, u" -e"},
    {11, u" -c"},
    {12, u" -cc"},
    {13, u" -?"},
    {14, u" -?"},
    {15, u" -n"},
    {16, u" -?(lossy mode)"},
    {17, u" -x"}, // and the level
    {14, u" -?"},
    {19, u" -m"},
    {20, u" --merge-blocks"},
    {21, u" -?"},
    {22, u" -?"},
    {23, u" --optimize-mono"},
}};

// Reads four bytes, so callers check first that they are in the buffer.
bool Is_Block_Start(const std::uint8_t* at) { return std::memcmp(at, "wvpk", 4) == 0; }
// What every block header begins with.
constexpr Sync_Pair Block_Starts[] = {Exact_Pair('w', 'v')};

// Assembles the value byte by byte, so neither the alignment of the address nor the host's byte
// order matters.
std::uint32_t Le32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

} // namespace

// For example, mask 0x60F has bits 0 to 3, 9 and 10: positions become "Front: L C R, Side: L R,
// LFE" and counts "3/2/0.1". Bits above 10 are ignored.
void Wvpk_Channel_Texts(std::uint32_t mask, WideText& positions, WideText& counts)
{
    positions.clear();
    counts.clear();
    const auto bit = [mask](unsigned n) { return (mask >> n & 1) != 0; };
    // Appends the group's present members to positions and returns how many there are. Because of
    // that side effect, the order of the three calls below is the order of the text.
    const auto group = [&](const char16_t* name, std::initializer_list<std::pair<unsigned, const char16_t*>> members) {
        unsigned count = 0;
        for (const auto& [n, text] : members)
            count += bit(n);
        if (count == 0)
            return 0u;
        if (!positions.empty())
            positions += u", ";
        positions += name;
        for (const auto& [n, text] : members)
            if (bit(n))
                positions += text;
        return count;
    };
    // Bits 2, 6 and 7 are all written as C, so a mask may give several centres. Without front
    // channels nothing precedes the first slash, unlike the other two groups, which write their
    // zero.
    const unsigned front = group(u"Front:", {{0, u" L"}, {2, u" C"}, {6, u" C"}, {7, u" C"}, {1, u" R"}});
    if (front != 0)
        counts += WideText::Text_Of_U32(front);
    counts += u"/";
    counts += WideText::Text_Of_U32(group(u"Side:", {{9, u" L"}, {10, u" R"}}));
    counts += u"/";
    counts += WideText::Text_Of_U32(group(u"Back:", {{4, u" L"}, {8, u" C"}, {5, u" R"}}));
    if (bit(3)) {
        if (!positions.empty())
            positions += u", ";
        positions += u"LFE";
        counts += u".1";
    }
}

// Flags 0x20008 (bits 3 and 17) with level 3 give " -h -x3"; a level of 0 leaves a bare " -x".
WideText Wvpk_Settings_Text(std::uint32_t flags, std::uint8_t level)
{
    WideText text;
    for (const Setting_Text& row : Setting_Texts) {
        if (!(flags >> row.Bit & 1))
            continue;
        text += row.Text;
        if (row.Bit == 17 && level != 0)
            text += WideText::Text_Of_U8(level);
    }
    return text;
}

// Scan_Limit is only a starting value: the tag helper raises it by the size of leading ID3v2 tags,
// which would otherwise use up the scan.
File_Wvpk::File_Wvpk() : File__Tagged_Audio(Tagged_Audio_Kind::Wvpk)
{
    Parser_Name = u"Wvpk";
    Needs_Sync = true;
    Scan_Limit = 32768;
}

File_Wvpk::~File_Wvpk() = default;

// Replaces the signature test of the base class, since the first block need not be at the start:
// Find_Sync_Point looks for it. Fewer than two bytes means waiting.
bool File_Wvpk::Check_File_Header()
{
    if (Sat_Sub(Buffer_Length, Parse_Offset) < 2)
        return false;
    if (Buffer[Parse_Offset] == 'M' && Buffer[Parse_Offset + 1] == 'Z') {
        Refuse_Format(); // an executable
        return false;
    }
    return true;
}

// Accepts "wvpk" only with a second proof: another block header, the end of the input or the end
// tags right where its size says it ends. False means that more bytes or a jump are awaited, with
// Parse_Offset left at the candidate.
bool File_Wvpk::Find_Sync_Point()
{
    if (Headerless_Blocks)
        return true;
    bool at_tags = false;
    if (!Check_Sync_Point(0, at_tags))
        return false;
    // Stops at the tag itself; Verify_Sync_Point then hands it to Parse_Tag_Block.
    if (at_tags)
        return true;
    while (Parse_Offset + 4 <= Buffer_Length) {
        // The limit of Buffer_Length - 3 leaves four readable bytes at each position tried, as
        // Is_Block_Start needs.
        Parse_Offset = Find_Sync_If(Buffer, Parse_Offset, Buffer_Length - 3, Block_Starts, Is_Block_Start);
        if (Parse_Offset + 4 > Buffer_Length)
            break;
        if (Parse_Offset + 8 > Buffer_Length)
            return false;
        // The size field does not count the 8 bytes of signature and size: a block at offset 0
        // with size 100 puts the next header at 108.
        const std::uint64_t next = Sat_Add(Sat_Add(Parse_Offset, Le32(Buffer + Parse_Offset + 4)), 8);
        // A block that ends exactly at the end of the input needs no second header: a file
        // of one block, or one cut right after a block, is still WavPack.
        if (Sat_Add(Buffer_Start, next) == Input_Size) {
            Lone_Block_End = Input_Size;
            break;
        }
        if (Sat_Add(next, 4) > Buffer_Length) {
            // The next header lies past the input: this one is no block.
            if (Sat_Add(Buffer_Start, Sat_Add(next, 4)) > Input_Size) {
                ++Parse_Offset;
                continue;
            }
            return false;
        }
        if (Is_Block_Start(Buffer + next))
            break;
        // Nor where the end tags begin (ffmpeg's APE tag after a single block).
        if (next - Parse_Offset <= 0xFFFFFFFFu) {
            // Check_Sync_Point takes a 32-bit offset, while size + 8 can exceed it: a size of
            // 0xFFFFFFFF would be cut to 7, hence the bound above.
            bool at_end_tags = false;
            if (!Check_Sync_Point(std::uint32_t(next - Parse_Offset), at_end_tags))
                return false;
            if (at_end_tags) {
                Lone_Block_End = Sat_Add(Buffer_Start, next);
                break;
            }
        }
        ++Parse_Offset;
    }
    if (Parse_Offset + 4 <= Buffer_Length)
        return true;
    // A block header may begin in the last bytes.
    static const char start[] = "wvp";
    // Drops bytes until the rest is a prefix of the signature. With "xwv" left, the first round
    // skips the "x" and the second keeps "wv" for the next buffer.
    for (std::uint64_t kept = 3; kept >= 1; --kept)
        if (Buffer_Length - Parse_Offset == kept && std::memcmp(Buffer + Parse_Offset, start, kept) != 0)
            ++Parse_Offset;
    return false;
}

// False means a tag or missing bytes hold things up. Bytes that are no block start return true
// with In_Sync cleared, since waiting would not help.
bool File_Wvpk::Verify_Sync_Point()
{
    if (Headerless_Blocks)
        return true;
    if (!Parse_Tag_Block())
        return false;
    if (Sat_Sub(Buffer_Length, Parse_Offset) < 4)
        return false;
    if (!Is_Block_Start(Buffer + Parse_Offset))
        In_Sync = false;
    return true;
}

void File_Wvpk::On_Raw_Buffer()
{
    if (!Headerless_Blocks)
        File__Tagged_Audio::On_Raw_Buffer();
}

void File_Wvpk::Read_Element_Header()
{
    if (Headerless_Blocks) {
        Set_Element_Total_Size(Element_Length); // one frame
        return;
    }
    // The sum is made in 64 bits, so a size close to 4 GiB does not wrap.
    std::uint32_t size = 0;
    Pass_Bytes(4); // "wvpk"
    Take_U32_LE(size);
    Set_Element_Total_Size(std::uint64_t(size) + 8);
}

void File_Wvpk::Read_Element_Body()
{
    // The version is marked as read only if both bytes were there; later buffers then go on to the
    // frame path below.
    if (Headerless_Blocks && !Version_Read) {
        Take_U16_LE(Version);
        if (Current_Element_Is_Sound())
            Version_Read = true;
        Pass_Rest_Of_Element();
        return;
    }
    // Counted before Read_Block runs, which relies on it to know the first block and takes the
    // count back for a block without samples.
    ++Frame_Count;
    if (!Headerless_Blocks)
        Take_U16_LE(Version);
    // Only major version 4 is parsed, such as 0x0410; blocks of other versions are counted but
    // passed over whole.
    if (Version >> 8 == 4) {
        const std::uint64_t element_end = Element_Length;
        while (Element_Cursor < element_end && Current_Element_Is_Sound())
            Read_Block(element_end);
    }
    Pass_Rest_Of_Element();
    // A block that ends the audio describes the stream whatever the budget: no other
    // block is coming.
    const bool ends_audio = Frame_Count != 0 && Lone_Block_End != All_Ones && Element_Stack[Level].End == Lone_Block_End;
    // Recognition must come before Fill_Streams: the end-tag search behind its jump may move the
    // input only for a recognised host. The Is_Recognised() test keeps the blocks read after the
    // jump from filling the streams again.
    if (!Is_Recognised() && (Frame_Count >= Block_Budget || ends_audio)) {
        Recognise_Audio();
        Fill_Streams();
    }
}

void File_Wvpk::Read_Block(std::uint64_t element_end)
{
    std::uint32_t total = 0, index = 0, samples = 0, flags = 0;
    const bool first_in_frame = Element_Cursor == 0;
    if (Headerless_Blocks && !first_in_frame) {
        // The later blocks of a frame (more than two channels) add nothing the first does
        // not give, and do not uncount their frame.
        Pass_Rest_Of_Element();
        return;
    }
    if (!Headerless_Blocks) {
        Pass_Bytes(1); // track number
        Pass_Bytes(1); // index number
        Take_U32_LE(total);
        Take_U32_LE(index);
        Take_U32_LE(samples);
    } else if (first_in_frame) {
        Take_U32_LE(samples);
    }
    // Both stay true for a block without samples, whose flags are not read, so no block size is
    // expected for it below.
    bool initial = true, final = true;
    if (samples != 0) {
        Take_U32_LE(flags);
        if (!Current_Element_Is_Sound())
            return;
        // Several blocks of one time slice (more than two channels) have index 0 too, the
        // later ones with a total of 0: the first real total stands.
        if (!Headerless_Blocks && index == 0 && total != 0 && total != 0xFFFFFFFF && Total_Samples == 0xFFFFFFFF)
            Total_Samples = total;
        // Blocks without samples are uncounted, so this is the first block that holds audio, even
        // if empty ones came before it.
        if (Frame_Count == 1)
            First_Block_Index = index;
        Last_Block_Index = index;
        Block_Samples = samples;
        // Codes 0 to 3 stand for 1 to 4 bytes; Bit_Depth() turns code 1 into 16 bits.
        Bytes_Per_Sample_Code = flags & 0x3;
        Mono = (flags & 0x4) != 0;
        Hybrid = (flags & 0x8) != 0;
        Sampling_Rate_Index = (flags >> 23) & 0xF;
        initial = (flags & Initial_Block) != 0;
        final = (flags & Final_Block) != 0;
    } else {
        Pass_Bytes(4); // flags
        Frame_Count = Sat_Sub(Frame_Count, 1); // a block without samples does not count
    }
    Pass_Bytes(4); // CRC
    std::uint64_t end = element_end;
    // A headerless frame stores a block size only when several blocks share it. The end is clamped
    // to the frame, so a size too large cannot lead the sub-block loop outside it.
    if (Headerless_Blocks && !(initial && final)) {
        std::uint32_t block_size = 0;
        Take_U32_LE(block_size);
        const std::uint64_t block_end = Sat_Add(Element_Cursor, block_size);
        end = block_end < element_end ? block_end : element_end;
    }
    Read_Sub_Blocks(end);
    if (samples != 0 && Current_Element_Is_Sound())
        Last_Block_End = Element_Stack[Level].End;
}

// Walks the metadata up to end. Each handler must consume exactly Sub_Block_Size bytes, or the
// next header is read from the wrong place.
void File_Wvpk::Read_Sub_Blocks(std::uint64_t end)
{
    while (Element_Cursor < end && Current_Element_Is_Sound()) {
        std::uint8_t header = 0;
        std::uint32_t size_word = 0;
        Take_U8(header);
        const bool large = (header & 0x80) != 0;
        const bool odd = (header & 0x40) != 0;
        const std::uint8_t id = header & 0x3F;
        if (large) {
            Take_U24_LE(size_word);
        } else {
            std::uint8_t small = 0;
            Take_U8(small);
            size_word = small;
        }
        if (!Current_Element_Is_Sound())
            return;
        // Sizes are stored in 16-bit words, with a flag for an odd byte count. Header 0x4D with
        // size 2 is Channel_Info of 2 * 2 - 1 = 3 bytes, followed by one padding byte. Zero is
        // kept apart because subtracting 1 from it would wrap.
        Sub_Block_Size = size_word == 0 ? 0 : size_word * 2 - (odd ? 1 : 0);
        if (Sub_Block_Size > end - std::min(end, Element_Cursor)) {
            Distrust_Current_Element(); // the sub-block runs past its block
            return;
        }
        switch (id) {
        case Decorrelation_Samples:
            Mark_Lossless();
            break;
        case Channel_Info:
            Read_Channel_Info();
            break;
        case Config_Block:
            Read_Encoder_Settings();
            break;
        default:
            Pass_Bytes(Sub_Block_Size);
            break;
        }
        if (odd)
            Pass_Bytes(1);
    }
}

// The bytes are passed first, so that a truncated sub-block sets nothing; a mode already present
// is kept.
void File_Wvpk::Mark_Lossless()
{
    Pass_Bytes(Sub_Block_Size);
    if (Current_Element_Is_Sound() && Read_Field_Named(Stream_Audio, 0, "Compression_Mode").empty())
        Put_Field_Named(Stream_Audio, 0, "Compression_Mode", u"Lossless");
}

// One byte of channel count, then a mask whose width is whatever remains: size 3 means a 16-bit
// mask. Above 5 bytes the mask is skipped and its former value stays.
void File_Wvpk::Read_Channel_Info()
{
    if (Sub_Block_Size == 0)
        return;
    Take_U8(Channel_Count);
    switch (Sub_Block_Size) {
    case 1:
        break;
    case 2: {
        std::uint8_t mask = 0;
        Take_U8(mask);
        Channel_Mask = mask;
        break;
    }
    case 3: {
        std::uint16_t mask = 0;
        Take_U16_LE(mask);
        Channel_Mask = mask;
        break;
    }
    case 4:
        Take_U24_LE(Channel_Mask);
        break;
    case 5:
        Take_U32_LE(Channel_Mask);
        break;
    default:
        Pass_Bytes(Sub_Block_Size - 1);
        break;
    }
}

void File_Wvpk::Read_Encoder_Settings()
{
    std::uint32_t flags = 0;
    // Used when the extra flag is set but the sub-block has no fourth byte: the text then ends in
    // "-x1".
    std::uint8_t level = 1;
    Take_U24_LE(flags);
    const bool extra = (flags & Extra_Level) != 0;
    if (extra && Sub_Block_Size >= 4)
        Take_U8(level);
    const std::uint32_t read = extra && Sub_Block_Size >= 4 ? 4 : 3;
    if (Sub_Block_Size > read)
        Pass_Bytes(Sub_Block_Size - read);
    // The text of the first sub-block of the described blocks stands; the later ones
    // (every block may repeat it, and the blocks near the end are read too) change nothing.
    if (Settings_Read || Is_Recognised() || !Current_Element_Is_Sound())
        return;
    Settings_Read = true;
    Encoder_Settings = Wvpk_Settings_Text(flags, level);
    if (!Encoder_Settings.empty())
        Encoder_Settings.erase(0, 1);
}

// Returns 0 for index 15 and for the initial 255; callers test for it before dividing.
std::uint32_t File_Wvpk::Sampling_Rate() const
{
    return Sampling_Rate_Index < Sampling_Rates.size() ? Sampling_Rates[Sampling_Rate_Index] : 0;
}

void File_Wvpk::Fill_Streams()
{
    Ensure_Audio_Stream();
    Put_Field_Named(Stream_Audio, 0, "Format", u"WavPack");
    // The minor part is padded to two digits: 0x0407 gives "4.07" and 0x0410 gives "4.16".
    const std::uint8_t minor = Version & 0xFF;
    WideText profile = WideText::Text_Of_U8(std::uint8_t(Version >> 8)) + u".";
    if (minor < 10)
        profile += u"0";
    profile += WideText::Text_Of_U8(minor);
    Put_Field_Named(Stream_Audio, 0, "Format_Profile", profile);
    Put_Field_Named(Stream_Audio, 0, "Codec", u"Wavpack");
    Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", Bit_Depth());
    // A count of 0 means no Channel_Info was read, so the mono flag decides between 1 and 2.
    Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", Channel_Count != 0 ? Channel_Count : (Mono ? 1 : 2));
    if (Channel_Mask != 0) {
        WideText positions, counts;
        Wvpk_Channel_Texts(Channel_Mask, positions, counts);
        Put_Field_Named(Stream_Audio, 0, "ChannelPositions", positions);
        Put_Field_Named(Stream_Audio, 0, "ChannelPositions/String2", counts);
    }
    const std::uint32_t sampling_rate = Sampling_Rate();
    if (!Headerless_Blocks && sampling_rate != 0) {
        Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", sampling_rate);
        // In milliseconds: 441000 samples at 44100 Hz give 10000. On_Conclude computes the
        // duration again once the last blocks are known.
        if (Total_Samples != 0xFFFFFFFF)
            Put_Field_Named_U64(Stream_Audio, 0, "Duration", std::uint64_t(Total_Samples) * 1000 / sampling_rate);
    }
    Put_Field_Named(Stream_Audio, 0, "Format_Settings", Hybrid ? u"Hybrid lossy" : u"Lossless");
    Put_Field_Named(Stream_Audio, 0, "Codec_Settings", Hybrid ? u"hybrid lossy" : u"lossless");
    Put_Field_Named(Stream_Audio, 0, "Encoded_Library_Settings", Encoder_Settings);
    if (!Headerless_Blocks)
        Jump_Back_From_End(Tail_Bytes, "Last blocks");
}

void File_Wvpk::On_Conclude()
{
    Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", u"VBR");
    if (Headerless_Blocks)
        return;
    const std::uint32_t sampling_rate = Sampling_Rate();
    if (sampling_rate != 0) {
        // The span of the blocks read is the duration only when they reach the end of the
        // audio (a file under 512 KiB is left after its second block); else the total stands.
        const std::uint64_t audio_end = Sat_Sub(Input_Size, End_Tags_Size);
        std::uint64_t duration = 0;
        if (Total_Samples != 0xFFFFFFFF && Last_Block_End < audio_end)
            duration = std::uint64_t(Total_Samples) * 1000 / sampling_rate;
        else
            duration = Sat_Sub(Sat_Add(Last_Block_Index, Block_Samples), First_Block_Index) * 1000 / sampling_rate;
        const std::uint64_t compressed = Sat_Sub(Input_Size, Tags_Bytes);
        const std::uint32_t channels = Channel_Count != 0 ? Channel_Count : (Mono ? 1 : 2);
        // Multiplies before dividing to keep precision, in 128 bits so that the product cannot
        // wrap. 16 bits, 2 channels, 44100 Hz and 10000 ms give 1764000 bytes.
        const unsigned __int128 uncompressed =
            (unsigned __int128)Bit_Depth() * channels * sampling_rate * duration / 8 / 1000;
        Put_Field_Named_U64(Stream_Audio, 0, "StreamSize", compressed, true);
        Put_Field_Named_U64(Stream_Audio, 0, "Duration", duration, true);
        if (compressed != 0)
            Put_Field_Named_F64(Stream_Audio, 0, "Compression_Ratio", double(uncompressed) / double(compressed), 3);
    }
    // Last, because it fills the audio "StreamSize" only where it is still empty, as when the
    // sampling rate is unknown.
    Add_Tag_Sizes();
}

} // namespace QuorvintaLib
