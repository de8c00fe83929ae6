// How the framework reads the streams of a nested analysis when a parser merges them
// into its own: through the analysis instance's queries.
#pragma once

#include "framework/Stream_Fields.h"

#include <memory>

namespace QuorvintaLib {

class Quorvinta_Internal;

// The streams of the instance, which must outlive the source.
std::unique_ptr<Stream_Source> Make_Instance_Stream_Source(Quorvinta_Internal* instance);

} // namespace QuorvintaLib
