// File_TwinVQ: TwinVQ audio files ("TWIN"): the chunks before the audio data give the
// channels, bit rate and sampling rate (COMM) and the title, performer, copyright and
// comment texts. The parsing ends at the DATA chunk; the audio is not read.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_TwinVQ : public File__Analyze {
public:
    File_TwinVQ();

    bool Check_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    void Read_Common_Chunk();
    void Read_Text_Chunk(const char* field);
};

} // namespace QuorvintaLib
