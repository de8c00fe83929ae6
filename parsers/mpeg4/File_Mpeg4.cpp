// File_Mpeg4: construction, the element header in its two modes (atoms and samples), the
// check before each element and the repositioning after a seek.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <algorithm>

#include "config/Options_PerFile.h"
#include "parsers/disc/File__Linked_Files.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Event_Parser_Code = 9;
constexpr std::uint8_t Track_Id_Digits = 8;

} // namespace

File_Mpeg4::File_Mpeg4()
{
    Parser_Name = u"MPEG-4";
    Level_Source_Ids[0] = Event_Parser_Code;
    Level_Id_Digits[0] = Track_Id_Digits;
    Demux_Level = 2;
    // Which atoms must lie whole in the buffer is decided per atom by the dispatch: the
    // media data and the movie atom are read as they arrive.
    Wait_For_Whole_Element = false;
    mdat_Pos_Current = mdat_Pos.end();
}

File_Mpeg4::~File_Mpeg4() = default;

void File_Mpeg4::Erase_Track(std::uint32_t id)
{
    const auto found = Tracks.find(id);
    if (found == Tracks.end())
        return;
    if (Current_Track == &found->second)
        Current_Track = nullptr;
    Tracks.erase(found);
}

// ---- Full-atom fields -------------------------------------------------------------------

void File_Mpeg4::Take_Versioned(std::uint8_t version, std::uint64_t& out)
{
    if (version != 0) {
        Take_U64_BE(out);
    } else {
        std::uint32_t value;
        Take_U32_BE(value);
        out = value;
    }
}

bool File_Mpeg4::Take_Table_Header(std::uint32_t& count)
{
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
    Take_U32_BE(count);
    return Current_Element_Is_Sound();
}

// ---- Element header -------------------------------------------------------------------

void File_Mpeg4::Read_Element_Header()
{
    if (mdat_Pos_Reading)
        Read_Sample_Header();
    else
        Read_Atom_Header();
}

void File_Mpeg4::Read_Atom_Header()
{
    const std::uint64_t header_position = Input_Position();
    Cut_Atom_End[Level - 1] = 0;
    // What the enclosing atom (or the file) still holds from here, wherever the
    // blocks were cut.
    const std::uint64_t level_left = Sat_Sub(Element_Stack[Level].End, header_position);

    std::uint32_t size32;
    Take_U32_BE(size32);
    if (!Current_Element_Is_Sound())
        return;
    if (size32 == 0 && (level_left == 4 || level_left == 8)) {
        // Four zero bytes of padding at the end of a container (QuickTime writers).
        Set_Element_Id(0);
        Set_Element_Total_Size(4);
        return;
    }

    std::uint32_t type;
    Take_U32_BE(type);
    if (!Current_Element_Is_Sound())
        return;
    // Two vendor forms of the movie and media data atoms.
    if (type == Code4("3dvf"))
        type = Code4("moov");
    else if (type == Code4("avid"))
        type = Code4("mdat");

    std::uint64_t size = size32;
    if (size32 < 8) {
        const std::uint64_t to_input_end = Sat_Sub(Input_Size, header_position);
        if (size32 == 1) {
            Take_U64_BE(size); // ISO/IEC 14496-12 4.2: largesize
            if (!Current_Element_Is_Sound())
                return;
        } else {
            size = to_input_end; // 0: the atom runs to the end of the file
            if (size32 == 0 && Is_Recognised() && Level == 2 && type == 0) {
                // Eight zero bytes at the top level: what follows is media data, and
                // those eight bytes are part of it.
                type = Code4("mdat");
                Element_Cursor = 0;
            }
        }
    }

    if (!Is_Recognised() && (type == Code4("free") || type == Code4("skip") || type == Code4("wide"))) {
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"QuickTime");
    }

    Set_Element_Id(type);
    // A size below the header's own is the header alone (a size of 0 would be an empty
    // element, which the framework distrusts along with the rest of its level).
    Set_Element_Total_Size(std::max<std::uint64_t>(size, std::max<std::uint64_t>(Element_Cursor, 1)));
    // Below the top level, an atom that runs to the end (size 0) or past its parent's
    // end is cut at the parent's end: what follows its own children there may be its
    // siblings (see End_Cut_Container).
    if (Level > 2 && (size32 == 0 || Sat_Add(header_position, size) > Element_Stack[Level - 2].End))
        Cut_Atom_End[Level - 1] = Element_Stack[Level - 1].End;
}

bool File_Mpeg4::End_Cut_Container()
{
    while (Level >= 2 && Overflow_Depth == 0 && Cut_Atom_End[Level] != 0 && Cut_Atom_End[Level] == Element_Stack[Level].End) {
        const std::uint64_t position = Input_Position();
        if (position >= Element_Stack[Level].End)
            return true; // the pass closes it
        if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 8) {
            // The next child's code is not here yet: it is waited for while the input
            // can still hold it, so that the cut of the blocks does not decide.
            const std::uint64_t input_end = Input_Size != All_Ones ? Input_Size : All_Ones;
            return Sat_Add(position, 8) > std::min(input_end, Element_Stack[Level].End);
        }
        const std::uint8_t* b = Buffer + Parse_Offset;
        const std::uint32_t size32 = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
        const std::uint32_t code = std::uint32_t(b[4]) << 24 | std::uint32_t(b[5]) << 16 | std::uint32_t(b[6]) << 8 | b[7];
        if (size32 == 0 || !Child_Belongs_To_Parent(code))
            return true;
        // The container ends before this child: it and the rest are its parent's.
        Element_Stack[Level].End = position;
        Cut_Atom_End[Level] = 0;
        Pop_Element();
    }
    return true;
}

void File_Mpeg4::Skip_Sample_Positions()
{
    while (mdat_Pos_Current != mdat_Pos.end()) {
        const auto track = Tracks.find(mdat_Pos_Current->second.StreamID);
        const bool time_code = track != Tracks.end() && track->second.IsTimeCode;
        // The time-code pass reads time-code samples only; the pass of all tracks the rest.
        if (time_code != mdat_Pos_AllTracks && mdat_Pos_Current->second.Size != 0)
            return;
        ++mdat_Pos_Current;
    }
}

void File_Mpeg4::Read_Sample_Header()
{
    const std::uint64_t position = Input_Position();
    // An entry without bytes is no element.
    while (mdat_Pos_Current != mdat_Pos.end() && mdat_Pos_Current->second.Size == 0) {
        ++mdat_Pos_Current;
        Skip_Sample_Positions();
    }

    if (mdat_Pos_Current == mdat_Pos.end()) {
        // Nothing is left to read in this pass: the rest of the input is passed (the
        // media-data reader jumps to its end; this serves a seek that landed past the
        // last sample). Without a known size, what is buffered goes.
        const std::uint64_t rest = Input_Size != All_Ones ? Sat_Sub(Element_Stack[Level].End, position)
                                                          : Sat_Sub(Sat_Add(Buffer_Start, Buffer_Length), position);
        Set_Element_Id(Sample_Gap_Id);
        Set_Element_Total_Size(std::max<std::uint64_t>(rest, 1));
        return;
    }

    const std::uint64_t offset = mdat_Pos_Current->first;
    const Mpeg4_Sample_Position& sample = mdat_Pos_Current->second;
    if (position < offset) {
        // The bytes up to the sample are passed as one element that names no track.
        Set_Element_Id(Sample_Gap_Id);
        Set_Element_Total_Size(offset - position);
        return;
    }

    Set_Element_Id(sample.StreamID);
    Set_Element_Total_Size(sample.Size);
    if (Element_Stack[Level - 1].End > Sat_Add(Buffer_Start, Buffer_Length)) {
        // Read once the whole sample is here; the next one is not announced before.
        Widen_Sample_Reads();
        Ask_More_Data();
        return;
    }
    ++mdat_Pos_Current;
    Skip_Sample_Positions();
    if (Element_Stack[Level - 1].End == Sat_Add(Buffer_Start, Buffer_Length))
        Widen_Sample_Reads(); // the next read follows this sample
}

void File_Mpeg4::Widen_Sample_Reads()
{
    // Blocks that end where a sample ends: the samples that follow each other without a
    // gap, as many as fit in the widest read, so that no sample is cut by a block end and
    // held. The next read starts at the next sample when the gap before it is jumped
    // over; a shorter gap the file reader reads through, and the read counts it.
    std::uint32_t* hint = Config && !Is_Child ? Config->Read_Buffer_Size_Hint_Pointer() : nullptr;
    if (!hint || mdat_Pos_Current == mdat_Pos.end())
        return;
    // A quarter of a MiB: wider reads need larger buffers, which cost more to fault in
    // and outgrow the processor's cache, for little: the reads are few either way.
    constexpr std::uint64_t Widest_Read = 262144;
    const std::uint64_t buffered_end = Sat_Add(Buffer_Start, Buffer_Length);
    const std::uint64_t next = mdat_Pos_Current->first;
    const std::uint64_t read_start = next > buffered_end && next - buffered_end >= Read_Through_Window ? next : buffered_end;
    std::uint64_t reach = std::max(read_start, next);
    for (auto entry = mdat_Pos_Current; entry != mdat_Pos.end() && entry->first <= reach; ++entry) {
        const std::uint64_t sample_end = Sat_Add(entry->first, entry->second.Size);
        if (Sat_Sub(sample_end, read_start) > Widest_Read)
            break;
        reach = std::max(reach, sample_end);
    }
    // A sample larger than the widest read comes in widest reads.
    *hint = std::uint32_t(reach > read_start ? reach - read_start : Widest_Read);
}

bool File_Mpeg4::Check_Element_Header()
{
    if (!mdat_Pos_Reading)
        return End_Cut_Container();
    if (Config && Config->Read_Demux_Unpacketize() && Element_Id <= 0xFFFFFFFFu) {
        // The parser of the previous sample's track may hold a frame back until it sees
        // the next one: it is given the chance to deliver it now.
        const auto track = Tracks.find(std::uint32_t(Element_Id));
        if (track != Tracks.end() && track->second.Parser) {
            Feed_Bytes_Child(track->second.Parser.get(), this, Buffer ? Buffer + Parse_Offset : nullptr, 0);
            if (Config->Frame_Pending)
                return false;
        }
    }
    if (Level == 0)
        Push_Element();
    return true;
}

// ---- Position reset --------------------------------------------------------------------

void File_Mpeg4::On_Position_Reset()
{
    if (!Is_Child && ftyp_MajorBrand == Code4("jp2 ")) {
        // One picture of a numbered sequence of files.
        Frame_Info_From_File_Sequence();
        return;
    }
    const std::uint64_t target = Wanted_Position;
    if (target == All_Ones)
        return;
    for (auto& [id, track] : Tracks)
        if (track.Parser)
            track.Parser->Reset_Position();
    Aim_Samples_At(target);
}

} // namespace QuorvintaLib
