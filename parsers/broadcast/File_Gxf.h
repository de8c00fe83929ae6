// File_Gxf: GXF files (SMPTE 360M), the exchange format of broadcast video servers.
//
// A GXF file is a sequence of packets, each opened by a 16-byte header (a five-byte
// leader 00 00 00 00 01, the packet type, the length and the trailer E1 E2). The map
// packet describes the material and its tracks, media packets carry one field or frame
// of one track, the field locator table and the UMF packet give what seeking needs.
// Every track gets its sub-parser from its media type (DV, MPEG video, PCM, time code,
// ancillary data); every media packet is delivered as a frame event timed from its
// field number and then fed to that parser; at the end the tracks become streams.
//
// Files: File_Gxf.cpp (state, packet framing and synchronisation, the dispatch),
// File_Gxf_Map.cpp (map packet, sub-parsers, field locator table), File_Gxf_Media.cpp
// (media and UMF packets, time stamps, seeking), File_Gxf_Streams.cpp (stream building).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Gxf_TimeCode;
class File_Umf;

// Frames per second of a GXF frame-rate code; 0 when the code is unknown.
double Gxf_Frame_Rate(std::uint32_t code);
// The stream kind a track of this media type describes; Stream_None for none.
StreamCategory Gxf_Media_Stream_Kind(std::uint8_t media_type);
inline bool Gxf_Is_Video_Type(std::uint8_t media_type) { return Gxf_Media_Stream_Kind(media_type) == Stream_Video; }
inline bool Gxf_Is_Audio_Type(std::uint8_t media_type) { return Gxf_Media_Stream_Kind(media_type) == Stream_Audio; }

// One track of the map packet, indexed by its 6-bit track id.
struct Gxf_Track {
    std::unique_ptr<File__Analyze> Parser;
    std::uint64_t Audio_Delay = 0;                // ns from the material start to the first whole audio packet
    std::uint32_t Frame_Rate_Code = 0xFFFFFFFF;   // track tag 0x50
    std::uint32_t Lines_Per_Frame = 0xFFFFFFFF;   // track tag 0x51
    std::uint32_t Fields_Per_Frame = 0xFFFFFFFF;  // track tag 0x52
    std::uint8_t Media_Type = 0xFF;               // 0xFF also marks a track merged away
    std::uint8_t Track_Id = 0xFF;
    bool Wants_Data = false;                      // its media packets are fed to Parser
    bool Paired_With_Next = false;                // first track of a two-track channel pair
    bool Emits_Streams = true;                    // false for the second track of a pair
    WideText Media_File_Name;                     // track tag 0x4C
    std::map<std::string, WideText> Infos;        // audio fields filled at the end when still empty
};

// One group of pictures of the field locator table.
struct Gxf_Seek_Entry {
    std::uint64_t Field_Number = 0;  // material field number
    std::uint32_t Position = 0;      // file position in units of 1024 bytes
};

// One frame of the indexed video track: its ordinal, where its packet starts, where
// the video packet before it ends (the first media packet for the first frame), and
// whether it is a random-access picture.
struct Gxf_Video_Frame {
    std::uint64_t Ordinal = 0;
    std::uint64_t Position = 0;
    std::uint64_t Lead_In = 0;
    bool Sync = false;
};

class File_Gxf : public File__Analyze {
public:
    File_Gxf();
    ~File_Gxf() override;

    // ---- Framework operations ------------------------------------------------------------
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    void Check_Parse_Budget() override;
    void On_Position_Reset() override;
    void On_Conclude() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;

    // ---- Packet bodies ---------------------------------------------------------------------
    void Read_Map_Packet();             // File_Gxf_Map.cpp
    void Read_Field_Locator_Packet();   // File_Gxf_Map.cpp
    void Read_Media_Packet();           // File_Gxf_Media.cpp
    void Read_Umf_Packet();             // File_Gxf_Media.cpp

    // ---- Sub-parsers (File_Gxf_Map.cpp) -----------------------------------------------------
    // The first description of a track makes its parser from its media type.
    void Make_Track_Parser(std::uint8_t track_id);
    // The parser of one track of a two-track channel pair (media types 17 and 18); none
    // for a second track whose first is not paired.
    std::unique_ptr<File__Analyze> Make_Channel_Grouping(std::uint8_t track_id);
    // Map packet readers: a tag and its length, false when the loop over the tags must
    // stop (a short read, or a tag running past `end`); a section's end from its length.
    bool Take_Tag(std::uint64_t end, std::uint8_t& tag, std::uint8_t& length);
    std::uint64_t Take_Section_End();
    // The time-code parser of a track, or null.
    File_Gxf_TimeCode* Time_Code_Parser(std::uint8_t track_id) const;

    // ---- Stream building (File_Gxf_Streams.cpp) -------------------------------------------
    void Fill_Track_Streams(Gxf_Track& track, std::uint8_t track_index);
    void Merge_Mono_Tracks(std::uint8_t track_index);

    // ---- Helpers shared by the files ------------------------------------------------------
    // The material's first field when known, else 0.
    std::uint64_t First_Field() const { return First_Field_Known ? Material_First_Field : 0; }
    // The UMF GOP length in frames, 0 when unknown.
    std::uint64_t Known_Gop_Length() const;
    // The start of a time-code track in milliseconds: the first time code its parser
    // found, else the one of the map packet; -1 when neither is known.
    std::int64_t Time_Code_Start(std::uint8_t track_id) const;
    // The time the delivered time stamps count from, in ns: the start of the first
    // time-code track, else 0.
    std::uint64_t Stamp_Base() const;

    // ---- Frame index for seeking (File_Gxf_Media.cpp) -------------------------------------
    // The video frames of the whole file, from a second reading of it; false when it
    // cannot be read again (pushed bytes) or holds no video.
    bool Learn_Video_Frames();
    // Jumps to the random-access frame at or before the frame `ordinal`.
    int Seek_Indexed_Frame(std::uint64_t ordinal);
    int Seek_Indexed_Byte(std::uint64_t offset);
    // A track whose packets are MPEG pictures: its random access follows their coding
    // types, not the GOP length of the UMF.
    static bool Has_Picture_Types(std::uint8_t media_type);

    // =====================================================================================
    // State
    // =====================================================================================
    // Shared with the MPEG video parsers of the file, which may make it.
    std::shared_ptr<File__Analyze> Ancillary_Parser;
    std::uint32_t Material_First_Field = 0;
    bool First_Field_Known = false;
    std::uint32_t Material_Last_Field = 0;
    bool Last_Field_Known = false;
    std::uint32_t Video_Fields_Per_Frame = 1;     // never 0: a 0 from the file keeps the value before
    // The map gave the video 0 fields per frame: the first two video packets' field
    // numbers tell whether there are 2 (a step of 2) or 1.
    bool Fields_From_Packets = false;
    bool Video_Fields_Given = false;              // a map gave a count other than 0
    std::uint8_t Video_Fields_Seen = 0;           // video packets seen for it, up to 2
    std::uint32_t First_Video_Field = 0;
    std::uint8_t Pending_Parser_Count = 0;
    std::uint8_t Ancillary_Track_Id = 0xFF;
    std::map<std::uint8_t, std::int64_t> Time_Code_Starts; // ms, -1 unknown
    std::vector<Gxf_Track> Tracks;                // 64 entries once recognised
    std::unique_ptr<File_Umf> Umf_Parser;
    std::uint64_t Parse_Budget = 16777216;
    std::uint8_t Audio_Track_Count = 0;
    std::uint8_t Current_Track_Id = 0;
    bool First_Media_Seen = false;
    std::uint32_t Flt_Fields_Per_Entry = 0xFFFFFFFF;
    std::vector<std::uint32_t> Flt_Entries;
    std::vector<Gxf_Seek_Entry> Seek_Table;
    bool Random_Access_Seen = false;
    // The frames of the first video track in ascending ordinals as this parser read
    // them, and the position of the first media packet.
    std::vector<Gxf_Video_Frame> Video_Frames;
    // Those of the whole file, from the second reading; what seeks are served from.
    std::vector<Gxf_Video_Frame> Indexed_Frames;
    std::uint8_t Indexed_Track = 0xFF;
    std::uint64_t Last_Video_End = All_Ones;
    std::uint64_t First_Media_Position = All_Ones;
    bool Video_Frames_Ready = false;
    // The packet read last was a media packet: the next header check flushes its parser.
    bool Previous_Was_Media = false;

    static constexpr std::uint8_t Track_Count = 64;
};

} // namespace QuorvintaLib
