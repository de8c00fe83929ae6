// File_Flv: the file header, the tag layer and the walk back from the end. Every element
// is one tag with the PreviousTagSize before it (4 + 11 bytes of header, then the tag
// data); the last 4 bytes of the file, the PreviousTagSize of the last tag, are an
// element of their own. Once both stream kinds are settled on a large file, the parser
// jumps to the end and steps back from tag to tag along the PreviousTagSize chain until
// it has the last time stamp of each stream.
#include "parsers/containers/File_Flv.h"

#include "config/Field_Index.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Signature = 0x464C56; // "FLV"
constexpr std::uint64_t Tag_Header_Size = 15;  // PreviousTagSize and the 11-byte tag header
constexpr std::uint64_t Large_File = 0x20000;  // beyond this the walk back replaces reading on
constexpr std::uint64_t End_Window = 0x10000;  // the walk back stays in the last 64 KiB
constexpr std::uint64_t Gap_Id = 0x100;        // the bytes between the file header and the data offset

// The largest element, a tag of 2^24 - 1 data bytes with its header, may be held whole,
// and synchronisation looks at the header of the tag after it.
constexpr std::uint64_t Held_Bytes_Limit = Tag_Header_Size + 0xFFFFFF + Tag_Header_Size + 1;

std::uint32_t Be24(const std::uint8_t* p) { return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]; }

bool Is_Audio_Or_Video(std::uint8_t type) { return type == 8 || type == 9; }

} // namespace

File_Flv::File_Flv()
{
    Parser_Name = u"FLV";
    Level_Source_Ids[0] = 6; // parser id of the demux events
    Level_Id_Digits[0] = 2;  // the tag type, in 2 hexadecimal digits
    Demux_Level = 2;         // container
    // Tags wait in their header until they are whole; the bytes before the data offset
    // do not.
    Wait_For_Whole_Element = false;
    Maximum_Held_Bytes = Held_Bytes_Limit;
}

File_Flv::~File_Flv() = default;

// ---- File header -------------------------------------------------------------------------

bool File_Flv::Check_File_Header()
{
    // The header is read once its 9 bytes are here.
    return Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= 9;
}

void File_Flv::Read_File_Header()
{
    std::uint32_t signature = 0;
    std::uint8_t version = 0;
    std::uint8_t flags = 0;
    std::uint32_t data_offset = 0;
    Take_U24_BE(signature);
    Take_U8(version);
    Take_U8(flags);
    Take_U32_BE(data_offset);
    if (!Current_Element_Is_Sound())
        return;
    if (signature != Signature || version == 0 || data_offset < 9) {
        Refuse_Format();
        return;
    }

    Confirm_Format();
    Put_Field(Stream_General, 0, std::int32_t(Field_General::Format), u"Flash Video");
    Video_Wanted = (flags & 0x01) != 0;
    Audio_Wanted = (flags & 0x04) != 0;
    if (!Video_Wanted && !Audio_Wanted) {
        Video_Wanted = true;
        Audio_Wanted = true;
    }
    Video_Times_Complete = !Video_Wanted;
    if (Video_Wanted)
        Create_Stream(Stream_Video);
    if (Audio_Wanted)
        Create_Stream(Stream_Audio);

    // The bytes up to the data offset are the first element, passed over.
    Data_Offset = data_offset;
    Header_Gap = data_offset - 9;

    if (version > 1)
        Enough_Seen();
}

// ---- Tag header --------------------------------------------------------------------------

void File_Flv::Read_Element_Header()
{
    const std::uint64_t start = Input_Position();
    Element_Start = start;
    if (Header_Gap != 0) {
        // Passed over by its body, buffered or not.
        Set_Element_Id(Gap_Id);
        Set_Element_Total_Size(Header_Gap);
        return;
    }
    std::uint32_t previous = 0;
    Take_U32_BE(previous);
    if (!Current_Element_Is_Sound())
        return;
    Previous_Tag_Size = previous;

    if (Walking_Back && Input_Size != All_Ones && Sat_Add(start, 4) == Input_Size) {
        // "End": the PreviousTagSize of the last tag.
        Set_Element_Id(All_Ones);
        Set_Element_Total_Size(4);
        return;
    }
    if (Sat_Add(start, 4) >= Input_Size) {
        // No tag header can follow.
        Set_Element_Id(0);
        Set_Element_Total_Size(4);
        return;
    }

    std::uint8_t type = 0;
    std::uint32_t data_size = 0;
    std::uint32_t time_low = 0;
    std::uint8_t time_high = 0;
    Take_U8(type);
    Take_U24_BE(data_size);
    Take_U24_BE(time_low);
    Take_U8(time_high);
    Pass_Bytes(3); // stream id
    if (!Current_Element_Is_Sound())
        return;
    Set_Element_Id(type);
    Set_Element_Total_Size(Tag_Header_Size + data_size);
    Tag_Stamp = std::uint32_t(time_high) << 24 | time_low;
    // Every tag is read whole; the timing below looks at its first data bytes.
    if (Element_Stack[Level - 1].End > Sat_Add(Buffer_Start, Buffer_Length)) {
        Ask_More_Data();
        return;
    }
    if (!Is_Audio_Or_Video(type))
        return;
    if (type == 8 && data_size >= 2 && Bytes_Left() >= 2) {
        // An AAC sequence header (sound format 10, packet type 0) has no time of its own.
        std::uint16_t first_bytes = 0;
        Look_U16_BE(first_bytes);
        if ((first_bytes >> 12) == 10 && (first_bytes & 0xFF) == 0)
            return;
    }
    const std::uint32_t time = std::uint32_t(time_high) << 24 | time_low;
    Tag_Time = time;
    Flv_StreamRecord& record = Streams[type == 9 ? 1 : 2];
    if (record.First_Time == Flv_StreamRecord::No_Time) {
        record.First_Time = time;
    } else if (record.Last_Time != Flv_StreamRecord::No_Time && record.Last_Time < time) {
        record.Duration_Sum += time - record.Last_Time;
        ++record.Duration_Count;
    } else if (Walking_Back && record.Duration_Count == 0 && record.Last_Time != Flv_StreamRecord::No_Time
               && time < record.Last_Time) {
        // The first tags read gave no interval of this kind (the walk began after one tag
        // of each): the tag before the last one gives it, or the duration would end where
        // the last tag begins.
        record.Duration_Sum += record.Last_Time - time;
        ++record.Duration_Count;
    }
    if (!Walking_Back || record.Last_Time == Flv_StreamRecord::No_Time)
        record.Last_Time = time;
}

// ---- Synchronisation ---------------------------------------------------------------------

bool File_Flv::Find_Sync_Point()
{
    // Two chained audio or video tags, or one that ends exactly at the file end.
    const std::uint8_t* const b = Buffer;
    const std::uint64_t n = Buffer_Length;
    std::uint64_t p = Parse_Offset;
    for (; p <= n && n - p >= Tag_Header_Size; ++p) {
        if (!Is_Audio_Or_Video(b[p + 4]))
            continue;
        const std::uint64_t size = Be24(b + p + 5);
        const std::uint64_t end = Sat_Add(Sat_Add(Buffer_Start, p), size + Tag_Header_Size);
        if (end == Input_Size) {
            Parse_Offset = p;
            return true;
        }
        if (end > Input_Size)
            continue;
        if (p + size + 2 * Tag_Header_Size > n) {
            // The next tag header is not here yet; one that cannot fit in the file never
            // comes, and the search goes on.
            if (Sat_Add(end, Tag_Header_Size) > Input_Size)
                continue;
            Parse_Offset = p;
            return false;
        }
        if (Is_Audio_Or_Video(b[p + size + Tag_Header_Size + 4])) {
            Parse_Offset = p;
            return true;
        }
    }
    Parse_Offset = p < n ? p : n;
    return false;
}

// ---- Tag body dispatch -------------------------------------------------------------------

void File_Flv::Read_Element_Body()
{
    switch (Element_Id) {
    case 18:
        Parse_Script();
        break;
    case 8:
        Parse_Audio();
        break;
    case 9:
        Parse_Video();
        break;
    case 250:
        Parse_Real_Media();
        break;
    case 0:
        break;
    case Gap_Id:
        Header_Gap = 0;
        return;
    case All_Ones:
        End_Element();
        return;
    default:
        if (Walking_Back)
            Enough_Seen();
        else
            Forward_Check();
        return;
    }
    if (!Walking_Back || Needs_Sync)
        Forward_Check();
    else
        Walk_Back_Step();
}

void File_Flv::Forward_Check()
{
    // Both kinds settled on a large file: the rest is not read, the last time stamps are
    // taken from the end. The distance counts from the tag, not from wherever the block
    // read last began, so that the choice does not depend on how the input was cut.
    if (Video_Wanted || Audio_Wanted || !Video_Times_Complete || Walk_Back_Started || Parse_Speed >= 1.0f
        || Input_Size == All_Ones || Sat_Sub(Input_Size, Element_Start) <= Large_File)
        return;
    Populate_Streams();
    On_Position_Reset();
    for (Flv_StreamRecord& record : Streams)
        if (record.Parser)
            record.Missed_Tags = true;
    Jump_To_Offset_From_End(4);
    Walking_Back = true;
    Walk_Back_Started = true;
}

void File_Flv::End_Element()
{
    // The last tag's element starts PreviousTagSize + 8 bytes before the file end; a size
    // that puts it before the file start cannot be followed.
    if (std::uint64_t(Previous_Tag_Size) + 8 > Input_Size) {
        Leave_Walk_Back(End_Window);
        return;
    }
    Jump_To_Offset(Input_Size - Previous_Tag_Size - 8);
}

void File_Flv::Walk_Back_Step()
{
    // The element of the tag before this one; a PreviousTagSize reaching past the file
    // start names none.
    const bool usable = std::uint64_t(Previous_Tag_Size) + 4 <= Element_Start;
    const std::uint64_t previous = usable ? Element_Start - Previous_Tag_Size - 4 : 0;
    // A kind still lacks its last time stamp, or an interval to add to it.
    const auto lacking = [this](std::size_t index, StreamCategory kind) {
        const Flv_StreamRecord& record = Streams[index];
        return Count_Items(kind) > 0 && (record.Last_Time == Flv_StreamRecord::No_Time || record.Duration_Count == 0);
    };
    const bool missing = lacking(1, Stream_Video) || lacking(2, Stream_Audio);
    const bool step = missing
                      && (Input_Size <= Large_File || !usable || previous >= Sat_Sub(Input_Size, End_Window));
    if (!step && Parse_Speed < 1.0f) {
        Enough_Seen();
        return;
    }
    if (Element_Id == 250) {
        Leave_Walk_Back(Sat_Add(Sat_Sub(Element_Stack[Level].End, Element_Start), End_Window));
        return;
    }
    if (!usable) {
        Leave_Walk_Back(End_Window);
        return;
    }
    Jump_To_Offset(previous);
}

void File_Flv::Leave_Walk_Back(std::uint64_t distance)
{
    // Reading forward from near the end instead, from the first two chained tags found
    // there; every tag read then moves the last time stamps on.
    Walking_Back = false;
    Needs_Sync = true;
    Scan_Limit = Input_Size;
    if (Input_Size != All_Ones && Input_Size >= distance)
        Jump_To_Offset_From_End(distance);
}

void File_Flv::On_Position_Reset()
{
    if (Walking_Back)
        return;
    for (std::size_t index : {1, 2}) {
        Streams[index].Last_Time = Flv_StreamRecord::No_Time;
        if (Streams[index].Parser)
            Streams[index].Parser->Reset_Position();
    }
    // Back to the start (a seek to it): the file header is not read again, its bytes up
    // to the data offset are passed over as at first, and the frames are counted anew.
    // Anywhere else the count of the tags before is not known: the frames delivered from
    // there carry no ordinal rather than a wrong one.
    const bool start = Wanted_Position != All_Ones && Wanted_Position < Data_Offset && Is_Recognised();
    if (start)
        Header_Gap = Data_Offset - std::uint32_t(Wanted_Position);
    for (std::size_t index : {1, 2})
        Streams[index].Next_Ordinal = start ? 0 : All_Ones;
}

} // namespace QuorvintaLib
