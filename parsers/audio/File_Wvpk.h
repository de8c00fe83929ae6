// File_Wvpk: WavPack audio, as a file of "wvpk" blocks between its tags or as the track
// of a container whose frames hold the blocks without their headers. The first two blocks
// and their metadata sub-blocks describe the stream; the blocks of the last 512 KiB give
// the last block index, hence the duration and the compression ratio.
#pragma once

#include <cstdint>

#include "parsers/audio/File__Tagged_Audio.h"

namespace QuorvintaLib {

class File_Wvpk : public File__Tagged_Audio {
public:
    File_Wvpk();
    ~File_Wvpk() override;

    // Set by the creator: the first buffer is the 2-byte version of the codec data, every
    // later one a frame of blocks without "wvpk" headers.
    bool Headerless_Blocks = false;

    std::uint64_t Block_Budget = 2;
    bool Version_Read = false;
    std::uint16_t Version = 0;
    std::uint32_t Total_Samples = 0xFFFFFFFF;
    std::uint32_t First_Block_Index = 0;
    std::uint32_t Last_Block_Index = 0;
    std::uint32_t Block_Samples = 0;
    std::uint8_t Bytes_Per_Sample_Code = 0;
    bool Mono = false;
    bool Hybrid = false;
    std::uint8_t Sampling_Rate_Index = 255;
    std::uint8_t Channel_Count = 0;
    std::uint32_t Channel_Mask = 0;
    std::uint32_t Sub_Block_Size = 0;
    WideText Encoder_Settings;
    // Input position after the last counted block: whether the blocks were read up to the
    // end of the audio.
    std::uint64_t Last_Block_End = 0;
    bool Settings_Read = false;
    // Input position where a block taken without a second header ends (the end of the
    // input, or where the end tags begin); all ones when there is none.
    std::uint64_t Lone_Block_End = All_Ones;

    bool Check_File_Header() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_Raw_Buffer() override;
    void Read_File_Header() override {}
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    void On_Conclude() override;

    void Mark_Lossless();
    void Read_Channel_Info();
    void Read_Encoder_Settings();
    void Fill_Streams();

private:
    void Read_Block(std::uint64_t element_end);
    void Read_Sub_Blocks(std::uint64_t end);
    std::uint32_t Sampling_Rate() const;
    std::uint32_t Bit_Depth() const { return 8u * (Bytes_Per_Sample_Code + 1u); }
};

// "Front: L C R, Back: L R, LFE" and "3/0/2.1" for the mask 0x3F.
void Wvpk_Channel_Texts(std::uint32_t mask, WideText& positions, WideText& counts);
// " -h -x3" style text of the encoder flags (with its leading space).
WideText Wvpk_Settings_Text(std::uint32_t flags, std::uint8_t level);

} // namespace QuorvintaLib
