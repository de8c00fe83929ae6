// Seeking through a frame index, as the transport-stream and program-stream parsers do
// it: the index is loaded once, from the caller's IBI text ("file_ibi") or measured by a
// quick nested analysis of the same input; a seek by frame number jumps to the entry at
// or before the frame; a seek by time jumps to the entry at or before the time when the
// index says the parse may start there (the entry is continuous with the next one, or
// it is the last), and otherwise to the middle of that entry and the next one, with no
// demux event sent, and is refined from the entries the stream's parser adds while it
// reads on.
//
// A seek is bounded: at most Max_Bisections jumps to a middle and Max_Refinement_Jumps
// jumps back while refining, counted from the caller's request. When a bound is reached,
// or the reading passes the end of the bracket without its parser adding an entry (a
// stream whose parser adds none, or an index whose offsets the parsing never meets), the
// seek ends on the entry at or before the time: a jump to it, its frame number handed
// on, demux events flowing again.
//
// The index at the end of a parse is written as IBI by Write_Ibi_Field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/File__Analyze.h"
#include "parsers/disc/Frame_Index.h"

namespace QuorvintaLib {

// Where a stream's packets begin, as a reading of the whole input meets them, each with
// the number of the first frame the stream delivers from there: after a jump, a stream
// is handed the number of its first start at or after the landing.
struct Mpeg_Stream_Start {
    std::uint64_t Offset;
    std::uint64_t Frame;
};

// The first of `starts` (in offset order) at or after `offset`, or null.
inline const Mpeg_Stream_Start* First_Start_At_Or_After(const std::vector<Mpeg_Stream_Start>& starts,
                                                        std::uint64_t offset)
{
    const auto found = std::lower_bound(starts.begin(), starts.end(), offset,
                                        [](const Mpeg_Stream_Start& s, std::uint64_t at) { return s.Offset < at; });
    return found == starts.end() ? nullptr : &*found;
}

// A time seek being refined. The time is the caller's, in nanoseconds: it is converted
// into the index stream's units on every run, never stored converted.
struct Mpeg_Seek_State {
    std::uint64_t Value = All_Ones;        // the time sought, nanoseconds
    std::uint64_t Stream_Id = All_Ones;    // the index stream; all ones while no seek is refined
    std::uint64_t Entry_Offset = All_Ones; // the entry at or before the time
    std::uint64_t Entry_Frame = All_Ones;
    std::uint64_t Bracket_End = All_Ones;  // the offset of the entry after it
    std::uint32_t Bisections = 0;
    std::uint32_t Refinement_Jumps = 0;
    // What the measuring run saw of the stream past its last index entry: its frame
    // count and its last time stamp (nanoseconds); all ones when no run measured them
    // (an index given as IBI). Kept from seek to seek, as the index is.
    std::uint64_t End_Frame = All_Ones;
    std::uint64_t End_Time = All_Ones;
    // The measuring run found no entry in any stream (kept from seek to seek).
    bool Measured_Without_Entries = false;

    bool Refining() const { return Stream_Id != All_Ones; }
};

// Where the two parsers differ.
struct Mpeg_Seek_Rules {
    // A time or frame beyond the last entry takes the last entry (else: the last entry
    // where the measured stream reaches the target, answer 2 beyond it or where nothing
    // measured the stream's end).
    bool Last_Entry_When_Beyond = false;
    // The measuring run reads the whole input (else at the least reading), so that its
    // index reaches the stream's end.
    bool Measure_Whole_Input = false;
    // A stream id that is missing or has no entries takes the first stream with entries
    // (else: answer 5).
    bool Any_Stream_When_Missing = false;
    // Nanoseconds to index units rounded half up (else truncated).
    bool Round_Time = false;
    // How the refinement reads the end of the bracket: by the entry before the index's
    // insertion cursor (the transport stream), or by the first entry at or after the
    // bracket's end, once the payload reaches it (the program stream).
    bool Bracket_By_Cursor = false;
    // The frame index of the parser a nested measuring run built; null when that parser
    // is not of the seeking parser's class.
    const Frame_Index* (*Nested_Index)(File__Analyze& nested) = nullptr;
    // The frame count and last time stamp (nanoseconds) of an index stream in the parser
    // a nested measuring run built; null: not known.
    void (*Nested_End)(File__Analyze& nested, std::uint64_t stream_id, std::uint64_t& frames,
                       std::uint64_t& time) = nullptr;
    // What else the seeking parser takes from the parser a nested measuring run built.
    void (*Nested_Streams)(File__Analyze& seeking, File__Analyze& nested) = nullptr;
    // Hands a frame number on to the parsers of an index stream (or parks it for the
    // parser made later).
    void (*Hand_On_Frame)(File__Analyze& parser, std::uint64_t stream_id, std::uint64_t frame) = nullptr;
};

class Mpeg_Frame_Seek {
public:
    static constexpr std::uint32_t Max_Bisections = 8;
    static constexpr std::uint32_t Max_Refinement_Jumps = 16;

    Mpeg_Frame_Seek(File__Analyze& parser, Frame_Index& index, Mpeg_Seek_State& state, const Mpeg_Seek_Rules& rules)
        : Parser(parser), Index(index), State(state), Rules(rules)
    {
    }

    // A caller's seek: method 0 byte offset, 1 ten-thousandths of the file size, 2 time
    // in nanoseconds, 3 frame number. 1 a jump was asked for; 0 the index could not be
    // measured; 2 the index holds no entry for it; 3 the measured index is empty (an
    // index given as IBI would serve); 4 the index given as IBI is empty; 5 no index
    // stream has entries; -1 another method.
    int Serve(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id);
    // After each payload was fed, `position` being its file offset; `own_stream`: the
    // payload was of the refined stream.
    void Refine(std::uint64_t position, bool own_stream);

    // The index as General "IBI" (replacing): streams still in nanoseconds whose entries
    // all follow one another are written at 90 kHz.
    static void Write_Ibi_Field(File__Analyze& parser, const Frame_Index& index);

    // Replaces the content of every stream of `index` by that of `from` (a stream `from`
    // lacks is emptied), keeping the records where they are: parsers hold pointers to them.
    static void Replace_Index(Frame_Index& index, const Frame_Index& from);
    // Adds the streams and entries of `from` to `index`, entry by entry.
    static void Merge_Index(Frame_Index& index, const Frame_Index& from);

private:
    int Load_Index();
    // The entry a time or frame beyond the last entry lands on (1, `at` set), or the
    // answer refusing it: `value` in the index's units, `measured` in those of the
    // measured end (frames, nanoseconds).
    int Beyond_Last_Entry(const Frame_Index_Stream& stream, std::uint64_t value, std::uint64_t measured, bool by_frame,
                          std::size_t& at) const;
    int Seek_Byte(std::uint64_t offset, std::uint64_t stream_id);
    int Seek_Time(std::uint64_t nanoseconds, std::uint64_t stream_id);
    // The index stream of a seek, or null; `id` receives its id.
    Frame_Index_Stream* Stream_For(std::uint64_t stream_id, std::uint64_t& id);
    // The entry at or before the value by `key`; entries.size() when none may be taken.
    template <typename Key> std::size_t Entry_At_Or_Before(const Frame_Index_Stream& stream, std::uint64_t value,
                                                           Key key) const;
    void End_On_Entry();
    int Jump(std::uint64_t target);
    void Hold_Demux(bool held);

    File__Analyze& Parser;
    Frame_Index& Index;
    Mpeg_Seek_State& State;
    const Mpeg_Seek_Rules& Rules;
};

} // namespace QuorvintaLib
