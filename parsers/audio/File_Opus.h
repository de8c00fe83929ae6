// File_Opus: the identification header ("OpusHead") of an Opus stream, as Ogg and
// Matroska hand it over: channels, input sampling rate and, for the channel mapping
// families with a defined order, the channel positions. The packet after it (the
// comments, or audio) ends the analysis.
#pragma once

#include "parsers/audio/File__Xiph_Header.h"

namespace QuorvintaLib {

// Positions and their counts text for 0 to 8 channels, in the order of the Vorbis
// channel mapping (RFC 7845, 5.1.1.2).
struct Opus_Channel_Layout {
    const char16_t* Positions;
    const char16_t* Counts;
};
extern const Opus_Channel_Layout Opus_ChannelLayouts[9];

class File_Opus : public File__Xiph_Header {
public:
    File_Opus();

    void Read_Identification_Header() override;
    // The comments ("OpusTags") are the Ogg side's: the packet only ends the analysis.
    void Read_Comment_Header() override { Pass_Whole_Element_And_Conclude(); }
};

} // namespace QuorvintaLib
