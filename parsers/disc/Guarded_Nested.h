// A nested analysis of one admitted file, made only when following it cannot nest
// analyses without end: the file is not one of the chain of analyses that led here (by
// identity, however it is named), not the referencing file itself, and the chain is not
// grown too deep. The nested analysis carries the chain on, with the referencing file.
#pragma once

#include <memory>

#include "framework/Nested_Analysis.h"
#include "util/DiskFile.h"
#include "util/WideText.h"

namespace QuorvintaLib {

// Null when the file would close a loop or the chain is too deep, or when no nested
// analysis can be made; `owner_name` is the referencing file's name.
std::unique_ptr<Nested_Analysis> Make_Guarded_Nested(const OrnLib::File_Identity& file, const WideText& owner_name);

} // namespace QuorvintaLib
