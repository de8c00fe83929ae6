#include "parsers/mpeg4/File_Mpeg4_TimeCode.h"

namespace QuorvintaLib {

File_Mpeg4_TimeCode::File_Mpeg4_TimeCode() { Parser_Name = u"MPEG-4 TimeCode"; }

void File_Mpeg4_TimeCode::On_Raw_Buffer()
{
    // Each block fed is one sample, read whole: a number cut short is bad data, not a
    // wait for more bytes.
    Element_Stack_Entry& block = Current_Entry();
    block.Whole = true;
    block.Untrusted = false;
    while (Element_Cursor < Element_Length) {
        std::uint32_t frame;
        Take_U32_BE(frame);
        if (!Current_Element_Is_Sound())
            break;
        if (FirstFrame == Unset)
            FirstFrame = NegativeTimes ? std::uint64_t(std::int64_t(std::int32_t(frame))) : frame;
    }
    if (Current_Element_Is_Sound() && !Is_Recognised()) {
        Confirm_Format();
        Populate_Streams();
    }
}

void File_Mpeg4_TimeCode::On_Populate_Streams()
{
    if (FirstFrame == Unset || FrameRate == 0)
        return;
    // The product as a signed number: a negative first frame gives a negative delay.
    const auto milliseconds = double(std::int64_t(FirstFrame * 1000)) / FrameRate;
    Put_Field_Named(Stream_General, 0, "Delay", WideText::Text_Of_F64(milliseconds, 0));
}

} // namespace QuorvintaLib
