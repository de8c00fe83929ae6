// File_Mpeg4: the atoms directly under the movie atom that are not tracks: the movie atom
// itself, the QuickTime compressed movie ("cmov": "dcom" and a zlib "cmvd"), the movie
// header (ISO/IEC 14496-12 8.2.2), the colour table and the initial object descriptor.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include <zlib.h>

#include "config/Options_PerFile.h"
#include "parsers/mpeg4/File_Mpeg4_Descriptors.h"

namespace QuorvintaLib {

namespace {

// The decompressed movie is held whole: at most 64 MiB, and never more than zlib's
// largest expansion (1032 to 1) of the bytes stored.
constexpr std::uint64_t Inflated_Movie_Limit = 64u * 1024 * 1024;
constexpr std::uint64_t Inflate_Ratio_Limit = 1032;

// A date text as the movie and track headers give it, cut at the first line break.
WideText Header_Date(std::uint64_t seconds_since_1904)
{
    WideText text;
    text.Format_Date_S1904(seconds_since_1904);
    const std::size_t cr = text.find(u'\r');
    if (cr != WideText::npos)
        text.resize(cr);
    const std::size_t lf = text.find(u'\n');
    if (lf != WideText::npos)
        text.resize(lf);
    return text;
}

} // namespace

void File_Mpeg4::Read_Movie()
{
    if (!Is_Recognised()) {
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"QuickTime"); // a file type's "MPEG-4" stays
    }
    // A second movie atom, or the movie met again once the samples are listed, is not
    // read again.
    if (mdat_Pos_Built || moov_Position != All_Ones) {
        Pass_Container();
        return;
    }
    moov_Position = Sat_Sub(Input_Position(), Header_Length);
}

// ---- Compressed movie ----------------------------------------------------------------

void File_Mpeg4::Read_Compressed_Movie()
{
    std::uint32_t announced;
    Take_U32_BE(announced);
    if (!Current_Element_Is_Sound())
        return;
    const std::uint64_t stored = Element_Length - Element_Cursor;
    // The announced size comes from the file: a size zlib cannot reach from the bytes
    // stored, or larger than a movie header needs, is not allocated.
    if (announced == 0 || announced > Inflated_Movie_Limit || announced > stored * Inflate_Ratio_Limit) {
        Distrust_Current_Element();
        return;
    }
    std::unique_ptr<std::uint8_t[]> inflated(new (std::nothrow) std::uint8_t[announced]);
    if (!inflated) {
        Distrust_Current_Element();
        return;
    }
    uLongf length = announced;
    const int result = uncompress(inflated.get(), &length, Buffer + Parse_Offset + Element_Cursor, uLong(stored));
    // A stream that inflates to another length than announced is not the movie either.
    if (result != Z_OK || length != announced) {
        Distrust_Current_Element();
        return;
    }
    Pass_Rest_Of_Element();
    Parse_Decompressed_Movie(inflated.get(), length);
    Put_Field_Named(Stream_General, 0, "Format_Settings", u"Compressed header");
}

void File_Mpeg4::Parse_Decompressed_Movie(const std::uint8_t* bytes, std::uint64_t length)
{
    // The decompressed bytes are parsed by this parser, as if they were the next bytes
    // of the file, from an empty element stack; then the input state is put back as it
    // was. Whatever that parse held, wanted or skipped is dropped with it.
    struct Saved_State {
        std::array<Element_Stack_Entry, Element_Stack_Size> Stack;
        std::uint32_t Level, Overflow_Depth, Trust_Budget, Stack_Rebuilds;
        const std::uint8_t* Buffer;
        std::uint64_t Buffer_Length, Buffer_Start, Parse_Offset, Scan_Offset, Minimum_Pass_Bytes;
        std::uint64_t Element_Cursor, Element_Length, Header_Length, Element_Id;
        std::unique_ptr<std::uint8_t[]> Growth_Buffer;
        std::uint64_t Held_Count, Growth_Capacity;
        std::uint64_t Input_Size, Skip_Until, Wanted_Position, Bytes_Parsed, Bytes_Fed, Frame_Count_This_Block;
        bool Stay_In_Element, In_Pass, Budget_Check_Done, In_Sync, Level_Closed, Deep_Element_Skipped, Frame_Pending;
        QuorvintaLib::Frame_Info Info, Info_Next, Info_Pending;
    } saved{Element_Stack,
            Level,
            Overflow_Depth,
            Trust_Budget,
            Stack_Rebuilds,
            Buffer,
            Buffer_Length,
            Buffer_Start,
            Parse_Offset,
            Scan_Offset,
            Minimum_Pass_Bytes,
            Element_Cursor,
            Element_Length,
            Header_Length,
            Element_Id,
            std::move(Growth_Buffer),
            Held_Count,
            Growth_Capacity,
            Input_Size,
            Skip_Until,
            Wanted_Position,
            Bytes_Parsed,
            Bytes_Fed,
            Frame_Count_This_Block,
            Stay_In_Element,
            In_Pass,
            Budget_Check_Done,
            In_Sync,
            Level_Closed,
            Deep_Element_Skipped,
            Config && Config->Frame_Pending,
            Frame_Info,
            Frame_Info_Next,
            Frame_Info_Pending};

    const std::uint64_t start = Sat_Add(Buffer_Start, Sat_Add(Parse_Offset, Element_Cursor));
    const std::uint64_t end = Sat_Add(start, length);
    Level = 0;
    Overflow_Depth = 0;
    Element_Stack[0] = Element_Stack_Entry{0, end, false, false, true};
    Buffer = nullptr;
    Buffer_Length = 0;
    Buffer_Start = start;
    Parse_Offset = 0;
    Scan_Offset = 0;
    Minimum_Pass_Bytes = 0;
    Element_Cursor = 0;
    Element_Length = 0;
    Header_Length = 0;
    Held_Count = 0;
    Growth_Capacity = 0;
    // The input goes on after the decompressed bytes: their end is not the input's end.
    Input_Size = Sat_Add(end, 1);
    Skip_Until = All_Ones;
    Wanted_Position = All_Ones;
    if (Config)
        Config->Frame_Pending = false;
    // The movie atom inside is accepted: it sets the movie position again.
    moov_Position = All_Ones;
    In_Compressed_Movie = true;

    Feed_Bytes(bytes, std::size_t(length));

    In_Compressed_Movie = false;
    while (Level > 0 || Overflow_Depth > 0)
        Pop_Element();
    Element_Stack = saved.Stack;
    Level = saved.Level;
    Overflow_Depth = saved.Overflow_Depth;
    Trust_Budget = saved.Trust_Budget;
    Stack_Rebuilds = saved.Stack_Rebuilds;
    Buffer = saved.Buffer;
    Buffer_Length = saved.Buffer_Length;
    Buffer_Start = saved.Buffer_Start;
    Parse_Offset = saved.Parse_Offset;
    Scan_Offset = saved.Scan_Offset;
    Minimum_Pass_Bytes = saved.Minimum_Pass_Bytes;
    Element_Cursor = saved.Element_Cursor;
    Element_Length = saved.Element_Length;
    Header_Length = saved.Header_Length;
    Element_Id = saved.Element_Id;
    Growth_Buffer = std::move(saved.Growth_Buffer);
    Held_Count = saved.Held_Count;
    Growth_Capacity = saved.Growth_Capacity;
    Input_Size = saved.Input_Size;
    Skip_Until = saved.Skip_Until;
    Wanted_Position = saved.Wanted_Position;
    Bytes_Parsed = saved.Bytes_Parsed;
    Bytes_Fed = saved.Bytes_Fed;
    Frame_Count_This_Block = saved.Frame_Count_This_Block;
    Stay_In_Element = saved.Stay_In_Element;
    In_Pass = saved.In_Pass;
    Budget_Check_Done = saved.Budget_Check_Done;
    In_Sync = saved.In_Sync;
    Level_Closed = saved.Level_Closed;
    Deep_Element_Skipped = saved.Deep_Element_Skipped;
    if (Config)
        Config->Frame_Pending = saved.Frame_Pending;
    Frame_Info = saved.Info;
    Frame_Info_Next = saved.Info_Next;
    Frame_Info_Pending = saved.Info_Pending;
}

// ---- Movie header, colour table, object descriptor ---------------------------------------

void File_Mpeg4::Read_Movie_Header()
{
    std::uint8_t version;
    std::uint32_t flags;
    Take_U8(version);
    Take_U24_BE(flags);
    std::uint64_t creation, modification, duration;
    std::uint32_t time_scale;
    Take_Versioned(version, creation);
    Take_Versioned(version, modification);
    Take_U32_BE(time_scale);
    Take_Versioned(version, duration);
    std::uint32_t rate;
    std::uint16_t volume;
    Take_U32_BE(rate);
    Take_U16_BE(volume);
    Pass_Bytes(10); // reserved; some writers end the atom here
    if (Element_Cursor < Element_Length) {
        for (int i = 0; i < 9; ++i) {
            std::uint32_t matrix;
            Take_U32_BE(matrix);
        }
        // Preview time and duration, poster time, selection time and duration, current
        // time, next track ID.
        for (int i = 0; i < 7; ++i) {
            std::uint32_t value;
            Take_U32_BE(value);
        }
    }
    if (!Current_Element_Is_Sound())
        return;
    mvhd_TimeScale = time_scale;
    Put_Field_Named(Last_Kind, Last_Stream_Position(), "Encoded_Date", Header_Date(creation));
    Put_Field_Named(Last_Kind, Last_Stream_Position(), "Tagged_Date", Header_Date(modification));
}

void File_Mpeg4::Read_Colour_Table()
{
    Pass_Bytes(4 + 2); // seed, flags
    std::uint16_t size;
    Take_U16_BE(size); // entries minus one
    Pass_Bytes((std::uint64_t(size) + 1) * 8);
}

void File_Mpeg4::Read_Initial_Object_Descriptor()
{
    std::uint8_t version;
    std::uint32_t flags;
    Take_U8(version);
    Take_U24_BE(flags);
    if (version != 0 || !Current_Element_Is_Sound()) {
        Pass_Rest_Of_Element();
        return;
    }
    // The initial object descriptor lists the movie's elementary streams by their ES_IDs
    // and profile levels (ISO/IEC 14496-14 5.1): it describes no track, and the stream
    // current at the movie level (General, or the previous track's) takes nothing of it.
    File_Mpeg4_Descriptors descriptors;
    Parse_Descriptors(descriptors);
}

} // namespace QuorvintaLib
