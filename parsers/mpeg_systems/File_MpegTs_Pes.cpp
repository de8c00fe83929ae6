// File_MpegTs: the PES PIDs. Each PID that carries PES packets gets a File_MpegPs of its
// own in PES mode, made at the first payload unit start and fed the payload of every
// packet the scan flags want; this parser sends each such packet's payload as a demux
// event at its own level first. After every feed the PID's scan flags follow what the
// PES parser reports: changed streams, enough seen, time stamps wanted at the end.
#include "parsers/mpeg_systems/File_MpegTs.h"

#include "config/Options_PerFile.h"
#include "parsers/mpeg_systems/File_MpegPs.h"
#include "parsers/mpeg_systems/Mpeg_Descriptor_Names.h"
#include "parsers/mpeg_systems/Mpeg_Stream_Types.h"

namespace QuorvintaLib {

File_MpegPs* File_MpegTs::Pes_Parser_Of(const MpegTs_PidRecord& record)
{
    // A PES PID's sub-parser is always a program-stream parser: a PID changes its role
    // only through a new record.
    return record.Kind == MpegTs_Kind_Pes ? static_cast<File_MpegPs*>(record.Sub_Parser.get()) : nullptr;
}

void File_MpegTs::Read_Pes_Packet()
{
    MpegTs_StreamState& state = *Stream_State;
    MpegTs_PidRecord& record = state.Pid(Pid);

    // The packet's payload at this level, whatever becomes of it below.
    Element_Id = Pid;
    Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, 0);

    if (!record.Pes_Seen) {
        record.Pes_Seen = 1;
        for (std::uint16_t number : record.Program_Numbers) {
            MpegTs_ProgramRecord& program = state.Program(number);
            if (!program.Has_Pes_Data) {
                program.Changed = 1;
                program.Has_Pes_Data = 1;
            }
        }
        record.Fill_Needed = 1;
        state.Shown_Pids.insert(Pid);
        Status |= Refresh_Programs | Status_Changed;
    }

    if (Scrambling) {
        record.Set_Scan_Payload(true);
        if (record.Scrambled_Count > 16) {
            // Scrambled for good: described, no longer parsed.
            record.Set_Scan_Tables(false);
            record.Set_Scan_Payload(false);
            record.Set_Scan_Until_Done(false);
        }
        Pass_Rest_Of_Element();
        return;
    }
    if (record.Scrambled_Count != 0)
        --record.Scrambled_Count;
    if (Payload_Start && !Is_Populated()) {
        // The random access points of the first pass: how far apart they lie, and how
        // many of the PES packets they are.
        if (record.Unit_Starts != 0xFFFFFFFFu)
            ++record.Unit_Starts;
        if (Random_Access) {
            if (record.Rap_Offset != MpegTs_PidRecord::None && Packet_Offset > record.Rap_Offset)
                record.Rap_Spacing = std::max(record.Rap_Spacing, Packet_Offset - record.Rap_Offset);
            record.Rap_Offset = Packet_Offset;
            if (record.Rap_Count != 0xFFFFFFFFu)
                ++record.Rap_Count;
        }
    }

    if (!record.Sub_Parser) {
        if (!Payload_Start) {
            Pass_Rest_Of_Element(); // the start of a PES packet is awaited
            return;
        }
        const bool trusted = Config && Config->Read_MpegTs_Stream_Type_Trust();
        const std::uint32_t registration =
            record.Program_Numbers.empty() ? 0 : state.Program(record.Program_Numbers.front()).Registration;
        if (state.Pat_Seen && trusted && StreamType_KindOf(record.Stream_Type, registration) == Stream_None
            && record.Stream_Type != 0x06 && record.Stream_Type <= 0x7F
            && Registration_StreamKind(registration) == Stream_None) {
            // Neither the stream_type nor a registration names a stream: given up.
            record.Set_Scan_Tables(false);
            record.Set_Scan_Payload(false);
            record.Set_Scan_Until_Done(false);
            record.Set_Scan_End_Data(false);
            state.Uncount_Pending_Pes(record);
            record.Given_Up = 1;
            Pass_Rest_Of_Element();
            return;
        }

        auto parser = std::make_unique<File_MpegPs>();
        if (const auto parked = Pes_Frame_Numbers.find(Pid); parked != Pes_Frame_Numbers.end()) {
            // The frame a seek left for the PID: a new parser starts there.
            parser->Frame_Number = parked->second;
            Pes_Frame_Numbers.erase(parked);
        }
        if (Demux_Mask != 0 && record.Linked_Pid != 0) {
            // The two views of a stereoscopic pair share the payloads waiting for the base view.
            File_MpegPs* linked = Pes_Parser_Of(state.Pid(record.Linked_Pid));
            if (record.Stream_Type == 0x20) {
                parser->Mvc_Pending = std::make_shared<Mpeg_Mvc_Pending>();
                if (linked)
                    linked->Mvc_Pending = parser->Mvc_Pending;
            } else if (linked) {
                parser->Mvc_Pending = linked->Mvc_Pending;
            }
        }
        if (Until_Done_On_Create)
            record.Set_Scan_Until_Done(true);

        parser->Want_First_Times = record.Scan_Until_Done();
        parser->From_Ts = true;
        if (trusted)
            parser->Ts_Stream_Type = record.Stream_Type;
        parser->Ts_Format_Descriptor = record.Format_Descriptor;
        if (!record.Program_Numbers.empty())
            parser->Ts_Program_Registration = registration;
        parser->Ts_Es_Registration = record.Es_Registration;
        parser->Mpeg_Version = 2;
        auto& configs = state.Current_Transport().Es_Id_Configs;
        if (const auto config = configs.find(record.Es_Id); config != configs.end()) {
            parser->Es_Config_Parser = std::move(config->second.Codec_Parser);
            parser->Sl_Config = std::move(config->second.Sl_Config);
        }
        parser->Keep_Parsing = true;
        record.Set_Scan_Payload(true);
        parser->Encrypted_Payload = record.Payload_Encrypted;
        parser->Index_Stream = &Frame_Index.Find_Or_Create(Pid);
        Feed_Start_Child(parser.get(), this, Input_Size);
        record.Sub_Parser = std::move(parser);
    }

    File_MpegPs& pes = *Pes_Parser_Of(record);
    if (pes.Hold_Delivery && Pass_Held_Packet(record, pes))
        return;
    if (!pes.In_Sync && !Payload_Start) {
        Pass_Rest_Of_Element(); // fed again from the next payload unit start
        return;
    }
    Feed_Pes_Parser(record, pes);
}

void File_MpegTs::Feed_Pes_Parser(MpegTs_PidRecord& record, File_MpegPs& pes)
{
    MpegTs_StreamState& state = *Stream_State;
    if (record.Is_Pcr_Pid)
        pes.Frame_Info.Clock_Time = record.Last_Pcr == MpegTs_PidRecord::None ? All_Ones : record.Last_Pcr * 1000 / 27;
    if (state.Transport_Stream_Id != MpegTs_StreamState::No_Transport && !record.Program_Numbers.empty()) {
        // After a jump, PES data is taken once the PAT and then the program's PMT came again:
        // index entries point at the PAT that precedes them.
        const std::uint64_t pat_offset = state.Pid(state.Program(record.Program_Numbers.front()).Pmt_Pid).Pat_Offset;
        if (pat_offset == MpegTs_PidRecord::None) {
            Pass_Rest_Of_Element();
            return;
        }
        pes.Index_Position = pat_offset;
    } else {
        pes.Index_Position = Packet_Offset;
    }
    if (Payload_Start && Parse_Speed >= 1.0f) {
        // The frames before this packet's are all counted (a PES packet holds whole
        // frames): its first frame is the one the parser counts next.
        std::vector<Mpeg_Stream_Start>& starts = Pes_Starts[Pid];
        if (starts.empty() || starts.back().Offset < pes.Index_Position)
            starts.push_back({pes.Index_Position, starts.empty() ? First_Pes : pes.Frame_Number});
    }
    if (Payload_Start || Element_Cursor > Element_Length || !Buffer
        || !pes.Feed_Continuation(*this, Buffer + Parse_Offset + Element_Cursor,
                                  std::size_t(Element_Length - Element_Cursor)))
        Feed_Child_Rest_Of_Element(&pes);
    Element_Cursor = Element_Length;
    record.Pass_Continuations = pes.In_Held_Packet_Body();
    After_Pes_Feed();
}

bool File_MpegTs::Feed_Continuation_Packet(MpegTs_PidRecord& record)
{
    // The packet has no payload unit start, no adaptation field and no scrambling (the
    // skipper checked). What the element pass would add for it: a demux event, an output
    // copy, a seek's refinement, pull delivery, times handed to this parser, a suffix to
    // leave out; and its PES parser must take it as Read_Pes_Packet would.
    File_MpegPs* pes = Pes_Parser_Of(record);
    if (!pes || !pes->In_Sync || pes->Hold_Delivery || !record.Pes_Seen || record.Has_Output || Demux_Mask != 0
        || Cut_Frames || Packet_Suffix_Size != 0 || Seek.Refining() || (Config && Config->Frame_Pending)
        || Frame_Info_Pending.Has_Time())
        return false;
    // The element: the header read (Read_Element_Header), the payload in place.
    const std::uint64_t packet_start = Parse_Offset;
    Packet_Offset = Input_Position();
    Scrambling = 0;
    Random_Access = 0;
    ++Frame_Count;
    Header_Length = Packet_Prefix_Size + 4;
    Parse_Offset += Header_Length;
    Element_Length = Packet_Size - Header_Length;
    Element_Cursor = 0;
    Element_Id = Pid;
    if (record.Scrambled_Count != 0)
        --record.Scrambled_Count;
    Feed_Pes_Parser(record, *pes);
    if (Jump_Pending() || (Is_Done() && !Keep_Parsing))
        return true; // the pass ends here, in the element, as it would after its body
    Parse_Offset = packet_start + Packet_Size;
    Header_Length = 0;
    Element_Length = 0;
    Element_Cursor = 0;
    return true;
}

void File_MpegTs::After_Pes_Feed()
{
    MpegTs_StreamState& state = *Stream_State;
    MpegTs_PidRecord& record = state.Pid(Pid);
    File_MpegPs* pes = Pes_Parser_Of(record);
    if (!pes)
        return;
    if (pes->Status & Status_Changed) {
        pes->Status &= ~Status_Changed;
        record.Parser_Changed = 1;
        for (std::uint16_t number : record.Program_Numbers)
            state.Program(number).Changed = 1;
        Status |= Refresh_Programs | Status_Changed;
    }
    if (Sat_Add(Max_Offset, End_Window) > Input_Size && !record.Scan_End_Data() && pes->Pts_Seen) {
        // The reading already reaches the end region: fed to the end for its last times.
        record.Set_Scan_Until_Done(false);
        record.Set_Scan_End_Data(true);
    }
    if (pes->Is_Populated() || pes->Is_Done()) {
        if ((record.Scan_Tables() || record.Scan_Payload()) && Parse_Speed < 1.0f && End_Window != 0) {
            // Seen enough: parsed again in the end window.
            record.Set_Scan_Tables(false);
            record.Set_Scan_Payload(false);
            if (state.Pes_Pids_Pending != 0) {
                state.Uncount_Pending_Pes(record);
                record.Given_Up = 1;
            }
        }
        record.Set_Scan_Until_Done(false);
    }
    Refine_Seek();
}

void File_MpegTs::On_Raw_Buffer()
{
    if (!Is_Child && Config && Input_Size != All_Ones && Input_Size != 0) {
        const double consumed = double(Bytes_Parsed);
        float progress;
        if (Parse_Speed >= 1.0f) {
            progress = float(consumed / double(Input_Size));
        } else {
            const double planned = double(Sat_Add(Max_Offset, End_Window));
            progress = consumed <= planned && planned > 0 ? float(consumed / planned) : 0.99f;
        }
        Config->Write_Progress(progress);
    }
    if (!Stream_State)
        return;
    // A PES parser that delivered a frame in next-packet mode delivers what it still holds.
    File_MpegPs* pes = Pes_Parser_Of(Stream_State->Pid(Pid));
    if (pes && pes->Refeed_Table != 0xFF) {
        Feed_Bytes_Child(pes, this, nullptr, 0);
        After_Pes_Feed();
    }
}

} // namespace QuorvintaLib
