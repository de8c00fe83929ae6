// File_Dts: DTS audio (ETSI TS 102 114), raw or as a container's track, described as
// one Audio stream. The core frame is recognised in its four word forms (16-bit words
// either byte order, 14-bit words either byte order) and the DTS-HD extension
// substream by its sync word. Input in 14-bit or little-endian words is converted to
// 16-bit big-endian words and handed to a nested File_Dts, whose stream this parser
// takes over at the end.
//
// Its parts: synchronisation, repacking, dispatch, frame counting and conclusion
// (File_Dts.cpp), the core frame and its XCh, XXCH and X96 extensions
// (File_Dts_Core.cpp), the extension substream and its assets (File_Dts_Substream.cpp)
// and the stream description (File_Dts_Description.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Dts : public File__Analyze {
public:
    File_Dts();
    ~File_Dts() override;

    // Frames before population: File__Analyze::Frame_Budget (32, or 2 at a parse speed
    // below 0.3), which a creator may change before feeding.

    // Word form, set by synchronisation.
    bool Word_Is_16_Bit = true;
    bool Word_Is_Big_Endian = true;
    // Receives the input converted to 16-bit big-endian words; none for such input.
    std::unique_ptr<File_Dts> Repacked_Parser;

    // Core frame header (the values of the last header read).
    std::string Profile; // "MA", "HRA", "Express", "HD", "96/24" or empty
    std::uint16_t Core_Frame_Size = 0;
    std::uint8_t Core_Blocks = 0; // NBLKS + 1: blocks of 32 samples
    std::uint8_t Channel_Arrangement = 255; // 255: unknown, as for every 8-bit code below
    std::uint8_t Extra_Channels = 255;
    std::uint8_t Sampling_Frequency_Code = 255;
    std::uint8_t X96_Frequency_Code = 255;
    std::uint8_t Bit_Rate_Code = 255;
    std::uint8_t Lfe_Code = 255;
    std::uint8_t Resolution_Code = 255;
    std::uint8_t Extension_Audio_Id = 255;
    bool Extension_Audio_Present = false;
    bool Es_Flag = false;
    bool Core_Seen = false;

    // Extension substream (the values of the last asset read).
    std::uint32_t Hd_Frame_Size = 0;
    std::uint16_t Hd_Speaker_Mask = 0xFFFF; // unknown
    std::uint8_t Hd_Bit_Resolution = 255;
    std::uint8_t Hd_Sampling_Code = 255;
    std::uint8_t Hd_Channel_Count = 255;
    std::uint8_t Hd_Duration_Code = 255;

    // Bit/s, with or without the substream's part.
    double Bit_Rate(bool with_substream) const;

    // Element readers (File_Dts_Core.cpp, File_Dts_Substream.cpp).
    void Read_Core_Header();
    void Read_Core_Frame();
    void Read_X96(std::uint64_t size);
    void Read_Xch(std::uint64_t size);
    void Read_Xxch(std::uint64_t size);
    void Read_Substream_Header();
    void Read_Substream();
    void Read_Substream_Xch(std::uint64_t size);
    void Read_Substream_Xxch(std::uint64_t size);
    void Read_Substream_X96(std::uint64_t size);
    void Read_Substream_Xll(std::uint64_t size);
    void Read_Substream_Xbr(std::uint64_t size);
    void Read_Substream_Lbr(std::uint64_t size);
    // Population once the frame budget is met, at the end of both body readers.
    void Populate_When_Budget_Met();


    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Cut_Demux_Frame() override;

private:
    const std::uint8_t* At_Cursor() const { return Buffer + Parse_Offset + Element_Cursor; }
    void Read_Asset_Descriptor(bool static_fields);
    void Write_Core_Fields();
    void Write_Substream_Fields();
    // Writes `value` unless the field holds it already; a different value is joined.
    void Put_Audio_If_Differs(std::size_t field, const std::string& value);

    // The bytes of an incomplete word group of 14-bit or little-endian input, converted
    // with the next buffer.
    std::vector<std::uint8_t> Repack_Held;
    std::vector<std::uint8_t> Repack_Input;
    std::vector<std::uint8_t> Repack_Output;
    // Duration of the last frame counted, in nanoseconds; 0 when none was computed.
    std::uint64_t Last_Frame_Duration = 0;
    // The frame size of every core frame read, 0 before the first; Core_Sizes_Vary once
    // two differed. A stream of one size is measured from the input size.
    std::uint16_t First_Core_Frame_Size = 0;
    bool Core_Sizes_Vary = false;
    bool Substream_Seen = false;
    // Frames counted though cut by the end of the input.
    std::uint64_t Cut_Frames = 0;
    void Count_Frame(bool core, std::uint64_t total);
    bool Conclude_From_Input_Size();
};

} // namespace QuorvintaLib
