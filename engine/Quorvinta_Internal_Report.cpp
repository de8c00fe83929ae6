// The report of one stream ("Inform"). Reports are composed by the report module;
// until it is part of the engine, a stream's report is the empty text.
#include "engine/Quorvinta_Internal.h"

namespace QuorvintaLib {

WideText Quorvinta_Internal::Compose_Report(StreamCategory, std::uint32_t)
{
    return {};
}

} // namespace QuorvintaLib
