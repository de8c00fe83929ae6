// File_Aac: construction, the input modes, synchronisation on ADTS and LOAS sync words,
// the framing of elements, the frame bookkeeping (budget, times, size extremes), demux
// cutting, the population of the collected fields and the conclusion.
#include "parsers/audio/File_Aac.h"

#include <algorithm>
#include <cstring>

#include "config/Field_Index.h"
#include "framework/Sync_Search.h"
#include "parsers/audio/Aac_Tables.h"
#include "parsers/audio/Audio_Frame_Steps.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

// 12-bit sync word 0xFFF and layer 0.
bool Is_Adts_Sync(const std::uint8_t* b) { return b[0] == 0xFF && (b[1] & 0xF6) == 0xF0; }
constexpr Sync_Pair Adts_Sync[] = {Sync_Pair{0xFF, 0xFF, 0xF6, 0xF0}};
std::uint64_t Adts_Length(const std::uint8_t* b)
{
    return std::uint64_t(b[3] & 3) << 11 | std::uint64_t(b[4]) << 3 | b[5] >> 5;
}
// 11-bit sync word 0x2B7 of an AudioSyncStream (ISO/IEC 14496-3 1.7.2).
bool Is_Loas_Sync(const std::uint8_t* b) { return b[0] == 0x56 && b[1] >= 0xE0; }
constexpr Sync_Pair Loas_Sync[] = {Sync_Pair{0xFF, 0x56, 0xE0, 0xE0}};
std::uint64_t Loas_Frame_Size(const std::uint8_t* b) { return (std::uint64_t(b[1] & 0x1F) << 8 | b[2]) + 3; }

} // namespace

std::uint64_t File_Aac::Adts_Frame_Length(const std::uint8_t* bytes, std::uint64_t size)
{
    return size >= 7 && Is_Adts_Sync(bytes) ? Adts_Length(bytes) : 0;
}

File_Aac::File_Aac()
{
    Parser_Name = u"Aac";
    Owner = this;
    Needs_Sync = true;
    Scan_Limit = 65536;
    Takes_Container_Times = 1;
    Is_Elementary = true;
    // The parse speed was read under the global lock when the framework part was built.
    Frame_Budget = Parse_Speed >= 0.5f ? 128 : Parse_Speed >= 0.3f ? 32 : 2;
    for (auto& layers : Latm_Stream_Map.Stream_Of)
        layers.fill(No_Stream);
}

File_Aac::~File_Aac() = default;

// ---- Small helpers -----------------------------------------------------------------------

std::uint32_t File_Aac::Bits_Remaining() const { return Bits->Bits_Left; }

void File_Aac::Pass_Remaining_Bits()
{
    if (Bits->Bits_Left > 0)
        Pass_Bits_Long(Bits->Bits_Left);
}

std::uint64_t File_Aac::Frame_Duration_Ns() const
{
    // A rate of 0 (indexes 13 to 15) or none known gives no duration rather than a
    // division by it.
    std::uint32_t rate = Sampling_Rate;
    if (rate == 0xFFFFFFFF)
        rate = Aac_Rate_Of_Index(Sampling_Index);
    if (rate == 0 || rate == 0xFFFFFFFF)
        return 0;
    return (std::uint64_t(Samples_Per_Frame) * 1000000000u * 2 + rate) / (2 * std::uint64_t(rate));
}

void File_Aac::Count_Frame() { Count_Audio_Frame(*this); }

void File_Aac::Finish_Audio() { End_Of_Audio_Asked = true; }

bool File_Aac::Serve_End_Of_Audio()
{
    // Asked for once the element that ended the audio is whole behind us, so that the
    // bytes counted do not depend on whether the end-tag search can answer at once.
    if (End_Of_Audio_Asked) {
        End_Of_Audio_Asked = false;
        End_Audio_Keep_Tag_Search();
    }
    // The jump waits for the end-tag search: no frame is read meanwhile.
    if (Tags_Jump_Pending) {
        bool found = false;
        Check_Sync_Point(0, found);
    }
    return !Tags_Jump_Pending && !Jump_Pending() && !(Is_Done() && !Keep_Parsing);
}

// ---- File header ---------------------------------------------------------------------------

bool File_Aac::Check_File_Header()
{
    if (Input_Mode == 1 || Input_Mode == 3)
        Needs_Sync = false;
    if (Input_Mode != 0 && Input_Mode != 3 && Input_Mode != 4)
        return true;
    // Tag bytes consumed by a header test that then waits are dropped with the test: they
    // count as parsed, as they do when the whole tag is in one block.
    const std::uint64_t before = Parse_Offset;
    const auto wait = [&] {
        Bytes_Parsed = Sat_Add(Bytes_Parsed, Sat_Sub(Parse_Offset, before));
        return false;
    };
    if (!Parse_Tag_Block())
        return wait();
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4)
        return wait();
    if (std::memcmp(Buffer + Parse_Offset, "ADIF", 4) == 0) {
        Input_Mode = 3;
        Confirm_Format();
        Needs_Sync = false;
    } else if (Input_Mode == 3) {
        // Handed over as ADIF without its signature: never to be recognised.
        Refuse_Format();
        return false;
    }
    return true;
}

void File_Aac::Read_File_Header()
{
    if (Input_Mode != 3 || !Is_Recognised())
        return;
    // The header and the first raw data block are read again from their start whenever
    // they waited. The bytes at hand grow by half before a new reading (below 64 KiB, at
    // the input end in any case, and over the held bytes before a conclusion short of
    // it): what one larger block would give, without reading them again for every small
    // block (a container's chunks, a few bytes each in damaged files).
    // Where the header starts is counted in the bytes this parser was given: a child's
    // buffer follows its container's positions, which move on while the header waits,
    // and may pass the end of the input there (a container that hands the same data to
    // two streams); a child's end is its container's to say, and a conclusion reads the
    // held bytes anyway.
    const std::uint64_t start = Bytes_Reached();
    const std::uint64_t at_hand = Element_Length;
    if (start == Adif_Wait_Start && at_hand < Adif_Wait_Bytes + Adif_Wait_Bytes / 2 && at_hand < 0x10000
        && (Is_Child || !Buffer_Ends_Input(*this)) && Defer_Reading())
        return;
    Read_Adif_Header_And_First_Block();
    if (Element_Stack[Level].Waiting) {
        Adif_Wait_Start = start;
        Adif_Wait_Bytes = at_hand;
    }
}

void File_Aac::On_Position_Reset()
{
    // After a jump the bytes at hand are others: a header that waited is read anew.
    Adif_Wait_Start = All_Ones;
    Adif_Wait_Bytes = 0;
}

void File_Aac::Read_Adif_Header_And_First_Block()
{
    Read_Adif_Header();
    if (!Current_Element_Is_Sound())
        return;
    // The first raw data block is walked to its END element (its program config and
    // fill elements, SBR and PS among them, describe the stream); the audio is not
    // parsed further, and the header ends where that block begins.
    const std::uint64_t header_end = Element_Cursor;
    Bits_Start();
    raw_data_block();
    Bits_Stop();
    Element_Cursor = header_end;
    if (Current_Element_Is_Sound())
        Finish_Audio();
}

// ---- Whole buffers -------------------------------------------------------------------------

void File_Aac::On_Raw_Buffer()
{
    if (Element_Length == 0)
        return;
    switch (Input_Mode) {
    case 1:
    case 2: {
        if (Input_Mode == 2 && Frame_Count > Frame_Budget) {
            Pass_Rest_Of_Element();
            return;
        }
        // The container gives whole units: a short read is damage, not a cut.
        Push_Element();
        Current_Entry().Whole = true;
        const bool configuration = Input_Mode == 1;
        if (configuration)
            Confirm_Format();
        Bits_Start();
        if (configuration)
            Read_AudioSpecificConfig(0);
        else
            raw_data_block();
        Bits_Stop();
        if (configuration || Skip_Rest_After_Block)
            Pass_Rest_Of_Element();
        const bool sound = Current_Element_Is_Sound();
        Current_Entry().Untrusted = false;
        Current_Entry().Waiting = false;
        Pop_Element();
        if (configuration) {
            Input_Mode = 2;
            return;
        }
        if (!sound)
            return;
        Count_Frame();
        Confirm_Format();
        if (Frame_Count >= Frame_Budget)
            Enough_Seen();
        return;
    }
    case 3:
    case 4: {
        bool tag = false;
        if (Check_Sync_Point(0, tag) && tag)
            Parse_Tag_Block();
        return;
    }
    default:
        return;
    }
}

// ---- Synchronisation -----------------------------------------------------------------------

bool File_Aac::Find_Sync_Point()
{
    // Before a search moves past the bytes the end-tag search may come back to.
    if (!Serve_End_Of_Audio())
        return false;
    switch (Input_Mode) {
    case 0: {
        const std::uint64_t start = Parse_Offset;
        const std::uint64_t tags_before = End_Tags_Size;
        if (Find_Latm_Sync(Resume_Offset(Latm_Searched, start)))
            return true;
        const std::uint64_t latm_reached = Parse_Offset;
        Note_Searched(Latm_Searched, start, tags_before);
        // Back to where the search began (not to the buffer start: tags before it were read).
        Parse_Offset = start;
        if (Find_Adts_Sync(Resume_Offset(Adts_Searched, start)))
            return true;
        Note_Searched(Adts_Searched, start, tags_before);
        // Keep what either search may still complete with more bytes.
        Parse_Offset = std::min(Parse_Offset, latm_reached);
        return false;
    }
    case 4:
        return Find_Adts_Sync();
    case 5:
        return Find_Latm_Sync();
    default:
        return true;
    }
}

std::uint64_t File_Aac::Resume_Offset(const Searched_Span& span, std::uint64_t start) const
{
    const std::uint64_t at = Sat_Add(Buffer_Start, start);
    if (span.From == All_Ones || at < span.From || at > span.To || span.Input != Input_Size
        || span.Tags != End_Tags_Size || span.To - Buffer_Start > Buffer_Length)
        return start;
    return span.To - Buffer_Start;
}

void File_Aac::Note_Searched(Searched_Span& span, std::uint64_t start, std::uint64_t tags_before) const
{
    // A search that found the end tags judged its bytes against another end of the audio.
    if (tags_before != End_Tags_Size || Parse_Offset < start) {
        span = Searched_Span();
        return;
    }
    const std::uint64_t from = Sat_Add(Buffer_Start, start);
    const std::uint64_t to = Sat_Add(Buffer_Start, Parse_Offset);
    // Joined to what an earlier search from before this start passed over.
    const bool joined = span.From != All_Ones && span.From <= from && from <= span.To && span.Input == Input_Size
                        && span.Tags == End_Tags_Size;
    span.From = joined ? span.From : from;
    span.To = std::max(to, joined ? span.To : to);
    span.Input = Input_Size;
    span.Tags = End_Tags_Size;
}

bool File_Aac::Find_Adts_Sync(std::uint64_t resume)
{
    bool tag = false;
    if (!Check_Sync_Point(0, tag))
        return false;
    if (tag)
        return true;
    if (resume > Parse_Offset && resume <= Buffer_Length)
        Parse_Offset = resume;

    const std::uint64_t audio_end =
        Input_Size == All_Ones ? All_Ones : Sat_Sub(Input_Size, End_Tags_Size);
    const auto ends_audio = [&](std::uint64_t offset) {
        return audio_end != All_Ones && Sat_Add(Buffer_Start, offset) == audio_end;
    };
    // A frame followed by what may be the trailing tags: they are located once the
    // buffer reaches the input's end. 1: the frame ends the audio, 0: not, -1: wait.
    const auto tags_at = [&](std::uint64_t offset) {
        if (Is_Child || Input_Size == All_Ones || offset + 3 > Buffer_Length)
            return 0;
        const std::uint8_t* b = Buffer + offset;
        if (std::memcmp(b, "TAG", 3) != 0 && std::memcmp(b, "APE", 3) != 0 && std::memcmp(b, "LYR", 3) != 0)
            return 0;
        if (!Buffer_Ends_Input(*this))
            return -1;
        bool found = false;
        Check_Sync_Point(std::uint32_t(std::min<std::uint64_t>(offset - Parse_Offset, 0xFFFFFFFF)), found);
        return Sat_Add(Buffer_Start, offset) == Sat_Sub(Input_Size, End_Tags_Size) ? 1 : 0;
    };

    bool accepted = false;
    while (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= 6) {
        Parse_Offset = Find_Sync_Pair(Buffer, Parse_Offset, Buffer_Length - 5, Adts_Sync);
        if (Buffer_Length - Parse_Offset < 6)
            break;
        const std::uint64_t p = Parse_Offset;
        std::uint64_t end = p;
        bool rejected = false;
        // Up to three frames whose ends are checked, then the fourth header.
        for (int frame = 0; frame < 3 && !accepted && !rejected; ++frame) {
            const std::uint64_t length = Adts_Length(Buffer + end);
            end = Sat_Add(end, length);
            if (ends_audio(end)) {
                accepted = true;
                break;
            }
            // The next header: its sync word, and its length unless it is the fourth.
            const std::uint64_t needed = frame == 2 ? 2 : 6;
            if (end > Buffer_Length || Buffer_Length - end < needed) {
                if (!Buffer_Ends_Input(*this))
                    return false;
                rejected = true;
                break;
            }
            if (length <= 7 || !Is_Adts_Sync(Buffer + end)) {
                const int tags = length > 7 ? tags_at(end) : 0;
                if (tags < 0)
                    return false;
                accepted = tags > 0;
                rejected = !accepted;
                break;
            }
            if (frame == 2)
                accepted = true;
        }
        if (accepted)
            break;
        ++Parse_Offset;
    }

    if (accepted && Buffer_Length - Parse_Offset >= 6) {
        Input_Mode = 4;
        Confirm_Format();
        return true;
    }

    // Keep a tail that may start a header.
    for (std::uint64_t left = 5; left >= 2; --left)
        if (Buffer_Length - Parse_Offset == left && !Is_Adts_Sync(Buffer + Parse_Offset))
            ++Parse_Offset;
    if (Buffer_Length - Parse_Offset == 1 && Buffer[Parse_Offset] != 0xFF)
        ++Parse_Offset;
    return false;
}

bool File_Aac::Find_Latm_Sync(std::uint64_t resume)
{
    const auto ends_file = [&](std::uint64_t offset) {
        return Input_Size != All_Ones && Sat_Add(Buffer_Start, offset) == Input_Size;
    };
    if (resume > Parse_Offset && resume <= Buffer_Length)
        Parse_Offset = resume;
    while (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= 3) {
        Parse_Offset = Find_Sync_Pair(Buffer, Parse_Offset, Buffer_Length - 2, Loas_Sync);
        if (Buffer_Length - Parse_Offset < 3)
            break;
        const std::uint64_t p = Parse_Offset;
        const std::uint64_t second = p + Loas_Frame_Size(Buffer + p);
        if (ends_file(second))
            break;
        if (Buffer_Length - p < second - p + 3)
            return false;
        if (!Is_Loas_Sync(Buffer + second)) {
            ++Parse_Offset;
            continue;
        }
        const std::uint64_t third = second + Loas_Frame_Size(Buffer + second);
        if (ends_file(third))
            break;
        if (third > Buffer_Length || Buffer_Length - third < 3)
            return false;
        if (Is_Loas_Sync(Buffer + third))
            break;
        ++Parse_Offset;
    }
    if (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= 3)
        Parse_Offset = Find_Sync_Pair(Buffer, Parse_Offset, Buffer_Length - 2, Loas_Sync);
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 3)
        return false;
    Input_Mode = 5;
    Confirm_Format();
    return true;
}

bool File_Aac::Verify_Sync_Point()
{
    if (!Serve_End_Of_Audio())
        return false;
    if (Adts_Carriage()) {
        if (!Parse_Tag_Block())
            return false;
        if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 2)
            return false;
        if (!Is_Adts_Sync(Buffer + Parse_Offset))
            In_Sync = false;
        return true;
    }
    if (Latm_Carriage()) {
        if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 2)
            return false;
        if (!Is_Loas_Sync(Buffer + Parse_Offset))
            In_Sync = false;
        return true;
    }
    return true;
}

// ---- Elements ------------------------------------------------------------------------------

bool File_Aac::Check_Element_Header()
{
    if (!Serve_End_Of_Audio())
        return false;
    const std::uint64_t left = Parse_Offset < Buffer_Length ? Buffer_Length - Parse_Offset : 0;
    if (Adts_Carriage())
        return left >= 8;
    if (Latm_Carriage())
        return left >= 3;
    return true;
}

void File_Aac::Read_Element_Header()
{
    if (Adts_Carriage()) {
        const std::uint64_t length = Adts_Length(Buffer + Parse_Offset);
        if (length < 7) {
            Distrust_Whole_Element();
            return;
        }
        Adts_Declared_Length = length;
        Set_Element_Total_Size(length);
        Set_Element_Id(0);
        return;
    }
    if (Latm_Carriage()) {
        std::uint32_t header;
        Take_U24_BE(header);
        Set_Element_Total_Size((header & 0x1FFF) + 3);
        Set_Element_Id(0);
        return;
    }
    // The rest of the data at hand.
    Set_Element_Total_Size(Element_Length);
}

void File_Aac::Read_Element_Body()
{
    if (!Adts_Carriage() && !Latm_Carriage()) {
        Pass_Whole_Element();
        return;
    }
    const std::uint64_t element_end = Element_Stack[Level].End;
    const std::uint64_t frame_size = Sat_Sub(element_end, Sat_Sub(Input_Position(), Header_Length));
    Frame_Size_Min = std::min(Frame_Size_Min, frame_size);
    Frame_Size_Max = std::max(Frame_Size_Max, frame_size);
    if (Adts_Carriage() && frame_size >= Adts_Declared_Length) { // a cut last frame is none
        const std::uint64_t frame_start = Sat_Sub(element_end, frame_size);
        if (Adts_Run_End != All_Ones)
            Adts_Run_End = Adts_Frames_Seen == 0 || frame_start == Adts_Run_End ? element_end : All_Ones;
        ++Adts_Frames_Seen;
        Adts_Bytes_Seen = Sat_Add(Adts_Bytes_Seen, frame_size);
    }

    if (Frame_Count > Frame_Budget || Latm_Config_Seen) {
        Pass_Whole_Element();
        // A frame past the budget is not read, but it is one more frame: its successor
        // is numbered after it.
        Advance_Frame_Number(*this);
        // Frames are timed only at a known, non-zero rate; otherwise the times stay.
        const std::uint64_t duration = Frame_Duration_Ns();
        if (duration != 0)
            Advance_Frame_Times(*this, duration);
        return;
    }

    if (Adts_Carriage())
        Read_Adts_Frame();
    else
        Read_AudioMuxElement();
    if (!Current_Element_Is_Sound())
        return;

    if (Input_Size != All_Ones && element_end == Input_Size)
        Frame_Budget = Frame_Count;
    Count_Frame();

    if ((Frame_Count >= Frame_Budget || Latm_Config_Seen) && Parse_Speed < 1.0f) {
        Populate_Streams();
        if (!Is_Child)
            Finish_Audio();
    }
}

bool File_Aac::Cut_Demux_Frame()
{
    if (!Adts_Carriage() && !Latm_Carriage())
        return true;
    const std::uint64_t header = Adts_Carriage() ? 6 : 3;
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < header)
        return Buffer_Ends_Input(*this);
    const std::uint8_t* b = Buffer + Parse_Offset;
    const std::uint64_t end = Sat_Add(Parse_Offset, Adts_Carriage() ? Adts_Length(b) : Loas_Frame_Size(b));
    if (end > Buffer_Length && !Buffer_Ends_Input(*this))
        return false;
    const std::uint64_t duration = Frame_Duration_Ns();
    if (duration != 0)
        Frame_Info.Frame_Duration = duration;
    Cut_Point = std::min(end, Buffer_Length);
    Emit_Cut_Frame(1);
    return true;
}

void File_Aac::On_First_Sync() { Start_Own_Clock(*this); }

int File_Aac::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id)
{
    return Seek_Start_Or_Index(*this, method, value, stream_id);
}

// ---- Stream description --------------------------------------------------------------------

void File_Aac::On_Populate_Streams()
{
    if (Latm_Carriage()) {
        General_Fields.emplace("Format", WideText(u"LATM"));
        if (Is_Child)
            Audio_Fields.emplace("MuxingMode", WideText(u"LATM"));
    }
    for (const auto& [name, value] : General_Fields)
        Put_Field_Named(Stream_General, 0, name.c_str(), value);
    Ensure_Audio_Stream();
    const std::uint32_t audio = Count_Items(Stream_Audio);
    if (audio == 0)
        return;
    for (const auto& [name, value] : Audio_Fields)
        if (!value.empty())
            Put_Field_Named(Stream_Audio, audio - 1, name.c_str(), value);
    if (Adts_Carriage())
        Absorb_Kept_Tag();
}

void File_Aac::On_Conclude()
{
    if (Input_Mode == 3 || Input_Mode == 4)
        Add_Tag_Sizes();
    if (Frame_Size_Max == 0 || Count_Items(Stream_Audio) == 0)
        return;
    if (Adts_Carriage() && !Is_Child)
        Conclude_Adts_Length();
    if (double(Frame_Size_Min) * 1.02 < double(Frame_Size_Max)) {
        Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", u"VBR", true);
        std::uint32_t rate = Sampling_Rate;
        if (Parse_Speed >= 1.0f && rate != 0 && rate != 0xFFFFFFFF && Samples_Per_Frame != 0) {
            // Bytes x 8 x rate / samples per frame: the rate of the stream, not 48 kHz.
            const auto bit_rate = [&](std::uint64_t bytes) { return bytes * 8 * rate / Samples_Per_Frame; };
            Put_Field_Named_U64(Stream_Audio, 0, "BitRate_Minimum", bit_rate(Frame_Size_Min), true);
            Put_Field_Named_U64(Stream_Audio, 0, "BitRate_Maximum", bit_rate(Frame_Size_Max), true);
        }
    } else if (Parse_Speed >= 1.0f) {
        Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", u"CBR");
    }
}

void File_Aac::Conclude_Adts_Length()
{
    // ADTS frames say their length, not the stream's: the audio between the first frame
    // and the end tags holds as many frames as its size over the mean length of those
    // met (all of them, when the parse went through the audio), of 1024 samples each.
    std::uint32_t rate = Sampling_Rate == 0xFFFFFFFF ? Aac_Rate_Of_Index(Sampling_Index) : Sampling_Rate;
    if (Input_Size == All_Ones || First_Sync_Position == All_Ones || Adts_Frame_Lengths.empty() || rate == 0
        || rate == 0xFFFFFFFF || !Read_Field_Named(Stream_Audio, 0, "Duration").empty())
        return;
    const std::uint64_t audio = Sat_Sub(Sat_Sub(Input_Size, First_Sync_Position), End_Tags_Size);
    if (Adts_Bytes_Seen == 0 || audio == 0)
        return;
    // Frames met one after the other up to less than a frame before the end (a cut last
    // frame is none) are all of them.
    const bool all_met = Adts_Run_End != All_Ones && Adts_Run_End <= Input_Size
                         && Sat_Sub(Sat_Sub(Input_Size, End_Tags_Size), Adts_Run_End) < Frame_Size_Max;
    const std::uint64_t frames =
        all_met ? Adts_Frames_Seen : Round_Half_Up(double(audio) * double(Adts_Frames_Seen) / double(Adts_Bytes_Seen));
    if (frames == 0)
        return;
    const std::uint64_t samples = frames * Samples_Per_Frame * (std::uint64_t(Raw_Blocks_In_Frame) + 1);
    Put_Field_Named_U64(Stream_Audio, 0, "FrameCount", frames, true);
    Put_Field_Named_U64(Stream_Audio, 0, "SamplingCount", samples, true);
    Put_Field_Named(Stream_Audio, 0, "Duration", WideText::Text_Of_F64(double(samples) * 1000.0 / rate, 0), true);
}

} // namespace QuorvintaLib
