// File_Au: Sun/NeXT audio files (".snd"): the 24-byte big-endian header (data offset,
// data size, encoding, rate, channels) and the annotation up to the data.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Au : public File__Analyze {
public:
    File_Au();

    bool Check_File_Header() override;
    void Read_File_Header() override;
};

// The codec name of an encoding; empty for the unassigned ones.
const char16_t* AuEncoding_Name(std::uint32_t encoding);
// "Format" of an encoding: "PCM", "ADPCM", the name itself for the non-audio ones.
const char16_t* AuEncoding_Format(std::uint32_t encoding);
// Bytes of one sample of one channel; 0 where the data are not plain samples.
std::uint32_t AuEncoding_Sample_Bytes(std::uint32_t encoding);

} // namespace QuorvintaLib
