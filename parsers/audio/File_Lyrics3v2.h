// File_Lyrics3v2: a Lyrics3 tag of version 2 ("LYRICSBEGIN", fields of a three-character
// id and a five-digit size, a 15-byte footer ending in "LYRICS200"), read as a child
// parser fed exactly the tag by its host; it writes General stream 0 and a Text stream
// for the lyrics.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Lyrics3v2 : public File__Analyze {
public:
    File_Lyrics3v2();

    static constexpr std::uint64_t Footer_Size = 15; // six size digits, "LYRICS200"
    static constexpr std::uint64_t Footer_Id = All_Ones;

    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    void Read_EAL();
    void Read_EAR();
    void Read_ETT();
    void Read_INF();
    void Read_IND();
    void Read_LYR();
    void Read_Footer();

    // The tag bytes not consumed yet, set by the creator to the tag's length; all ones:
    // the bytes of the first buffer.
    std::uint64_t Size_Left = All_Ones;

private:
    std::uint64_t Field_Size = 0; // the current element's length
    void Write_Field_Text(const char* field);
};

} // namespace QuorvintaLib
