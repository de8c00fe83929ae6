// File_Mpeg4: ISO base media files (ISO/IEC 14496-12: MP4, 3GP, Motion JPEG 2000) and
// QuickTime movies.
//
// The parser walks the atom tree (File_Mpeg4_Dispatch.cpp holds the tree as data) and
// fills one Mpeg4_Track per track from the movie, track, media and sample-table atoms;
// each track gets its stream at its handler atom. The sample tables are kept for the
// reading of the samples after the atom pass, which lists every sample in mdat_Pos and
// walks that list instead of the atoms (the element header's sample mode).
//
// Files: File_Mpeg4.cpp (state, element header, position reset), File_Mpeg4_Dispatch.cpp,
// File_Mpeg4_File.cpp (file-level atoms), File_Mpeg4_Movie.cpp (movie atoms and the
// compressed movie), File_Mpeg4_Track.cpp (track, edit list, handler, media header),
// File_Mpeg4_Track_Header.cpp (track header, apertures, references),
// File_Mpeg4_Sample_Table.cpp, File_Mpeg4_Minf.cpp (the minf atoms: media headers and
// data references), File_Mpeg4_Sample_Entry.cpp (the sample description, sound entries and the
// hand-off of elementary stream descriptors), File_Mpeg4_Visual_Entry.cpp,
// File_Mpeg4_Text_Entry.cpp (text, caption and time-code entries),
// File_Mpeg4_Sound_Children.cpp and File_Mpeg4_Visual_Children.cpp (the atoms inside
// sample entries), File_Mpeg4_Meta.cpp (metadata atoms), File_Mpeg4_User_Data.cpp (user
// data and the top-level side atoms), File_Mpeg4_Fragment.cpp (movie fragments),
// File_Mpeg4_Sample_Map.cpp (the list of samples and the return to them),
// File_Mpeg4_Media_Data.cpp (the media data atom and the delivery of each sample),
// File_Mpeg4_Seek.cpp, File_Mpeg4_Finish.cpp (the finish: flow and timing),
// File_Mpeg4_Finish_Parsers.cpp (track parsers, time codes, corrections),
// File_Mpeg4_References.cpp (referenced media files), File_Mpeg4_Commercial.cpp, and
// File_Mpeg4_Names.* (vendor, language and metadata-field tables). The codec parsers a
// track gets are made through Mpeg4_Codec_Makers.h.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/File__Analyze.h"
#include "parsers/mpeg4/Mpeg4_Track.h"

namespace QuorvintaLib {

class File_Mpeg4_Descriptors;
class File__Linked_Files;
struct Mpeg4_Codec_Settings;

// A WAVEFORMATEX (little-endian), as QuickTime sound entries carry it.
struct Mpeg4_Wave_Format {
    std::uint16_t Tag = 0;
    std::uint16_t Channels = 0;
    std::uint32_t Samples_Per_Second = 0;
    std::uint32_t Bytes_Per_Second = 0;
    std::uint16_t Block_Align = 0;
    std::uint16_t Bits = 0;
};

// A four-character code as the big-endian 32-bit number atoms and brands are handled as.
constexpr std::uint32_t Code4(const char (&c)[5])
{
    return std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16
           | std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint32_t(std::uint8_t(c[3]));
}

class File_Mpeg4 : public File__Analyze {
public:
    File_Mpeg4();
    ~File_Mpeg4() override;

    // ---- Framework operations ------------------------------------------------------------
    void On_Position_Reset() override;
    void On_Format_Confirmed() override;
    void On_Conclude() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Return_After_End() override;

    // ---- Element header (File_Mpeg4.cpp) -------------------------------------------------
    void Read_Atom_Header();
    // A container cut at its parent's end ends before a child that its own rows of the
    // atom tree do not list and its parent's do; false while that child's code is not
    // in the buffer yet.
    bool End_Cut_Container();
    // Whether `code` is listed among the children of the current container's parent and
    // not among its own (File_Mpeg4_Dispatch.cpp).
    bool Child_Belongs_To_Parent(std::uint32_t code) const;
    void Read_Sample_Header();
    // Moves mdat_Pos_Current past the entries the running pass does not read.
    void Skip_Sample_Positions();
    void Widen_Sample_Reads();

    // ---- Readers of the full-atom fields (File_Mpeg4.cpp) ------------------------------
    // A time or duration of a header: 64 bits when the atom's version is not 0, else 32.
    void Take_Versioned(std::uint8_t version, std::uint64_t& out);
    // The version and flags of a table atom and its entry count; false when cut short.
    bool Take_Table_Header(std::uint32_t& count);

    // ---- Dispatch helpers (File_Mpeg4_Dispatch.cpp) ------------------------------------
    // The content of a container atom is not read: the framework passes the whole atom.
    void Pass_Container();
    void Pass_Skip_Atom();
    void Skip_Atom();
    void Enter_Track_Fragment();
    void Enter_Sample_Table();
    void Enter_Compressed_Movie();
    void Read_Compressor_Name();
    void Read_Compressed_Movie_Data();
    // Raises the held-back-buffer limit so that a large table can be read whole.
    void Raise_Hold_Limit();

    // ---- File-level atoms (File_Mpeg4_File.cpp) ----------------------------------------
    void Read_File_Type();
    void Read_Free();
    void Read_Image_Data();
    void Read_Jpeg2000_Codestream();
    void Read_Jpeg2000_Header();
    void Read_Jpeg2000_Colour();
    void Read_Jpeg2000_Image_Header();
    void Read_Caption_Data();
    // Hands the frame information of this parser to a track parser before a feed.
    void Copy_Frame_Info_To(File__Analyze& child) const;

    // ---- Media data and samples (File_Mpeg4_Media_Data.cpp) ----------------------------
    void Read_Media_Data();
    void Read_Sample();
    void Go_To_Next_Sample();
    // The key-frame mark of sample `number` of a track.
    static bool Is_Sync_Sample(Mpeg4_Track& track, std::uint64_t number);
    // The time-code start, from the first sample of a time-code track that another
    // track references.
    void Take_TimeCode_Delay(std::uint32_t track_id, Mpeg4_Track& track);

    // ---- The list of samples (File_Mpeg4_Sample_Map.cpp) -------------------------------
    void Rescale_Ima_Tracks();
    void Release_Lone_Channel_Groups();
    void Build_Sample_Positions();
    void List_Track_Samples(std::uint32_t track_id, Mpeg4_Track& track);
    // Closes every element level, opens one and jumps to a listed sample.
    void Start_Sample_Pass(std::map<std::uint64_t, Mpeg4_Sample_Position>::iterator entry);

    // ---- Movie fragments (File_Mpeg4_Fragment.cpp) --------------------------------------
    void Read_Movie_Extends_Header();
    void Read_Track_Extends();
    void Read_Movie_Fragment();
    void Read_Track_Fragment_Header();
    void Read_Track_Fragment_Decode_Time();
    void Read_Track_Fragment_Run();
    // The movie's common sample size, as one size per sample: fragment runs follow it.
    void List_Common_Sample_Sizes(Mpeg4_Track& track, bool every_size);
    // Enters fragment sample `number` of a track in its sync-sample table; `sized` of the
    // samples before it have a size.
    static void Note_Fragment_Sample_Sync(Mpeg4_Track& track, std::uint64_t number, std::uint64_t sized, bool sync);
    void Read_Fragment_Sample_Dependency();
    void Read_Fragment_Random_Access();

    // ---- Metadata (File_Mpeg4_Meta.cpp) ---------------------------------------------------
    void Enter_Movie_Meta();
    void Enter_Item_List();
    void Read_Meta_Handler();
    void Read_Meta_Keys();
    void Read_Meta_Key();
    void Read_Meta_Item();
    void Read_Meta_Item_Data();
    void Read_Meta_Bxml();
    void Read_Meta_Xml();
    // The value of a "data" atom as its type says; false when the item wrote its own
    // fields (or nothing) and no value is left to write.
    bool Take_Meta_Value(std::uint32_t item, WideText& value);
    void Put_Meta_Value(std::uint32_t item, WideText value);
    void Put_Cover(const std::uint8_t* bytes, std::uint64_t length);

    // ---- User data and side atoms (File_Mpeg4_User_Data.cpp) -----------------------------
    void Read_Chapter_List();
    void Read_Classification();
    void Read_Keywords();
    void Read_Rating();
    void Read_Recording_Year();
    void Read_Location();
    void Read_Id3_Tag();
    void Read_DcMD_Cmbo();
    void Read_Print_To_Video();
    void Read_User_Meta();
    void Read_Meta_Item_Mean();
    void Read_Meta_Item_Name();
    void Read_User_Data_Item();
    void Read_Package();
    void Read_Preview();
    void Read_Red_Header();
    void Read_Red_Audio();
    void Read_Red_Video();
    void Pass_Whole_Atom();
    void Pass_Atom_As_Text();
    // A text of the rest of the atom: UTF-16 big-endian behind FE FF, else UTF-8.
    void Take_Marked_Text(std::uint64_t length, WideText& out);
    void Read_QuickTime_Text_Item(const std::string& name);

    // ---- Seeking (File_Mpeg4_Seek.cpp) -------------------------------------------------
    // The answer to a seek (methods 0 to 3) once the samples are listed, and with the
    // answer 1 the offset the reading goes on from: the sync sample at or before the
    // asked one of the reference track, or the input's end past the media data.
    // `listed`: only a listed sample can be read from once the samples are listed (off:
    // the tables alone place the target).
    int Seek_Target(std::uint64_t method, std::uint64_t value, std::uint64_t& target, bool listed = true) const;
    // The same for sample `sample` of track `track_id`: 2 when it is not listed.
    int Seek_Target_Of_Sample(std::uint32_t track_id, const Mpeg4_Track& track, std::uint64_t sample,
                              std::uint64_t& target, bool listed = true) const;
    // Whether a time or a frame lies past the reference track's end by the tables of a
    // second, measuring analysis of the same input (a seek asked before this parser has
    // read them); false when that analysis cannot tell.
    bool Past_The_End_By_Measure(std::uint64_t method, std::uint64_t value) const;
    // The first video track, else the first sound track; null when there is none.
    const Mpeg4_Track* Seek_Reference_Track(std::uint32_t* track_id = nullptr) const;
    // Points the sample reading at the listed sample at or before `target`, and every
    // track's next sample number at its first sample at or after it.
    void Aim_Samples_At(std::uint64_t target);
    // Sample-table arithmetic; all ones where the tables do not reach.
    // The index of the chunk holding sample `sample` (and the number of its first sample).
    static std::uint64_t Chunk_Of_Sample(const Mpeg4_Track& track, std::uint64_t sample,
                                         std::uint64_t* first_sample = nullptr);
    static std::uint64_t Size_Of_Sample(const Mpeg4_Track& track, std::uint64_t sample);
    // The file offset of a sample: its chunk's plus the sizes of the samples before it there.
    static std::uint64_t Offset_Of_Sample(const Mpeg4_Track& track, std::uint64_t sample);
    // The last sample that starts at or before `offset`.
    static std::uint64_t Sample_At_Offset(const Mpeg4_Track& track, std::uint64_t offset);
    // The first sample that starts at or after `offset`.
    static std::uint64_t First_Sample_From(const Mpeg4_Track& track, std::uint64_t offset);
    // The last sync sample at or before `sample` (the sample itself without a table).
    static std::uint64_t Sync_Sample_At_Or_Before(const Mpeg4_Track& track, std::uint64_t sample);

    // ---- The finish (File_Mpeg4_Finish.cpp, _Finish_Parsers.cpp, _References.cpp,
    // _Commercial.cpp) ----------------------------------------------------------------------
    void Conclude_Caption_Tracks();
    void Finish_Track_Timing(Mpeg4_Track& track);
    void Finish_Edit_Delay(Mpeg4_Track& track);
    void Finish_Movie_Duration();
    void Finish_Media_Timing(Mpeg4_Track& track);
    void Finish_Frame_Rate(Mpeg4_Track& track);
    void Associate_TimeCode(std::uint32_t track_id);
    void Merge_Track_Parser(Mpeg4_Track& track);
    void Merge_Grouped_Streams(Mpeg4_Track& track, File__Analyze& parser);
    void Split_Streams_Carried_In_Video(Mpeg4_Track& track, File__Analyze& parser);
    void Correct_Picture_And_Sound(Mpeg4_Track& track);
    void Finish_After_Tracks();
    void Add_Referenced_Files();
    void Fill_Commercial_Names();
    // A field of the track's stream, written only when its kind has that field.
    void Put_Track_Field(const Mpeg4_Track& track, const char* name, const WideText& value, bool replace);
    WideText Track_Field(const Mpeg4_Track& track, const char* name) const;

    // ---- Movie atoms (File_Mpeg4_Movie.cpp) ---------------------------------------------
    void Read_Movie();
    void Read_Compressed_Movie();
    void Parse_Decompressed_Movie(const std::uint8_t* bytes, std::uint64_t length);
    void Read_Movie_Header();
    void Read_Colour_Table();
    void Read_Initial_Object_Descriptor();

    // ---- Track atoms (File_Mpeg4_Track.cpp) ---------------------------------------------
    void Read_Track();
    void Read_Edit_List();
    void Read_Handler();
    void Read_Media_Header();
    void Read_Input_Map_Entry();
    void Read_Input_Map_Type();
    void Read_Reference_Url_Alias();
    void Put_Duration(StreamCategory kind, std::uint32_t position, std::int64_t milliseconds, bool replace);

    // ---- Track header, apertures, references (File_Mpeg4_Track_Header.cpp) -------------
    void Read_Track_Header();
    void Read_Track_Aperture();
    void Read_Track_Reference_Ids();
    void Read_TimeCode_Reference();

    // ---- Sample tables (File_Mpeg4_Sample_Table.cpp) -------------------------------------
    void Read_Chunk_Offsets();
    void Read_Chunk_Offsets_64();
    void Read_Chunk_Offset_Table(unsigned width);
    void Read_Sample_To_Chunk();
    void Read_Sample_Sizes();
    void Find_Sample_Multiplier(Mpeg4_Track& track, std::uint32_t sample_size, std::uint32_t count);
    void Read_Time_To_Sample();
    void Add_Time_To_Sample_Entry(std::uint32_t index, std::uint32_t sample_count, std::uint32_t sample_duration,
                                  std::uint32_t entry_count);
    void Read_Sync_Samples();
    void Read_Partial_Sync_Samples();
    void Read_Sync_Sample_Table(bool replace);
    void Read_Composition_Offsets();
    void Read_Degradation_Priorities();
    void Read_Shadow_Sync();

    // ---- minf atoms (File_Mpeg4_Minf.cpp) -------------------------------------------------
    void Read_Video_Media_Header();
    void Read_Sound_Media_Header();
    void Read_Hint_Media_Header();
    void Read_Null_Media_Header();
    void Read_Base_Media_Info();
    void Read_TimeCode_Media_Header();
    void Read_TimeCode_Media_Info();
    void Read_Data_Reference_Url();
    void Read_Data_Reference_Alias();
    void Read_Version_Flags_Value();

    // ---- Sample description and sound entries (File_Mpeg4_Sample_Entry.cpp) ------------
    void Read_Sample_Description();
    void Read_Sample_Entry();
    void Read_Sound_Sample_Entry();
    void Read_Other_Sample_Entry();
    // Hands the rest of the element to a descriptor parser; its stream is merged into
    // the current one and its codec parser becomes the track's.
    void Read_Elementary_Stream_Descriptor();
    // Feeds the rest of the element to a descriptor parser and concludes it; its codec
    // parser is handed over.
    std::unique_ptr<File__Analyze> Parse_Descriptors(File_Mpeg4_Descriptors& descriptors);

    // ---- Video entries (File_Mpeg4_Visual_Entry.cpp) -------------------------------------
    void Read_Visual_Sample_Entry();

    // ---- Text, caption and time-code entries (File_Mpeg4_Text_Entry.cpp) ---------------
    void Read_Text_Sample_Entry();
    void Read_Timed_Text_Sample_Entry();
    void Read_Font_Table();
    void Read_TimeCode_Sample_Entry();
    void Read_TimeCode_Name();
    void Read_Caption_Sample_Entry();

    // ---- Children of sound entries (File_Mpeg4_Sound_Children.cpp) ---------------------
    void Read_Wave_Endianness();
    void Read_Wave_Frma();
    void Read_Wave_Amr_Config();
    void Read_Wave_Format_Ex();
    void Read_Channel_Layout();
    void Read_Ac3_Config();
    void Read_Eac3_Config();
    void Read_Amr_Config();
    void Read_Alac_Config();
    void Read_Dts_Config();
    void Read_Es_Descriptor();
    void Take_Wave_Format(Mpeg4_Wave_Format& format);
    // An AC-3 parser for the track, fed the configuration atom, unless it has a parser.
    void Feed_Ac3_Config(Mpeg4_Codec_Settings& settings);
    // The encoder library fields of a 3GPP decoder configuration (AMR, H.263).
    void Put_Encoded_Library(std::uint32_t vendor, std::uint8_t version);

    // ---- Children of video entries (File_Mpeg4_Visual_Children.cpp) --------------------
    void Read_Avc_Config();
    void Read_Bit_Rate();
    void Read_Bit_Rate_Box();
    // "BitRate_Maximum" of the current stream, unless it has one.
    void Put_Maximum_Bit_Rate(std::uint32_t maximum);
    void Read_Clean_Aperture();
    void Read_Colour_Info();
    void Read_H263_Config();
    void Read_Field_Info();
    void Read_Global_Header();
    void Read_Pixel_Aspect();
    void Read_Sinf_Frma();
    void Read_Ipmp_Info();
    void Read_Scheme_Type();

    // ---- Track parsers (File_Mpeg4_Sample_Entry.cpp) -----------------------------------
    // Starts a parser of the current track as a child; with `track_id`, the current
    // track's id stands for the element's code, so that the child's stream id is the
    // track id. Samples are then to be read.
    void Start_Track_Parser(File__Analyze& parser, bool track_id = true);
    // A nested File_Mpeg4 one level deeper; null at the nesting limit.
    std::unique_ptr<File__Analyze> Make_Nested_Mpeg4() const;
    // Sends the whole element content as a demux event of the current track.
    void Emit_Track_Event(std::uint8_t payload_kind);
    // Children of a sample entry act for the first entry of the sample description: the
    // count has already passed it.
    bool First_Entry_Child() const { return Sample_Description_Index < 2; }

    // The record of the current track (moov_trak_tkhd_TrackID), made when absent.
    Mpeg4_Track& Track_Of_Header() { return Tracks[moov_trak_tkhd_TrackID]; }
    // Removes a record; Current_Track no longer names it.
    void Erase_Track(std::uint32_t id);
    // The element is sound and the last-created stream is a stream of `kind`.
    bool Last_Stream_Is(StreamCategory kind) const { return Last_Kind == kind && Last_Position >= 0; }
    std::uint32_t Last_Stream_Position() const
    {
        return Last_Position >= 0 ? std::uint32_t(Last_Position) : 0xFFFFFFFF;
    }

    // =====================================================================================
    // State.
    // =====================================================================================
    static constexpr std::uint32_t No_Track = 0xFFFFFFFF;
    // Element id of the bytes the sample mode passes between samples: no track has it.
    static constexpr std::uint64_t Sample_Gap_Id = All_Ones;

    bool mdat_MustParse = false;          // some track needs its samples read
    std::uint32_t cmov_dcom_Compressor = 0;
    std::uint32_t meta_hdlr_Type = 0;
    std::string Freeform_Name;
    std::uint32_t Sample_Description_Index = 0;
    std::uint32_t moov_trak_tkhd_TrackID = No_Track; // key of every Tracks look-up
    float tkhd_Width = 0;
    float tkhd_Height = 0;
    float tkhd_DisplayAspectRatio = 0;
    float tkhd_Rotation = 0;
    std::vector<std::string> meta_Keys;
    std::uint32_t ilst_Key_Index = 0;
    std::uint32_t mvhd_TimeScale = 1;
    std::uint32_t Vendor = 0;             // handler manufacturer; all ones once two disagree
    WideText Vendor_Version;
    std::uint64_t mdat_Start = All_Ones;
    std::uint64_t mdat_End = 0;
    std::uint64_t moov_Position = All_Ones;
    std::uint64_t moof_Position = 0;
    bool trun_Has_DataOffset = true;
    std::uint64_t tfhd_BaseDataOffset = All_Ones;
    std::uint32_t tfhd_DefaultSampleDuration = 0;
    std::uint32_t tfhd_DefaultSampleSize = 0;
    std::uint32_t tfhd_DefaultSampleFlags = 0;
    // Where the last run of the current track fragment ended; all ones before its first.
    std::uint64_t trun_Data_End = All_Ones;
    // Where the last run of the current movie fragment ended, and the base of the runs
    // of the current track fragment.
    std::uint64_t moof_Data_End = All_Ones;
    std::uint64_t traf_Base = 0;
    // What the runs without per-sample sizes have claimed so far: together they cannot
    // hold more bytes than the input (or, of an input of unknown size, a fixed count).
    std::uint64_t Fragment_Default_Bytes = 0;
    std::uint64_t Fragment_Default_Samples = 0;
    std::uint32_t ftyp_MajorBrand = 0;
    bool mdat_Pos_Built = false;
    bool mdat_Pos_Reading = false;        // the element header walks mdat_Pos
    bool IsFragmented = false;
    std::map<std::uint32_t, Mpeg4_Track> Tracks;
    Mpeg4_Track* Current_Track = nullptr; // an entry of Tracks, or none
    std::unique_ptr<File__Linked_Files> ReferenceFiles; // the media files tracks reference
    bool ReferenceFiles_Pending = false;
    std::map<std::uint64_t, Mpeg4_Sample_Position> mdat_Pos;
    std::map<std::uint64_t, Mpeg4_Sample_Position>::iterator mdat_Pos_Current;
    std::vector<std::uint32_t> Priority_TrackIDs;
    bool mdat_Pos_AllTracks = false;
    // A seek asked before the samples were listed, served when their reading starts.
    struct Kept_Seek_Request {
        bool Kept = false;
        std::uint64_t Method = 0;
        std::uint64_t Value = 0;
        std::uint64_t Stream_Id = 0;
    };
    Kept_Seek_Request Kept_Seek;
    // The atom pass reached the end of the input: the tables are what they will be,
    // whether or not samples are listed.
    bool Atom_Pass_Done = false;
    // The first frame of the time code and that as nanoseconds, signed: a time code with
    // negative times may start before zero. Only a positive delay is added to the decoding
    // times delivered.
    std::int64_t TimeCode_FirstFrame = 0;
    std::int64_t TimeCode_Delay = 0;

    // The IMA ADPCM sizes were brought to the bytes stored.
    bool Ima_Rescaled = false;
    // The finish of the tracks ran (a conclusion paused in next-packet mode runs again).
    bool Tracks_Finished = false;
    // The longest track, in movie units, that starts after an empty edit, counted with
    // that edit: the movie lasts at least this long though the track's own duration
    // leaves the edit out.
    std::uint64_t Empty_Edit_Track_End = 0;

    // A compressed movie atom is being parsed from its decompressed bytes: another one
    // met inside is passed over (one level only).
    bool In_Compressed_Movie = false;

    // How many File_Mpeg4 parsers enclose this one (caption tracks and JPEG 2000 entries
    // get a nested one, whose samples may hold a movie again): at the limit no other is
    // made.
    static constexpr std::uint8_t Nesting_Limit = 4;
    std::uint8_t Nesting_Depth = 0;

    // Per element level, the end of an atom cut at its parent's end (0: not cut).
    std::array<std::uint64_t, Element_Stack_Size> Cut_Atom_End{};
};

} // namespace QuorvintaLib
