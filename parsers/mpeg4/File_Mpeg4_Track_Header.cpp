// File_Mpeg4: the track header (ISO/IEC 14496-12 8.3.2), the QuickTime track apertures
// and the track references (8.3.3), of which the time-code reference is kept.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <cmath>
#include <cstdint>

#include "config/Options_PerFile.h"

namespace QuorvintaLib {

namespace {

// Half up, as the other durations; saturating where a 64-bit duration overflows.
std::int64_t Milliseconds(std::uint64_t duration, std::uint32_t time_scale)
{
    const long double ms = static_cast<long double>(duration) * 1000 / time_scale;
    const long double whole = std::floor(ms);
    long double rounded = ms - whole >= 0.5L ? whole + 1 : whole;
    if (rounded >= 9223372036854775807.0L)
        return INT64_MAX;
    return std::int64_t(rounded);
}

} // namespace

void File_Mpeg4::Read_Track_Header()
{
    std::uint8_t version;
    std::uint32_t flags, track_id, reserved32;
    std::uint64_t creation, modification, duration;
    Take_U8(version);
    Take_U24_BE(flags);
    Take_Versioned(version, creation);
    Take_Versioned(version, modification);
    Take_U32_BE(track_id);
    moov_trak_tkhd_TrackID = track_id;
    Take_U32_BE(reserved32);
    Take_Versioned(version, duration);
    std::uint64_t reserved64;
    std::uint16_t layer, alternate_group, volume, reserved16;
    Take_U64_BE(reserved64);
    Take_U16_BE(layer);
    Take_U16_BE(alternate_group);
    Take_U16_BE(volume);
    Take_U16_BE(reserved16);
    // The transformation: a, b, u, c, d, v, x, y, w; u, v and w are 2.30, the others 16.16.
    float matrix[9];
    for (int i = 0; i < 9; ++i)
        Take_Fixed_32(i % 3 == 2 ? 2 : 16, matrix[i]);
    const float a = matrix[0], b = matrix[1], d = matrix[4];
    Take_Fixed_32(16, tkhd_Width);
    Take_Fixed_32(16, tkhd_Height);
    if (!Current_Element_Is_Sound())
        return;

    // Atoms of the track read before its header were filed under no track ID.
    const auto provisional = Tracks.find(No_Track);
    if (provisional != Tracks.end() && track_id != No_Track) {
        const bool current = Current_Track == &provisional->second;
        Mpeg4_Track& track = Tracks[track_id];
        track = std::move(provisional->second);
        Tracks.erase(provisional);
        if (current)
            Current_Track = &track;
    }

    const StreamCategory kind = StreamCategory(Last_Kind);
    const std::uint32_t position = Last_Stream_Position();
    if (mvhd_TimeScale != 0)
        Put_Duration(kind, position, Milliseconds(duration, mvhd_TimeScale), false);
    WideText date;
    Put_Field_Named(kind, position, "Encoded_Date", date.Format_Date_S1904(creation));
    Put_Field_Named(kind, position, "Tagged_Date", date.Format_Date_S1904(modification));
    Put_Field_Named(kind, position, "ID", WideText::Text_Of_U32(track_id), true);

    Tracks[track_id].tkhd_Duration = duration;
    if (d * tkhd_Height != 0)
        tkhd_DisplayAspectRatio = (a * tkhd_Width) / (d * tkhd_Height);
    // In degrees, with the constant writers of this value use.
    const float angle = float(std::atan2(double(b), double(a)));
    float rotation = float(double(angle) * 180 / 3.14159);
    if (rotation < 0)
        rotation = float(rotation + 360.0);
    tkhd_Rotation = rotation;

    // A nested parser names its tracks in the stream ids only when it has several.
    if (Level_Count > 1 && Config && Config->Read_ID_OnlyRoot())
        Level_Id_Digits[Level_Count - 1] = Tracks.size() > 1 ? 8 : 0;
}

void File_Mpeg4::Read_Track_Aperture()
{
    std::uint8_t version;
    std::uint32_t flags, width, height;
    Take_U8(version);
    Take_U24_BE(flags);
    Take_U32_BE(width);
    Take_U32_BE(height);
}

void File_Mpeg4::Read_Track_Reference_Ids()
{
    while (Element_Cursor <= Element_Length && Element_Length - Element_Cursor >= 4) {
        std::uint32_t track_id;
        Take_U32_BE(track_id);
    }
}

void File_Mpeg4::Read_TimeCode_Reference()
{
    std::uint32_t track_id;
    Take_U32_BE(track_id);
    if (Current_Element_Is_Sound())
        Track_Of_Header().TimeCode_TrackID = track_id;
    // Further IDs are passed with the rest of the atom.
}

} // namespace QuorvintaLib
