// File_Tiff: TIFF pictures (TIFF 6.0, both byte orders), one Image stream per image file
// directory (IFD). The file is walked by its offsets, never read from end to end: the
// header's first-IFD offset, the values that do not fit in their directory entry, then
// the next IFD. Pixel data is never read.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "framework/File__Analyze.h"
#include "util/TextList.h"

namespace QuorvintaLib {

class File_Tiff : public File__Analyze {
public:
    // A directory entry whose values lie outside its directory.
    struct Pending_Entry {
        std::uint16_t Tag = 0;
        std::uint16_t Type = 0;
        std::uint32_t Count = 0;
    };

    // IFDs read at most: a chain longer than this is not followed further.
    static constexpr std::size_t Maximum_Ifds = 1024;

    File_Tiff();
    ~File_Tiff() override;

    // True for "II" files, false for "MM" files.
    bool Little_Endian = false;
    // Value offset -> the entry waiting for its values, smallest first.
    std::map<std::uint32_t, Pending_Entry> Pending_Values;
    // Tag -> its values as decimal texts, for the IFD being read.
    std::map<std::uint16_t, OrnLib::TextList> Tag_Values;
    // Offset of the next IFD of the IFD being read; 0 for none.
    std::uint32_t Next_Ifd = 0;
    // Offsets of the IFDs read so far: an offset met again ends the walk.
    std::set<std::uint64_t> Ifds_Read;

    bool Check_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

private:
    void Read_Entry();
    void Read_Values(std::uint16_t tag, std::uint16_t type, std::uint32_t count);
    void Write_Image_Fields();
    // To the next IFD when there is one not read yet, else the end of the parse.
    void Follow_Next_Ifd();
    // The end of the walk, whatever the parse speed.
    void End_Walk();
};

} // namespace QuorvintaLib
