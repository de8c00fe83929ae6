// File_Codec_Stand_In: takes the place of a codec parser that is not built yet. It
// recognises its input and describes it at once with one stream of the kind its creator
// gives (none for a comment parser), and passes over every byte it is fed. The stream
// has no format: what a codec's own header says comes with that codec's parser.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Codec_Stand_In : public File__Analyze {
public:
    explicit File_Codec_Stand_In(StreamCategory kind) : Kind(kind) {}

    void Read_File_Header() override;

    // The kind of the one stream described; Stream_None describes none.
    StreamCategory Kind;
};

} // namespace QuorvintaLib
