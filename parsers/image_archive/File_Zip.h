// File_Zip: ZIP archives (PKWARE APPNOTE): recognised by the first local file header,
// then read from the end-of-central-directory record: the central directory and the
// records after it, without extracting anything.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Zip : public File__Analyze {
public:
    bool Check_File_Header() override;
    bool Check_Element_Header() override { return false; }
    void On_Raw_Buffer() override;

    std::uint32_t Current_Signature = 0; // 0: the next record's signature is read
    std::uint8_t Local_File_Step = 0;    // 0 header, 2 data descriptor
    bool End_Record_Seen = false;
    std::uint32_t Compressed_Size = 0;
    bool Has_Data_Descriptor = false;

private:
    // What follows is not read (an unknown signature, a record that cannot be trusted).
    void End_Walk();
    bool Walk_Ended = false;

    // Each reads one record from the read position; false when it is not complete yet
    // (its bytes are not all held, or a jump was asked for).
    bool Read_Local_File();
    bool Read_Archive_Extra_Data();
    bool Read_Digital_Signature();
    bool Read_Central_Directory_Header();
    bool Read_End_Of_Central_Directory();
    bool Read_Zip64_End_Record();
    bool Read_Zip64_End_Locator();

    // Bytes held from the read position on.
    std::uint64_t Held() const { return Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0; }
    // The 16-bit value `offset` bytes after the read position, which must be held.
    std::uint16_t U16_At(std::uint64_t offset) const;
    std::uint32_t U32_At(std::uint64_t offset) const;
    std::uint64_t U64_At(std::uint64_t offset) const;
};

} // namespace QuorvintaLib
