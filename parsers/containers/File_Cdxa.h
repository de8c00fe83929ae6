// File_Cdxa: CD-XA files, the form in which Video CD tracks are copied: a RIFF "CDXA"
// header, then raw 2352-byte mode-2 sectors. The sector framing is stripped and the user
// data of every sector, in order, is analysed by a nested analysis, which finds what
// the sectors carry (an MPEG program stream, usually); at the end its streams become
// this file's, under the format "CDXA/" and the inner format. Each sector's user data
// is also delivered as a frame.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class Nested_Analysis;

class File_Cdxa : public File__Analyze {
public:
    // A CD-XA file inside a CD-XA file is analysed so many analyses deep at most: below
    // that its sectors are read but their content is not looked into.
    static constexpr std::uint32_t Nesting_Limit = 4;

    File_Cdxa();
    ~File_Cdxa() override;

    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    bool Check_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // The analysis of the sectors' user data; null until the header is accepted.
    std::unique_ptr<Nested_Analysis> Nested;

private:
    void Erase_Inner_Durations();

    // How many analyses enclose the one this parser runs in (handed down by the analysis
    // control, never read from a file).
    std::uint32_t Nesting_Depth = 0;
    bool Nesting_Limited = false;   // the header was accepted, but no nested analysis made
    std::uint32_t Nested_Status = 0; // the nested parser's status after the last sector
};

} // namespace QuorvintaLib
