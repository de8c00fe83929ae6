// File_Lxf: LXF, the packet format of a family of broadcast video servers. Every packet
// starts with "LEITCH" and two zero bytes, then a header of its own declared size
// (version, header size, type, time stamp, duration and the fields of its type, all
// little-endian) and a payload: a video packet carries one frame in three parts (part 1
// ancillary data, part 2 the picture), an audio packet one block per channel, a header
// packet the file's metadata in two sections.
//
// The parser synchronises on video and header packets, delivers every part and channel
// block as a frame, feeds part 1 to an ancillary-data parser and part 2 to the parser of
// its video format, describes each audio channel as a PCM stream, and reads near the end
// of the file for the last time stamps. It seeks by time or frame through a time index
// of the video packets seen, completed once by a second, quick reading of the file.
// Its parts: packets, synchronisation and the header packet (File_Lxf.cpp), the parts,
// channels and streams (File_Lxf_Streams.cpp), the time index and seeking
// (File_Lxf_Seek.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// One video part or audio channel: its parser, and its bytes per frame (all ones when
// not known).
struct Lxf_Stream {
    std::unique_ptr<File__Analyze> Parser;
    std::uint64_t Frame_Size = All_Ones;
    // Counted in File_Lxf::Pending_Parser_Count: the parser still wants data.
    bool Pending = false;
};

// Times of one kind of packet, in the file's time units; all ones when not known.
struct Lxf_Times {
    std::uint64_t First = All_Ones;          // first time stamp
    std::uint64_t End = All_Ones;            // time stamp + duration of the last packet
    std::uint64_t Duration = All_Ones;       // of the last packet
    std::uint64_t Frame_Duration = All_Ones; // audio: of the first packet with one not 0
};

// One video packet of the time index, under its file position.
struct Lxf_Index_Entry {
    std::uint64_t Start = All_Ones;          // time stamp
    std::uint64_t End = All_Ones;            // Start + duration
    std::uint64_t Duration = All_Ones;
    std::uint8_t Picture_Type = 0xFF;        // 0 to 3; 0xFF for the end entry
};

class File_Lxf : public File__Analyze {
public:
    File_Lxf();
    ~File_Lxf() override;

    // ---- Framework operations -----------------------------------------------------------
    void On_Position_Reset() override;
    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Return_After_End() override;

    // ---- Header packet (File_Lxf.cpp) ----------------------------------------------------
    void Read_Header_Packet();
    void Read_Header_Section_0(std::uint64_t size);
    void Read_Header_Section_1(std::uint64_t size);

    // ---- Parts, channels and streams (File_Lxf_Streams.cpp) ----------------------------
    void Read_Video_Part(std::uint32_t part);
    void Read_Ancillary_Part();
    void Read_Video_Essence();
    void Read_Audio_Channel(std::uint32_t channel);
    void Fill_Sub_Streams(std::uint32_t index, File__Analyze* parser, std::uint32_t kind);
    // Two 20-bit little-endian samples in every 5 bytes become their top 16 bits in 4.
    static void Convert_20_To_16_Bits(const std::uint8_t* in, std::uint64_t length, std::vector<std::uint8_t>& out);

    // ---- The read near the end (File_Lxf_Streams.cpp) ----------------------------------
    // Below parse speed 1 the durations come from the last packets, read after a jump
    // near the end. Where those hold no video packet (the audio outlasts the video), the
    // stretch before them is read too, twice as far from the end each time and never
    // before `floor`, the first byte not read before the jump: the last video packet
    // gives the video's end. `start` is where the read near the end begins.
    void Start_End_Read(std::uint64_t floor, std::uint64_t start);
    // Frames are delivered: no search under way, and not a stretch read again for the
    // video's end (its frames would come out of order, after later ones).
    bool Delivering() const { return Seek_Target == All_Ones && End_Read.Limit == All_Ones; }

    // ---- Time index and seeking (File_Lxf_Seek.cpp) ------------------------------------
    // Reads the file again, quickly and alone, for its time index and its duration; false
    // when it is not LXF there.
    bool Prepare_Time_Index();
    // The search step at a landing point (Find_Sync_Point, the packet at the buffer
    // offset): records the packet, continues the search; false when it waits for bytes
    // or asked for a jump.
    bool Seek_Landing();
    // A packet position and its entry in Time_Index, replacing one under that position.
    void Record_Index_Entry(std::uint64_t position, const Lxf_Index_Entry& entry);

    // =====================================================================================
    // State, in the order of the format's description.
    // =====================================================================================
    std::vector<Lxf_Stream> Video_Streams;  // by video part
    std::vector<Lxf_Stream> Audio_Streams;  // by audio channel
    Lxf_Times Video_Time;
    Lxf_Times Audio_Time;
    bool Video_Parts_Done = false;
    std::uint64_t Pending_Parser_Count = 0;
    std::uint64_t Header_Bytes = 0;         // bytes of packet headers counted for the stream sizes
    std::vector<std::uint64_t> Header_Sections;
    std::vector<std::uint64_t> Audio_Channel_Sizes;
    std::uint32_t Audio_Channel_Index = 0xFFFFFFFF;
    std::vector<std::uint64_t> Video_Part_Sizes;
    std::uint32_t Video_Part_Index = 0xFFFFFFFF;
    std::uint8_t Audio_Sample_Bits = 0;
    std::uint8_t Video_Format = 0;
    std::uint32_t Lxf_Version = 0;
    std::uint32_t* Buffer_Hint = nullptr;   // the reader's block-size wish
    std::map<std::uint64_t, Lxf_Index_Entry> Time_Index;
    std::uint64_t Index_Step = 2;
    std::uint64_t Seek_Target = All_Ones;   // in time units; all ones: no search
    bool Index_Ready = false;
    std::uint64_t Byte_Target = All_Ones;  // a byte seek's offset until its landing
    bool Audio_First = false;               // the audio packet of a frame comes before its video
    double Frame_Rate = 0;
    double Time_Base = 720000;              // time units per second
    struct {
        std::uint64_t Position = All_Ones;
        Lxf_Index_Entry Entry;
    } Audio_Anchor;                          // the last audio packet

    // Landings of the search in a row that added no entry to the index and did not move
    // its target; the search ends at Max_Idle_Landings.
    static constexpr std::uint32_t Max_Idle_Landings = 64;
    std::uint32_t Idle_Landings = 0;
    std::vector<std::uint8_t> Converted;    // the 16-bit form of a 20-bit block
    struct {
        std::uint64_t Floor = All_Ones;     // first byte not read before the jump near the end
        std::uint64_t Start = All_Ones;     // where the stretch being read begins; all ones: none
        std::uint64_t Limit = All_Ones;     // where it stops (the stretch read before); all ones: the end
        bool Video_Seen = false;            // a video packet in the stretch
        Lxf_Times Audio;                    // the audio times at the file's end
    } End_Read;

    // Nanoseconds of a time in the units of the current version.
    std::uint64_t Units_To_Ns(std::uint64_t units) const;

private:
    void Read_Packet_Header();
    // Arms the framework's return at the end of the input for the read near the end.
    void Return_At_End_To(std::uint64_t position);
    void Stop_End_Read();
    void Record_Video_Packet(std::uint64_t position, std::uint64_t time_stamp, std::uint64_t duration,
                             std::uint8_t picture_type);
    std::uint64_t Frame_Ordinal(const Lxf_Times& times) const;
    void Derive_Frame_Rate(const Lxf_Times& times);
    // Seeking: the search from Seek_Target on (method 2 of Serve_Seek_Request).
    int Continue_Search(bool time_zero);
    // A byte seek: the frame whose packets hold `offset`, searched for as a time is.
    int Seek_Frame_Holding(std::uint64_t offset);
    // Sets the search's target just inside the frame starting at `time_stamp`, or just
    // before it.
    void Aim_At_Frame(std::uint64_t time_stamp, bool before);
    void Jump_And_Reset(std::uint64_t position);
    int End_Search();
};

} // namespace QuorvintaLib
