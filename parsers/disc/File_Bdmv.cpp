/*
 * Reads the frame that the four kinds of Blu-ray data file share, and the blocks of index and
 * movie object files. Check_File_Header admits a BDMV folder by its name or a file by its first
 * four bytes; On_Raw_Buffer then starts the folder analysis or Read_Data_File. The latter collects
 * the block offsets, walks them in ascending order and hands each block listed in Block_Readers to
 * its reader. A reader starts just past the block's length field, with Element_Length narrowed to
 * the block's end and Block_Start set for the extension walk.
 */
#include "parsers/disc/File_Bdmv.h"

#include "parsers/disc/Bdmv_Tables.h"
#include "util/ByteOrder.h"

#include <algorithm>

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Code(const char (&text)[5])
{
    // The first character lands in the top byte, as a big-endian read of the file gives it: "INDX"
    // is 0x494E4458. The inner cast to an unsigned byte keeps a negative char from spreading its
    // sign over the other bytes.
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16
           | std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

constexpr std::uint32_t Index_File = Code("INDX");
constexpr std::uint32_t Movie_Object_File = Code("MOBJ");
constexpr std::uint32_t Playlist_File = Code("MPLS");
constexpr std::uint32_t Clip_Information_File = Code("HDMV");
constexpr std::uint32_t Idex_Tag = Code("IDEX");

// Only the first two of the four version characters are compared; the other two are passed over.
constexpr std::uint16_t Version_01 = 0x3031; // "01"
constexpr std::uint16_t Version_02 = 0x3032; // "02"
constexpr std::uint32_t First_Block_Offset = 40; // after the header and the eight offsets
constexpr std::uint8_t Block_Slots = 8;

constexpr std::uint8_t Object_Hdmv = 1;
constexpr std::uint8_t Object_Bdj = 2;

const char16_t* Format_Of(std::uint32_t type)
{
    switch (type) {
    case Index_File: return u"Blu-ray Index";
    case Movie_Object_File: return u"Blu-ray Movie object";
    case Playlist_File: return u"Blu-ray Playlist";
    case Clip_Information_File: return u"Blu-ray Clip info";
    default: return nullptr;
    }
}

// The block readers by type indicator and block index; every other block is passed
// over by its length.
struct Block_Reader_Row {
    std::uint32_t Type;
    std::uint8_t Index;
    void (*Reader)(File_Bdmv&);
};

// Index 0 is the block at First_Block_Offset, index k the block whose offset stands in slot k. The
// lambdas capture nothing, which lets them convert to plain function pointers.
const Block_Reader_Row Block_Readers[] = {
    {Index_File, 0, [](File_Bdmv& p) { p.Read_AppInfoBDMV(); }},
    {Index_File, 1, [](File_Bdmv& p) { p.Read_Indexes(); }},
    {Index_File, 2, [](File_Bdmv& p) { p.Read_Index_ExtensionData(); }},
    {Movie_Object_File, 0, [](File_Bdmv& p) { p.Read_MovieObjects(); }},
    {Playlist_File, 0, [](File_Bdmv& p) { p.Read_AppInfoPlayList(); }},
    {Playlist_File, 1, [](File_Bdmv& p) { p.Read_PlayList(); }},
    {Playlist_File, 2, [](File_Bdmv& p) { p.Read_PlayListMarks(); }},
    {Playlist_File, 3, [](File_Bdmv& p) { p.Read_PlayList_ExtensionData(); }},
    {Clip_Information_File, 2, [](File_Bdmv& p) { p.Read_ProgramInfo(true); }},
    {Clip_Information_File, 5, [](File_Bdmv& p) { p.Read_Clip_ExtensionData(); }},
};


} // namespace

File_Bdmv::~File_Bdmv() = default;

bool File_Bdmv::Names_Bdmv_Folder() const
{
    // The first "/BDMV" of the name must end it: ".../BDMV/x/BDMV" is a folder inside a
    // disc, not the disc's.
    const std::size_t at = File_Name.find(u"/BDMV");
    // 5 is the length of "/BDMV": in "/d/BDMV" it is found at 2, and 2 + 5 is the size, 7. A
    // trailing slash makes the test fail.
    return at != WideText::npos && at + 5 == File_Name.size();
}

bool File_Bdmv::Check_File_Header()
{
    if (Names_Bdmv_Folder())
        return true;
    // Too few bytes decide nothing, so the format is not refused here, unlike for an unknown
    // indicator.
    if (Buffer_Length < 4)
        return false;
    const std::uint32_t type = OrnLib::Load_U32_BE(Buffer);
    if (!Format_Of(type)) {
        Refuse_Format();
        return false;
    }
    return true;
}

void File_Bdmv::On_Raw_Buffer()
{
    if (Names_Bdmv_Folder())
        Read_Folder();
    else
        Read_Data_File();
}

void File_Bdmv::Move_To(std::uint64_t offset)
{
    // An offset equal to the length is accepted, since a block may finish exactly at the end of
    // the data.
    if (offset > Element_Length) {
        Distrust_Current_Element();
        Element_Cursor = Element_Length;
        return;
    }
    Element_Cursor = offset;
}

void File_Bdmv::Read_Data_File()
{
    // 1. The whole file, in one buffer.
    if (Input_Size > 0xFFFFFFFFu || Parse_Offset != 0 || Buffer_Length < Input_Size) {
        // Block offsets count from the start of the file, so reading waits for a buffer that
        // begins there and holds all of it.
        Ask_More_Data();
        return;
    }
    Element_Stack[Level].Whole = true;

    // 2., 3. The header.
    Push_Element();
    Take_U32_BE(Type_Indicator);
    Confirm_Format();
    std::uint16_t version = 0;
    Take_U16_BE(version);
    Pass_Bytes(2);
    Pop_Element();
    if (Current_Element_Is_Sound())
        if (const char16_t* format = Format_Of(Type_Indicator))
            Put_Field_Named(Stream_General, 0, "Format", format);

    // 4. Other versions are not read.
    if (version != Version_01 && version != Version_02) {
        // The format is already confirmed and named at this point; only the blocks are given up.
        Element_Cursor = Element_Length;
        return;
    }

    // 5. The block start offsets; empty slots hold 0.
    Push_Element();
    // Entered before the slots are read, so a slot that also holds 40 takes the place of block 0.
    Block_Addresses[First_Block_Offset] = 0;
    for (std::uint8_t k = 1; k <= Block_Slots; ++k) {
        std::uint32_t address = 0;
        Take_U32_BE(address);
        Block_Addresses[address] = k; // the later slot of two with one offset wins
    }
    Pop_Element();

    // 6. The blocks in ascending offset, each reader bounded by its block.
    const std::uint64_t buffer_end = Element_Length;
    // The map's key order makes the walk go forward only, whatever order the slots had.
    for (const auto& [address, index] : Block_Addresses) {
        if (address < Element_Cursor)
            continue; // the empty slots, and offsets back into data already read
        Move_To(address);
        Push_Element();
        // Taken before the length is read, because the starts in an ExtensionData block count from
        // the length field.
        Block_Start = Element_Cursor;
        std::uint32_t length = 0;
        Take_U32_BE(length);
        // The length does not count its own four bytes: a block at 40 with length 34 ends at 44 +
        // 34 = 78. The sum is 64-bit, so a huge length cannot wrap round to a small offset.
        const std::uint64_t block_end = Element_Cursor + length;
        if (Current_Element_Is_Sound() && block_end <= buffer_end) {
            // The narrowed window stops a reader at its own block; it must be widened again before
            // the next block, or Move_To would measure against the wrong end.
            Element_Length = block_end;
            for (const Block_Reader_Row& row : Block_Readers)
                if (row.Type == Type_Indicator && row.Index == index)
                    row.Reader(*this);
            Element_Length = buffer_end;
            // A reader that stops early still leaves the offset at the block's end.
            Element_Cursor = std::min(std::max(Element_Cursor, block_end), buffer_end);
        } else {
            // A block said to run past the data gets no reader; Move_To distrusts the element and
            // stands at the end.
            Move_To(block_end);
        }
        Pop_Element();
    }

    // 7.
    Element_Cursor = Element_Length;
}

// ---- Coded streams --------------------------------------------------------------------------

std::int32_t File_Bdmv::Create_Coded_Stream(StreamCategory kind)
{
    // Stream_Coding_Type must already hold this stream's type, as the Format comes from it. A
    // negative result goes back to the caller, which must test it before using it as a position.
    const std::int32_t created = Create_Stream(kind);
    if (created >= 0)
        Put_Field_Named_Utf8(kind, std::uint32_t(created), "Format", Bdmv_Coding_Type_Name(Stream_Coding_Type));
    return created;
}

void File_Bdmv::Put_Video_Attributes(std::uint32_t stream, std::uint8_t video_format, std::uint8_t frame_rate)
{
    // The mask keeps the index within the 16 rows. Format 6 with frame rate code 1 gives 1920,
    // 1080, "PPF" and 23.976; a zero width, height or rate writes no field.
    const Bdmv_Video_Format& row = Bdmv_Video_Format_Table[video_format & 0x0F];
    if (row.Width)
        Put_Field_Named_U32(Stream_Video, stream, "Width", row.Width);
    if (row.Height)
        Put_Field_Named_U32(Stream_Video, stream, "Height", row.Height);
    Put_Field_Named_Utf8(Stream_Video, stream, "Interlacement", row.Interlacement);
    Put_Field_Named_Utf8(Stream_Video, stream, "Standard", row.Standard);
    if (const float rate = Bdmv_Frame_Rate_Table[frame_rate & 0x0F])
        Put_Field_Named_F32(Stream_Video, stream, "FrameRate", rate, 3);
}

void File_Bdmv::Put_Audio_Attributes(std::uint32_t stream, std::uint8_t presentation, std::uint8_t sampling)
{
    // The profile depends on the coding type, the other two fields on the attribute codes: type
    // 0x86 with codes 3 and 4 gives "MA", 2 channels and 96000.
    Put_Field_Named_Utf8(Stream_Audio, stream, "Format_Profile", Bdmv_Audio_Profile(Stream_Coding_Type));
    if (const std::uint8_t channels = Bdmv_Audio_Channels_Table[presentation & 0x0F])
        Put_Field_Named_U32(Stream_Audio, stream, "Channel(s)", channels);
    if (const std::uint32_t rate = Bdmv_Sampling_Rate_Table[sampling & 0x0F])
        Put_Field_Named_U32(Stream_Audio, stream, "SamplingRate", rate);
}

// ---- Index file ---------------------------------------------------------------------------

void File_Bdmv::Read_AppInfoBDMV() { Pass_Bytes(34); }

void File_Bdmv::Read_Indexes()
{
    // First Playback, Top Menu, then the titles: a 32-bit word whose top two bits are the
    // object type, a 16-bit word (playback type), then the object's 6 bytes.
    auto object = [this] {
        std::uint32_t word = 0;
        std::uint16_t playback = 0;
        Take_U32_BE(word);
        Take_U16_BE(playback);
        // The shift leaves the top two bits: 0x40000000 gives 1, Object_Hdmv, and 0x80000000 gives
        // 2, Object_Bdj.
        Read_Index_Object(std::uint8_t(word >> 30));
    };
    object();
    object();
    std::uint16_t titles = 0;
    Take_U16_BE(titles);
    // The soundness test ends the loop early when the data runs out before the stated number of
    // titles.
    for (std::uint32_t t = 0; t < titles && Current_Element_Is_Sound(); ++t)
        object();
}

void File_Bdmv::Read_Index_Object(std::uint8_t object_type)
{
    // Each branch consumes six bytes (2 + 4, 5 + 1 or 6), so the next object starts in the right
    // place whatever the type.
    if (object_type == Object_Hdmv) {
        std::uint16_t movie_object = 0;
        Take_U16_BE(movie_object);
        Pass_Bytes(4);
    } else if (object_type == Object_Bdj) {
        WideText name;
        Take_Text_Local(5, name);
        Pass_Bytes(1);
    } else {
        Pass_Bytes(6);
    }
}

void File_Bdmv::Walk_ExtensionData(
    const std::function<void(std::uint16_t id1, std::uint16_t id2, std::uint64_t start, std::uint32_t length)>& read)
{
    // Entry starts are relative to this offset: with the block at 200, a start of 24 means 224.
    const std::uint64_t block = Block_Start;
    Pass_Bytes(4); // the data block start
    Pass_Bytes(3);
    struct Entry {
        std::uint16_t Id1, Id2;
        std::uint32_t Length;
    };
    std::map<std::uint32_t, Entry> entries;
    Push_Element();
    std::uint8_t count = 0;
    Take_U8(count);
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        Entry entry{};
        std::uint32_t start = 0;
        Take_U16_BE(entry.Id1);
        Take_U16_BE(entry.Id2);
        Take_U32_BE(start);
        Take_U32_BE(entry.Length);
        // An entry cut short by the end of the data is left out of the table.
        if (Current_Element_Is_Sound())
            entries[start] = entry;
    }
    Pop_Element();
    for (const auto& [start, entry] : entries) {
        // Skips an entry that starts before the current offset, such as one inside data the
        // previous `read` consumed.
        if (!Current_Element_Is_Sound() || block + start < Element_Cursor)
            continue;
        Move_To(block + start);
        // `read` is called even when Move_To has just distrusted the element, so it must test
        // soundness before it uses what it takes.
        read(entry.Id1, entry.Id2, block + start, entry.Length);
    }
    Element_Cursor = Element_Length;
}

void File_Bdmv::Read_Index_ExtensionData()
{
    Walk_ExtensionData([this](std::uint16_t, std::uint16_t, std::uint64_t start, std::uint32_t length) {
        std::uint32_t tag = 0;
        Take_U32_BE(tag);
        if (Current_Element_Is_Sound() && tag == Idex_Tag)
            Read_Index_IDEX(start);
        // Goes to the entry's end wherever the IDEX walk stopped, and also when the tag was
        // another one.
        Move_To(start + length);
    });
}

void File_Bdmv::Read_Index_IDEX(std::uint64_t tag_start)
{
    // Offsets from the first byte of the tag. Nothing here is written to a stream: each
    // sub-block is walked by its length.
    Pass_Bytes(4);
    std::uint32_t playlist_table = 0, maker_data = 0;
    Take_U32_BE(playlist_table);
    Take_U32_BE(maker_data);
    Pass_Bytes(24);
    std::uint32_t length = 0;
    Take_U32_BE(length); // the UI information
    Pass_Bytes(length);
    // An offset of 0 marks a sub-block that is absent. Otherwise it counts from the tag: with the
    // tag at 300, an offset of 64 leads to 364, where the sub-block's own length is read.
    for (const std::uint32_t offset : {playlist_table, maker_data}) {
        if (offset == 0 || !Current_Element_Is_Sound())
            continue;
        Move_To(tag_start + offset);
        Take_U32_BE(length);
        Pass_Bytes(length);
    }
}

// ---- Movie object file ----------------------------------------------------------------------

void File_Bdmv::Read_MovieObjects()
{
    constexpr std::uint64_t Command_Size = 12;
    Pass_Bytes(4);
    std::uint16_t objects = 0;
    Take_U16_BE(objects);
    for (std::uint32_t o = 0; o < objects && Current_Element_Is_Sound(); ++o) {
        std::uint16_t flags = 0, commands = 0;
        Take_U16_BE(flags);
        Take_U16_BE(commands);
        // Commands have a fixed size, so an object is passed over without decoding them: 5
        // commands take 60 bytes.
        Pass_Bytes(std::uint64_t(commands) * Command_Size);
    }
}

} // namespace QuorvintaLib
