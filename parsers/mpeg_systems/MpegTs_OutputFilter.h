// One output of the transport-stream parser: a new transport stream made of a
// selection of the input's programs, written to a duplicate target. The stream state
// owns the filters; the selection, the routing of packets and the rewriting of PAT
// and PMT come with the output code.
#pragma once

#include "framework/File__Duplicate.h"
#include "util/WideText.h"

namespace QuorvintaLib {

class MpegTs_OutputFilter {
public:
    explicit MpegTs_OutputFilter(const OrnLib::WideText& target) { Target.Set_Destination(target); }

    Duplicate_Target Target;
};

} // namespace QuorvintaLib
