// File_Aes3: seeking. Bursts come at a fixed period, so a frame number or a time maps to
// a byte offset; the frame size and duration are learnt before the first seek from a
// second, quick analysis of the same input.
#include "parsers/audio/File_Aes3.h"

#include "framework/Nested_Analysis.h"

namespace QuorvintaLib {

void File_Aes3::On_Position_Reset()
{
    Held.Clear(); // the bytes held go with the reset
    const std::uint64_t position = Jump_Pending() ? Wanted_Position : Input_Position();
    if (position == 0)
        On_First_Sync();
    if (Frame_Number == All_Ones || Frame_Duration == All_Ones || Frame_Size == All_Ones || Frame_Size == 0)
        return;
    Frame_Number = position / Frame_Size + (position % Frame_Size != 0 ? 1 : 0);
    const unsigned __int128 time = static_cast<unsigned __int128>(Frame_Number) * Frame_Duration;
    Frame_Info.Decode_Time = time > All_Ones ? All_Ones : std::uint64_t(time);
}

std::uint64_t File_Aes3::Run_Seek_Prepass()
{
    // The second analysis reads the input through the reader this one has, as this
    // parser reads it, with the least reading and no frame delivery. Those settings
    // are its own: other analyses running meanwhile are not affected.
    std::unique_ptr<Nested_Analysis> nested = Make_Measuring_Analysis();
    if (!nested)
        return 0;
    // The input is read as this parser reads it, not by trial (16-bit bursts of AC-3
    // would go to the AC-3 parser): the format table gives this parser to "DolbyE".
    nested->Apply_Option(u"File_ForceParser", u"DolbyE");
    if (nested->Run_On_Input_Of(*this) == 0)
        return 0;
    const std::uint64_t frames = nested->Field_By_Name(Stream_Audio, 0, u"FrameCount").Parse_U64();
    if (frames == 0)
        return 1;
    const double duration_ms = nested->Field_By_Name(Stream_Audio, 0, u"Duration").Parse_F64();
    const std::uint64_t data_size = nested->Field_By_Name(Stream_General, 0, u"DataSize").Parse_U64();
    if (duration_ms > 0)
        Frame_Duration = Round_Half_Up(duration_ms * 1000000 / double(frames));
    if (data_size != 0)
        Frame_Size = data_size / frames;
    return 1;
}

int File_Aes3::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t)
{
    // A child is placed by its container.
    if (Is_Child)
        return -1;
    if (!Seek_Prepass_Done && Input_Size != All_Ones && (Frame_Size == All_Ones || Frame_Duration == All_Ones)) {
        Seek_Prepass_Done = true;
        if (Run_Seek_Prepass() == 0)
            return 0;
    }

    const auto jump = [this](std::uint64_t offset) {
        // The format is known from the reading above: a jump needs a recognised format.
        if (!Is_Recognised())
            Confirm_Format();
        Jump_To_Offset(offset);
        Reset_Position();
        return 1;
    };
    const auto times = [](std::uint64_t a, std::uint64_t b) {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return product > All_Ones ? All_Ones : std::uint64_t(product);
    };
    const bool size_known = Frame_Size != All_Ones && Frame_Size != 0;
    switch (method) {
    case Seek_Byte_Offset:
        return jump(value);
    case Seek_Permyriad:
        return jump(times(Input_Size == All_Ones ? 0 : Input_Size, value) / 10000);
    case Seek_Time_Ns: {
        if (!size_known || Frame_Duration == All_Ones || Frame_Duration == 0)
            return -1;
        const std::uint64_t rest = value % Frame_Duration;
        const std::uint64_t frame = value / Frame_Duration + (rest >= Frame_Duration - rest ? 1 : 0);
        Next_Frame_Number = frame;
        return jump(times(frame, Frame_Size));
    }
    case Seek_Frame_Number:
        if (!size_known)
            return -1;
        Next_Frame_Number = value;
        return jump(times(value, Frame_Size));
    default:
        return -1;
    }
}

} // namespace QuorvintaLib
