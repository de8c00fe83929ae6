// File_Mk: Matroska and WebM (RFC 8794 EBML, RFC 9559 Matroska). The element tree is
// walked by the framework's element pass; the tree itself is data (File_Mk_Tree.cpp).
// Only the headers, a first stretch of clusters and what the SeekHead points to after
// them are read: the parse leaves the clusters as soon as every track has what it needs.
//
// Files: File_Mk.cpp (element header, value readers, recognition), File_Mk_Tree.cpp
// (the element tree), File_Mk_Segment.cpp (segment information, seek head, tags,
// chapters, attachments), File_Mk_Tracks.cpp and File_Mk_Codec_Private.cpp (track
// entries, codec setup, codec private data), File_Mk_Blocks.cpp (clusters, blocks,
// lacing), File_Mk_Fill.cpp (the stream fill at the end).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"
#include "parsers/containers/Mk_Codec_Makers.h"

namespace QuorvintaLib {

struct Mk_TrackRecord {
    std::vector<std::uint64_t> Timestamps;        // ticks of the first blocks, at most 41
    std::uint64_t First_Timestamp = All_Ones;
    std::unique_ptr<File__Analyze> Parser;
    Mk_Codec Codec = Mk_Codec::Count;             // the maker row of Parser
    StreamCategory Stream_Kind = Stream_None;
    std::int32_t Stream_Pos = 0;
    std::uint32_t Block_Count = 0;
    std::uint32_t Avg_Bytes_Per_Sec = 0;
    float Display_Aspect = 0;
    double Frame_Rate = 0;
    bool Wants_Frames = false;
    bool Wants_Timestamps = false;
    bool Wants_First_Timestamp = false;
    bool Flag_Default = true;
    bool Flag_Forced = false;
    std::uint64_t Compression = All_Ones;         // ContentCompAlgo; all ones: unset
    std::vector<std::uint8_t> Strip_Header;       // ContentCompSettings
    std::uint64_t Default_Duration = 0;           // ns
    std::map<std::uint64_t, std::uint64_t> Durations; // blocks per BlockDuration value

    bool Wants_Anything() const { return Wants_Frames || Wants_Timestamps || Wants_First_Timestamp; }
};

struct Mk_ChapterDisplay {
    WideText Language;
    WideText Text;
};

struct Mk_ChapterAtom {
    std::uint64_t Start_Time = All_Ones; // ns
    std::vector<Mk_ChapterDisplay> Displays;
};

using Mk_Edition = std::vector<Mk_ChapterAtom>;

class File_Mk : public File__Analyze {
public:
    File_Mk();
    ~File_Mk() override;

    // ---- Framework operations ------------------------------------------------------------
    void On_Conclude() override;
    void On_Position_Reset() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // ---- Value readers (each reads the whole current element) ---------------------------
    std::uint64_t Read_Unsigned();
    OrnLib::Unsigned128 Read_Unsigned128();
    double Read_Float();
    WideText Read_Utf8();
    WideText Read_Local_Text();
    void Read_Utf8_Ignored();
    void Skip_Float();
    void Pass_Unsigned() { Pass_Ebml_Unsigned(); }
    void Pass_Local_Text() { Pass_Element_As_Text(); }
    bool Sound() const { return Current_Element_Is_Sound(); }
    // A stream position as the field writers take it (none: all ones).
    static std::uint32_t Position_Of(std::int32_t position) { return position < 0 ? 0xFFFFFFFFu : std::uint32_t(position); }
    static std::uint32_t Position_Of_Track(const Mk_TrackRecord& track) { return Position_Of(track.Stream_Pos); }

    // ---- EBML header ---------------------------------------------------------------------
    void Read_Doc_Type();
    void Read_Doc_Type_Version();
    void Read_Doc_Type_Read_Version();

    // ---- Segment information, seek head, tags, chapters, attachments --------------------
    void Open_Segment();
    void Open_Info_Or_Tracks();
    void Read_Timecode_Scale();
    void Read_Segment_Duration();
    void Read_Date_Utc();
    void Read_Title();
    void Read_Muxing_App();
    void Read_Writing_App();
    void Read_Segment_Uid();
    void Open_Seek_Head();
    void Read_Seek_Position();
    void Skip_Whole_List();
    void Open_Tags();
    void Open_Tag();
    void Read_Tag_Track_Uid();
    void Read_Tag_Name();
    void Read_Tag_String();
    void Open_Edition();
    void Open_Chapter_Atom();
    void Open_Chapter_Display();
    void Read_Chapter_Time_Start();
    void Read_Chap_String();
    void Read_Chap_Language();
    void Open_Attached_File();
    void Read_File_Data();
    void Read_File_Description();
    void Write_Chapters();
    void Write_Attachments();

    // ---- Tracks ---------------------------------------------------------------------------
    Mk_TrackRecord& Current_Track() { return Tracks[Track_Number]; }
    void Open_Track_Entry();
    void Read_Track_Number();
    void Read_Track_Type();
    void Read_Track_Uid();
    void Read_Flag_Default();
    void Read_Flag_Forced();
    void Read_Default_Duration();
    void Read_Name();
    void Read_Language();
    void Read_Codec_Id();
    void Read_Codec_Private();
    void Open_Video();
    void Read_Pixel_Width();
    void Read_Pixel_Height();
    void Read_Display_Width();
    void Read_Display_Height();
    void Read_Stereo_Mode();
    void Read_Frame_Rate();
    void Read_Sampling_Frequency();
    void Read_Output_Sampling_Frequency();
    void Read_Channels();
    void Read_Bit_Depth();
    void Open_Content_Compression();
    void Read_Content_Comp_Algo();
    void Read_Content_Comp_Settings();
    void Setup_Codec();
    void Setup_Aac_Profile();
    void Replay_Codec_Private();
    void Read_Wave_Format();
    void Read_Wave_Format_Extensible();
    void Read_Bitmap_Info();

    // ---- Clusters and blocks --------------------------------------------------------------
    void Open_Cluster();
    // The container's frames are delivered and the whole file is read: every frame of
    // every track with a parser is delivered, not only those its parser is fed.
    bool Delivers_Every_Frame() const;
    void Read_Cluster_Timecode();
    void Open_Block_Group();
    void Read_Block();
    void Read_Block_Duration();
    void Leave_Clusters();
    // Frame sizes of a block (one when not laced); false when the list does not fit.
    bool Read_Lace_Sizes(std::uint8_t lacing, std::vector<std::uint64_t>& sizes);
    void Feed_Frames(std::uint64_t track_number, Mk_TrackRecord& track, std::uint64_t block_time);

    // ---- Fill -----------------------------------------------------------------------------
    void Fill_Track(Mk_TrackRecord& track);
    void Fill_Aspect(const Mk_TrackRecord& track);
    void Fill_Frame_Rate(const Mk_TrackRecord& track);
    void Fill_Delay(const Mk_TrackRecord& track);
    void Fill_Merge(Mk_TrackRecord& track);

    // ---- State ----------------------------------------------------------------------------
    std::map<std::uint64_t, Mk_TrackRecord> Tracks;
    std::int32_t Tracks_Wanted = 0;
    std::vector<std::uint8_t> Pending_Codec_Private;
    bool Has_Pending_Codec_Private = false;
    WideText Codec_Id;
    CodecIdFamily Codec_Id_Family = CodecId_Matroska;
    std::uint64_t Track_Type = All_Ones;
    std::vector<WideText> Attachments;
    std::uint64_t Doc_Type_Version = 0;
    std::uint64_t Timecode_Scale = 1000000;
    double Segment_Duration = 0;
    std::uint64_t Track_Number = All_Ones;
    std::uint64_t Display_Width = 0;
    std::uint64_t Display_Height = 0;
    std::uint32_t Avg_Bytes_Per_Sec = 0;
    std::uint64_t Cluster_Timecode = 0;
    bool Clusters_Reached = false;
    std::vector<Mk_Edition> Editions;
    std::uint32_t Edition_Index = 0;
    std::uint32_t Atom_Index = 0;
    std::uint32_t Display_Index = 0;
    std::uint64_t Segment_Data_Start = 0;
    std::uint64_t Segment_End = All_Ones;
    std::vector<std::uint64_t> Seek_Positions;
    std::uint64_t Tag_Track_Uid = All_Ones;
    std::vector<WideText> Tag_Names;
    std::uint64_t Block_Duration = All_Ones;
    std::uint64_t Block_Group_Track = All_Ones;
    std::uint64_t Zero_Scan = 0; // bytes of a zero run already scanned (the pseudo element)
    // Where the element being read starts, where the first Cluster starts, and the
    // element level of the Segment: a seek to the start goes back to the first Cluster.
    std::uint64_t Element_Start = 0;
    std::uint64_t First_Cluster = All_Ones;
    std::uint32_t Segment_Level = 0;
    // Held-back buffer limit once the format is known.
    static constexpr std::uint64_t Recognised_Hold_Limit = 0x800000;
};

} // namespace QuorvintaLib
