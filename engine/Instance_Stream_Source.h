// How the framework reads the streams of a nested analysis instance when a parser
// merges them into its own: through the instance's queries.
#pragma once

namespace QuorvintaLib {

// Registers the reader with the framework; done by every instance's constructor.
void Register_Instance_Stream_Reader();

} // namespace QuorvintaLib
