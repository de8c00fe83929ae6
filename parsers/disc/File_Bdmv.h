// File_Bdmv: Blu-ray disc structures. Two kinds of input:
// - a folder whose name ends in "/BDMV" (the BDMV folder of a disc or of a copy): the
//   disc is one movie, its longest playlist with the streams of the clips it plays, and
//   the marks "BD+" and "BD-Java";
// - one data file of the structure: an index ("INDX"), a movie object file ("MOBJ"), a
//   playlist ("MPLS") or a clip information file ("HDMV").
// The four data files share one frame (all numbers big-endian): the type indicator, a
// four-character version, eight 32-bit block start offsets, then the blocks, each
// starting with its own 32-bit length.
//
// Every file the structure names is analysed in a nested analysis, opened only after its
// name was found in the structure's own folders and the opened file checked to be a
// regular file of the same BDMV folder (Bdmv_Structure_File).
//
// Its parts: the header test, the frame, the index and movie-object blocks
// (File_Bdmv.cpp), the folder analysis (File_Bdmv_Folder.cpp), the playlists
// (File_Bdmv_Playlist.cpp), the clip information (File_Bdmv_Clip.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "framework/File__Analyze.h"
#include "framework/Nested_Analysis.h"

namespace QuorvintaLib {

class File_Bdmv : public File__Analyze {
public:
    File_Bdmv() = default;
    ~File_Bdmv() override;

    bool Check_File_Header() override;
    void On_Raw_Buffer() override;

    // ---- The folder analysis (File_Bdmv_Folder.cpp) -------------------------------------
    void Read_Folder();

    // ---- Index and movie objects (File_Bdmv.cpp) ----------------------------------------
    void Read_AppInfoBDMV();
    void Read_Indexes();
    void Read_Index_Object(std::uint8_t object_type);
    void Read_Index_ExtensionData();
    void Read_Index_IDEX(std::uint64_t tag_start);
    void Read_MovieObjects();

    // ---- Playlists (File_Bdmv_Playlist.cpp) ---------------------------------------------
    void Read_AppInfoPlayList();
    void Read_PlayList();
    void Read_PlayItem();
    void Read_STN_Table();
    // Each creates its stream when the entry is sound; true when it did.
    bool Read_STN_Video_Attributes();
    bool Read_STN_Audio_Attributes();
    bool Read_STN_Text_Attributes();
    void Read_SubPlayItem(std::uint8_t sub_path_type, std::uint16_t index);
    void Read_PlayListMarks();
    void Read_PlayList_ExtensionData();
    void Read_SubPath_Extension();

    // ---- Clip information (File_Bdmv_Clip.cpp) ------------------------------------------
    // `with_stream_file`: the clip's stream file is analysed and merged first. The second
    // ProgramInfo of an extension walks the PID maps and attributes only, so that the
    // stream file is analysed once per clip information file.
    void Read_ProgramInfo(bool with_stream_file = true);
    void Read_Clip_Video_Coding();
    void Read_Clip_Audio_Coding();
    void Read_Clip_Text_Coding();
    void Read_Clip_ExtensionData();

    // ---- Data ---------------------------------------------------------------------------
    std::uint8_t Stream_Coding_Type = 0;
    std::map<std::uint32_t, std::uint8_t> Block_Addresses; // file offset -> block index
    std::uint64_t PlayList_Duration = 0;                   // 45 kHz ticks
    std::uint64_t PlayItem_Duration = 0;                   // 45 kHz ticks
    std::set<WideText> Clips_Opened;

private:
    bool Names_Bdmv_Folder() const;
    void Read_Data_File();
    // The offset moved to `offset` of the current window; past its end the element is
    // distrusted and the offset stands at the end.
    void Move_To(std::uint64_t offset);
    // An ExtensionData block: its entry table (by start; a later entry with the same
    // start replaces an earlier one), then each entry at or after the offset, in
    // ascending start, given to `read` at its first byte with its IDs, its first byte
    // and its length; the offset then moves to the block's end.
    void Walk_ExtensionData(
        const std::function<void(std::uint16_t id1, std::uint16_t id2, std::uint64_t start, std::uint32_t length)>&
            read);
    void Analyse_Stream_File();
    // The attributes clip information and stream tables share: a stream of `kind` for
    // the current coding type with its Format (-1 when none could be made), and the
    // fields the video and audio attribute codes give.
    std::int32_t Create_Coded_Stream(StreamCategory kind);
    void Put_Video_Attributes(std::uint32_t stream, std::uint8_t video_format, std::uint8_t frame_rate);
    void Put_Audio_Attributes(std::uint32_t stream, std::uint8_t presentation, std::uint8_t sampling);
    // The clip information of clip `clip`, analysed as the playlist's option says; null
    // when the option is off, when the clip name is not five digits or when this
    // playlist is not in a PLAYLIST folder.
    std::unique_ptr<Nested_Analysis> Analyse_Clip_Information(const WideText& clip);
    std::uint32_t Type_Indicator = 0;
    std::uint64_t Block_Start = 0; // the current block's first byte (its length field)
};

} // namespace QuorvintaLib
