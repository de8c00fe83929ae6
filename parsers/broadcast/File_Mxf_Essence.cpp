// File_Mxf: essence elements (SMPTE 379M generic container, SMPTE 326M content packages).
// Every element, or every piece of a clip-wrapped one, is tied to the essence record of
// its track number, numbered and timed from the index table or the PCM byte rate,
// delivered as a demux event under this parser's code with the track ID as stream id,
// and then fed to the essence's sub-parser for analysis.
#include "parsers/broadcast/File_Mxf.h"

#include <cstring>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"
#include "parsers/text/File_Ancillary.h"
#include "parsers/video/File_Vc3.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

constexpr double Nano = 1e9;

// Adds `step` to a time when both are known.
void Advance(std::uint64_t& time, std::uint64_t step)
{
    if (time != All_Ones && step != All_Ones)
        time = File__Analyze::Sat_Add(time, step);
}

// Whether the first picture header (ISO/IEC 13818-2, start code 00 00 01 00) in `bytes`
// codes a predicted picture (P or B): false for I and D pictures and when no header is
// found.
bool Mpeg_Picture_Predicted(const std::uint8_t* bytes, std::uint64_t size)
{
    for (std::uint64_t i = 0; size >= 6 && i <= size - 6; ++i) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1)
            continue;
        if (bytes[i + 3] != 0)
            continue;
        // temporal_reference (10 bits), then picture_coding_type (3 bits).
        const std::uint8_t picture_coding_type = bytes[i + 5] >> 3 & 7;
        return picture_coding_type == 2 || picture_coding_type == 3;
    }
    return false;
}

} // namespace

// ---- Records and descriptors -------------------------------------------------------------

File_Mxf::Descriptor* File_Mxf::Only_Descriptor()
{
    return Descriptors.size() == 1 ? &Descriptors.begin()->second : nullptr;
}

const File_Mxf::Descriptor* File_Mxf::Only_Descriptor() const
{
    return Descriptors.size() == 1 ? &Descriptors.begin()->second : nullptr;
}

const File_Mxf::Descriptor* File_Mxf::Pcm_Like_Descriptor() const
{
    const Descriptor* only = Only_Descriptor();
    // A byte rate of 0 (AvgBps 0) is as good as none: the edit unit size divides by it.
    return only && Byte_Rate_Known(*only) && only->SampleRate > 0 ? only : nullptr;
}

std::uint32_t File_Mxf::Track_Id_Of_Number(std::uint32_t track_number) const
{
    std::uint32_t id = 0xFFFFFFFF;
    for (const auto& [uid, track] : Tracks)
        if (track.TrackNumber == track_number)
            id = track.TrackID; // the last such track wins
    return id;
}

std::uint64_t File_Mxf::Essence_Stream_Id(const Essence& essence) const
{
    if (essence.TrackID != 0xFFFFFFFF)
        return essence.TrackID;
    return std::uint64_t(Current_Key[2]) << 32 | Current_Key[3];
}

void File_Mxf::First_Essence_Set_Up()
{
    // A single sound track delivered in frames: its byte rate times the edit units, and
    // the edit unit becomes a video frame's worth of sound.
    Descriptor* d = Only_Descriptor();
    if (!Cut_Frames || !d || d->StreamKind != Stream_Audio)
        return;
    const auto rate_text = d->Infos.find("SamplingRate");
    if (!Byte_Rate_Known(*d) && rate_text != d->Infos.end() && !rate_text->second.empty()) {
        const std::uint64_t rate = rate_text->second.Parse_U64();
        std::uint64_t bytes = All_Ones;
        if (d->BlockAlign != 0xFFFF)
            bytes = Sat_Mul(rate, d->BlockAlign);
        else if (d->QuantizationBits != 255 && Sat_Mul(rate, d->QuantizationBits) != All_Ones)
            bytes = Sat_Mul(rate, d->QuantizationBits) / 8;
        if (bytes < 0xFFFFFFFF)
            d->Byte_Rate = std::uint32_t(bytes);
    }
    if (Demux_Rate != 0)
        d->SampleRate = Demux_Rate;
    else if (d->SampleRate > 1000)
        d->SampleRate = 25.0;
}

void File_Mxf::Set_Up_Essence(Essence& essence, std::uint64_t value_size)
{
    Descriptor* only = Only_Descriptor();
    if (only && value_size > Input_Size / 2) {
        WideText& wrapping = only->Infos["Format_Settings_Wrapping"];
        if (wrapping.empty())
            wrapping = u"Clip";
    }

    if (!essence.TrackID_Looked_Up) {
        essence.TrackID_Looked_Up = true;
        essence.TrackID = Track_Id_Of_Number(Essence_Track_Number);
        if (essence.TrackID == 0xFFFFFFFF && !Duration_Detected && !(Config && Config->Read_IsDetectingDuration())) {
            Detect_Duration();
            essence.TrackID = Track_Id_Of_Number(Essence_Track_Number);
        }
    }

    // The choice is made once: an essence that gets no parser (data of types 08 to 0A,
    // system items nested too deep) is not looked for again at each of its elements.
    Descriptor* descriptor = essence.Parser_Chosen ? nullptr : only;
    if (!descriptor && !essence.Parser_Chosen && essence.TrackID != 0xFFFFFFFF)
        for (auto& [uid, d] : Descriptors)
            if (d.LinkedTrackID == essence.TrackID) {
                descriptor = &d;
                break;
            }
    if (descriptor) {
        const std::uint8_t element_number = std::uint8_t(Current_Key[3]);
        essence.StreamPos = essence.StreamPos_Initial = element_number;
        if (element_number == 0)
            Element_Numbers_From_One = false;
        if (descriptor->StreamKind == Stream_Audio && !descriptor->Infos.count("Format_Settings_Endianness")) {
            const char* name = Mxf_EssenceCompression_Name(descriptor->EssenceCompression);
            if (!*name)
                name = Mxf_EssenceContainer_Name(descriptor->EssenceContainer);
            if (std::strcmp(name, "PCM") == 0)
                descriptor->Infos["Format_Settings_Endianness"] = u"Little";
        }
        essence.Parser = Choose_Parser_By_Compression(*descriptor, essence);
        if (!essence.Parser)
            Choose_Parser_By_Key(essence, descriptor);
        if (essence.Choice.Kind == Essence_Parser::Vc3
            && std::strcmp(Mxf_EssenceContainer_Name(descriptor->EssenceContainer), "VC-3") == 0) {
            const auto rate = descriptor->Infos.find("FrameRate");
            if (rate != descriptor->Infos.end())
                essence.Choice.Frame_Rate = float(rate->second.Parse_F64());
            if (auto* vc3 = dynamic_cast<File_Vc3*>(essence.Parser.get()))
                vc3->Frame_Rate = essence.Choice.Frame_Rate;
        }
    }
    if (!essence.Parser && !essence.Parser_Chosen)
        Choose_Parser_By_Key(essence, nullptr);
    essence.Parser_Chosen = true;

    // The record starts from this parser's frame state; an essence first met after
    // another element of the same content package takes that element's edit unit, not
    // the next one its delivery moved on to.
    essence.Frame_Number = Last_Element_Known ? Last_Element_Number : Frame_Number;
    essence.Frame_Times = Last_Element_Known ? Last_Element_Times : Frame_Info;

    Element_Id = Essence_Stream_Id(essence);
    if (File__Analyze* parser = essence.Parser.get()) {
        Element_Id = essence.TrackID; // the sub-parser's parent level
        // The shared ancillary parser is started once, by the first of its essences.
        if (!(essence.Parser == Shared_Ancillary && parser->Input_Started))
            Feed_Start_Child_Full_Size(parser, this);
        if (parser->Is_Done() && Streams_Countdown > 0)
            --Streams_Countdown;
    }

    if (Input_Size != All_Ones && double(value_size) >= 0.98 * double(Input_Size))
        essence.Stream_Size = value_size;

    // The container bit rate helps the sub-parser of this very essence (a DV parser
    // snaps it to the nominal rates); the rate is in 64 bits.
    const std::uint64_t size = essence.Stream_Size != All_Ones ? essence.Stream_Size : Input_Size;
    if (size != All_Ones && essence.Parser && only) {
        if (Byte_Rate_Known(*only)) {
            essence.Parser->Container_Bit_Rate = double(std::uint64_t(only->Byte_Rate) * 8);
        } else {
            const auto duration = only->Infos.find("Duration");
            const double ms = duration != only->Infos.end() ? duration->second.Parse_F64() : 0;
            if (ms > 0)
                essence.Parser->Container_Bit_Rate = double(size) * 8 / (ms / 1000);
        }
    }
}

// ---- The element -------------------------------------------------------------------------

void File_Mxf::Read_Essence_Element()
{
    const std::uint64_t value_position = Input_Position();
    const std::uint64_t size = Element_Length; // the piece, or the part in the buffer

    if (!First_Essence_Seen) {
        First_Essence_Set_Up();
        First_Essence_Seen = true;
    }
    if (Tail_Mode) {
        Pass_Whole_Element();
        Tail_Walk_At_Essence();
        return;
    }

    Essence_Track_Number = Current_Key[3];
    Essence& essence = Essences[Essence_Track_Number];
    if (!essence.Parser)
        Set_Up_Essence(essence, Partial_End != 0 ? Sat_Sub(Partial_End, Partial_Begin) : size);
    if (Partial_End == 0) {
        const std::uint64_t declared = Sat_Sub(Element_Stack[Level].End, value_position);
        if (essence.Element_Size == All_Ones)
            essence.Element_Size = declared;
        else if (essence.Element_Size != declared)
            essence.Element_Sizes_Differ = true;
    } else {
        essence.Element_Sizes_Differ = true; // a clip: one element of its own size
    }

    // An essence whose sub-parser delivers its own frames is delivered here only at the
    // elementary level, so that under "container" each frame leaves once.
    const File__Analyze* parser = essence.Parser.get();
    Element_Id = Essence_Stream_Id(essence);
    Demux_Level = Delivers_Own_Frames(parser) ? 4 : 2;
    essence.Frame_Times.Frame_Duration = All_Ones;
    // Each element is marked on its own: decodable alone, unless the index entry of its
    // edit unit or, without one, its own picture header says it is a predicted picture.
    // The mark must not depend on whether the index (often in the footer) is known yet.
    Frame_Mark = 1;
    const bool indexed = Time_Essence(essence, value_position);
    // The timing may have handed the cutting of a clip to its sub-parser: then this
    // piece is that parser's to deliver too.
    Demux_Level = Delivers_Own_Frames(parser) ? 4 : 2;
    if (!indexed && essence.Choice.Kind == Essence_Parser::Mpegv && Buffer
        && Mpeg_Picture_Predicted(Buffer + Parse_Offset, size))
        Frame_Mark = 0;

    if (essence.Frame_Number == 0 && !Frame_Mark)
        Frame_Mark = 1;
    if (!Is_Child) {
        if (essence.Frame_Times.Frame_Duration == All_Ones) {
            if (!Index_Segments.empty() && Index_Segments.front().IndexEditRate > 0)
                essence.Frame_Times.Frame_Duration = Round_Half_Up(Nano / Index_Segments.front().IndexEditRate);
            else if (!Tracks.empty() && Tracks.begin()->second.EditRate > 0)
                essence.Frame_Times.Frame_Duration = Round_Half_Up(Nano / Tracks.begin()->second.EditRate);
        }
        Frame_Info = essence.Frame_Times;
        Frame_Number = essence.Frame_Number;
    }
    Last_Element_Known = true;
    Last_Element_Number = essence.Frame_Number;
    Last_Element_Times = essence.Frame_Times;

    if (size != 0 && Buffer)
        Emit_Demux_Event(size, Buffer + Parse_Offset, 0);
    Feed_Essence(essence, value_position, size);
    Count_Filled_Stream(essence);
}

// ---- Frame numbers and times -------------------------------------------------------------

bool File_Mxf::Time_Essence(Essence& essence, std::uint64_t value_position)
{
    const std::uint64_t v = value_position;
    const std::uint64_t metadata = Metadata_Before(v);
    const std::uint64_t base = Partial_End != 0 ? Partial_Begin : Sat_Add(Partial_Header_Size, metadata);
    const double delay = Start_Delay * Nano;
    QuorvintaLib::Frame_Info& times = essence.Frame_Times;
    auto set_times = [&times](std::uint64_t time) {
        times.Decode_Time = time;
        times.Show_Time = time;
    };

    // PCM: the edit unit is a fixed number of bytes.
    if (const Descriptor* pcm = Pcm_Like_Descriptor()) {
        const std::uint64_t origin = Sat_Add(Partial_Header_Size, metadata);
        if (v >= origin) {
            const double q = double(v - origin) / (double(pcm->Byte_Rate) / pcm->SampleRate);
            essence.Frame_Number = Round_Half_Up(q);
            set_times(Round_Half_Up(q * Nano / pcm->SampleRate + delay));
            times.Frame_Duration = Round_Half_Up(Nano / pcm->SampleRate);
        } else {
            essence.Frame_Number = All_Ones;
        }
        return true;
    }

    // Constant-size index: the segments follow each other.
    if (!Index_Segments.empty() && Index_Segments.front().EditUnitByteCount != 0) {
        std::uint64_t number = 0;
        std::uint64_t before = 0; // bytes of the segments before
        const std::size_t i = Find_Constant_Segment(v, base, true, before, number);
        essence.Frame_Number = number;
        if (i == Index_Segments.size())
            return false; // past the indexed edit units: the times stay
        const Index_Segment* at = &Index_Segments[i];
        const std::uint64_t start = Sat_Add(base, before);
        if (v < start || at->EditUnitByteCount == 0) {
            essence.Frame_Number = All_Ones;
            return false;
        }
        const std::uint64_t n = (v - start) / at->EditUnitByteCount;
        const Descriptor* only = Only_Descriptor();
        if (at->IndexEditRate <= 0) {
            set_times(All_Ones);
        } else if (only && only->SampleRate > 0 && only->SampleRate != at->IndexEditRate) {
            const double q = double(n) / at->IndexEditRate * only->SampleRate;
            essence.Frame_Number = Sat_Add(number, Round_Half_Up(q));
            set_times(Round_Half_Up(q * Nano / only->SampleRate + delay));
        } else {
            essence.Frame_Number = Sat_Add(number, n);
            set_times(Round_Half_Up(double(essence.Frame_Number) * Nano / at->IndexEditRate + delay));
        }
        return true;
    }

    // Index entries: the edit unit whose entry covers the element.
    if (!Index_Segments.empty() && !Index_Segments.front().Entries.empty()) {
        Entry_Hit hit;
        if (v < metadata || !Find_Index_Entry(v - metadata, hit))
            return false;
        // The flags describe the edit unit's picture; the sound and data of the same
        // content package are decodable alone all the same. The last entry of the last
        // segment, which has no end to bound it, still tells its picture's kind.
        Frame_Mark = essence.StreamKind == Stream_Video && hit.Prediction_Flags != 0 ? 0 : 1;
        if (!hit.Last_Of_Last) {
            essence.Frame_Number = hit.Unit;
            const double rate = Index_Segments[hit.Segment].IndexEditRate;
            if (rate > 0)
                times.Decode_Time = Round_Half_Up(double(hit.Unit) / rate * Nano + delay);
        }
        return true;
    }

    // No usable index.
    if (Cbr_Bytes_Per_Unit != 0) {
        const std::uint64_t origin = Partitions.empty() ? 0 : Metadata_End(Partitions.front());
        essence.Frame_Number = v >= origin ? (v - origin) / Cbr_Bytes_Per_Unit : All_Ones;
        if (essence.Frame_Number != All_Ones && !Descriptors.empty() && Descriptors.begin()->second.SampleRate > 0)
            set_times(Round_Half_Up(double(essence.Frame_Number) * Nano / Descriptors.begin()->second.SampleRate + delay));
        return false;
    }
    if (essence.Frame_Number == 0)
        times.Decode_Time = Round_Half_Up(delay);
    // A clip without an index, delivered in frames: its only sub-parser cuts it from now
    // on, when its class can cut frames at all (a stand-in cannot, and the clip is then
    // delivered in pieces here).
    File__Analyze* parser = essence.Parser.get();
    if (Partial_End != 0 && Cut_Frames && Essences.size() == 1 && parser && !parser->Cut_Frames
        && Cuts_Own_Frames(essence.Choice)) {
        parser->Cut_Own_Frames();
        // It delivers every frame of the clip, so it must not stop once it has seen
        // enough to describe the stream; the end of the clip ends it.
        parser->Keep_Parsing = true;
    }
    return false;
}

// ---- Feeding -----------------------------------------------------------------------------

void File_Mxf::Give_Container_Times(File__Analyze* parser) const
{
    if (Frame_Info.Decode_Time != All_Ones)
        parser->Frame_Info_Next.Decode_Time = Frame_Info.Decode_Time;
    if (Frame_Info.Show_Time != All_Ones)
        parser->Frame_Info_Next.Show_Time = Frame_Info.Show_Time;
    if (Frame_Info.Frame_Duration != All_Ones)
        parser->Frame_Info_Next.Frame_Duration = Frame_Info.Frame_Duration;
}

void File_Mxf::Feed_Essence(Essence& essence, std::uint64_t value_position, std::uint64_t size)
{
    File__Analyze* parser = essence.Parser.get();
    if (!parser || parser->Is_Done()) {
        Pass_Whole_Element();
        return;
    }
    if (size == 0)
        return; // the header of a clip: its pieces come next
    const std::uint32_t family = Current_Key[3] & 0xFF00FF00;
    if (family == 0x17000100 || family == 0x17000200) { // SMPTE 436M VBI and ANC
        Feed_Ancillary_Packets(essence, parser, family == 0x17000100);
        return;
    }

    Give_Container_Times(parser);
    Feed_Child_Rest_Of_Element(parser);
    if (Partial_End != 0 && Cut_Frames && Essences.size() == 1 && Delivers_Own_Frames(parser)) {
        // The sub-parser numbers the frames it cuts.
        Frame_Number = All_Ones;
        Frame_Info.Decode_Time = Frame_Info.Show_Time = All_Ones;
        essence.Frame_Times.Decode_Time = essence.Frame_Times.Show_Time = All_Ones;
    } else if (const Descriptor* pcm = Pcm_Like_Descriptor()) {
        const std::uint64_t origin = Sat_Add(Partial_Header_Size, Metadata_Before(value_position));
        const std::uint64_t end = Sat_Add(value_position, size);
        Frame_Number = end >= origin ? Round_Half_Up(double(end - origin) / (double(pcm->Byte_Rate) / pcm->SampleRate))
                                     : All_Ones;
    } else if (Frame_Number != All_Ones) {
        // A frame-wrapped PCM element is one edit unit (SMPTE 382M), whether the
        // sub-parser delivers it now or holds it while it decides what the channels
        // carry (it then delivers it later under the number given now).
        const bool pcm_unit = Partial_End == 0
                              && (essence.Choice.Kind == Essence_Parser::Pcm
                                  || essence.Choice.Kind == Essence_Parser::ChannelGrouping
                                  || essence.Choice.Kind == Essence_Parser::Alaw);
        Frame_Number = Sat_Add(Frame_Number, pcm_unit ? 1 : parser->Frame_Count_This_Block);
    }
    Advance(Frame_Info.Decode_Time, Frame_Info.Frame_Duration);
    Advance(Frame_Info.Show_Time, Frame_Info.Frame_Duration);
    essence.Frame_Number = Frame_Number;
    Advance(essence.Frame_Times.Decode_Time, essence.Frame_Times.Frame_Duration);
    Advance(essence.Frame_Times.Show_Time, essence.Frame_Times.Frame_Duration);
}

void File_Mxf::Feed_Ancillary_Packets(Essence& essence, File__Analyze* parser, bool vbi)
{
    // SMPTE 436M: a packet count, then per packet its line, wrapping and coding, its
    // sample count and its payload array, padded to 4 bytes. The counts come from the
    // file: a packet never feeds more than the element still holds.
    std::uint16_t packets;
    Take_U16_BE(packets);
    for (std::uint32_t i = 0; i < packets && Element_Cursor < Element_Length && Current_Element_Is_Sound(); ++i) {
        Push_Element();
        std::uint16_t line;
        std::uint16_t samples;
        Take_U16_BE(line);
        Pass_Bytes(2); // wrapping type, sample coding
        Take_U16_BE(samples);
        Pass_Bytes(4 + 4); // array count, array element size
        if (!Current_Element_Is_Sound()) {
            Pop_Element();
            break;
        }
        if (samples > Element_Length - Element_Cursor) {
            Distrust_Current_Element(); // a payload longer than the element: the walk ends
            Pop_Element();
            break;
        }
        Give_Container_Times(parser);
        if (auto* ancillary = dynamic_cast<File_Ancillary*>(parser))
            Give_Picture_Settings(*ancillary);
        Feed_Bytes_Child(parser, this, Buffer + Parse_Offset + Element_Cursor, samples);
        if (vbi && line == 21 && parser->Count_Items(Stream_Text) == 0) {
            parser->Confirm_Format();
            const std::int32_t position = parser->Create_Stream(Stream_Text);
            if (position >= 0) {
                parser->Put_Field(Stream_Text, std::uint32_t(position), I(Field_Text::Format), u"EIA-608");
                parser->Put_Field(Stream_Text, std::uint32_t(position), I(Field_Text::MuxingMode), u"VBI / Line 21");
            }
        }
        if (essence.Frame_Number != All_Ones)
            essence.Frame_Number = Sat_Add(essence.Frame_Number, parser->Frame_Count_This_Block);
        Advance(essence.Frame_Times.Decode_Time, essence.Frame_Times.Frame_Duration);
        Advance(essence.Frame_Times.Show_Time, essence.Frame_Times.Frame_Duration);
        Pass_Bytes(samples);
        if (samples % 4)
            Pass_Bytes(4 - samples % 4);
        Pop_Element();
    }
}

void File_Mxf::Give_Picture_Settings(File_Ancillary& ancillary) const
{
    if (ancillary.Frame_Rate != 0 && ancillary.Aspect_Ratio != 0)
        return;
    for (const auto& [uid, descriptor] : Descriptors)
        if (descriptor.StreamKind == Stream_Video) {
            ancillary.Frame_Rate = descriptor.SampleRate;
            ancillary.Aspect_Ratio = descriptor.DisplayAspectRatio;
            // Pictures reordered: caption packets wait for the video parser's times.
            ancillary.Hold_Cdp = descriptor.Has_B_Frames ? 1 : 0;
            return;
        }
}

void File_Mxf::Count_Filled_Stream(Essence& essence)
{
    const File__Analyze* parser = essence.Parser.get();
    const bool filled = (parser && !essence.Countdown_Done && parser->Is_Done()) || (parser && parser->Is_Populated())
                        || Parse_Speed == 0;
    if (!filled)
        return;
    if (Streams_Countdown > 0)
        --Streams_Countdown;
    essence.Countdown_Done = true;
    if (Parse_Speed < 1.0f && Is_Child) {
        Populate_Streams();
        Reset_Position();
        Enough_Seen();
    }
}

} // namespace QuorvintaLib
