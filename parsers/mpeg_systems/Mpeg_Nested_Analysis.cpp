/*
 * Keeps the installed maker in one atomic pointer, swapped by registration and read by creation.
 */
#include "parsers/mpeg_systems/Mpeg_Nested_Analysis.h"

#include <atomic>

namespace QuorvintaLib {

namespace {

std::atomic<Mpeg_Nested_Analysis_Maker> Installed_Maker{nullptr};

} // namespace

Mpeg_Nested_Analysis_Maker Register_Mpeg_Nested_Analysis_Maker(Mpeg_Nested_Analysis_Maker maker)
{
    return Installed_Maker.exchange(maker);
}

std::unique_ptr<Mpeg_Nested_Analysis> Make_Mpeg_Nested_Analysis()
{
    // One load, so that the test and the call use the same pointer during a swap.
    const Mpeg_Nested_Analysis_Maker maker = Installed_Maker.load();
    return maker ? maker() : nullptr;
}

} // namespace QuorvintaLib
