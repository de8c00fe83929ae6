// Jumps, position resets, seek requests and the framework's side of the frame index.
#include <algorithm>
#include <cmath>

#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

// Nanoseconds to the stream's decode-time units. The index end point multiplies by the
// numerator before the denominator divides (`numerator_first`), the entries divide
// first: the two orders round values on a half tick differently.
std::uint64_t To_Stream_Units(std::uint64_t ns, const Frame_Index_Stream& stream, bool numerator_first = false)
{
    if (ns == All_Ones)
        return All_Ones;
    if (stream.Has_Default_Frequency())
        return ns; // exact: no round trip through floating point
    if (stream.Dts_Denominator == 0)
        return All_Ones;
    const double seconds = double(ns) / 1000000000.0;
    const double numerator = double(stream.Dts_Numerator);
    const double denominator = double(stream.Dts_Denominator);
    return File__Analyze::Round_Half_Up(numerator_first ? seconds * numerator / denominator
                                                        : seconds / denominator * numerator);
}

} // namespace

// ---- Jumps -------------------------------------------------------------------------------

void File__Analyze::Jump_To_Offset(std::uint64_t position)
{
    if (!Is_Recognised()) {
        // A parser must confirm its format before it skips data.
        Refuse_Inline();
        return;
    }
    if (Is_Child && Parse_Speed == 1.0f)
        return;
    if (position == Input_Size) {
        if (!Resume_Ids.empty())
            Return_To_Resume_Point();
        if (!Jump_Pending())
            Conclude_Parsing();
        return;
    }
    if (!Is_Child && !Keep_Parsing)
        Wanted_Position = position;
}

void File__Analyze::Jump_To_Offset_From_End(std::uint64_t distance)
{
    if (Input_Size == All_Ones || distance > Input_Size)
        return;
    Jump_To_Offset(Input_Size - distance);
}

void File__Analyze::Jump_To_Offset_Forwarder(std::uint32_t low, std::uint32_t high)
{
    Jump_To_Offset(std::uint64_t(high) << 32 | low);
}

void File__Analyze::Reset_Position()
{
    // Inside a pass the bytes it consumed are not counted yet, and the offset is about to
    // go: count them now, as a pass that ended here would have.
    if (In_Pass) {
        Bytes_Parsed = Sat_Add(Bytes_Parsed, Parse_Offset);
        Parse_Offset = 0;
    }
    Status &= ~Status_Done;
    Frame_Info = QuorvintaLib::Frame_Info{};
    Frame_Info_Next = QuorvintaLib::Frame_Info{};
    Frame_Info_Pending = QuorvintaLib::Frame_Info{};
    Frame_Number = Next_Frame_Number;
    Next_Frame_Number = All_Ones;
    Cut_Window_Start = Bytes_Parsed;
    Last_Show_Time = 0;
    Highest_Decode_Time = 0;
    Sequence_Restart = true;
    Cut_Point = 0;
    Set_Frame_Pending(false);

    if (In_Sync) {
        // A duration measured before the jump no longer holds.
        static constexpr StreamCategory kinds[] = {Stream_General, Stream_Video, Stream_Audio, Stream_Text};
        for (StreamCategory kind : kinds) {
            const std::int32_t field = Locate_Common_Field(20, kind);
            if (field < 0)
                continue;
            const std::uint32_t count = Count_Items(kind);
            for (std::uint32_t position = 0; position < count; ++position)
                Erase_Field(kind, position, field);
        }
    }

    if (!(Needs_Sync && First_Sync_Position == All_Ones)) {
        In_Sync = false;
        On_Position_Reset();
        Frame_Info_From_Index();
    }

    Bits->Bind_Buffer(nullptr, 0);
    Growth_Buffer.reset();
    Skip_Until = All_Ones;
    Piece_Positions.clear();
    Buffer_Start = Is_Done() ? Input_Size : Sat_Add(Buffer_Start, Buffer_Length);
    Buffer = nullptr;
    Buffer_Length = 0;
    Held_Count = 0;
    Parse_Offset = 0;
    Scan_Offset = 0;
    Minimum_Pass_Bytes = 0;
}

// ---- Frame index -------------------------------------------------------------------------

void File__Analyze::Frame_Info_From_Index()
{
    Index_Position = All_Ones;
    if (!Index_Stream)
        return;
    Index_Stream->Reset_Cursor();
    const auto& entries = Index_Stream->Entries;
    // A linear search: points added while the parse ran backwards without a jump may
    // stand out of offset order.
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [this](const Frame_Index_Entry& e) { return e.StreamOffset == Wanted_Position; });
    if (found == entries.end())
        return;
    if (found->Dts == All_Ones || Index_Stream->Dts_Numerator == 0)
        Frame_Info.Decode_Time = All_Ones;
    else if (Index_Stream->Has_Default_Frequency())
        Frame_Info.Decode_Time = found->Dts;
    else
        Frame_Info.Decode_Time = Round_Half_Up(double(found->Dts) * 1000000000.0 * double(Index_Stream->Dts_Denominator)
                                               / double(Index_Stream->Dts_Numerator));
    Frame_Number = found->FrameNumber;
}

void File__Analyze::Add_Index_Entry()
{
    if (!Index_Stream)
        return;
    Frame_Index_Entry entry;
    entry.StreamOffset = Is_Child ? Index_Position : Input_Position();
    entry.FrameNumber = Frame_Number;
    // Decoding times are in nanoseconds; once the stream has its own frequency, points
    // added later are converted too, so that one list never mixes two units.
    entry.Dts = Index_Stream->Has_Default_Frequency() ? Frame_Info.Decode_Time
                                                      : To_Stream_Units(Frame_Info.Decode_Time, *Index_Stream);
    entry.Continuous = 0;
    if (entry.FrameNumber == All_Ones && Index_Stream->Cursor > 0 && Index_Stream->Cursor <= Index_Stream->Entries.size())
        entry.FrameNumber = Index_Stream->Entries[Index_Stream->Cursor - 1].FrameNumber;
    Index_Stream->Add_Entry(entry);
}

void File__Analyze::Set_Index_Frequency(std::uint64_t numerator, std::uint64_t denominator)
{
    if (Is_Child || !Index_Stream || Index_Stream->Entries.empty() || denominator == 0)
        return;
    if (Index_Stream->Dts_Numerator != 1000000000 || Index_Stream->Dts_Denominator != 1)
        return;
    Index_Stream->Dts_Numerator = numerator;
    Index_Stream->Dts_Denominator = denominator;
    for (auto& entry : Index_Stream->Entries)
        if (entry.Dts != All_Ones)
            entry.Dts = To_Stream_Units(entry.Dts, *Index_Stream);
}

void File__Analyze::Close_Index()
{
    if (Is_Child || !Index_Stream || Index_Stream->Entries.empty())
        return;
    // A conclusion paused by a delivered frame runs again: the end point and the "IBI"
    // text are made once per input, never joined to a second copy.
    if (Index_Closed)
        return;
    Index_Closed = true;
    if (Input_End_Parsed) {
        Frame_Index_Entry end;
        end.StreamOffset = Input_Size;
        end.FrameNumber = Frame_Number;
        end.Dts = To_Stream_Units(Frame_Info.Decode_Time, *Index_Stream, true);
        end.Continuous = 1;
        Index_Stream->Add_Entry(end);
    }
    if (Index_Create) {
        if (Frame_Index_Codec* codec = Registered_Frame_Index_Codec()) {
            const WideText text = codec->Write_Index_Base64(*Index_Stream);
            if (!text.empty())
                Put_Field_Named(Stream_General, 0, "IBI", text, false);
        }
    }
}

// ---- Seeks -------------------------------------------------------------------------------

int File__Analyze::Seek_By_Index(std::uint64_t method, std::uint64_t value, std::uint64_t)
{
    if (!Index_Stream)
        Index_Stream = new Frame_Index_Stream;
    if (!Index_Loaded && !Is_Child && Config) {
        const std::string bytes = Config->Read_Ibi();
        if (!bytes.empty()) {
            Index_Stream->Entries.clear();
            Frame_Index_Stream loaded;
            if (Read_Frame_Index_Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), loaded))
                Index_Stream->Assign(loaded);
        }
    }
    Index_Loaded = true;

    if (method > Seek_Frame_Number)
        return -1;
    auto jump = [this](std::uint64_t position) {
        if (Config)
            Config->Demux_Held = false;
        Jump_To_Offset(position);
        Reset_Position();
        return 1;
    };
    // The start (byte 0, 0 %, time 0, frame 0) needs no index: every parser can read its
    // input again from the first byte.
    if (value == 0)
        return jump(0);

    bool by_time = false;
    bool by_frame = false;
    switch (method) {
    case Seek_Permyriad: {
        if (Input_Size == All_Ones)
            return 3;
        // More than 10000 ten-thousandths asks for a place past the end: saturate.
        const unsigned __int128 position = static_cast<unsigned __int128>(Input_Size) * value / 10000;
        value = position > All_Ones ? All_Ones : std::uint64_t(position);
        break;
    }
    case Seek_Byte_Offset:
        break;
    case Seek_Time_Ns:
        by_time = true;
        if (Index_Stream->Dts_Numerator != 1000000000 || Index_Stream->Dts_Denominator != 1)
            value = To_Stream_Units(value, *Index_Stream);
        break;
    default:
        by_frame = true;
        break;
    }

    // Anything else lands only where the entries place the target: on an entry at or
    // before it with another entry, or the end point, after it. A target before the
    // first entry or past the last one that is not the end point lies where nothing is
    // known yet: the seek is refused (an index given with the options would serve) and
    // the parse goes on as it was.
    const auto& entries = Index_Stream->Entries;
    auto key = [by_time, by_frame](const Frame_Index_Entry& e) {
        return by_time ? e.Dts : by_frame ? e.FrameNumber : e.StreamOffset;
    };
    std::size_t index = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (key(entries[i]) != All_Ones && key(entries[i]) >= value) {
            index = i;
            break;
        }
    if (index == entries.size())
        return !entries.empty() && entries.back().Continuous ? 2 : 3;
    if (key(entries[index]) > value) {
        if (index == 0)
            return 3;
        --index;
    }
    // The end point names no frame: a target on it is past the last one.
    if (index + 1 == entries.size() && entries[index].Continuous && entries[index].StreamOffset == Input_Size)
        return 2;
    // Land on the entry itself, a point the parser can read on from and whose frame is
    // at or before the target. (Landing between two entries with the delivery held
    // would wait for a release that the index seek never gives.)
    return jump(entries[index].StreamOffset);
}

int File__Analyze::Seek_In_File_Sequence(std::uint64_t method, std::uint64_t value)
{
    if (!Config)
        return -1;
    const auto& sizes = Config->File_Sizes;
    auto jump = [this](std::uint64_t position) {
        Jump_To_Offset(position);
        Reset_Position();
        return 1;
    };
    switch (method) {
    case Seek_Byte_Offset:
        return jump(value);
    case Seek_Permyriad:
        if (Input_Size == All_Ones)
            return 2;
        return jump(std::uint64_t(static_cast<unsigned __int128>(Input_Size) * value / 10000));
    case Seek_Time_Ns: {
        const double rate = Config->Read_Demux_Rate();
        if (rate == 0)
            return -1;
        value = Round_Half_Up(double(value) / 1000000000.0 * rate);
        [[fallthrough]];
    }
    case Seek_Frame_Number: {
        if (value >= sizes.size())
            return 2;
        std::uint64_t offset = 0;
        for (std::size_t i = 0; i < value; ++i)
            offset = Sat_Add(offset, sizes[i]);
        return jump(offset);
    }
    default:
        return -1;
    }
}

void File__Analyze::Frame_Info_From_File_Sequence()
{
    if (!Config)
        return;
    std::uint64_t position = Wanted_Position;
    std::uint64_t frame = 0;
    for (std::uint64_t size : Config->File_Sizes) {
        if (position < size)
            break;
        position -= size;
        ++frame;
    }
    Frame_Number = frame;
    const double rate = Config->Read_Demux_Rate();
    if (rate != 0) {
        const std::uint64_t time = Round_Half_Up(double(frame) * 1000000000.0 / rate);
        Frame_Info.Show_Time = time;
        Frame_Info.Decode_Time = time;
    }
}

} // namespace QuorvintaLib
