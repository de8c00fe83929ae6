#include "parsers/mpeg_systems/Mpeg_Frame_Seek.h"

#include <cmath>

#include "config/Options_PerFile.h"
#include "framework/Nested_Analysis.h"
#include "parsers/disc/File_Ibi.h"
#include "parsers/disc/Ibi_Writer.h"

namespace QuorvintaLib {

namespace {

bool Has_Entries(const Frame_Index& index)
{
    for (const auto& [id, stream] : index)
        if (!stream.Entries.empty())
            return true;
    return false;
}

} // namespace

// ---- The index ---------------------------------------------------------------------------

void Mpeg_Frame_Seek::Replace_Index(Frame_Index& index, const Frame_Index& from)
{
    for (auto& [id, stream] : index)
        stream.Assign(Frame_Index_Stream{});
    for (const auto& [id, stream] : from) {
        Frame_Index_Stream& own = index.Find_Or_Create(id);
        own.Assign(stream);
        own.Reset_Cursor();
    }
}

void Mpeg_Frame_Seek::Merge_Index(Frame_Index& index, const Frame_Index& from)
{
    for (const auto& [id, stream] : from) {
        if (Frame_Index_Stream* own = index.Find(id)) {
            // Continuity is marked only where the other index had it.
            for (const Frame_Index_Entry& entry : stream.Entries) {
                own->Add_Entry(entry);
                if (!entry.Continuous)
                    own->Reset_Cursor();
            }
            own->Reset_Cursor();
            continue;
        }
        Frame_Index_Stream& own = index.Find_Or_Create(id);
        own.Assign(stream);
        own.Reset_Cursor();
    }
}

int Mpeg_Frame_Seek::Load_Index()
{
    if (Parser.Index_Loaded)
        return 1;
    const std::string bytes = Parser.Config ? Parser.Config->Read_Ibi() : std::string();
    if (!bytes.empty()) {
        Frame_Index loaded;
        {
            File_Ibi reader(&loaded);
            File__Analyze::Feed_Start_Child(&reader, &Parser, bytes.size());
            reader.Feed_Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            if (!reader.Is_Done())
                reader.Conclude_Parsing();
        }
        Replace_Index(Index, loaded);
    } else {
        if (State.Measured_Without_Entries)
            return 3;
        // A quick analysis of the same input, with the least reading and no delivery:
        // those settings are the nested analysis's own, nothing process-wide changes.
        std::unique_ptr<Nested_Analysis> nested = Make_Measuring_Analysis();
        if (!nested)
            return 0;
        if (Rules.Measure_Whole_Input)
            nested->Apply_Option(u"ParseSpeed", u"1");
        // Several files are joined with "," and read as one input; a name that holds a
        // "," is quoted, so that it is not split into others.
        if (nested->Run_On_Input_Of(Parser) == 0)
            return 0;
        nested->Visit_Parser([this](File__Analyze& top) {
            if (const Frame_Index* built = Rules.Nested_Index ? Rules.Nested_Index(top) : nullptr) {
                Merge_Index(Index, *built);
                if (Rules.Nested_End && !built->Empty())
                    Rules.Nested_End(top, built->begin()->first, State.End_Frame, State.End_Time);
                if (Rules.Nested_Streams)
                    Rules.Nested_Streams(Parser, top);
            }
        });
        if (!Has_Entries(Index)) {
            // A well-formed input whose streams give no random-access point (no video:
            // audio alone) has nothing to seek by here; an index given as IBI would
            // serve. Measured once: the next seek answers the same without a new run.
            State.Measured_Without_Entries = true;
            return 3;
        }
    }
    Parser.Index_Loaded = true;
    return 1;
}

// ---- Seeks -------------------------------------------------------------------------------

int Mpeg_Frame_Seek::Serve(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id)
{
    // A caller's seek replaces any seek still refined, with its bounds counted anew.
    const std::uint64_t end_frame = State.End_Frame;
    const std::uint64_t end_time = State.End_Time;
    const bool without_entries = State.Measured_Without_Entries;
    State = Mpeg_Seek_State{};
    State.End_Frame = end_frame;
    State.End_Time = end_time;
    State.Measured_Without_Entries = without_entries;
    Hold_Demux(false);
    if (const int loaded = Load_Index(); loaded != 1) {
        // Without an entry to seek by, the start is still known: the first frame of every
        // stream, as a read from the start gives it.
        const bool start = value == 0 && (method == Seek_Byte_Offset || method == Seek_Permyriad
                                          || method == Seek_Time_Ns || method == Seek_Frame_Number);
        return loaded == 3 && start ? Jump(0) : loaded;
    }

    switch (method) {
    case Seek_Byte_Offset:
        return Seek_Byte(value, stream_id);
    case Seek_Permyriad: {
        const std::uint64_t size = Parser.Input_Size == All_Ones ? 0 : Parser.Input_Size;
        const unsigned __int128 target = static_cast<unsigned __int128>(size) * value / 10000;
        return Seek_Byte(target > All_Ones ? All_Ones : std::uint64_t(target), stream_id);
    }
    case Seek_Time_Ns:
        return Seek_Time(value, stream_id);
    case Seek_Frame_Number: {
        std::uint64_t id;
        Frame_Index_Stream* stream = Stream_For(stream_id, id);
        if (!stream)
            return 5;
        std::size_t at = Entry_At_Or_Before(*stream, value, [](const Frame_Index_Entry& e) {
            return e.FrameNumber;
        });
        if (at >= stream->Entries.size())
            if (const int refused = Beyond_Last_Entry(*stream, value, value, true, at); refused != 1)
                return refused;
        const Frame_Index_Entry entry = stream->Entries[at];
        if (Rules.Hand_On_Frame)
            Rules.Hand_On_Frame(Parser, id, entry.FrameNumber);
        return Jump(entry.StreamOffset);
    }
    default:
        return -1;
    }
}

int Mpeg_Frame_Seek::Seek_Byte(std::uint64_t offset, std::uint64_t stream_id)
{
    // A byte in the middle of a picture or a GOP is no place to start decoding: the
    // parse starts at the random-access point at or before it, as a frame seek to that
    // entry does, so that the pictures from there come numbered and timed as in a read
    // from the start.
    std::uint64_t id;
    Frame_Index_Stream* stream = Stream_For(stream_id, id);
    if (!stream)
        return Jump(offset);
    std::size_t at = stream->Entries.size();
    for (std::size_t i = 0; i < stream->Entries.size(); ++i)
        if (stream->Entries[i].StreamOffset <= offset && (at == stream->Entries.size()
                                                          || stream->Entries[i].StreamOffset >= stream->Entries[at].StreamOffset))
            at = i;
    if (at == stream->Entries.size())
        at = 0; // before the first entry: the stream starts there
    const Frame_Index_Entry entry = stream->Entries[at];
    if (Rules.Hand_On_Frame)
        Rules.Hand_On_Frame(Parser, id, entry.FrameNumber);
    return Jump(entry.StreamOffset);
}

int Mpeg_Frame_Seek::Seek_Time(std::uint64_t nanoseconds, std::uint64_t stream_id)
{
    std::uint64_t id;
    Frame_Index_Stream* stream = Stream_For(stream_id, id);
    if (!stream) {
        State.Stream_Id = All_Ones;
        Hold_Demux(false);
        return 5;
    }
    std::uint64_t value = nanoseconds;
    if (!stream->Has_Default_Frequency()) {
        if (stream->Dts_Denominator == 0)
            return 2;
        const double units = double(nanoseconds) / 1e9 / double(stream->Dts_Denominator)
                             * double(stream->Dts_Numerator);
        value = Rules.Round_Time ? File__Analyze::Round_Half_Up(units)
                : !(units >= 0)  ? 0
                : units >= 18446744073709551615.0 ? All_Ones
                                                  : std::uint64_t(units);
    }
    std::size_t at = Entry_At_Or_Before(*stream, value, [](const Frame_Index_Entry& e) { return e.Dts; });
    if (at >= stream->Entries.size()) {
        if (const int refused = Beyond_Last_Entry(*stream, value, nanoseconds, false, at); refused != 1) {
            State.Stream_Id = All_Ones;
            Hold_Demux(false);
            return refused;
        }
    }
    const Frame_Index_Entry entry = stream->Entries[at];
    const bool last = at + 1 == stream->Entries.size();
    if (entry.Continuous || last || State.Bisections >= Max_Bisections) {
        // The parse may start at the entry: the index says where the time is.
        State.Stream_Id = All_Ones;
        Hold_Demux(false);
        if (Rules.Hand_On_Frame)
            Rules.Hand_On_Frame(Parser, id, entry.FrameNumber);
        return Jump(entry.StreamOffset);
    }
    // Between two entries: the middle, and nothing delivered until the refinement knows.
    ++State.Bisections;
    Hold_Demux(true);
    State.Value = nanoseconds;
    State.Stream_Id = id;
    State.Entry_Offset = entry.StreamOffset;
    State.Entry_Frame = entry.FrameNumber;
    const std::uint64_t a = entry.StreamOffset;
    const std::uint64_t b = stream->Entries[at + 1].StreamOffset;
    State.Bracket_End = b;
    return Jump(a / 2 + b / 2 + (a & b & 1));
}

int Mpeg_Frame_Seek::Beyond_Last_Entry(const Frame_Index_Stream& stream, std::uint64_t value, std::uint64_t measured,
                                       bool by_frame, std::size_t& at) const
{
    const auto& entries = stream.Entries;
    if (entries.empty())
        return 2;
    // Only a target before the first entry or one the index does not reach comes here.
    const Frame_Index_Entry& last = entries.back();
    if (by_frame ? value < last.FrameNumber : value < last.Dts)
        return 2;
    // An index given as IBI says nothing of the stream past its last entry: the target
    // is taken to lie beyond the stream, as the index would otherwise reach it.
    const std::uint64_t end = by_frame ? State.End_Frame : State.End_Time;
    if (end == All_Ones)
        return 2;
    // The measured stream: frames 0 to End_Frame - 1, time stamps up to End_Time.
    if (by_frame ? measured >= end : measured > end)
        return 2;
    at = entries.size() - 1;
    return 1;
}

Frame_Index_Stream* Mpeg_Frame_Seek::Stream_For(std::uint64_t stream_id, std::uint64_t& id)
{
    Frame_Index_Stream* stream = nullptr;
    if (stream_id == All_Ones) {
        if (!Index.Empty()) {
            id = Index.begin()->first;
            stream = &Index.begin()->second;
        }
    } else {
        id = stream_id;
        stream = Index.Find(stream_id);
    }
    if (stream && !stream->Entries.empty())
        return stream;
    if (Rules.Any_Stream_When_Missing)
        for (auto& [other, candidate] : Index)
            if (!candidate.Entries.empty()) {
                id = other;
                return &candidate;
            }
    return nullptr;
}

template <typename Key>
std::size_t Mpeg_Frame_Seek::Entry_At_Or_Before(const Frame_Index_Stream& stream, std::uint64_t value, Key key) const
{
    const auto& entries = stream.Entries;
    std::size_t at = 0;
    while (at < entries.size() && key(entries[at]) < value)
        ++at;
    if (at == entries.size())
        return Rules.Last_Entry_When_Beyond && !entries.empty() ? entries.size() - 1 : entries.size();
    if (key(entries[at]) > value && at > 0)
        --at;
    return at;
}

// ---- Refinement --------------------------------------------------------------------------

void Mpeg_Frame_Seek::Refine(std::uint64_t position, bool own_stream)
{
    if (!State.Refining())
        return;
    Frame_Index_Stream* stream = Index.Find(State.Stream_Id);
    if (!stream) {
        State.Stream_Id = All_Ones;
        Hold_Demux(false);
        return;
    }
    // A new entry: the index now says more about where the time is.
    if (stream->Changed) {
        Seek_Time(State.Value, State.Stream_Id);
        return;
    }
    if (!own_stream)
        return;
    auto& entries = stream->Entries;
    if (Rules.Bracket_By_Cursor) {
        // The parser met an entry at or beyond the bracket's end again: back to the one
        // before it, so that reading on marks the two continuous.
        if (stream->Cursor_Placed && stream->Cursor >= 2 && stream->Cursor <= entries.size()
            && entries[stream->Cursor - 1].StreamOffset >= State.Bracket_End) {
            if (++State.Refinement_Jumps > Max_Refinement_Jumps)
                End_On_Entry();
            else
                Jump(entries[stream->Cursor - 2].StreamOffset);
            return;
        }
    } else if (position >= State.Bracket_End && entries.size() >= 2) {
        std::size_t at = 1;
        while (at < entries.size() && entries[at].StreamOffset < State.Bracket_End)
            ++at;
        if (at < entries.size() && stream->Cursor_Placed) {
            // The parser added its entries in order up to there: the entry before is
            // continuous with it.
            entries[at - 1].Continuous = 1;
            Seek_Time(State.Value, State.Stream_Id);
            return;
        }
    }
    // The reading passed the bracket's end and no entry told where the time is.
    if (position >= State.Bracket_End)
        End_On_Entry();
}

void Mpeg_Frame_Seek::End_On_Entry()
{
    const std::uint64_t id = State.Stream_Id;
    const std::uint64_t offset = State.Entry_Offset;
    const std::uint64_t frame = State.Entry_Frame;
    State.Stream_Id = All_Ones;
    Hold_Demux(false);
    if (Rules.Hand_On_Frame)
        Rules.Hand_On_Frame(Parser, id, frame);
    Jump(offset);
}

int Mpeg_Frame_Seek::Jump(std::uint64_t target)
{
    Parser.Jump_To_Offset(target);
    Parser.Reset_Position();
    return 1;
}

void Mpeg_Frame_Seek::Hold_Demux(bool held)
{
    if (Parser.Config)
        Parser.Config->Demux_Held = held;
}

// ---- Index output ------------------------------------------------------------------------

void Mpeg_Frame_Seek::Write_Ibi_Field(File__Analyze& parser, const Frame_Index& index)
{
    Frame_Index copy = index;
    for (auto& [id, stream] : copy) {
        if (!stream.Has_Default_Frequency() || stream.Entries.empty())
            continue;
        bool in_order = true;
        for (std::size_t i = 0; i + 1 < stream.Entries.size() && in_order; ++i)
            in_order = stream.Entries[i].Continuous != 0;
        if (!in_order)
            continue; // a gap: the decoding times keep their nanoseconds
        stream.Dts_Numerator = 90000;
        stream.Dts_Denominator = 1;
        for (Frame_Index_Entry& entry : stream.Entries)
            if (entry.Dts != All_Ones)
                entry.Dts = std::uint64_t(static_cast<unsigned __int128>(entry.Dts) * 90 / 1000000);
    }
    Ibi_Writer writer;
    writer.Add_Index(copy);
    const WideText text = writer.Get_Document_Base64();
    if (!text.empty())
        parser.Put_Field_Named(Stream_General, 0, "IBI", text, true);
}

} // namespace QuorvintaLib
