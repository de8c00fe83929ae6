// File_Adpcm: an ADPCM or companded (A-law, mu-law) track described from the codec
// identifier its container found (a WAVE format tag in hexadecimal, a QuickTime code).
// None of the audio bytes is read: the first block fed, empty or not, gives the whole
// description.
#pragma once

#include "parsers/audio/File_Codec_Id_Audio.h"

namespace QuorvintaLib {

class File_Adpcm : public File_Codec_Id_Audio {
public:
    File_Adpcm();

    void On_Raw_Buffer() override;
};

} // namespace QuorvintaLib
