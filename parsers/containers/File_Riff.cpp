// File_Riff: construction, the chunk header in its forms (RIFF, RF64, FORM, Wave64 and the
// trailers), the cutting of raw payloads into demux units, seeking inside them, and the
// position reset.
#include "parsers/containers/File_Riff.h"

#include <algorithm>
#include <cmath>

#include "config/Options_PerFile.h"
#include "parsers/broadcast/File_DvDif.h"
#include "util/ByteOrder.h"
#include "util/DiskFile.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Event_Parser_Code = 12;
constexpr std::uint8_t Stream_Id_Digits = 4;

constexpr std::uint32_t Smv_Header_Size = 51;
// The size of the ds64 chunk of an RF64 file: its RIFF size lies at bytes 20 to 27 of
// the file, the 64-bit sizes at most 28 bytes into the first element.
constexpr std::uint64_t Ds64_Look_Ahead = 28;
// A standard-size chunk that runs beyond what a 32-bit size can say.
constexpr std::uint32_t Size_Unknown = 0xFFFFFFFF;
// Payload cut at parse speeds below 1 before the rest is jumped over.
constexpr std::uint64_t Payload_Sample_Bytes = 0x10000;
// The unit of a payload whose byte rate is unknown.
constexpr std::uint64_t Unrated_Unit_Size = 0x10000;
constexpr std::uint64_t Four_GiB = 0x100000000ull;
constexpr std::uint64_t Oversized_Chunk_Floor = 0x100000;

bool Begins_Or_Ends_With_Ix(std::uint32_t id)
{
    return (id >> 16) == 0x6978 || (id & 0xFFFF) == 0x6978;
}

} // namespace

File_Riff::File_Riff()
{
    Parser_Name = u"RIFF";
    Level_Source_Ids[0] = Event_Parser_Code;
    Level_Id_Digits[0] = Stream_Id_Digits;
    Demux_Level = 2;
    // A container: its recognition alone does not end a pull.
    No_Pause_On_Accept = true;
    // Chunk headers inside huge lists are read as soon as they are buffered.
    Wait_For_Whole_Element = false;
    Chunk_Index_Cursor = Chunk_Index.end();
}

File_Riff::~File_Riff() = default;

Riff_StreamRecord& File_Riff::Stream_At(std::uint32_t id) { return Streams.try_emplace(id).first->second; }

// ---- Input start and position reset ------------------------------------------------------

void File_Riff::On_Input_Start()
{
    if (!Config)
        return;
    // Demux level 2 from construction: the framework's own start rule grants no frame
    // cutting, so the per-file setting is taken here.
    Cut_Frames = Config->Read_Demux_Unpacketize();
    Demux_Rate = Config->Read_Demux_Rate();
    // 0 (unset) is the default rate; a rate that cannot cut anything is taken the same way.
    if (!(Demux_Rate > 0) || !std::isfinite(Demux_Rate))
        Demux_Rate = 25;
}

void File_Riff::On_Position_Reset()
{
    if (!Is_Child)
        return;
    while (Level > 0)
        Pop_Element();
    if (Ancillary_Slot && *Ancillary_Slot)
        (*Ancillary_Slot)->Reset_Position();
}

bool File_Riff::Return_After_End()
{
    if (Streams_Searching == 0 && Chunk_Index.empty())
        return false;
    Chunk_Index_Cursor = Chunk_Index.begin();
    Index_Entry_Ahead = false;
    if (!Chunk_Index.empty())
        Jump_To_Offset(Chunk_Index_Cursor->first);
    Wants_Legacy_Index = false;
    Resumed_After_End = true;
    Index_Positions.clear();
    return true;
}

// ---- Chunk header ---------------------------------------------------------------------------

bool File_Riff::Read_Wave64_Header(std::uint32_t id)
{
    const std::uint64_t chunk_start = Input_Position();
    // A Wave64 chunk: a 16-byte GUID whose first four bytes name the chunk, then a 64-bit
    // size that counts the 24 header bytes. The "riff" chunk carries the form GUID too.
    Pass_Bytes(12);
    std::uint64_t size;
    Take_U64_LE(size);
    if (!Current_Element_Is_Sound())
        return false;
    Pad_Size = 0;
    if (id == Riff_Code("riff")) {
        Take_U32_BE(id);
        Pass_Bytes(12);
        if (!Current_Element_Is_Sound())
            return false;
    } else {
        if (id == Riff_Code("data")) {
            // The payload is what follows the header, within the chunk and the file.
            const std::uint64_t end = std::min(Sat_Add(chunk_start, size), Input_Size);
            Wave64_Data_Size = Sat_Sub(end, Sat_Add(chunk_start, 24));
        }
        // Chunks start at multiples of 8 bytes.
        if (size % 8 != 0) {
            Pad_Size = 8 - size % 8;
            size = Sat_Add(size, Pad_Size);
        }
    }
    Set_Element_Id(id);
    Set_Element_Total_Size(size);
    return true;
}

void File_Riff::Test_Odd_Size_Padding(std::uint64_t chunk_start, std::uint64_t size)
{
    // Some writers leave out the pad byte of odd-sized chunks: when the byte where an
    // unpadded chunk would end begins the next chunk id (or the chunk ends the file),
    // this file has none.
    Odd_Size_Tested = true;
    const std::uint64_t end = Sat_Add(Sat_Add(chunk_start, 8), size);
    if (end == Input_Size) {
        Odd_Sizes_Unpadded = true;
        return;
    }
    if (File_Name.empty() || end > 0x7FFFFFFFFFFFFFFFull)
        return;
    OrnLib::DiskFile file;
    if (!file.Open_Path(File_Name, OrnLib::DiskFile::Mode_Read) || !file.Seek_To(std::int64_t(end), 0))
        return;
    std::uint8_t byte = 0;
    if (file.Read_Bytes(&byte, 1) == 1 && ((byte >= 0x41 && byte <= 0x7A) || byte == 0x20))
        Odd_Sizes_Unpadded = true;
}

void File_Riff::Read_Element_Header()
{
    const std::uint64_t chunk_start = Input_Position();
    const std::uint32_t depth = Level - 1; // of the element being opened

    // 1. The W3DI trailer: the last 8 bytes of the file are its size and "W3DI", and it
    //    starts that many bytes before the end. It is looked for only when the rest of
    //    the file is at most the held-bytes limit, waiting until that rest is buffered,
    //    so that finding it does not depend on where the blocks were cut.
    if (depth == 1 && Is_Recognised() && Input_Size != All_Ones && chunk_start < Input_Size) {
        const std::uint64_t rest = Input_Size - chunk_start;
        if (rest > 8 && rest <= Maximum_Held_Bytes) {
            if (Sat_Add(Buffer_Start, Buffer_Length) < Input_Size) {
                Ask_More_Data();
                return;
            }
            const std::uint8_t* tail = Buffer + Buffer_Length - 8;
            const std::uint32_t size = OrnLib::Load_U32_LE(tail);
            if (OrnLib::Load_U32_BE(tail + 4) == Riff_Code("W3DI") && size == rest && size <= Buffer_Length) {
                Set_Element_Id(Riff_Code("W3DI"));
                Set_Element_Total_Size(size);
                return;
            }
        }
    }

    // 2. The blocks after an SMV header.
    if (Smv_Block_Size != 0) {
        Set_Element_Id(Riff_Code("SMV:"));
        Set_Element_Total_Size(Smv_Block_Size);
        return;
    }

    // 3. The id.
    std::uint32_t id;
    Take_U32_BE(id);
    if (!Current_Element_Is_Sound())
        return;
    if (id == Riff_Code("SMV0")) {
        Set_Element_Id(id);
        Set_Element_Total_Size(Smv_Header_Size);
        return;
    }

    // 4. Wave64.
    if (id == Riff_Code("riff"))
        Is_Wave64 = true;
    if (Is_Wave64) {
        Read_Wave64_Header(id);
        return;
    }

    // 5. The RIFF family: little-endian sizes, big-endian for FORM and MIDI files.
    if (id == Riff_Code("FORM") || id == Riff_Code("MThd"))
        Big_Endian_Sizes = true;
    std::uint32_t size32;
    if (Big_Endian_Sizes)
        Take_U32_BE(size32);
    else
        Take_U32_LE(size32);
    if (!Current_Element_Is_Sound())
        return;
    Data_Size_Field = size32;
    std::uint64_t size = size32;

    // 6. Whether odd-sized chunks are padded, tested once per file.
    if (!Big_Endian_Sizes && (size & 1) && !Odd_Size_Tested)
        Test_Odd_Size_Padding(chunk_start, size);

    // 7. A RIFF size of 0 covers the file.
    if (size == 0 && id == Riff_Code("RIFF"))
        size = Sat_Sub(Input_Size, 8);

    // 8. 0xFFFFFFFF: the size is in the ds64 chunk (RF64), which the RIFF header is
    //    followed by.
    if (size == Size_Unknown) {
        if (Element_Length < Ds64_Look_Ahead) {
            Ask_More_Data();
            return;
        }
        const std::uint8_t* element = Buffer + Parse_Offset;
        if (id == Riff_Code("RF64") && OrnLib::Load_U32_BE(element + 12) == Riff_Code("ds64"))
            size = OrnLib::Load_U64_LE(element + 20);
        else if (id == Riff_Code("data"))
            size = Ds64_Data_Size;
    }

    // 9. The index-driven pass over a chunk listed without a size: its body is not read.
    //    It keeps its id: an empty chunk (a frame shown again) still counts in its stream.
    if (Chunk_Index_Cursor != Chunk_Index.end() && Chunk_Index_Cursor->second.second == 0)
        size = 0;

    // 10. A chunk that runs beyond the end of the file is cut there.
    if (Input_Size != All_Ones && Sat_Add(Sat_Add(chunk_start, 8), size) > Input_Size)
        size = Sat_Sub(Input_Size, Sat_Add(chunk_start, 8));

    // 11. The pad byte of an odd size.
    Pad_Size = 0;
    if ((size & 1) && !Odd_Sizes_Unpadded) {
        size = Sat_Add(size, 1);
        Pad_Size = 1;
    }

    // 12. Lists: their type becomes the element's id.
    if (id == Riff_Code("RF64"))
        Is_Rf64 = true;
    if (id == Riff_Code("RF64") || id == Riff_Code("FORM") || id == Riff_Code("LIST") || id == Riff_Code("ON2 ")
        || id == Riff_Code("RIFF")) {
        Take_U32_BE(id);
        if (!Current_Element_Is_Sound())
            return;
    }

    // 13. Four zero bytes: the rest of the file is one element that nothing reads.
    if (id == 0) {
        Pad_Size = 0;
        Set_Element_Id(0);
        Set_Element_Total_Size(Sat_Sub(Input_Size, chunk_start));
        return;
    }

    // 14. An AVI form under another name.
    if (id == Riff_Code("ON2f"))
        id = Riff_Code("AVI ");

    // 15. A movi chunk too large to buffer: the buffered part is its element, the rest
    //     is cut in pieces before the next header.
    const std::uint32_t movi_depth = Has_Rec_Lists ? 4 : 3;
    const std::uint64_t chunk_end = Sat_Add(Sat_Add(chunk_start, 8), size);
    if (Movi_Size != 0 && size > Movi_Size / 2 && Sat_Add(size, 8) > Oversized_Chunk_Floor
        && !Begins_Or_Ends_With_Ix(id) && depth == movi_depth && chunk_end > Sat_Add(Buffer_Start, Buffer_Length)) {
        Data_End = chunk_end;
        size = Sat_Sub(Buffer_Length, Sat_Add(Parse_Offset, 8));
    }

    // 16. Raw audio payloads: the element is the chunk header (with, for sound data,
    //     its offset and block size fields and the offset bytes), and the payload is
    //     cut by Check_Element_Header.
    if (id == Riff_Code("data")) {
        Data_Start = Sat_Add(chunk_start, 8);
        Data_End = Sat_Add(Data_Start, size);
        size = 0;
        Pad_Size = 0; // a pad byte lies within the cut range
    } else if (id == Riff_Code("SSND")) {
        // AIFF 1.3: the samples begin `offset` bytes after the offset and block size
        // fields; those fields are no samples.
        const std::uint64_t end = chunk_end;
        std::uint64_t start = Sat_Add(chunk_start, 16);
        if (start < end) {
            if (Element_Length < 16) {
                Ask_More_Data();
                return;
            }
            start = Sat_Add(start, OrnLib::Load_U32_BE(Buffer + Parse_Offset + 8));
        }
        Data_Start = std::min(start, end);
        Data_End = end;
        size = Data_Start - Sat_Add(chunk_start, 8);
        Pad_Size = 0;
    }

    // 17. The id.
    Set_Element_Id(id);

    // 18, 19. A WAVE file of 4 GiB or more without ds64: its 32-bit sizes cannot say how
    //     long the form and the payload are; both run to the end of the file.
    if (depth == 1 && id == Riff_Code("WAVE") && !Is_Rf64 && Input_Size != All_Ones && Input_Size >= Four_GiB)
        Sizes_To_File_End = true;
    if (Sizes_To_File_End && id == Riff_Code("WAVE"))
        size = Sat_Sub(Input_Size, Sat_Add(chunk_start, 8));
    if (Sizes_To_File_End && id == Riff_Code("data"))
        Data_End = Input_Size;

    // 20.
    Set_Element_Total_Size(Sat_Add(size, 8));
}

// ---- Payload cutting ------------------------------------------------------------------------

bool File_Riff::Next_Unit(std::uint64_t position, std::uint64_t& size)
{
    if (Byte_Rate != 0 && Block_Align != 0 && Demux_Rate > 0 && position >= Data_Start) {
        // Units of Byte_Rate / Demux_Rate bytes, each ending on a sample frame counted from
        // the payload start.
        const double unit_bytes = double(Byte_Rate) / Demux_Rate;
        const std::uint64_t n = Round_Half_Up(double(position - Data_Start) / unit_bytes);
        Frame_Number = n;
        const std::uint64_t time = Round_Half_Up(double(n) * 1000000000.0 / Demux_Rate);
        Frame_Info.Decode_Time = time;
        Frame_Info.Show_Time = time;
        std::uint64_t end = Round_Half_Up(unit_bytes * (double(n) + 1));
        end = Sat_Add(Data_Start, end - end % Block_Align);
        size = end > position ? end - position : 0;
        if (size != 0 && Sat_Add(position, size) > Data_End) {
            const std::uint64_t excess = Sat_Add(position, size) - Data_End;
            const std::uint64_t blocks = (excess + Block_Align - 1) / Block_Align;
            size = Sat_Sub(size, blocks * Block_Align);
        }
        // No unit is smaller than a sample frame (a unit size below one block would
        // otherwise end before it starts), and none runs past the payload: the last
        // bytes, when less than a frame, go as they are.
        if (size == 0)
            size = Block_Align;
        size = std::min(size, Sat_Sub(Data_End, position));
    } else {
        // Without a rate, units of a fixed size: they do not depend on how the input
        // came in blocks.
        size = std::min(Unrated_Unit_Size, Data_End - position);
    }
    return Sat_Add(Parse_Offset, size) <= Buffer_Length && Sat_Add(Parse_Offset, size) <= 0xFFFFFFFFu;
}

void File_Riff::Deliver_Unit(std::uint64_t size)
{
    Push_Element();
    const std::uint64_t saved_cursor = Element_Cursor;
    const std::uint64_t saved_length = Element_Length;
    Element_Cursor = 0;
    Element_Length = size;
    if (File_Kind == Kind_Wave || File_Kind == Kind_Rmp3 || File_Kind == Kind_Aiff) {
        if (size != 0) {
            Frame_Mark = 1;
            Emit_Demux_Event(size, Buffer + Parse_Offset, 0);
            Frame_Mark = 0;
        }
    }
    if (File_Kind != Kind_Aiff) {
        // A piece of a payload: its cutting has its own limits, it does not steer.
        Movi_Steering = false;
        Movi_Chunk();
        Movi_Steering = true;
    }
    Element_Cursor = saved_cursor;
    Element_Length = saved_length;
    Pop_Element();
    // The number and times were this unit's: left standing, the last one seen would pass
    // for the file's frame count.
    Frame_Number = All_Ones;
    Frame_Info.Decode_Time = All_Ones;
    Frame_Info.Show_Time = All_Ones;
}

bool File_Riff::Check_Element_Header()
{
    if (Input_Position() >= Data_End)
        return true;
    for (;;) {
        const std::uint64_t position = Input_Position();
        std::uint64_t size = 0;
        if (!Next_Unit(position, size))
            return false; // wait for the whole unit
        Deliver_Unit(size);
        const std::uint64_t reached = Sat_Sub(Sat_Add(position, size), Data_Start);
        if (Parse_Speed < 1.0f && Data_Start != All_Ones && reached >= Payload_Sample_Bytes) {
            // Enough of the payload was seen: the rest is jumped over (an offset past the
            // buffer becomes a jump).
            Parse_Offset = Sat_Sub(Data_End, Buffer_Start);
        } else {
            Parse_Offset = Sat_Add(Parse_Offset, size);
        }
        Element_Cursor = 0;
        if (Parse_Offset >= Buffer_Length || (Config && Config->Frame_Pending) || Is_Done())
            return false;
        if (Input_Position() >= Data_End) {
            // The payload ends inside the buffer. The pass measured the buffer before this
            // check moved the offset: a jump to where the payload ends has the pass start
            // again there, so that the next header is read with the buffer as it is now.
            Wanted_Position = Input_Position();
            return false;
        }
    }
}

// ---- Seeking --------------------------------------------------------------------------------

std::uint64_t File_Riff::Unit_Start(std::uint64_t n) const
{
    // Unit n begins where unit n - 1 ends (Next_Unit): on a sample frame counted from the
    // payload start.
    const double unit_bytes = double(Byte_Rate) / Demux_Rate;
    const std::uint64_t start = Round_Half_Up(unit_bytes * double(n));
    return Sat_Add(Data_Start, start - start % Block_Align);
}

std::uint64_t File_Riff::Unit_Holding(std::uint64_t offset, std::uint64_t* n) const
{
    const std::uint64_t into = Sat_Sub(offset, Data_Start);
    if (Byte_Rate == 0 || Block_Align == 0 || !(Demux_Rate > 0)) {
        // Units of a fixed size from the payload start.
        if (n)
            *n = All_Ones;
        return Data_Start + into / Unrated_Unit_Size * Unrated_Unit_Size;
    }
    const double unit_bytes = double(Byte_Rate) / Demux_Rate;
    if (unit_bytes < 2.0 * Block_Align) {
        // Units of a sample frame or so: the cutting numbers them by their position, and a
        // unit never starts inside a sample frame.
        if (n)
            *n = Round_Half_Up(double(into - into % Block_Align) / unit_bytes);
        return Data_Start + into - into % Block_Align;
    }
    // The estimate is off by at most one unit either way (the rounding of the starts).
    std::uint64_t unit = std::uint64_t(std::min(double(into) / unit_bytes, 18446744073709549568.0));
    for (int step = 0; step < 4 && unit < All_Ones && Unit_Start(unit + 1) <= offset; ++step)
        ++unit;
    for (int step = 0; step < 4 && unit > 0 && Unit_Start(unit) > offset; ++step)
        --unit;
    if (n)
        *n = unit;
    return Unit_Start(unit);
}

int File_Riff::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t)
{
    if ((File_Kind != Kind_Wave && File_Kind != Kind_Aiff) || Data_Start == All_Ones || !Is_Recognised())
        return -1;
    // Every seek lands on the start of a unit the run from the payload start delivers,
    // so that what comes is stamped as that run stamps it; past the payload there is no
    // unit to land on.
    const std::uint64_t end = std::max(Data_Start, Data_End);
    const bool rated = Byte_Rate != 0 && Block_Align != 0 && Demux_Rate > 0;
    constexpr int Seek_Outside = 2;
    switch (method) {
    case Seek_Byte_Offset:
    case Seek_Permyriad: {
        std::uint64_t offset = std::max(value, Data_Start);
        if (method == Seek_Permyriad) {
            const unsigned __int128 span = static_cast<unsigned __int128>(end - Data_Start) * value / 10000;
            offset = Sat_Add(Data_Start, span > All_Ones ? All_Ones : std::uint64_t(span));
        }
        if (offset >= end)
            return Seek_Outside;
        Jump_To_Offset(Unit_Holding(offset));
        Reset_Position();
        return 1;
    }
    case Seek_Time_Ns: {
        if (Byte_Rate == 0)
            return -1;
        std::uint64_t offset;
        if (rated && double(Byte_Rate) / Demux_Rate >= 2.0 * Block_Align) {
            // The unit whose time (half-up(n x 10^9 / rate) ns, as the cutting stamps
            // it) is at or before the target.
            const double ns_per_unit = 1000000000.0 / Demux_Rate;
            std::uint64_t unit = std::uint64_t(std::min(double(value) / ns_per_unit, 18446744073709549568.0));
            for (int step = 0; step < 4 && unit < All_Ones && Round_Half_Up(double(unit + 1) * ns_per_unit) <= value; ++step)
                ++unit;
            for (int step = 0; step < 4 && unit > 0 && Round_Half_Up(double(unit) * ns_per_unit) > value; ++step)
                --unit;
            offset = Unit_Start(unit);
        } else {
            offset = Sat_Add(Data_Start, Round_Half_Up(double(value) / 1000000000.0 * double(Byte_Rate)));
        }
        if (offset >= end)
            return Seek_Outside;
        Jump_To_Offset(Unit_Holding(offset));
        return 1;
    }
    case Seek_Frame_Number: {
        if (!rated)
            return -1;
        const std::uint64_t offset = double(Byte_Rate) / Demux_Rate >= 2.0 * Block_Align
                                         ? Unit_Start(value)
                                         : Unit_Holding(Sat_Add(Data_Start, Round_Half_Up(double(Byte_Rate) / Demux_Rate
                                                                                          * double(value))));
        if (offset >= end)
            return Seek_Outside;
        Jump_To_Offset(offset);
        return 1;
    }
    default:
        return -1;
    }
}

} // namespace QuorvintaLib
