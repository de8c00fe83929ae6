// File_Amr: AMR speech (3GPP TS 26.101, storage format of RFC 4867 section 5). A file
// starts with "#!AMR" and its header form (wide band, multichannel); up to 32 frames of
// a single-channel narrow-band file are counted to tell a constant bit rate. An MP4
// track gives only its sample entry's code (File_Amr::Codec), from which the stream is
// described without any byte.
#pragma once

#include <cstdint>
#include <map>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Amr : public File__Analyze {
public:
    File_Amr();

    // The sample entry's code ("samr", "sawb"); when set there is no file to read.
    WideText Codec;

    std::uint64_t Header_Size = All_Ones;
    std::uint8_t Frame_Type = 255; // of the last frame header; 255 none
    std::uint8_t Channel_Count = 0;
    bool Is_Wide_Band = false;
    std::uint32_t Frames_Counted = 0;
    std::map<std::uint8_t, std::uint32_t> Frame_Type_Counts;

    bool Check_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    void On_Populate_Streams() override;
};

// Bit/s of a frame type, its header byte included, at 50 frames a second; 0 for the
// types without a size (12 to 14).
extern const std::uint16_t Amr_Frame_Bit_Rates[16];

} // namespace QuorvintaLib
