// A nested analysis of another file, for the parsers of this family that look at the
// files around the one they read (the program map looks for the playlists of a
// two-view stream). Parsers do not build analysis instances themselves: the engine
// registers a maker at start-up, and without one nothing is analysed.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/Stream_Tables.h"
#include "util/WideText.h"

namespace QuorvintaLib {

class Mpeg_Nested_Analysis {
public:
    virtual ~Mpeg_Nested_Analysis() = default;
    // The answer of the option; empty on success.
    virtual OrnLib::WideText Apply_Option(const OrnLib::WideText& key, const OrnLib::WideText& value) = 0;
    // Analyses the file; the number of General streams, 0 when nothing could be read.
    virtual std::uint32_t Run_On_Name(const OrnLib::WideText& name) = 0;
    virtual std::uint32_t Stream_Count(StreamCategory kind) = 0;
    virtual OrnLib::WideText Field(StreamCategory kind, std::uint32_t position, const OrnLib::WideText& name) = 0;
};

using Mpeg_Nested_Analysis_Maker = std::unique_ptr<Mpeg_Nested_Analysis> (*)();

// Installs the maker (the engine's, or a test's); null removes it. Answers the maker
// installed before.
Mpeg_Nested_Analysis_Maker Register_Mpeg_Nested_Analysis_Maker(Mpeg_Nested_Analysis_Maker maker);
// A new nested analysis, or null when no maker is installed.
std::unique_ptr<Mpeg_Nested_Analysis> Make_Mpeg_Nested_Analysis();

} // namespace QuorvintaLib
