// The extension of a WAVEFORMATEXTENSIBLE (valid bits, channel mask, sub-format GUID),
// read at a parser's element offset into an Audio stream it already has. RIFF fmt and
// strf chunks and the Matroska "A_MS/ACM" codec data hold it alike.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// Reads the extension and writes the codec and channel fields of Audio stream `audio`.
// A standard sub-format whose RIFF format is PCM is described by a PCM parser, which
// `make_pcm` builds for the format tag (in upper-case hexadecimal): it is fed no bytes,
// concluded and merged into the stream.
void Riff_Read_Wave_Format_Extensible(File__Analyze& host, std::uint32_t audio,
                                      const std::function<File__Analyze*(const WideText& codec)>& make_pcm);

// Starts `parser` (owned from here) as a child of `host`, feeds it nothing, concludes it
// and merges its stream into Audio stream `audio`.
void Riff_Run_Temporary_Parser(File__Analyze& host, File__Analyze* parser, std::uint32_t audio);

} // namespace QuorvintaLib
