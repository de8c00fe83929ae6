// The one way a Blu-ray structure reaches the files it names: a name is analysed only
// when it lies under the disc's BDMV folder once its symbolic links are resolved, and
// the opened file is a regular file (a FIFO, a device or a folder is never read). A file
// of the chain of analyses that led here, or a chain grown too deep, is not opened
// either, so that no structure can make the analysis nest without end.
#pragma once

#include <memory>

#include "framework/Nested_Analysis.h"
#include "util/WideText.h"

namespace QuorvintaLib {

// A nested analysis run on `name` with "File_Bdmv_ParseTargetedFile" set to
// `parse_targeted` ("0" or "1"; empty leaves the default), whose referencing chain holds
// `owner_name` (the structure file or folder that names it); null when the name is not
// admitted or no nested analysis can be made. The run's answer is not tested.
std::unique_ptr<Nested_Analysis> Run_Bdmv_Structure_File(const WideText& bdmv_folder, const WideText& name,
                                                         const WideText& owner_name, const char16_t* parse_targeted);

// A clip name as a disc gives it: five ASCII digits ("00001"). Names taken from inside a
// structure file are used in a path only when they are one.
bool Is_Bdmv_Clip_Name(const WideText& name);

} // namespace QuorvintaLib
