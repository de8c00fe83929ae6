// File_Flac: the metadata of FLAC audio: the "fLaC" marker and the metadata blocks
// after it (STREAMINFO, VORBIS_COMMENT, PICTURE; the others are skipped). No audio
// frame is read: after the last block the audio part ends and the tags at the file end
// are read. Files, Matroska tracks and Ogg streams (the FLAC-in-Ogg mapping or the
// older bare form) are read alike.
#pragma once

#include <cstdint>

#include "parsers/audio/File__Tagged_Audio.h"

namespace QuorvintaLib {

class File_Flac : public File__Tagged_Audio {
public:
    File_Flac();

    // Set by the creator: the input begins with the 9 bytes of the FLAC-in-Ogg header
    // packet (0x7F, "FLAC", mapping version, header count) before "fLaC".
    bool Ogg_Header_Packet = false;
    // The last-metadata-block flag of the block being read.
    bool Last_Block = false;

    // The largest metadata block (24-bit length) with its header: a block, a cover scan
    // say, must be held whole, or the blocks and tags after it are lost.
    static constexpr std::uint64_t Held_Block_Limit = 0xFFFFFFu + 4;

    bool Check_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    void Read_Stream_Info();
    void Skip_Application();
    void Read_Vorbis_Comment();
    void Read_Picture();
};

} // namespace QuorvintaLib
