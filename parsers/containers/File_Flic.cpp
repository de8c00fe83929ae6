/*
 * Walks the fixed header in one pass, branching on the magic because FLI and FLC lay out the
 * middle differently, yet both branches cover 128 bytes. Fields are published only after the walk
 * proves sound and the magic is known. Nothing past the header is read, so rate and duration are
 * computed from header values alone.
 */
#include "parsers/containers/File_Flic.h"

#include <algorithm>

namespace QuorvintaLib {

namespace {

constexpr std::uint16_t Magic_Fli = 0xAF11;
constexpr std::uint16_t Magic_Flc[] = {0xAF12, 0xAF30, 0xAF31, 0xAF44};
// FLI times in 1/70 second.
constexpr std::uint64_t Fli_Ticks_Per_Second = 70;

} // namespace

File_Flic::File_Flic() { Parser_Name = u"FLIC"; }

void File_Flic::Pass_Bounded(std::uint64_t n)
{
    // A cursor already past the end counts as nothing left; the unsigned subtraction would
    // otherwise wrap to a huge count.
    const std::uint64_t left = Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0;
    Pass_Bytes(std::min(n, left));
}

void File_Flic::Read_File_Header()
{
    std::uint16_t magic, frames, width, height, depth;
    std::uint16_t aspect_x = 0, aspect_y = 0;
    std::uint32_t speed;
    Pass_Bytes(4); // file size
    Take_U16_LE(magic);
    Take_U16_LE(frames);
    Take_U16_LE(width);
    Take_U16_LE(height);
    Take_U16_LE(depth);
    Pass_Bytes(2); // flags
    Take_U32_LE(speed);
    const bool fli = magic == Magic_Fli;
    // Either branch moves from byte 20 to byte 42: 22, or 2 + 16 + two 16-bit values.
    if (fli) {
        Pass_Bounded(22);
    } else {
        Pass_Bounded(2);  // reserved
        Pass_Bounded(16); // created, creator, updated, updater
        Take_U16_LE(aspect_x);
        Take_U16_LE(aspect_y);
    }
    Pass_Bounded(14);
    if (fli) {
        Pass_Bounded(72);
    } else {
        Pass_Bounded(24);
        Pass_Bounded(8); // frame-1 and frame-2 offsets
        Pass_Bounded(40);
    }
    if (!Current_Element_Is_Sound())
        return;
    // FLI was matched above, so only the other magics are looked up.
    if (!fli && std::find(std::begin(Magic_Flc), std::end(Magic_Flc), magic) == std::end(Magic_Flc)) {
        Refuse_Format();
        return;
    }

    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"FLIC");
    const auto video = std::uint32_t(Create_Stream(Stream_Video));
    const char16_t* name = fli ? u"FLI" : u"FLC";
    Put_Field_Named(Stream_Video, video, "Format", name);
    Put_Field_Named(Stream_Video, video, "Codec", name);
    // Zero would divide by zero, so rate and duration are then left out.
    if (speed != 0) {
        if (fli) {
            Put_Field_Named_F64(Stream_Video, video, "FrameRate", double(Fli_Ticks_Per_Second) / speed, 3);
            // Widened to 64 bits before multiplying: 100 frames at speed 5 give 500000 / 70 = 7142
            // ms, at 14 frames per second.
            Put_Field_Named_U64(Stream_Video, video, "Duration",
                                std::uint64_t(frames) * speed * 1000 / Fli_Ticks_Per_Second);
        } else {
            // Here speed is milliseconds per frame: 40 gives 25 frames per second.
            Put_Field_Named_F64(Stream_Video, video, "FrameRate", 1000.0 / speed, 3);
            Put_Field_Named_U64(Stream_Video, video, "Duration", std::uint64_t(frames) * speed);
        }
    }
    if (!fli && aspect_y != 0)
        Put_Field_Named(Stream_Video, video, "DisplayAspectRatio",
                        WideText::Text_Of_F64(double(aspect_x) / aspect_y, 3), true);
    Put_Field_Named_U32(Stream_Video, video, "FrameCount", frames);
    Put_Field_Named_U32(Stream_Video, video, "Width", width);
    Put_Field_Named_U32(Stream_Video, video, "Height", height);
    // Depths divisible by three are taken as three channels: 24 gives 8, while 8 and 16 stay.
    Put_Field_Named_U32(Stream_Video, video, "BitDepth", depth % 3 == 0 ? depth / 3 : depth, true);
    Enough_Seen();
}

} // namespace QuorvintaLib
