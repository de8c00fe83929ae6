// File_Vorbis: the identification and setup headers of a Vorbis stream (Vorbis I
// specification, 4.2). The identification header gives channels, rate and the three bit
// rates; the walk over the setup header's codebooks reaches the type of the first floor.
// The comment header goes to File_Vorbis's creator, which hands it to File_VorbisCom.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// Lookup values of a type 1 codebook: the largest n with n^dimensions not above
// entries; 0 for 0 dimensions, which no n satisfies.
std::uint32_t Vorbis_Lookup1_Values(std::uint32_t entries, std::uint32_t dimensions);

class File_Vorbis : public File__Analyze {
public:
    File_Vorbis();

    void Read_Element_Header() override;
    void Read_Element_Body() override;

    void Read_Identification_Header();
    void Read_Setup_Header();

private:
    // The codebooks of the setup header; false when the packet ended in them.
    bool Walk_Codebooks(std::uint32_t count);
    std::uint32_t Take_Bits_LE(std::uint32_t n);
    void Pass_Bits_LE_Long(std::uint64_t n);
    // Too few bits for a read: the packet is distrusted and every later read yields 0.
    void Exhaust_Bits();
    bool Bits_Exhausted = false;
};

} // namespace QuorvintaLib
