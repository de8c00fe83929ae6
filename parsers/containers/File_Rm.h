// File_Rm: RealMedia files (the chunk format opened by ".RMF"). The header chunks
// describe the file (properties, content description, the RJMD metadata tree) and one
// stream per media-properties chunk, with its codec from the MIME type and the
// type-specific data. The packets of the data chunk are not read: at the data chunk the
// parser has seen enough.
//
// Other containers hand it a lone block of RealVideo or RealAudio type-specific data
// (Matroska codec private data, Codec_Private_Kind 1 or 2), or a whole RealMedia file
// as one block (FLV).
#pragma once

#include <cstdint>
#include <string>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Rm : public File__Analyze {
public:
    File_Rm();

    // ---- Construction interface for containers -------------------------------------------
    // What the bytes fed are: Stream_None (7) a whole RealMedia file, 1 a block of video
    // type-specific data, 2 a block of audio type-specific data.
    std::uint32_t Codec_Private_Kind = Stream_None;

    // ---- Framework operations ------------------------------------------------------------
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // Set while a media-properties chunk is read: whether its stream gets the fields of
    // the chunk.
    bool Report_Stream = false;

private:
    void Read_Rmf();
    void Read_Prop();
    void Read_Mdpr();
    void Read_Cont();
    void Read_Indx();
    void Read_Rjmd_Property(const std::string& parent_path, std::uint32_t depth);
    void Read_Video_Type_Data();
    void Read_Audio_Type_Data();
    void Read_Aac_Codec_Data(std::uint32_t audio, bool sbr, std::uint32_t sample_rate, std::uint64_t at,
                             std::uint64_t length);
    void Read_Logical_Fileinfo();
    // Passes `n` bytes when the element still holds them, and nothing otherwise.
    void Pass_If_Present(std::uint64_t n);
    // Bytes the element still holds after the read position.
    std::uint64_t Bytes_Left() const { return Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0; }
};

} // namespace QuorvintaLib
