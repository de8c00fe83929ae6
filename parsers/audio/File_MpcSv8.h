// File_MpcSv8: Musepack stream version 8 files ("MPCK"): the packets before the first
// audio packet, of which the stream header gives the sampling rate and the samples.
#pragma once

#include "parsers/audio/File__Tagged_Audio.h"

namespace QuorvintaLib {

class File_MpcSv8 : public File__Tagged_Audio {
public:
    File_MpcSv8();

    void Read_File_Header() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    void Read_Stream_Header();
    void Read_Encoder_Info();
    void Read_Replay_Gain();
};

} // namespace QuorvintaLib
