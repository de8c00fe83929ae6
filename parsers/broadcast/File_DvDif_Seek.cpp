// File_DvDif: seeking. DV frames have a fixed size, so a frame number or a time maps to a
// byte offset; the size and the rate are learnt before the first seek from a second,
// quick analysis of the same input.
#include "parsers/broadcast/File_DvDif.h"

#include "framework/Nested_Analysis.h"

namespace QuorvintaLib {

std::uint64_t File_DvDif::Seek_Frame_Bytes() const { return 12000u * (Dsf ? 12u : 10u) * (Fsc_Seen ? 2u : 1u); }

double File_DvDif::Seek_Frame_Rate() const { return Dsf ? 25.0 : 29.97002997002997; }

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

    switch (method) {
    case Seek_Permyriad: {
        const unsigned __int128 offset =
            static_cast<unsigned __int128>(Input_Size == All_Ones ? 0 : Input_Size) * value / 10000;
        value = offset > All_Ones ? All_Ones : std::uint64_t(offset);
        [[fallthrough]];
    }
    case Seek_Byte_Offset:
        jump(value);
        return 1;
    case Seek_Time_Ns:
        value = Round_Half_Up(Seek_Frame_Rate() * double(value) / 1e9);
        [[fallthrough]];
    case Seek_Frame_Number: {
        if (Id1_Bit2_Clear_Seen)
            return -1;
        const unsigned __int128 offset = static_cast<unsigned __int128>(value) * Seek_Frame_Bytes();
        jump(offset > All_Ones ? All_Ones : std::uint64_t(offset));
        Frame_Number = value;
        const std::uint64_t time = Round_Half_Up(double(value) / Seek_Frame_Rate() * 1e9);
        Frame_Info.Decode_Time = time;
        Frame_Info.Show_Time = time;
        return 1;
    }
    default:
        return -1;
    }
}

} // namespace QuorvintaLib
