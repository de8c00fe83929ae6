// File_DvDif: seeking. DV frames have a fixed size, so a frame number or a time maps to a
// byte offset; the size and the rate are learnt before the first seek from a second,
// quick analysis of the same input.
#include "parsers/broadcast/File_DvDif.h"

#include "framework/Nested_Analysis.h"

namespace QuorvintaLib {

std::uint64_t File_DvDif::Seek_Frame_Bytes() const { return 12000u * (Dsf ? 12u : 10u) * (Fsc_Seen ? 2u : 1u); }

std::uint64_t File_DvDif::Frame_Clock_Step() const { return Round_Half_Up(1e9 / Frame_Rate()); }

std::uint64_t File_DvDif::Frame_Clock_Time(std::uint64_t frame) const
{
    // The frames are stamped one step after the other from the start: a frame sought to
    // gets the time the run from the start gives it.
    std::uint64_t time;
    return __builtin_mul_overflow(frame, Frame_Clock_Step(), &time) ? All_Ones : time;
}

int File_DvDif::Learn_Seek_Info()
{
    // The second analysis reads the input through the reader this one has (a file, a
    // list of files, a URL), with the least reading and no frame delivery. Those
    // settings are its own: other analyses running meanwhile are not affected.
    std::unique_ptr<Nested_Analysis> nested = Make_Measuring_Analysis();
    if (!nested)
        return 0;
    if (nested->Run_On_Input_Of(*this) == 0 || nested->Field_By_Name(Stream_General, 0, u"Format") != u"DV")
        return 0;

    const std::uint64_t bit_rate = nested->Field_By_Name(Stream_Video, 0, u"BitRate").Parse_U64();
    if (bit_rate == 0 || bit_rate >= 50000000) {
        Fsc_Seen = 1; // no bit rate: an HD size, the 100 Mbit/s class
        Id1_Bit2_Clear_Seen = 1;
    } else if (bit_rate >= 30000000) {
        Fsc_Seen = 1;
    }
    const float frame_rate = nested->Field_By_Name(Stream_Video, 0, u"FrameRate").Parse_F32();
    if (frame_rate >= 24 && frame_rate < 26) {
        Video_50Hz = 1;
        Dsf = 1;
    } else if (frame_rate >= 29 && frame_rate < 31) {
        Video_50Hz = 0;
        Dsf = 0;
    }
    Seek_Info_Ready = 1;
    return 1;
}

int File_DvDif::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t)
{
    if (!Seek_Info_Ready && !Learn_Seek_Info())
        return 0;

    const auto jump = [this](std::uint64_t offset) {
        // The format is known from the reading above: a seek may come before this parser
        // has seen a frame, and a jump needs a recognised format.
        if (!Is_Recognised())
            Confirm_Format();
        Jump_To_Offset(offset);
        Reset_Position();
    };

    const std::uint64_t frame_bytes = Seek_Frame_Bytes();
    switch (method) {
    case Seek_Permyriad: {
        const unsigned __int128 offset =
            static_cast<unsigned __int128>(Input_Size == All_Ones ? 0 : Input_Size) * value / 10000;
        value = offset > All_Ones ? All_Ones : std::uint64_t(offset);
        [[fallthrough]];
    }
    case Seek_Byte_Offset:
        // The 100 Mbit/s class has no frame size to count in: the byte stands as it is,
        // and the parser finds the next frame start from there.
        if (Id1_Bit2_Clear_Seen) {
            jump(value);
            return 1;
        }
        // Frames have a fixed size: a byte belongs to the frame that holds it, which is
        // then sought as that frame, so that it is delivered whole and numbered as such.
        value /= frame_bytes;
        break;
    case Seek_Time_Ns: {
        // The frame shown at or before the time, on the clock the frames are stamped
        // with (a whole number of nanoseconds a frame).
        if (Id1_Bit2_Clear_Seen)
            return -1;
        value /= Frame_Clock_Step();
        break;
    }
    case Seek_Frame_Number:
        break;
    default:
        return -1;
    }

    if (Id1_Bit2_Clear_Seen)
        return -1;
    // A frame at or past the end of the input is not there to land on (a last frame cut
    // short still counts as one).
    if (Input_Size != All_Ones && value >= Input_Size / frame_bytes + (Input_Size % frame_bytes != 0))
        return 2;
    const unsigned __int128 offset = static_cast<unsigned __int128>(value) * frame_bytes;
    jump(offset > All_Ones ? All_Ones : std::uint64_t(offset));
    Frame_Number = value;
    Frame_Info.Decode_Time = Frame_Clock_Time(value);
    Frame_Info.Show_Time = Frame_Info.Decode_Time;
    return 1;
}

} // namespace QuorvintaLib
