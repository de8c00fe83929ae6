// File_Hls: an HTTP Live Streaming playlist (RFC 8216), master or media. A master
// playlist's variants are one entry each; a media playlist's segments are one entry,
// read as one input and extended to the numbered run of segment files.
#pragma once

#include "parsers/disc/File__Linked_List.h"

namespace QuorvintaLib {

class File_Hls : public File__Linked_List {
public:
    File_Hls();
    bool Check_File_Header() override;

    static constexpr std::uint64_t Minimum_Size = 10;
    static constexpr std::uint64_t Maximum_Size = 0x100000;
};

} // namespace QuorvintaLib
