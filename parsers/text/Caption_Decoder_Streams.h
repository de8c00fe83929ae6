// The Text streams of a caption decoder published by the parser that feeds it: the
// decoder is concluded, and each of its Text streams is copied into a new Text stream of
// the host, with the decoder's "ID" of that stream.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// Does nothing for a decoder that never recognised its input.
void Absorb_Caption_Decoder(File__Analyze& host, File__Analyze& decoder);

} // namespace QuorvintaLib
