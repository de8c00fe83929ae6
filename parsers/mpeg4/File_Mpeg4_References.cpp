// File_Mpeg4: the media files that tracks reference (a QuickTime reference movie: a data
// reference alias, or a resource item naming the file). Each becomes an entry of the
// referenced-files helper, which resolves the name through its one gate (relative names
// under the movie's folder, regular files only, no URL unless allowed, no cycle), opens
// it and merges its streams into the track's; the track's sync samples give the entry
// a frame index for seeking.
#include "parsers/mpeg4/File_Mpeg4.h"

#include "parsers/disc/File__Linked_Files.h"

namespace QuorvintaLib {

void File_Mpeg4::Add_Referenced_Files()
{
    for (auto& [id, track] : Tracks) {
        if (track.File_Name.empty() || !Config)
            continue;
        if (!ReferenceFiles)
            ReferenceFiles = std::make_unique<File__Linked_Files>(*this, *Config);
        Linked_File_Entry entry;
        entry.File_Names.push_back(track.File_Name);
        if (track.StreamKind < Stream_None) {
            entry.Stream_Kind = std::int32_t(track.StreamKind);
            entry.Stream_Pos = track.StreamPos;
        }
        const WideText stream_id = Track_Field(track, "ID");
        if (!stream_id.empty())
            entry.Id = stream_id.Parse_U64();
        if (track.StreamKind == Stream_Video)
            entry.Frame_Rate = Track_Field(track, "FrameRate").Parse_F64();

        // The sync samples as seek points: the offset of each, with the decoding time the
        // sample reading would give it.
        const std::uint64_t delay = std::uint64_t(std::max<std::int64_t>(TimeCode_Delay, 0));
        for (std::uint64_t sync : track.stss) {
            const std::uint64_t offset = Offset_Of_Sample(track, sync);
            if (offset == All_Ones)
                continue;
            Frame_Index_Entry point;
            point.StreamOffset = offset;
            point.FrameNumber = sync;
            for (const Mpeg4_Stts_Duration& range : track.stts_Durations)
                if (range.Pos_Begin <= sync && sync < range.Pos_End && track.mdhd_TimeScale != 0) {
                    point.Dts = Mpeg4_Decode_Time(range, sync, track.mdhd_TimeScale, delay);
                    break;
                }
            entry.Index.Add_Entry(point);
        }
        ReferenceFiles->Entry_List.push_back(std::move(entry));
    }
}

} // namespace QuorvintaLib
