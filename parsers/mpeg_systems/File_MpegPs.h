// File_MpegPs: MPEG program streams (ISO/IEC 11172-1 system streams and ISO/IEC
// 13818-1 program streams: MPEG-1 files, DVD VOB and EVOB files) and bare PES streams.
// It is also the PES parser of the transport-stream parser, which makes one per PES PID
// and feeds it the reassembled payload of that PID.
//
// Two modes: program-stream mode, where the input is a sequence of packs, system
// headers, program stream maps and PES packets; and PES mode (From_Ts), where the input
// is a sequence of PES packets of one elementary stream. A top-level parser switches to
// PES mode by itself when its input starts with a PES start code, and back when a second
// stream shows up.
//
// Its parts, named after what they do: framing and synchronisation (File_MpegPs.cpp),
// the PES header and its time stamps (File_MpegPs_Pes.cpp), the dispatch and the control
// packets (File_MpegPs_Control.cpp), the elementary-stream parser choice
// (File_MpegPs_Choice.cpp), payload delivery and demux events (File_MpegPs_Delivery.cpp)
// and the stream fields (File_MpegPs_Fill.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"
#include "parsers/disc/Frame_Index.h"
#include "parsers/mpeg4/Mpeg4_SLConfig.h"
#include "parsers/mpeg_systems/Mpeg_Frame_Seek.h"
#include "parsers/mpeg_systems/MpegPs_Codec_Makers.h"
#include "parsers/mpeg_systems/MpegPs_StreamRecord.h"

namespace QuorvintaLib {

// One payload of an MVC dependent view waiting for its base view (stream_type 0x20
// and its 0x1B pair of a transport stream).
struct Mpeg_Mvc_Entry {
    std::uint64_t Time = All_Ones; // DTS in nanoseconds
    std::uint32_t Size = 0;        // bytes held
    std::uint32_t Capacity = 0;    // bytes it may hold; 0 before its first payload
    std::vector<std::uint8_t> Data; // grows with what it holds, up to Capacity
};
using Mpeg_Mvc_Pending = std::vector<Mpeg_Mvc_Entry>;

class File_Avc;

class File_MpegPs : public File__Analyze {
public:
    static constexpr std::uint64_t None = ~std::uint64_t(0);
    // Bounds of the pending MVC payloads: beyond them the oldest entry is dropped.
    static constexpr std::size_t Mvc_Pending_Entries_Max = 64;
    static constexpr std::uint64_t Mvc_Pending_Bytes_Max = 64ull << 20;

    File_MpegPs();
    ~File_MpegPs() override;

    // ---- Framing and synchronisation (File_MpegPs.cpp) ---------------------------------
    void On_Input_Start() override;
    void On_Position_Reset() override;
    void On_Raw_Buffer() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_First_Sync() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    // Passes over whole packets nobody wants, on the raw buffer: true when the packet at
    // the buffer offset is to be parsed, false when more data is needed.
    bool Skip_Unwanted_Packets();
    // The size of a pack header or an end code: the distance to the next start code.
    // False when the element waits for more data.
    bool Measure_To_Next_Start_Code();

    // ---- PES header and time stamps (File_MpegPs_Pes.cpp) ------------------------------
    // Sizes the element of a PES packet after its start code; false when it waits.
    bool Read_Pes_Packet_Header();
    void Read_Pes_Header_Mpeg2();
    void Read_Pes_Header_Mpeg1();
    // One time stamp of the header into the record; the value made monotonic.
    std::uint64_t Take_Time_Stamp(std::uint64_t value, bool is_dts);
    // The header's time stamps into the frame information (`recorded`: into the record
    // too, so that the first ones are taken).
    void Set_Packet_Times(std::uint64_t pts, std::uint64_t dts, bool recorded);

    // ---- Dispatch and control packets (File_MpegPs_Control.cpp) ------------------------
    void Read_Element_Body() override;
    void On_Pass_Done() override;
    bool Return_After_End() override;

    // ---- Seeking and the frame index (File_MpegPs_Seek.cpp) ----------------------------
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;
    // The last step of each feed while a time seek is being refined.
    void Refine_Seek();
    void Read_Pack_Header();
    void Read_System_Header();
    void Read_Program_Stream_Map();
    void Read_Private_Stream_2();
    void Read_Tshv_A0();
    void Read_Tshv_A1();

    // ---- Elementary-stream parser choice (File_MpegPs_Choice.cpp) ----------------------
    void Read_Private_Stream_1();
    void Read_Audio_Stream();
    void Read_Video_Stream();
    void Read_Sl_Stream();
    void Read_Extension_Stream();
    bool Detect_Private1_Sub_Id();
    // The parser of a private_stream_1 sub-stream or of an audio stream; unset when none
    // can be chosen.
    bool Choose_Private_Parser(MpegPs_Codec& codec) const;
    // Notes the packet of a DVD AC-3 or DTS sub-stream in Sub_Stream_Starts.
    void Count_Sub_Stream_Frames();

    // ---- Payload delivery (File_MpegPs_Delivery.cpp) -----------------------------------
    // The demux event and the feeding of each packet class.
    void Deliver_Private_Stream_1(MpegPs_StreamRecord& sub);
    void Deliver_Audio_Or_Video(MpegPs_StreamRecord& record, std::uint8_t* expected);
    void Deliver_Sl_Stream(MpegPs_StreamRecord& record);
    void Deliver_Extension_Stream(MpegPs_StreamRecord& record);
    void Feed_Stream_Parsers(MpegPs_StreamRecord& record, std::uint8_t* expected);
    std::uint64_t Take_Duplicate_Bytes_At(std::uint32_t target) override;
    std::uint64_t Take_Duplicate_Bytes_Named(const WideText& target) override;

    // ---- Stream fill (File_MpegPs_Fill.cpp) --------------------------------------------
    void On_Populate_Streams() override;
    void On_Conclude() override;
    void Fill_Stream(MpegPs_StreamRecord& record, std::uint8_t index, std::uint8_t table);
    void Finish_Stream(std::uint8_t index, MpegPs_StreamRecord& record, std::uint8_t table);
    std::uint64_t Audio_Tail_Ticks(const MpegPs_StreamRecord& record, std::uint64_t last) const;

    // ---- The transport-stream contract: set by File_MpegTs before the child starts -----
    bool From_Ts = false;                  // PES mode
    std::uint8_t Ts_Stream_Type = 0;       // stream_type of the PID
    std::uint32_t Ts_Program_Registration = 0; // registration of the PID's first program
    std::uint32_t Ts_Es_Registration = 0;  // registration of the PID itself
    std::uint8_t Ts_Format_Descriptor = 0; // tag of the descriptor naming the PID's format
    std::uint8_t Mpeg_Version = 0;         // 1 MPEG-1 packet headers, 2 MPEG-2, 0 not seen
    bool Want_First_Times = true;          // first time stamps are recorded
    std::unique_ptr<File__Analyze> Es_Config_Parser; // from an MPEG-4 object descriptor, for 0xFA
    std::unique_ptr<Mpeg4_SLConfig> Sl_Config;       // SL packet header layout of 0xFA
    std::shared_ptr<Mpeg_Mvc_Pending> Mvc_Pending;   // shared by an MVC pair's two parsers
    // Read back by File_MpegTs.
    std::uint8_t Refeed_Table = 0xFF;      // record to feed again at the next buffer
    std::uint8_t Refeed_Id = 0;
    bool Pts_Seen = false;                 // a PES header carried a time stamp
    // Set by File_MpegTs in the end window: the headers are read and their time stamps
    // kept, the payloads are not handed to the elementary parser.
    bool Hold_Delivery = false;
    // One AVC stream, described, without captions: its last pictures are all the end of
    // the file adds to it.
    bool Delivery_May_Be_Held() const;
    // In the body of a packet whose header was read, nothing kept from the bytes fed: the
    // rest of the packet may be passed over.
    bool In_Held_Packet_Body() const
    {
        return Hold_Delivery && Held_Count == 0 && (Continuation_Bytes != 0 || Unbounded_Packet);
    }
    // The payload of a transport packet inside the packet being read (`parent` the
    // transport parser, standing at the payload): taken as a feed of it would take it,
    // without a pass of this parser, when its state allows. False, with nothing changed,
    // when the payload must be fed.
    bool Feed_Continuation(const File__Analyze& parent, const std::uint8_t* bytes, std::size_t length);
    // The rest of the current packet will not come.
    void Drop_Packet_Rest()
    {
        Continuation_Bytes = 0;
        Unbounded_Packet = false;
    }

    // ---- State -------------------------------------------------------------------------
    std::unique_ptr<MpegPs_StreamTables> Tables; // made at the first synchronisation
    std::uint8_t Private1_Sub_Id = 0;
    std::uint32_t Private1_Header_Size = 0;
    bool Private1_Dvd_Form = false;
    // Streams of each class still expected to populate before this parser may.
    std::uint8_t Expected_Video = 0xFF;
    std::uint8_t Expected_Audio = 0xFF;
    std::uint8_t Expected_Private1 = 0xFF;
    std::uint8_t Expected_Private2 = 0xFF;
    std::uint8_t Expected_Extension = 0xFF;
    std::uint8_t Expected_Sl = 0xFF;
    std::uint32_t Mux_Rate = 0;            // program_mux_rate of the first pack, 50 bytes/s
    std::uint8_t Stream_Id = 0;            // of the packet being parsed
    std::uint64_t Read_Hint = 0x800000;    // bytes read before giving up or jumping to the end
    std::uint8_t Stream_Id_Extension = 0x55;
    bool Unbounded_Packet = false;         // the packet runs to the next start code
    std::uint16_t Continuation_Bytes = 0;  // of the current audio or video packet, still to come
    std::map<std::uint8_t, std::uint64_t> Pending_Frame_Numbers; // left by a seek
    // DVD AC-3 and DTS sub-streams of private stream 1 (their sub-stream header counts the
    // frame headers that begin in the packet): where their packets begin, as a reading of
    // the whole input meets them, each with the number of the first frame that begins in
    // it. A seek hands each sub-stream the number of its first packet at or after the
    // landing. A seeking parser keeps that number for each of its index entries only, the
    // entry's offset in place of the packet's.
    std::map<std::uint8_t, std::vector<Mpeg_Stream_Start>> Sub_Stream_Starts;
    std::map<std::uint8_t, std::uint64_t> Sub_Stream_Frame_Headers; // counted so far, per sub-stream
    std::map<std::uint8_t, std::uint64_t> Pending_Sub_Frame_Numbers; // for a sub-stream parser made later
    // After a jump to `target`: the frame numbers of the sub-streams from Sub_Stream_Starts.
    void Hand_On_Sub_Stream_Starts(std::uint64_t target);
    // The codec a seek's measuring run found for a video stream without a stream type:
    // met first after the jump, in the middle of a picture, its payload is no ground to
    // choose among candidates by.
    std::map<std::uint8_t, MpegPs_Codec> Seek_Video_Codecs;
    // A time seek between two index entries, refined while reading (Mpeg_Frame_Seek.h).
    Mpeg_Seek_State Seek;
    // (Index_Loaded, the frame index was loaded for seeking, is the framework's.)
    QuorvintaLib::Frame_Index Frame_Index; // one stream per video stream_id

private:
    // ---- Helpers shared by the parts ----------------------------------------------------
    // The position of the next start code (00 00 01, stream_id at least 0xB9) from
    // `from`, searched two bytes at a time; with none, the position from which only a
    // possible beginning of one remains. `found` tells which.
    std::uint64_t Next_Start_Code(std::uint64_t from, bool& found) const;
    // Confirms the format and, for a top-level parser, names it in General.
    void Confirm_Program_Stream();
    // The body of a packet continued in this buffer: `length` bytes from the offset.
    void Read_Continuation(std::uint64_t length);
    // Read_Continuation of a whole buffer (the offset at its start), taking the bytes of
    // a `video` record's packet straight to its delivery when given.
    void Continue_Packet(MpegPs_StreamRecord* video, std::uint64_t length);
    // Counts a packet of the record (and of `main`, the stream_id's own record of a
    // sub-stream), with the first-packet bookkeeping; true at the record's first packet.
    bool Count_Packet(MpegPs_StreamRecord& record, MpegPs_StreamRecord* main);
    // Makes the parsers of a record's first packet (several are candidates), applies the
    // demux rule, and starts them as children.
    void Create_Parsers(MpegPs_StreamRecord& record, std::initializer_list<MpegPs_Codec> codecs,
                        bool sub_stream_level = false);
    // Starts one new parser of the record as a child.
    void Start_Parser(File__Analyze& parser, bool sub_stream_level);
    // After a packet was fed in pull mode, remembers the record to feed again.
    void Remember_Refeed(std::uint8_t table, std::uint8_t index);
    // Pushes and pops the level of a sub-stream (parser id 0x70) in the stream-id chain.
    bool Push_Sub_Stream_Level(std::uint8_t id);
    void Pop_Sub_Stream_Level(bool pushed);
    // The time stamps of the packet's header, copied into a sub-stream's record.
    void Copy_Packet_Times(MpegPs_StreamRecord& sub);
    void Read_Sl_Packet_Header();
    void Keep_Mvc_Payload(std::uint64_t dts, const std::uint8_t* bytes, std::uint64_t size);
    void Send_Mvc_Base_View();

    // The skipper's search for the end of a packet without length reached the buffer
    // end: the next buffer continues that search.
    bool Skip_Scan_Pending = false;
    bool In_Continuation = false;          // a packet's rest: no new packet is counted
    // The payload Feed_Continuation delivers, and where the first 00 00 01 of any kind
    // begins in it (All_Ones while not searched).
    struct {
        const std::uint8_t* Bytes = nullptr;
        std::size_t Length = 0;
        std::uint64_t First_Prefix = All_Ones;
    } Continuation_Slice;
    // Payloads of transport packets that an AVC parser would only hold (no start code in
    // them: File_Avc::Would_Only_Hold), gathered here and fed in one block before
    // anything else reaches that parser, with what the feed of the last of them would
    // have had: one feed per packet cost more than all the rest of its path.
    struct {
        File_Avc* Parser = nullptr;
        std::vector<std::uint8_t> Bytes;
        std::uint64_t End = 0;  // where the last of them ends in the input
        std::uint64_t Held = 0; // what the parser holds before them
        std::uint64_t Clock_Time = All_Ones; // the last known one given with them
        std::uint64_t Index_Position = 0;
        std::uint64_t Input_Size = 0;
        std::uint64_t Frame_Number = 0;
        bool Pes_Started = false;
        bool Pes_Has_Time = false;
    } Deferred;
    // The AVC parser whose last bytes fed were a payload in which no start code begins,
    // nor one that goes on into the next: no start code crosses into what follows.
    const File__Analyze* Clean_Tail_Of = nullptr;
    // Whether the continuation payload `bytes` (`size` bytes) begins no start code, nor
    // one that goes on past its end.
    bool Continuation_Is_Clean(const std::uint8_t* bytes, std::size_t size);
    // Takes the `length` bytes of a video continuation at the buffer offset into
    // Deferred, with what delivering them would leave, when the stream's parser would
    // only hold them.
    bool Defer_Video_Payload(MpegPs_StreamRecord& video, std::uint64_t length);
    // Feeds what Deferred holds.
    void Feed_Deferred();
    bool Header_Read = false;              // the element header sized a packet
    std::uint64_t Packet_Size = 0;         // PES packet with its length, cut to the file end; 0 none
    std::uint64_t Packet_Pts = None;       // time stamps the current header carried
    std::uint64_t Packet_Dts = None;
    std::uint64_t Saved_Level_Id = 0;
};

} // namespace QuorvintaLib
