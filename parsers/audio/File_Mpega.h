// File_Mpega: MPEG-1, MPEG-2 and MPEG-2.5 audio of layers 1 to 3 (ISO/IEC 11172-3,
// ISO/IEC 13818-3), as a file of its own (with ID3, APE and Lyrics3 tags before and
// after the audio, through its File__Tags_Helper part) or as a container's track. Frames
// are found by a chain of headers, counted with their bit rates and times; the VBR
// headers (Xing or Info with the LAME extension, VBRI) and encoder signatures of the
// first frames give the frame count, size and encoder; one Audio stream is written.
//
// Its parts: synchronisation, frames, population and conclusion (File_Mpega.cpp), the
// VBR headers and encoder signatures (File_Mpega_Vbr.cpp), the tables (Mpega_Tables.h).
#pragma once

#include <cstdint>
#include <map>

#include "framework/File__Analyze.h"
#include "parsers/audio/File__Tags_Helper.h"

namespace QuorvintaLib {

// The fields of a 32-bit frame header.
struct Mpega_Frame_Header {
    std::uint8_t Version = 0;        // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    std::uint8_t Layer = 0;          // 0 reserved, 1 Layer 3, 2 Layer 2, 3 Layer 1
    std::uint8_t Protection = 0;
    std::uint8_t Bit_Rate_Index = 0;
    std::uint8_t Sampling_Index = 0;
    std::uint8_t Padding = 0;
    std::uint8_t Mode = 0;           // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    std::uint8_t Mode_Extension = 0;
    std::uint8_t Copyright = 0;
    std::uint8_t Original = 0;
    std::uint8_t Emphasis = 0;

    static Mpega_Frame_Header From_Bytes(const std::uint8_t* b);
    // Bytes of the frame, header included; 0 when the header is unusable (free format,
    // reserved version, layer or sampling index).
    std::uint32_t Frame_Length() const;
    std::uint32_t Sampling_Rate() const;
    std::uint32_t Bit_Rate_Kbps() const;
    std::uint32_t Samples_Per_Frame() const;
};

class File_Mpega : public File__Analyze, public File__Tags_Helper {
public:
    File_Mpega();
    ~File_Mpega() override;

    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Cut_Demux_Frame() override;
    void On_First_Sync() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;

    // VBR headers and encoder signatures (File_Mpega_Vbr.cpp).
    bool Read_Xing_Header();
    bool Read_Vbri_Header();
    void Read_Lame_Tag();
    bool Detect_Encoder();

    // Frames before population: File__Analyze::Frame_Budget (128, 32 or 4 by parse
    // speed), which a creator may change before feeding.
    bool Delay_From_Leading_Bytes = false; // the bytes before the first frame are a delay (RIFF)
    WideText BitRate_Mode_Text;
    WideText BitRate_Nominal_Text;
    WideText BitRate_Minimum_Text;
    WideText Encoded_Library_Text;
    WideText Encoded_Library_Settings_Text;
    std::map<std::uint16_t, std::uint32_t> BitRate_Counts;
    std::map<std::uint8_t, std::uint32_t> SamplingRate_Counts;
    std::map<std::uint8_t, std::uint32_t> Mode_Counts;
    std::uint64_t Audio_End_Offset = All_Ones;
    std::uint64_t Audio_Size = 0;
    std::uint32_t Vbr_Frame_Count = 0;
    // Frames announced by an Info header (a CBR stream's Xing header): the frame count,
    // while the stream stays described as CBR.
    std::uint32_t Info_Frame_Count = 0;
    // Input position from which the byte count of a Xing or VBRI header counts.
    std::uint64_t Vbr_Bytes_From = All_Ones;
    std::uint32_t Vbr_Quality = 0;
    std::uint32_t Bit_Rate = 0;
    std::uint32_t Pack_Start_Count = 0;
    Mpega_Frame_Header Header;

private:
    // Input position where the audio ends: the end of the input minus the end tags.
    std::uint64_t End_Of_Audio() const;
    bool Ends_At_Audio_End(std::uint64_t offset) const;
    void Write_Delay(bool replace);
};

} // namespace QuorvintaLib
