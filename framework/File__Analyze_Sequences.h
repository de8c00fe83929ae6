// File sequences: image formats stored one picture per file with numbered names
// (shot0001.dpx, shot0002.dpx, ...). A parser of such a format that recognises its
// input looks for the files that continue the numbering; with enough of them the
// single input becomes the whole sequence, read as one continuous input.
#pragma once

#include "util/TextList.h"

namespace QuorvintaLib {

class File__Analyze;

// When `names` holds exactly one name whose name part ends with digits, appends the
// existing files that continue its numbering at the same width (stopping at the first
// missing one). A sequence needs 24 files, the first included, or 2 when the input is
// referenced by another file; with fewer the list goes back to its first name.
void Collect_Numbered_Names(OrnLib::TextList& names, bool referenced);

// Turns the parser's single input into the sequence that continues its numbering: the
// per-file names, sizes and total size, the parser's input size and the General
// "FileSize". Does nothing when no sequence is found.
void Detect_File_Sequence(File__Analyze& parser);

} // namespace QuorvintaLib
