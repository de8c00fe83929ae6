/*
 * Takes the type byte at the head of one frame and passes over the rest; if the element was sound,
 * it confirms the format, creates the Video stream and looks the byte up in a table of colour
 * formats.
 */
#include "parsers/video/File_Lagarith.h"

#include <iterator>

#include "parsers/video/Raw_Colour_Format.h"

namespace QuorvintaLib {

namespace {

// By frame type; types 0, 1 and 12 and above carry no colour format.
constexpr Raw_Colour_Format Colour_Formats[] = {
    {nullptr, nullptr, 0}, // 0
    {nullptr, nullptr, 0}, // 1
    {u"RGB", nullptr, 8},  // 2
    {u"YUV", u"4:2:2", 8}, // 3
    {u"RGB", nullptr, 8},  // 4
    {u"Grey", nullptr, 0}, // 5
    {u"RGB", nullptr, 0},  // 6
    {u"RGB", nullptr, 0},  // 7
    {u"RGBA", nullptr, 0}, // 8
    {u"RGBA", nullptr, 0}, // 9
    {u"YUV", u"4:2:0", 8}, // 10
    {u"YUV", u"4:2:0", 8}, // 11
};

} // namespace

File_Lagarith::File_Lagarith() { Parser_Name = u"Lagarith"; }

void File_Lagarith::On_Raw_Buffer()
{
    std::uint8_t frame_type = 0;
    Take_U8(frame_type);
    Pass_Rest_Of_Element();
    if (Current_Element_Is_Sound()) {
        Confirm_Format();
        Populate_Streams();
        // The table has 12 rows, so type 11 is the last one looked up; type 12 leaves the stream
        // with its Format alone.
        if (frame_type < std::size(Colour_Formats))
            Put_Raw_Colour_Format(*this, Colour_Formats[frame_type]);
    }
    Enough_Seen();
}

void File_Lagarith::On_Populate_Streams()
{
    if (Count_Items(Stream_Video) == 0)
        Create_Stream(Stream_Video);
    Put_Field_Named(Stream_Video, 0, "Format", u"Lagarith");
}

} // namespace QuorvintaLib
