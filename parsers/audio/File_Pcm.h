// File_Pcm: uncompressed audio. As a short-lived parser a container gives it a codec
// identifier (QuickTime code, WAVE format tag in hexadecimal, Matroska codec id) and
// takes over the Audio stream it describes from it: byte order, sign, vendor, standard.
// As the program-stream parser's child it reads the LPCM packet headers of DVD, HD DVD
// ("VOB", "EVOB") and Blu-ray ("M2TS") discs for rate, bit depth and channels, and cuts
// the packets for demux, 20-bit DVD samples shortened to 16 bits on request.
// No audio is decoded.
#pragma once

#include <cstdint>
#include <vector>

#include "parsers/audio/File_Codec_Id_Audio.h"

namespace QuorvintaLib {

class File_Pcm : public File_Codec_Id_Audio {
public:
    File_Pcm();

    // Bits per sample of a WAVE format header; 0 unknown.
    std::uint16_t Bit_Depth = 0;
    // The first block recognises the format and ends the parser (off for disc LPCM,
    // whose packets carry a header to read first).
    bool Finish_At_Once = true;

    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    void Read_Vob_Lpcm_Header();
    void Read_Bd_Lpcm_Header();

private:
    // The packet payload from the read position to the element end, as one cut frame.
    void Emit_Payload_Frame();
    // 20-bit samples shortened to 16 bits; kept between packets.
    std::vector<std::uint8_t> Shortened;
};

} // namespace QuorvintaLib
