// The maker row of a video parser whose container hands over one frame per block: the
// elements are then the whole block. Shared by the maker tables whose settings carry
// Whole_Frames.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

template <class Parser, class Settings> File__Analyze* Make_Framed_Video(const Settings& settings)
{
    auto* video = new Parser;
    video->Whole_Buffer_Elements = settings.Whole_Frames;
    return video;
}

} // namespace QuorvintaLib
