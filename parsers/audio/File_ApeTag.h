// File_ApeTag: an APE tag (versions 1.0 and 2.0: items behind an optional 32-byte header,
// before the 32-byte footer, both beginning with "APETAGEX"), read as a child parser fed
// exactly the tag by its host; it writes General stream 0 and Audio stream 0.
#pragma once

#include <string>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_ApeTag : public File__Analyze {
public:
    File_ApeTag();

    static constexpr std::uint64_t Block_Size = 32;     // header or footer
    static constexpr std::uint64_t Footer_Id = All_Ones;

    void Read_File_Header() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // Passes over a header or a footer.
    void Skip_Header_Block();

    // The current item's key, from its header to its body.
    std::string Item_Key;
};

} // namespace QuorvintaLib
