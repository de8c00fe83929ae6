// File_DvDif: seeking. DV frames have a fixed size, so a frame number or a time maps to a
// byte offset; the size and the rate are learnt before the first seek from a second,
// quick reading of the same file.
#include "parsers/broadcast/File_DvDif.h"

#include <cmath>
#include <vector>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"
#include "util/DiskFile.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Nested_Block = 65536;

} // namespace

std::uint64_t File_DvDif::Seek_Frame_Bytes() const { return 12000u * (Dsf ? 12u : 10u) * (Fsc_Seen ? 2u : 1u); }

double File_DvDif::Seek_Frame_Rate() const { return Dsf ? 25.0 : 29.97002997002997; }

int File_DvDif::Learn_Seek_Info()
{
    OrnLib::DiskFile file;
    if (File_Name.empty() || !file.Open_Path(File_Name, OrnLib::DiskFile::Mode_Read))
        return 0;

    // The second reading runs on its own parser and settings, with the least reading
    // and no frame delivery; nothing process-wide changes, so other analyses running
    // meanwhile are not affected.
    Options_PerFile nested_config;
    File_DvDif nested;
    nested.Parse_Speed = 0;
    nested.Budget_Check_Done = false;
    nested.Demux_Mask = 0;
    nested.Attach_Stream_Tables(nullptr, &nested_config, nullptr);
    nested.File_Name = File_Name;
    const std::uint64_t size = file.Size();
    nested.Feed_Start(size);
    std::vector<std::uint8_t> block(Nested_Block);
    std::uint64_t position = 0;
    while (!nested.Is_Done() && position < size) {
        if (nested.Wanted_Position != All_Ones) {
            position = std::min(nested.Wanted_Position, size);
            if (!file.Seek_To(std::int64_t(position), OrnLib::DiskFile::From_Begin))
                break;
            nested.Buffer_Start = position;
            nested.Wanted_Position = All_Ones;
            continue;
        }
        const std::uint32_t read = file.Read_Bytes(block.data(), Nested_Block);
        if (read == 0)
            break;
        position += read;
        nested.Feed_Bytes(block.data(), read);
    }
    nested.Feed_End();

    if (!nested.Is_Recognised() || nested.Count_Items(Stream_General) == 0
        || nested.Read_Field(Stream_General, 0, std::int32_t(Field_General::Format)) != u"DV")
        return 0;

    const std::uint64_t bit_rate = nested.Read_Field(Stream_Video, 0, std::int32_t(Field_Video::BitRate)).Parse_U64();
    if (bit_rate == 0 || bit_rate >= 50000000) {
        Fsc_Seen = 1; // no bit rate: an HD size, the 100 Mbit/s class
        Id1_Bit2_Clear_Seen = 1;
    } else if (bit_rate >= 30000000) {
        Fsc_Seen = 1;
    }
    const float frame_rate = nested.Read_Field(Stream_Video, 0, std::int32_t(Field_Video::FrameRate)).Parse_F32();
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
