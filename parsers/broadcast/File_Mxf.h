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
//   File_Mxf_Descriptors.cpp  the essence descriptor sets
//   File_Mxf_Labels.cpp   names of operational patterns, containers and codings
//   File_Mxf_Choice.cpp   the sub-parser of each essence, from its labels or its key
//   File_Mxf_Essence.cpp  essence elements: frame numbers, times, delivery, feeding
//   File_Mxf_Clip.cpp     clip-wrapped essence read in pieces
//   File_Mxf_Streams.cpp  the streams built at the end: the walk from the preface down
//   File_Mxf_Streams_Essence.cpp      the streams of one track's essence
//   File_Mxf_Streams_Channels.cpp     channel pairs, DV audio and caption streams
//   File_Mxf_Streams_Descriptors.cpp  the descriptor's fields into its stream
//   File_Mxf_Streams_Commercial.cpp   the commercial names of the file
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

class File_Ancillary;

class File__Linked_Files;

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

    // The sub-parser classes an essence can get (see File_Mxf_Choice.cpp).
    enum class Essence_Parser : std::uint8_t {
        None,    // no parser: the elements are passed over
        Bare,    // a plain File__Analyze, which consumes what it is fed
        Avc,
        DvDif,
        Mpeg4v,
        Mpegv,
        Yuv,
        Rgb,
        Vc3,
        Jpeg,
        Aac,
        Ac3,
        Mpega,
        D10_Audio,
        Alaw,
        Pcm,
        ChannelGrouping,
        Ancillary,
        Mxf,
    };

    // What the maker of an essence's sub-parser decided: the class and the settings it
    // makes on it. They are kept also for a class that is not built yet, whose stand-in
    // takes none of them.
    struct Parser_Choice {
        Essence_Parser Kind = Essence_Parser::None;
        bool Stand_In = false;                      // the class is not built yet
        std::uint64_t Sampling_Rate = 0;            // AES3 and channel pairs; 0 unknown
        std::uint32_t Block_Align = 0;              // bytes per sample frame; 0 unknown
        std::uint32_t Quantization_Bits = 0;
        std::uint32_t Channel_Count = 0;
        char Byte_Order = 0;                        // 'B' or 'L' where the class takes one
        bool Element_Mode = false;                  // AES3 of D-10 audio
        bool Unpacketize = false;                   // demux level 2 and frame cutting
        std::uint8_t Channel_Position = 0;          // channel pairs: 0 first, 1 second
        std::uint8_t Group_Channels = 0;
        std::uint32_t Bytes_Per_Channel_Sample = 0;
        std::uint32_t Group_First_Track = 0xFFFFFFFF; // track number whose buffer a second channel shares
        std::uint64_t Group_Stream_Number = All_Ones;
        std::uint64_t Group_Second_Stream_Number = All_Ones;
        bool Video_Kind = false;                    // JPEG: a video track, not an image
        bool Interlaced = false;                    // JPEG
        bool Start_Synchronised = false;            // MPEG-4 Visual, with its B3 and B6 parsing on
        bool Gets_Shared_Ancillary = false;         // MPEG video: the holder of the shared ancillary parser
        float Frame_Rate = 0;                       // VC-3
    };

    // One essence stream met in the body, keyed by its track number.
    struct Essence {
        StreamCategory StreamKind = Stream_None;
        std::int32_t StreamPos = -1;
        std::int32_t StreamPos_Initial = -1;
        // Owned; the ancillary parser is shared by every ancillary essence of the file.
        std::shared_ptr<File__Analyze> Parser;
        Parser_Choice Choice;
        Info_Texts Infos;
        std::uint64_t Stream_Size = All_Ones;
        std::uint32_t TrackID = 0xFFFFFFFF;
        bool TrackID_Looked_Up = false;
        bool Stream_Finish_Done = false;
        bool Track_Number_Assigned = false;
        bool Countdown_Done = false;
        bool ChannelGrouping_Started = false;
        bool Parser_Chosen = false;           // a choice was made, which may have given none
        // The value length of its elements while all have one (frame wrapping); a
        // constant-size index then makes its size this times the edit units.
        std::uint64_t Element_Size = All_Ones;
        bool Element_Sizes_Differ = false;
        std::uint64_t Frame_Number = All_Ones;
        QuorvintaLib::Frame_Info Frame_Times; // offset end 0, the four times unknown
    };

    // ---- Framework operations -------------------------------------------------------------
    void On_Input_Start() override;
    void On_Populate_Streams() override;
    void On_Conclude() override;
    void On_Position_Reset() override;
    void On_Raw_Buffer() override;
    void On_Pass_Done() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    bool Check_File_Header() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // Nested File_Mxf sub-parsers (generic-container system items) go this deep at most.
    static constexpr std::uint32_t Maximum_Nesting = 4;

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
    void Pass_Element_Over();
    void Read_Nothing() {}

    // ---- Tail reading (File_Mxf_Tail.cpp) -----------------------------------------------
    // Large files are not read whole below parse speed 1: once the streams are filled or
    // 64 MiB were read, the parser leaves the body for the footer partition or the random
    // index pack, visits the partitions listed there for their index tables, and reads 64
    // MiB from the middle of a file of more than 128 MiB.
    static constexpr std::uint64_t Body_Read_Limit = 64u * 1024 * 1024;
    // At the end of the header metadata and index of the last partition read, in tail
    // mode: the jump to the next partition; true when the element is not to be sized.
    bool Tail_Walk_At_Header_End();
    void Tail_Walk_At_Essence();
    void Apply_Tail_Rules_After_Element();
    void Try_To_Finish();
    void Finish_Sequence();
    // A jump with its position reset; a target at or past the input end concludes.
    void Jump_And_Reset(std::uint64_t target);
    bool Is_Partition_Position(std::uint64_t position) const;
    // The jump to Previous_Partition when no record is there and the link was not
    // followed before; false when there is none to make.
    bool Previous_Partition_To_Visit();
    // The growing-file check of a file whose header partition was open, once per new
    // buffer until the header is seen closed.
    void Growing_File_Step();
    void Check_Growing_File();
    bool Jump_Check();
    void Rip_Length_Check();
    // The nested analysis that fetches the partitions and index tables of the whole file
    // (top-level parser only): true when it ran now and succeeded.
    bool Detect_Duration();
    void Merge_Detected(File_Mxf& nested, const WideText& bit_rate_mode);

    // ---- Seeking (File_Mxf_Seek.cpp) --------------------------------------------------------
    // 1 with the target found, 2 beyond what the index covers, -1 no way to place it.
    int Seek_Byte_Target(std::uint64_t position, std::uint64_t& target);
    int Seek_Frame_Target(std::uint64_t frame, std::uint64_t& target);
    // A byte of frame-wrapped essence: the start of the edit unit that holds it (with
    // index entries, of the one before it that decodes alone).
    int Seek_Edit_Unit_Of(std::uint64_t position, std::uint64_t& target);
    // Where the essence ends: the footer partition, else the input's end.
    std::uint64_t Essence_End() const;
    void Restore_Clip_State();

    // ---- Locators (File_Mxf_Locators.cpp) -----------------------------------------------
    void Clean_Locators();

    // ---- Clip-wrapped essence in pieces (File_Mxf_Clip.cpp) ---------------------------------
    // The size of the next piece of the pending clip at input position `position`, with
    // `left` bytes in the buffer; false when the piece must wait for more data.
    bool Choose_Piece_Size(std::uint64_t position, std::uint64_t left, std::uint64_t& size);
    std::uint64_t Buffered_Piece(std::uint64_t position, std::uint64_t left) const;
    // A piece of Clip_Piece_Size bytes (less at the value's end); false while the buffer
    // holds fewer.
    static constexpr std::uint64_t Clip_Piece_Size = 65536;
    bool Fixed_Piece(std::uint64_t position, std::uint64_t left, std::uint64_t& size);
    void Read_Piece(std::uint64_t size);
    void Raise_Size_Hint(std::uint64_t piece, std::uint64_t left);
    void End_Piecewise_Reading_If_Passed();
    void Stop_Piecewise_Reading();
    // The sub-parser that cut the clip into frames gets the end of its input at the end
    // of the clip, so that it delivers the clip's last frame.
    void End_Cutting_Sub_Parser_Input();

    // ---- Essence elements (File_Mxf_Essence.cpp) --------------------------------------------
    void Read_Essence_Element();
    void First_Essence_Set_Up();
    void Set_Up_Essence(Essence& essence, std::uint64_t value_size);
    std::uint32_t Track_Id_Of_Number(std::uint32_t track_number) const;
    // The stream id of the element's level: the track ID, else key bytes 8 to 15.
    std::uint64_t Essence_Stream_Id(const Essence& essence) const;
    // Numbers and times the element at `value_position`; true when the index or the
    // byte rate placed it (and set its mark).
    bool Time_Essence(Essence& essence, std::uint64_t value_position);
    void Feed_Essence(Essence& essence, std::uint64_t value_position, std::uint64_t size);
    void Feed_Ancillary_Packets(Essence& essence, File__Analyze* parser, bool vbi);
    // The frame rate, aspect ratio and B-frame flag of the first video descriptor, for
    // an ancillary parser that lacks the rate or the ratio.
    void Give_Picture_Settings(File_Ancillary& ancillary) const;
    void Give_Container_Times(File__Analyze* parser) const;
    void Count_Filled_Stream(Essence& essence);
    // The only descriptor, or none when there are none or several.
    Descriptor* Only_Descriptor();
    const Descriptor* Only_Descriptor() const;
    // A descriptor that times PCM-like essence by its byte rate (exactly one descriptor,
    // its byte rate known and not 0, its sample rate not 0); none otherwise.
    const Descriptor* Pcm_Like_Descriptor() const;
    static bool Byte_Rate_Known(const Descriptor& descriptor)
    {
        return descriptor.Byte_Rate != 0xFFFFFFFF && descriptor.Byte_Rate != 0;
    }
    // A sub-parser that cuts the frames of the clip it is fed (demux level 2 or frame
    // cutting on).
    static bool Delivers_Own_Frames(const File__Analyze* parser)
    {
        return parser && (parser->Cut_Frames || parser->Demux_Level == 2);
    }

    // ---- Index positions (File_Mxf_Index.cpp) ------------------------------------------------
    // The header metadata and index bytes of the partitions before `position`.
    std::uint64_t Metadata_Before(std::uint64_t position);
    // The constant-size segment that holds `position`, its edit units counted from
    // `origin` (the first of zero duration, or the first that ends after the position):
    // its index, or the segments' count when none does. `before` gets the bytes of the
    // segments before it (with the system item of each when `with_system_items`),
    // `units` their edit units.
    std::size_t Find_Constant_Segment(std::uint64_t position, std::uint64_t origin, bool with_system_items,
                                      std::uint64_t& before, std::uint64_t& units);
    // The system item bytes that index positions add per edit unit: 0 when the index
    // counts whole content packages already.
    std::uint64_t System_Item_Step();
    void Note_System_Item_Start(std::uint64_t position);
    struct Entry_Hit {
        std::size_t Segment = 0;
        std::size_t Entry = 0;
        std::uint64_t Unit = 0;
        std::uint64_t Next = 0;               // position of the next edit unit
        std::uint8_t Prediction_Flags = 0;
        bool Last_Of_Last = false;            // the last entry of the last segment
    };
    // The index entry whose edit unit covers `offset` in the essence container; false when
    // none does, or the entries that lead to it are out of order.
    bool Find_Index_Entry(std::uint64_t offset, Entry_Hit& hit);
    bool Search_Index_Segment(std::size_t segment, std::uint64_t offset, Entry_Hit& hit) const;
    void Refresh_Entry_Order();
    // Index segments in no rising order are searched this far at most, per element.
    static constexpr std::size_t Maximum_Unordered_Segments = 4096;
    static std::uint64_t Sat_Mul(std::uint64_t a, std::uint64_t b)
    {
        std::uint64_t product;
        return __builtin_mul_overflow(a, b, &product) ? All_Ones : product;
    }

    // ---- Essence parser choice (File_Mxf_Choice.cpp) -----------------------------------------
    using Parser_Ptr = std::shared_ptr<File__Analyze>;
    using Maker = Parser_Ptr (File_Mxf::*)(Essence&, const Descriptor*);
    Parser_Ptr Choose_Parser_By_Compression(const Descriptor& descriptor, Essence& essence);
    Parser_Ptr Choose_Parser_By_Container(const Descriptor& descriptor, Essence& essence);
    void Choose_Parser_By_Key(Essence& essence, const Descriptor* descriptor);
    // Builds the chosen class with its settings, or its stand-in while it is not built.
    Parser_Ptr Build_Sub_Parser(Essence& essence, const Parser_Choice& choice);
    // Whether the chosen class can cut a clip into frames itself.
    static bool Cuts_Own_Frames(const Parser_Choice& choice);
    Parser_Ptr Make_Parser_Avc(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_DvDif(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Mpeg4v(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Mpegv(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Yuv(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Rgb(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Vc3(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Jpeg(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Aac(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Ac3(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Mpega(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_D10_Audio(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Alaw(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Pcm(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_ChannelGrouping(Essence& essence, const Descriptor* descriptor);
    // A-law, or PCM in an AES/BWF container (DV audio labels); the container mappings
    // that choose by the descriptor's kind and channel count.
    Parser_Ptr Make_Parser_Alaw_Or_Pcm(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_D10_By_Kind(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Pcm_By_Channels(Essence& essence, const Descriptor* descriptor);
    Parser_Ptr Make_Parser_Bare(Essence& essence, const Descriptor* descriptor);
    void Make_Parser_Cp_Picture(Essence& essence, const Descriptor* descriptor);
    void Make_Parser_Cp_Sound(Essence& essence, const Descriptor* descriptor);
    void Make_Parser_Cp_Data(Essence& essence, const Descriptor* descriptor);
    void Make_Parser_Gc_System(Essence& essence, const Descriptor* descriptor);
    void Make_Parser_Gc_Picture(Essence& essence, const Descriptor* descriptor);
    void Make_Parser_Gc_Sound(Essence& essence, const Descriptor* descriptor);
    void Make_Parser_Gc_Data(Essence& essence, const Descriptor* descriptor);
    void Make_Parser_Gc_Compound(Essence& essence, const Descriptor* descriptor);
    void Make_Parser_Private_Picture(Essence& essence, const Descriptor* descriptor);
    // The key-family makers: the record's kind and element number, then a maker by the
    // element type (byte 14) or a bare parser.
    void Set_Key_Family_Kind(Essence& essence, StreamCategory kind);
    // The AES3 settings of a PCM or D-10 sound descriptor.
    void Take_Pcm_Settings(Parser_Choice& choice, const Descriptor* descriptor) const;
    void Set_Wrapping_Info(Essence& essence, std::uint8_t wrapping) const;

    // ---- Stream building (File_Mxf_Streams*.cpp) ----------------------------------------
    // The framework UIDs of the DM segments that name a track, in segment order.
    using Framework_List = std::vector<Unsigned128>;
    void Finish_Sub_Parsers();
    void Assign_Track_Numbers();
    void Fill_Preface(const Unsigned128& uid);
    // After the walk: the essences it did not reach, filled from their tracks.
    void Fill_Unreached_Essences();
    void Fill_ContentStorage(const Unsigned128& uid);
    void Fill_Package(const Unsigned128& uid);
    void Fill_Track(const Unsigned128& uid);
    void Fill_Component(const Unsigned128& uid, double edit_rate);
    // Seconds of essence the index table segments cover; 0 without any.
    double Indexed_Seconds() const;
    void Fill_Identification(const Unsigned128& uid);
    void Fill_Encoded_Stream_Sizes();
    // The edit units the index table segments cover; 0 without any.
    std::uint64_t Indexed_Units() const;
    // The edit units of a track's essence by the index: those the segments count, or
    // the track's duration when a segment covers the whole container; 0 unknown.
    std::uint64_t Edit_Units_Of_Track(const Track* track) const;
    // The edit units of a constant-size index that covers the whole container (no
    // duration written, as from a pipe): the container's bytes over the unit size; 0
    // unknown.
    std::uint64_t Container_Units() const;
    // Whether the index gives every edit unit one size (a constant-size index).
    bool Constant_Size_Index() const;
    // The estimate of the video bit rate from the overall one holds only while the
    // container spends next to nothing beside its streams.
    void Judge_Bit_Rate_Estimate();
    // The files the locators name, opened and merged through File__Linked_Files.
    void Fill_Locators();
    void Fill_Essence(std::uint32_t track_number, const Unsigned128& track_uid);
    void Fill_Essence_Id(File__Analyze* parser, std::uint32_t track_number, const Unsigned128& track_uid,
                         bool named_here);
    void Fill_Descriptor(const Unsigned128& uid, const Unsigned128& package_uid);
    void Find_Descriptor_Stream(const Unsigned128& uid, Descriptor& descriptor, const Unsigned128& package_uid);
    void Fill_Descriptor_Fields(Descriptor& descriptor);
    void Fill_Picture_Size(Descriptor& descriptor, std::uint32_t position);
    void Fill_Commercial_Names();
    // Channel pairs, DV audio and captions (File_Mxf_Streams_Channels.cpp). The merge
    // answers false, having done nothing, when the pair it needs is not there.
    bool Merge_Channel_Pair(std::uint32_t track_number, Essence& essence, const Framework_List& frameworks);
    void Fill_Dv_Audio(File__Analyze* parser, std::uint32_t video_position);
    void Fill_Caption_Streams(File__Analyze* parser, const Track* track, const Framework_List& frameworks);
    // The Video stream the DV audio and captions of an essence refer to.
    std::uint32_t Essence_Video_Position(const Essence& essence, std::uint32_t created) const;
    void Write_Languages(StreamCategory kind, std::uint32_t position, const Framework_List& frameworks);
    void Write_Container_Delay(StreamCategory kind, std::uint32_t position, bool replace_source);
    bool Material_Time_Code_Known() const { return TimeCode_Base != 0 && TimeCode_Start != All_Ones; }
    // The first descriptor (UID order) linked to a track ID; none for an unknown ID.
    Descriptor* Descriptor_Linked_To(std::uint32_t track_id);
    const Unsigned128* Descriptor_Uid_Linked_To(std::uint32_t track_id) const;
    void Index_Walk_Records();
    void Link_Descriptor(const Unsigned128& uid, std::uint32_t track_id);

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

    // ---- Essence descriptors (File_Mxf_Descriptors.cpp) ----------------------------------
    void Read_GenericDescriptor_Property();
    void Read_GenericPictureDescriptor_Property();
    void Read_CDCIDescriptor_Property();
    void Read_RGBADescriptor_Property();
    void Read_MPEG2VideoDescriptor_Property();
    void Read_JPEG2000SubDescriptor_Property();
    void Read_GenericSoundDescriptor_Property();
    void Read_WaveDescriptor_Property();
    void Read_AES3Descriptor_Property();
    void Read_MultipleDescriptor_Property();
    void Read_DataDescriptor_Property();
    void Skip_Property_Value();
    Descriptor& Current_Descriptor();
    // Every picture, sound or data descriptor set counts one more stream to fill.
    void Raise_Streams_Countdown();
    void Write_Duration_Info(Descriptor& descriptor);
    // A height property: doubled when the descriptor says the picture is interlaced.
    void Take_Interlaced_Height(std::uint32_t& out);
    void Store_Picture_Value(std::uint32_t Descriptor::*field, bool height);
    void Set_Essence_Compression(const Unsigned128& label, StreamCategory kind);
    static WideText Mpeg2_Profile_And_Level_Text(std::uint8_t profile, std::uint8_t level);

    // ---- Labels (File_Mxf_Labels.cpp) --------------------------------------------------
    // Byte `index` (0 to 15, in file order) of a label.
    static std::uint8_t Label_Byte(const Unsigned128& label, unsigned index);
    // The "ChromaSubsampling" info from the two subsampling factors.
    static void Fill_Chroma_Subsampling(Descriptor& descriptor);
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
    // The number and times of the last element delivered, as it was delivered (before
    // they moved on to the next edit unit): an essence met for the first time in the
    // same content package starts from them. None after a position reset.
    bool Last_Element_Known = false;
    std::uint64_t Last_Element_Number = All_Ones;
    QuorvintaLib::Frame_Info Last_Element_Times;
    double Start_Delay = 0;                            // seconds
    std::uint64_t Cbr_Bytes_Per_Unit = 0;
    bool Duration_Detected = false;
    // The growing-file check: the bytes given when it last looked, and whether it found
    // the header closed (it then looks no more).
    std::uint64_t Growing_Checked_At = All_Ones;
    std::set<std::uint64_t> Previous_Links_Followed;   // the tail walk's jumps to Previous_Partition
    bool Growing_Header_Closed = false;
    double Demux_Rate = 0;
    std::uint32_t* Buffer_Size_Hint = nullptr;         // the caller's block size wish
    Unsigned128 Container_Ul;
    // Bytes of the body elements read (keys, lengths and values) and of the essence
    // values among them: what the container spends beside its streams.
    std::uint64_t Body_Bytes_Read = 0;
    std::uint64_t Essence_Bytes_Read = 0;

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

    // Essences.
    bool Element_Numbers_From_One = true;              // every element number seen is at least 1
    Parser_Ptr Shared_Ancillary;                       // the ancillary parser of every ancillary essence
    bool Ancillary_Seen = false;
    std::uint32_t Essence_Track_Number = 0;            // key bytes 12-15 of the essence being read
    std::uint32_t Nesting_Depth = 0;                   // 0 for a File_Mxf that is not a system item's

    // Stream building.
    std::unique_ptr<File__Linked_Files> ReferenceFiles; // the files the locators name; none yet
    bool References_Pending = false;                   // later conclusions step the referenced files
    bool Streams_Built = false;
    std::uint32_t Duplicate_LinkedTrackID_Count = 0;
    // Look-ups of one walk, built when it starts: the first descriptor of each
    // LinkedTrackID, the frameworks of each TrackID, the sequences that hold each
    // component and the tracks of each sequence, the components by the first half of
    // their source package UMID; and the packages and descriptors already filled (a
    // record listed twice, or a descriptor among its own sub-descriptors, is filled
    // once; sub-descriptors nest this deep at most).
    static constexpr std::uint32_t Maximum_Descriptor_Depth = 8;
    std::uint32_t Descriptor_Depth = 0;
    std::map<std::uint32_t, Unsigned128> Walk_Descriptor_By_Link;
    std::map<std::uint32_t, Framework_List> Walk_Frameworks_By_Track;
    std::map<Unsigned128, std::vector<Unsigned128>> Walk_Sequences_Of_Component;
    std::map<Unsigned128, std::vector<Unsigned128>> Walk_Tracks_Of_Sequence;
    std::multimap<Unsigned128, Unsigned128> Walk_Clips_By_Package;
    std::set<Unsigned128> Walk_Packages_Filled;
    std::set<Unsigned128> Walk_Descriptors_Filled;

    // Whether index positions count the system item of each content package: decided once
    // per file, from the distance between the first two system items against the index's
    // first edit unit. 0 not decided, 1 they count it, 2 they leave it out.
    std::uint8_t Index_Counts_System_Item = 0;
    std::uint64_t System_Item_Starts[2] = {All_Ones, All_Ones};
    std::uint32_t System_Item_Partition = 0;
    // Sums over the partitions and index segments for the positions of every element,
    // rebuilt when those records change: each reader that changes them moves its
    // generation on.
    std::uint64_t Partition_Generation = 0;
    std::uint64_t Index_Generation = 0;
    std::vector<std::uint64_t> Metadata_Prefix;        // bytes of the partitions before each
    std::uint64_t Metadata_Prefix_Generation = All_Ones;
    // Per index segment, the first entry whose order is broken (the entries' size when
    // none is).
    std::vector<std::size_t> Entry_Order_Limit;
    std::vector<std::uint64_t> Entry_Segment_First;    // while every segment starts after the one before
    bool Entry_Segments_Rise = false;
    std::uint64_t Entry_Order_Key[3] = {All_Ones, All_Ones, All_Ones};
    // Constant-size segments: per segment, the bytes of the segments before it and the
    // end of its own, and its first edit unit.
    std::vector<std::uint64_t> Segment_Before[2];      // [1]: with the system items
    std::vector<std::uint64_t> Segment_End[2];
    std::vector<std::uint64_t> Segment_Units_Before;
    std::size_t Segment_First_Empty = 0;               // the first of zero duration
    std::uint64_t Segment_Sums_Key[2] = {All_Ones, All_Ones};
};

// ---- Label names (File_Mxf_Labels.cpp) ---------------------------------------------------
// Constant texts, empty for a label these tables do not name.
const char* Mxf_OperationalPattern_Name(const OrnLib::Unsigned128& label);
const char* Mxf_EssenceContainer_Name(const OrnLib::Unsigned128& label);
// By bytes 13, 14 and 15 of an essence container label.
const char* Mxf_EssenceContainer_Wrapping(std::uint8_t byte13, std::uint8_t byte14, std::uint8_t byte15);
const char* Mxf_EssenceCompression_Name(const OrnLib::Unsigned128& label);
const char* Mxf_EssenceCompression_Version(const OrnLib::Unsigned128& label);

} // namespace QuorvintaLib
