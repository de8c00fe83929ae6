// File_Mxf: MXF files (SMPTE 377M), a sequence of KLV triplets (16-byte key, BER length,
// value) grouped into partitions: partition packs, the primer pack, header metadata sets
// (local sets of 2-byte tags), index table segments, content-package system items,
// essence elements and, at the end, the random index pack.
//
// The parser synchronises on the SMPTE label prefix 06 0E 2B 34, reads every triplet as
// one framework element and keeps what it learns in the plain records below; the streams
// are built from these records when the parse concludes. The files of this class:
//   File_Mxf.cpp          synchronisation, the element header, the dispatch by key
//   File_Mxf_Records.cpp  record defaults, the instance-UID rule, the set loop
//   File_Mxf_Packs.cpp    partition, primer and random index packs, fill items
//   File_Mxf_Index.cpp    index table segments
//   File_Mxf_Sets.cpp     the structural metadata sets
//   File_Mxf_System.cpp   system items, system scheme, DMS-1 and registered sets
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/File__Analyze.h"
#include "util/Unsigned128.h"

namespace QuorvintaLib {

class File_Mxf : public File__Analyze {
public:
    using Unsigned128 = OrnLib::Unsigned128;
    // A key or label as four 32-bit words, each read big-endian: W0 = bytes 0-3 ... W3 =
    // bytes 12-15.
    using Key_Words = std::array<std::uint32_t, 4>;
    // Named texts that the stream building copies into fields of the same names.
    using Info_Texts = std::map<std::string, WideText>;

    File_Mxf();
    ~File_Mxf() override;

    // =====================================================================================
    // Records (SMPTE 377M structures as far as this parser uses them). Numeric fields
    // start at all ones, "unknown", unless said otherwise.
    // =====================================================================================

    // A UMID (SMPTE 330M), 32 bytes held as its two halves.
    struct Umid {
        Unsigned128 First;
        Unsigned128 Second;
        bool Is_Zero() const { return First.Is_Zero() && Second.Is_Zero(); }
        friend bool operator==(const Umid&, const Umid&) = default;
    };

    struct Partition {
        std::uint64_t Position = 0;           // file position of the pack's key
        std::uint64_t Pack_Size = All_Ones;   // the pack with the fill after it
        std::uint64_t Footer_Position = 0;
        std::uint64_t Header_Byte_Count = 0;
        std::uint64_t Index_Byte_Count = 0;
        std::uint64_t Body_Offset = 0;
    };

    struct Partition_To_Visit {
        std::uint64_t Position = 0;
        std::uint32_t Body_Sid = 0;
    };

    struct Index_Entry {
        std::uint64_t StreamOffset = 0;
        std::uint8_t Prediction_Flags = 0;    // 0: decodable alone
    };

    struct Index_Segment {
        std::uint64_t Position = 0;           // file position of the segment's key
        std::uint64_t IndexStartPosition = 0;
        std::uint64_t IndexDuration = 0;
        std::uint32_t EditUnitByteCount = 0;
        double IndexEditRate = 0;
        std::vector<Index_Entry> Entries;
    };

    struct Preface {
        Unsigned128 PrimaryPackage = Unsigned128::Max();
        std::vector<Unsigned128> Identifications;
        Unsigned128 ContentStorage = Unsigned128::Max();
    };

    struct Identification {
        WideText CompanyName;
        WideText ProductName;
        WideText ProductVersion;
        WideText VersionString;
    };

    struct Content_Storage {
        std::vector<Unsigned128> Packages;
    };

    struct Package {
        Umid PackageUID;
        Unsigned128 Descriptor;
        std::vector<Unsigned128> Tracks;
        bool IsSourcePackage = false;
    };

    struct Track {
        Unsigned128 Sequence;
        std::uint32_t TrackID = 0xFFFFFFFF;   // the first value read stays
        WideText TrackName;
        std::uint32_t TrackNumber = 0xFFFFFFFF;
        double EditRate = 0;
        bool Stream_Finish_Done = false;
    };

    // Sequences, source clips, time-code components and descriptive metadata segments.
    struct Component {
        std::int64_t Duration = -1;
        Umid SourcePackageID;
        std::uint32_t SourceTrackID = 0xFFFFFFFF; // the first value read stays
        std::vector<Unsigned128> StructuralComponents;
    };

    struct Descriptor {
        std::vector<Unsigned128> SubDescriptors;
        std::vector<Unsigned128> Locators;
        StreamCategory StreamKind = Stream_None;
        std::int32_t StreamPos = -1;
        double SampleRate = 0;
        double DisplayAspectRatio = 0;
        Unsigned128 EssenceContainer = Unsigned128::Max();
        Unsigned128 EssenceCompression = Unsigned128::Max();
        std::uint32_t LinkedTrackID = 0xFFFFFFFF; // the first value read stays
        std::uint32_t Width = 0xFFFFFFFF;
        std::uint32_t Width_Display = 0xFFFFFFFF;
        std::uint32_t Width_Display_Offset = 0xFFFFFFFF;
        std::uint32_t Height = 0xFFFFFFFF;
        std::uint32_t Height_Display = 0xFFFFFFFF;
        std::uint32_t Height_Display_Offset = 0xFFFFFFFF;
        std::uint32_t SubSampling_Horizontal = 0xFFFFFFFF;
        std::uint32_t SubSampling_Vertical = 0xFFFFFFFF;
        std::uint32_t ChannelCount = 0xFFFFFFFF;
        Info_Texts Infos;
        std::uint16_t BlockAlign = 0xFFFF;
        std::uint32_t QuantizationBits = 255;
        std::uint64_t ContainerDuration = All_Ones;
        std::uint8_t ActiveFormat = 0xFF;
        std::uint32_t Data_Kind = 0;          // 7: VBI or ANC data
        bool Has_B_Frames = false;
        std::uint32_t Byte_Rate = 0xFFFFFFFF;
    };

    struct Locator {
        WideText Text;
        StreamCategory StreamKind = Stream_None;
        std::int32_t StreamPos = -1;
        std::uint32_t LinkedTrackID = 0xFFFFFFFF;
        bool IsTextLocator = false;
    };

    struct Dm_Segment {
        Unsigned128 DMFramework;
        std::vector<std::uint32_t> TrackIDs;
    };

    struct Dms1_Framework {
        WideText Language;
    };

    // One essence stream met in the body, keyed by its track number.
    struct Essence {
        StreamCategory StreamKind = Stream_None;
        std::int32_t StreamPos = -1;
        std::int32_t StreamPos_Initial = -1;
        std::unique_ptr<File__Analyze> Parser;
        Info_Texts Infos;
        std::uint64_t Stream_Size = All_Ones;
        std::uint32_t TrackID = 0xFFFFFFFF;
        bool TrackID_Looked_Up = false;
        bool Stream_Finish_Done = false;
        bool Track_Number_Assigned = false;
        bool Countdown_Done = false;
        bool ChannelGrouping_Started = false;
        std::uint64_t Frame_Number = All_Ones;
        QuorvintaLib::Frame_Info Frame_Times; // offset end 0, the four times unknown
    };

    // ---- Framework operations -------------------------------------------------------------
    void On_Input_Start() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // ---- Reading core (File_Mxf.cpp) -----------------------------------------------------
    using Body_Reader = void (File_Mxf::*)();
    using Property_Reader = void (File_Mxf::*)();
    // Reads 16 bytes as a label; a short read distrusts the element and gives 0.
    void Take_Ul(Unsigned128& out);
    // SMPTE 336M BER length: the short form, or 1 to 8 bytes after 0x81-0x88; the
    // indefinite form 0x80 and anything above 0x88 give all ones.
    void Take_Ber_Length(std::uint64_t& out);
    // The set loop: every property of the element, through `reader`.
    void Read_Local_Set(Property_Reader reader);
    // Whether the element is wholly in the buffer so that a reader may run; otherwise it
    // waits, or is passed over while a clip is read in pieces.
    bool Element_Ready_For_Reader();
    // File position of the current element's key during its body.
    std::uint64_t Element_Start() const { return Sat_Sub(Input_Position(), Header_Length); }
    // File position where byte 0 of the essence container of the partition holding
    // `position` would lie (its header metadata and index before it).
    std::uint64_t Body_Origin_At(std::uint64_t position) const;
    // End of the header metadata and index of a partition (saturating).
    static std::uint64_t Metadata_End(const Partition& partition);
    void Start_Piecewise_Reading(std::uint64_t value_start, std::uint64_t header_size, std::uint64_t length);
    void End_Piecewise_Reading_If_Passed();
    void Read_Essence_Element();
    void Pass_Element_Over();
    void Read_Nothing() {}

    // Hooks of the later parts of the reading (locator pruning, the tail walk and the
    // rules that leave the body): nothing happens yet.
    void Clean_Locators() {}
    bool Tail_Walk_At_Header_End() { return false; }
    void Apply_Tail_Rules_After_Element() {}

    // ---- Records (File_Mxf_Records.cpp) ----------------------------------------------
    void Read_InstanceUID();
    static void Merge_Component(const Component& source, Component& target);
    // Whether an item of `size` more bytes lies in the current property.
    bool Item_In_Property(std::uint64_t size) const;
    // A batch (SMPTE 377M): a 32-bit count, a 32-bit item length that is not used, then
    // the items, read `item_size` bytes apart as far as the property holds them. UIDs
    // are appended to `target` (when given) while the element stays sound.
    void Read_Uid_Batch(std::vector<Unsigned128>* target);
    void Read_U32_Batch(std::vector<std::uint32_t>& target);
    void Pass_Batch(std::uint64_t item_size, bool strict);
    void Take_Umid(Umid& out);

    // ---- Packs and fill items (File_Mxf_Packs.cpp) ---------------------------------------
    void Read_Partition_Pack();
    void Read_Body_Partition_Pack();
    void Read_Primer_Pack();
    void Read_Random_Index_Pack();
    void Read_Fill_Item();
    // In pull mode with a receiver and no locator, sets the per-file pause request once
    // the header metadata are read; true when it did.
    bool Pause_After_Header_Metadata();

    // ---- Index table segments (File_Mxf_Index.cpp) ---------------------------------------
    void Read_Index_Table_Segment();
    void Read_Index_Entry_Array();
    void Read_Index_Start_Position();

    // ---- Structural metadata sets (File_Mxf_Sets.cpp) ------------------------------------
    void Read_Header_Metadata_Set();
    // The property reader of a header metadata set by byte 14 of its key; none for a set
    // this parser does not read.
    static Property_Reader Set_Property_Reader(std::uint8_t set_kind);
    void Read_Generic_Property();
    void Read_Preface_Property();
    void Read_Identification_Property();
    void Read_ContentStorage_Property();
    void Read_EssenceContainerData_Property();
    void Read_MaterialPackage_Property();
    void Read_SourcePackage_Property();
    void Read_TimelineTrack_Property();
    void Read_EventTrack_Property();
    void Read_StaticTrack_Property();
    void Read_Sequence_Property();
    void Read_SourceClip_Property();
    void Read_TimecodeComponent_Property();
    void Read_DMSegment_Property();
    void Read_NetworkLocator_Property();
    void Read_TextLocator_Property();
    // Tracks of the three kinds share their properties; `kind` is 0 timeline, 1 event,
    // 2 static.
    void Read_Track_Property(int kind);
    void Read_Package_Property(bool source);
    void Read_Component_Duration();
    void Recompute_Start_Delay();
    // "YYYY-MM-DD hh:mm:ss.mmm" of an SMPTE 377M timestamp.
    static WideText Timestamp_Text(std::uint16_t year, const std::uint8_t (&rest)[6]);

    // ---- System items and other sets (File_Mxf_System.cpp) -------------------------------
    void Read_System_Metadata_Pack();
    void Read_System_Item_Element();
    void Read_System_Item_Other();
    void Read_SystemScheme_Property();
    void Read_Dms1_Framework_Property();
    void Read_Registered_Set1_Property();
    void Read_Registered_Set2_Property();
    void Read_SystemScheme_Set() { Read_Local_Set(&File_Mxf::Read_SystemScheme_Property); }
    void Read_Dms1_Framework_Set() { Read_Local_Set(&File_Mxf::Read_Dms1_Framework_Property); }
    void Read_Registered_Set1() { Read_Local_Set(&File_Mxf::Read_Registered_Set1_Property); }
    void Read_Registered_Set2() { Read_Local_Set(&File_Mxf::Read_Registered_Set2_Property); }
    void Read_Index_Table_Segment_Set() { Read_Local_Set(&File_Mxf::Read_Index_Table_Segment); }
    // SMPTE 12M time code of 8 bytes at the read position, in milliseconds; the frames
    // count when `frame_rate` is not 0.
    std::int64_t Take_Time_Code_Ms(double frame_rate);

    // =====================================================================================
    // Record collections.
    // =====================================================================================
    std::vector<Partition> Partitions;                 // sorted by Position
    std::set<std::uint64_t> Partition_Positions_Seen;
    std::vector<Partition_To_Visit> Partitions_To_Visit;
    std::vector<Index_Segment> Index_Segments;
    std::map<std::uint16_t, Unsigned128> Primer;       // dynamic local tags only
    std::map<Unsigned128, Preface> Prefaces;
    std::map<Unsigned128, Identification> Identifications;
    std::map<Unsigned128, Content_Storage> Content_Storages;
    std::map<Unsigned128, Package> Packages;
    std::map<Unsigned128, Track> Tracks;
    std::map<std::uint32_t, Essence> Essences;         // by track number
    std::map<Unsigned128, Descriptor> Descriptors;
    std::map<Unsigned128, Locator> Locators;
    std::map<Unsigned128, Component> Components;
    std::map<Unsigned128, Dm_Segment> Dm_Segments;
    std::map<Unsigned128, Dms1_Framework> Dms1_Frameworks;

    // =====================================================================================
    // Reading state.
    // =====================================================================================
    Key_Words Current_Key{};
    std::uint64_t Partial_Begin = All_Ones;            // value of a clip read in pieces
    std::uint64_t Partial_End = 0;                     // 0: none pending
    std::uint64_t Partial_Header_Size = 0;
    std::uint64_t Clip_Begin = All_Ones;               // the last clip, kept after its end
    std::uint64_t Clip_End = 0;
    std::uint64_t Clip_Header_Size = 0;
    Key_Words Clip_Key{};
    std::int32_t Streams_Countdown = -1;
    bool Tail_Mode = false;
    bool Jumped_From_Rip = false;
    bool Jumped_To_Footer = false;
    bool Jumped_To_Rip = false;
    bool Rip_Read = false;
    bool Partition_Seen = false;
    std::uint64_t Previous_Partition = All_Ones;
    std::uint64_t Footer_Partition = All_Ones;
    std::uint64_t End_Limit = All_Ones;
    std::uint32_t Partitions_Pos = 0;
    bool Partition_Size_Pending = false;
    bool System_Item_Size_Pending = false;
    bool No_System_Item = true;
    std::uint64_t System_Item_Size = 0;
    bool In_Footer_Partition = false;
    bool Header_End_Reached = false;
    bool First_Essence_Seen = false;
    double Start_Delay = 0;                            // seconds
    std::uint64_t Cbr_Bytes_Per_Unit = 0;
    bool Duration_Detected = false;
    double Demux_Rate = 0;
    std::uint32_t* Buffer_Size_Hint = nullptr;         // the caller's block size wish
    Unsigned128 Container_Ul;

    // The set being read.
    Unsigned128 Current_InstanceUID;
    std::uint16_t Local_Tag = 0;
    std::uint16_t Local_Length = 0;
    std::uint64_t Property_End = 0;                    // element offset after the property
    Unsigned128 Preface_InstanceUID;
    Unsigned128 OperationalPattern;
    bool TrackNumber_Seen = false;

    // Index table segment being read.
    std::uint32_t Index_SliceCount = 0;
    std::uint32_t Index_PosTableCount = 0;

    // Time-code component being read.
    std::uint64_t TimeCode_Start = All_Ones;
    std::uint16_t TimeCode_Base = 0;
    bool TimeCode_DropFrame = false;

    // System items and the system scheme.
    std::int64_t SDTI_Start_Ms = -1;
    std::int64_t SystemScheme1_Start_Ms = -1;
    bool System_Item_Checked = false;
};

} // namespace QuorvintaLib
