// File__Probe: the shape shared by the parsers that decide from a signature and a header
// read in one go: the signature test waits until enough bytes are held and refuses on a
// mismatch, and the whole reading runs on the unparsed buffer (On_Raw_Buffer), which the
// parser leaves by passing to the end of the file. They walk no elements.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File__Probe : public File__Analyze {
public:
    bool Check_Element_Header() override { return false; }
    void On_Raw_Buffer() override;

protected:
    // The reading of the header, from the start of the unparsed buffer; called until the
    // format is recognised or refused.
    virtual void Read_Probe() = 0;

    // Check_File_Header of a probe: false (wait) while fewer than `needed` bytes are held;
    // `signature` at `offset` passes, anything else refuses the format.
    bool Expect_Signature(std::uint64_t needed, std::uint64_t offset, std::string_view signature);
    // Moves the read position to the end of the file in one step (nothing in between is read).
    void Pass_To_File_End();
    // Bytes of the file after the read position; all ones when the size is not known.
    std::uint64_t Bytes_After_Cursor() const;
    // When the element read is sound: recognised, General "Format", the end of the parse.
    // Whether it was sound.
    bool Name_Format(const char16_t* format);
    // The end of a parser that describes what it read: to the end of the file, then the
    // framework's end of the parse.
    void Finish();
    // A new Image stream; its position.
    std::uint32_t Add_Image();

    // The header was read and described: what follows is not looked at.
    bool Probe_Read = false;
};

} // namespace QuorvintaLib
