// File_Xdcam_Clip: the description an XDCAM camera writes beside a clip's essence
// (<clip>M01.XML beside <clip>.MXF or <clip>.MP4). The General stream carries the dates,
// the duration and the device; the essence is analysed in a nested analysis and its
// streams merged, so that the description reports the clip as a whole.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class Nested_Analysis;

class File_Xdcam_Clip : public File__Analyze {
public:
    bool Check_File_Header() override;

private:
    // The essence beside the description: the clip name + ".MXF", else + ".MP4", the
    // extension in any case, a regular file of the description's folder; empty when
    // there is none or the description is not named <clip>M01.XML.
    WideText Essence_Name() const;
    // The essence analysed and merged; its FileSize added to `size`.
    void Merge_Essence(const WideText& essence, std::uint64_t& size);
};

} // namespace QuorvintaLib
