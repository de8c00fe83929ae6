// The video stream format of the RIFF family, a BITMAPINFOHEADER: read at a parser's
// element offset, it creates the stream row, writes its codec, size and bit depth, and
// names the parsers that may read the stream's frames. AVI strf chunks and the
// Matroska "V_MS/VFW/FOURCC" codec data hold it alike.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

struct Riff_Bitmap_Info {
    std::uint32_t Compression = 0;       // four-character code, big-endian; 0 to 3 uncompressed
    std::uint16_t Bit_Count = 0;
    StreamCategory Kind = Stream_Video;  // of the row created
    std::uint32_t Position = 0;
    WideText Codec;                      // "0x00000000" to "0x00000003", or the four characters
    WideText Key;                        // the RIFF video codec table's key for it (Riff_Codec_Key)
    WideText Format;                     // the RIFF video codec table's format name
};

// The codec text of a compression code.
WideText Riff_Video_Codec_Text(std::uint32_t compression);

// The key of the RIFF codec table (stream kind `kind`) under which a four-character
// code is described: the code itself when the table has it; else the one key that
// differs from it only in letter case, since writers vary the case of the codes
// ("xvid" for "XVID"); else the code.
WideText Riff_Codec_Key(StreamCategory kind, const WideText& code);

// File__Analyze::Expand_Codec_Id with the RIFF table's row for `code` (Riff_Codec_Key),
// "CodecID" keeping the code as written. Answers the key.
WideText Riff_Expand_Codec_Id(File__Analyze& parser, StreamCategory kind, std::uint32_t position, const WideText& code);

// Writes the named field "BitDepth" of the stream at info.Kind, info.Position from the
// bit count, the code and the RIFF codec table (with 32-bit RGB, "Format" becomes "RGBA").
void Riff_Describe_Bit_Depth(File__Analyze& parser, const Riff_Bitmap_Info& info);

// Reads the 40-byte header at `parser`'s element offset (a short header reads 0 for what
// is missing), creates the row and writes its fields, and appends the sub-parsers of its
// code to `parsers`, not started.
Riff_Bitmap_Info Riff_Read_Bitmap_Info(File__Analyze& parser, std::vector<std::unique_ptr<File__Analyze>>& parsers);

} // namespace QuorvintaLib
