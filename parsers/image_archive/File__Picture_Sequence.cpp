/*
 * Opens the stream for a picture, as video when the input has several file names, and hands
 * position resets, seeks and frame cutting to the file-sequence functions. A child parser skips
 * detection and gets a bare stream of the single kind. End_Of_File_At treats the files as laid end
 * to end.
 */
#include "parsers/image_archive/File__Picture_Sequence.h"

#include <algorithm>

#include "framework/File__Analyze_Sequences.h"

namespace QuorvintaLib {

void File__Picture_Sequence::On_Position_Reset() { Frame_Info_From_File_Sequence(); }

int File__Picture_Sequence::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t)
{
    if (method > Seek_Frame_Number)
        return -1;
    return Seek_In_File_Sequence(method, value);
}

bool File__Picture_Sequence::Cut_Demux_Frame() { return Cut_Frame_From_File_Sequence(); }

StreamCategory File__Picture_Sequence::Open_Picture_Sequence(StreamCategory single_kind, bool referenced_is_video)
{
    // Runs before the names are counted, so that any it adds are included.
    Detect_File_Sequence(*this);
    const std::size_t names = Config ? Config->File_Names.size() : 0;
    const bool video = names > 1 || (referenced_is_video && Config && Config->Read_IsReferenced());
    const StreamCategory kind = video ? Stream_Video : single_kind;
    const std::int32_t position = Create_Stream(kind);
    // The kind is returned even when no stream was created, so the result doesn't tell failure.
    if (position < 0)
        return kind;
    if (Input_Size != All_Ones)
        Put_Field_Named_U64(kind, std::uint32_t(position), "StreamSize", Input_Size);
    if (kind == Stream_Video)
        Put_Field_Named_U64(kind, std::uint32_t(position), "FrameCount", names);
    return kind;
}

StreamCategory File__Picture_Sequence::Open_Picture_Stream(StreamCategory single_kind, bool referenced_is_video)
{
    if (!Is_Child)
        return Open_Picture_Sequence(single_kind, referenced_is_video);
    Create_Stream(single_kind);
    return single_kind;
}

bool File__Picture_Sequence::Picture_Stream(StreamCategory& kind, std::uint32_t& position) const
{
    // The position is signed, and negative means no stream; both outputs are then left untouched.
    if (Last_Kind == Stream_General || Last_Kind >= Stream_None || Last_Position < 0)
        return false;
    kind = Last_Kind;
    position = std::uint32_t(Last_Position);
    return true;
}

std::uint64_t File__Picture_Sequence::End_Of_File_At(std::uint64_t position) const
{
    if (Config && Config->File_Names.size() > 1) {
        std::uint64_t end = 0;
        for (std::uint64_t size : Config->File_Sizes) {
            end = Sat_Add(end, size);
            // Strict, so a boundary belongs to the next file: with sizes 100 and 50, position 99
            // gives 100 and position 100 gives 150.
            if (position < end)
                return std::min(end, Input_Size);
        }
    }
    return Input_Size;
}

} // namespace QuorvintaLib
