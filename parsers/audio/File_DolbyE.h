// File_DolbyE: the place of Dolby E (SMPTE 337M data type 28) among the parsers. It reads
// nothing: its file-header test refuses every input at once, so that each place that can
// name Dolby E gets a parser that ends at once and writes no field. The AES3 parser names
// the stream from the burst's data type instead.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_DolbyE : public File__Analyze {
public:
    File_DolbyE();

    bool Find_Sync_Point() override;
    bool Check_File_Header() override;
};

} // namespace QuorvintaLib
