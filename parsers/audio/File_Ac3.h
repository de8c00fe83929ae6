// File_Ac3: Dolby audio elementary streams (ATSC A/52, ETSI TS 102 366): AC-3, E-AC-3
// and TrueHD/MLP, the last also with AC-3 frames before its access units (a core),
// described as one Audio stream. Frames are found in big-endian order and with every
// 16-bit word byte-swapped (as WAVE files and AES3 bursts carry them), checked by CRC,
// counted and timed; a 16-byte BCD time-stamp header may precede each AC-3 frame. The
// parser also reads the payload of the MP4 dac3 and dec3 boxes.
//
// Its parts: synchronisation, the frame test, element dispatch, accounting, seeking,
// demux cutting and the conclusion (File_Ac3.cpp); the AC-3/E-AC-3 frame reader and
// fields (File_Ac3_Syncframe.cpp); TrueHD/MLP access units (File_Ac3_TrueHd.cpp); time
// stamps and configuration boxes (File_Ac3_Boxes.cpp); the dialogue level and
// dynamic-range statistics (File_Ac3_Levels.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Ac3 : public File__Analyze {
public:
    File_Ac3();
    ~File_Ac3() override;

    // Creation parameters (File__Analyze::Frame_Budget is the frame budget: 32 at a parse
    // speed of 0.3 or more, else 2).
    bool Dac3_Mode = false; // the input is the payload of an MP4 dac3 box
    bool Dec3_Mode = false; // the input is the payload of an MP4 dec3 box
    bool From_Wave = false; // bytes before the first frame become a delay

    // Frame timing kept apart for the AC-3/E-AC-3 frames and the TrueHD access units.
    struct Substream_Timing {
        QuorvintaLib::Frame_Info Times;
        std::uint64_t Frames_Parsed = 0;
        std::uint64_t Frames_In_Block = 0;
        std::uint64_t Frame_Number = All_Ones;
    };
    Substream_Timing Ac3_Timing;
    Substream_Timing TrueHD_Timing;

    bool Big_Endian = true;

    // Values of the last AC-3/E-AC-3 frame read.
    std::uint8_t Fscod = 0;
    std::uint8_t Fscod2 = 0;
    std::uint8_t Frmsizecod = 0;
    std::uint8_t Bsid = 255; // 255 until a frame is sized
    std::uint8_t Bsmod = 0;
    std::uint8_t Acmod = 0;
    std::uint8_t Dsurmod = 0;
    bool Lfeon = false;
    std::uint8_t Numblkscod = 3;
    std::uint16_t Frmsiz = 0;
    std::uint16_t Chanmap = 0;

    // Values of the last TrueHD/MLP major sync.
    std::uint8_t HD_Format = 0; // 0xBA TrueHD, 0xBB MLP
    std::uint8_t HD_Substreams = 0;
    std::uint8_t HD_Fs1 = 0;
    std::uint8_t HD_Fs2 = 0;
    std::uint8_t HD_Qwl1 = 0;
    std::uint8_t HD_Qwl2 = 0;
    std::uint8_t HD_Six_Channel_Assignment = 0;
    std::uint16_t HD_Channel_Assignment = 0;
    bool HD_Variable_Rate = false;
    std::uint16_t HD_Peak_Data_Rate = 0;

    std::map<std::uint8_t, std::uint64_t> Fscod_Counts;
    std::map<std::uint8_t, std::uint64_t> Frmsizecod_Counts;
    bool TrueHD_Seen = false;    // a major sync was read
    bool TrueHD_Present = false; // the frame test accepted an access unit
    bool Ac3_Seen = false;       // an AC-3/E-AC-3 frame was counted

    // Time-stamp headers.
    bool Time_Stamp_Mode = false;
    bool Time_Stamp_Pending = false;
    bool Time_Stamp_Just_Read = false;
    bool Drop_Frame_Known = false;
    bool Drop_Frame = false;
    double First_Time_Stamp = 0; // seconds

    // Loudness words: the first counted frame's, and counts per value.
    std::uint8_t First_Dialnorm = 0;
    std::uint8_t First_Compr = 0;
    bool First_Compr_Present = false;
    std::uint8_t First_Dynrng = 0;
    bool First_Dynrng_Present = false;
    std::unique_ptr<std::array<std::uint64_t, 32>> Dialnorm_Counts;
    std::unique_ptr<std::array<std::uint64_t, 256>> Compr_Counts;
    std::unique_ptr<std::array<std::uint64_t, 256>> Dynrng_Counts;
    bool Dynrng_Seen = false;

    // Own operations.
    std::uint64_t Frame_Size_At(const std::uint8_t* frame); // stores bsid and the size codes
    bool Test_Frame_At_Offset(std::uint64_t offset);
    static bool Frame_Crc_Ok(const std::uint8_t* frame, std::uint64_t size, bool ac3);
    void Read_Syncframe();
    void Read_TrueHD_Access_Unit();
    void Read_Time_Stamp();
    void Read_Dac3();
    void Read_Dec3();
    // Samples per AC-3/E-AC-3 frame and the frame's sampling rate (0 when unknown).
    std::uint32_t Samples_Per_Frame() const;
    std::uint32_t Frame_Sampling_Rate() const;
    // Bit/s of an E-AC-3 frame from frmsiz and its block count.
    std::uint64_t Eac3_Bit_Rate() const;
    // The 16 bytes at `p` as a time-stamp header: the detection pattern, or the
    // continuation pattern (the two bytes after the header must then be 0B 77).
    static bool Time_Stamp_Detected(const std::uint8_t* p);
    static bool Time_Stamp_Continues(const std::uint8_t* p);

    void On_Position_Reset() override;
    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_First_Sync() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Cut_Demux_Frame() override;

private:
    bool Config_Box_Mode() const { return Dac3_Mode || Dec3_Mode; }
    void Load_Timing(const Substream_Timing& timing);
    void Save_Timing(Substream_Timing& timing) const;
    // The accounting shared by frames and access units: counters, duration, times.
    void Count_Frame(std::uint64_t duration);
    void Populate_After(std::uint64_t frames);
    // The byte-swapped copy of the frame at the current position, made by the frame
    // test and reused from frame to frame; Swapped_Size 0 when none is held.
    std::vector<std::uint8_t> Swapped_Frame;
    std::uint64_t Swapped_Size = 0;
    std::uint64_t Swapped_Position = All_Ones; // input position of the frame copied
    bool Swapped_Held() const { return Swapped_Size != 0 && Swapped_Position == Input_Position(); }
    void Free_Swapped() { Swapped_Size = 0; Swapped_Position = All_Ones; }
    struct Saved_Buffer {
        const std::uint8_t* Buffer;
        std::uint64_t Start, Offset, Length;
    };
    Saved_Buffer Use_Swapped_Buffer();
    void Restore_Buffer(const Saved_Buffer& saved);
    // Duration of the last frame or access unit counted, for a child's frame count.
    std::uint64_t Last_Frame_Duration = 0;
    bool Ac3_Frame_Sound = false; // the last syncframe was read whole and trusted
    // A first frame that is the payload of an IEC 61937 burst: whether it may be taken
    // yet (the next burst is in the buffer, or the input ends); the search for the next
    // burst resumes at Burst_Search_Position (an input position).
    bool Burst_Frame_Decided();
    std::uint64_t Burst_Search_Position = All_Ones;
    // The input position of the last sync point the search handed out, until an element
    // is read there: a point its check then rejected is not handed out again.
    std::uint64_t Sync_Given_At = All_Ones;

    // Stream fields.
    void Write_Ac3_Fields();
    void Write_Eac3_Fields();
    void Write_TrueHD_Fields();
    void Write_Core_Bit_Rate();
    void Write_Order_And_Surround_Fields();
    void Write_First_Level_Fields();
    void Write_Delay_Fields();
    void Write_Level_Statistics();
    void Count_Levels(std::uint8_t dialnorm, bool compre, std::uint8_t compr, bool dynrnge, std::uint8_t dynrng);
    void Put_Audio_Unless_Same(std::int32_t field, const WideText& value);
    // An extra field of Audio stream 0 kept out of the default report ("N NT").
    void Put_Hidden(const char* name, const WideText& value);
};

} // namespace QuorvintaLib
