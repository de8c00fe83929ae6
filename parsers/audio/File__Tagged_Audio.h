// File__Tagged_Audio: the frame of the audio file parsers whose files may carry ID3v2
// tags before the audio and ID3v1, APE and Lyrics3 tags after it (ALS, Monkey's Audio,
// FLAC, LA, Musepack SV7 and SV8, RK Audio, TAK, True Audio, WavPack). It lets the tag
// helper read the leading tags before the signature test, checks every buffer for tags,
// merges a tag read before recognition, and at the end adds the tag sizes.
//
// The only choice a parser makes is its row of Tagged_Audio_Frames: its signature and
// what a mismatch does. A parser whose header test, buffer check or conclusion is its
// own overrides that operation.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"
#include "parsers/audio/File__Tags_Helper.h"

namespace QuorvintaLib {

enum class Tagged_Audio_Kind : std::uint8_t { Als, Ape, Flac, La, Mpc, MpcSv8, Rkau, Tak, Tta, Wvpk, Count };

struct Tagged_Audio_Frame {
    // The signature at the first byte after the leading tags: each byte, masked, must
    // equal the one given.
    std::uint8_t Signature[4];
    std::uint8_t Signature_Mask[4];
    std::uint8_t Signature_Length;
    // A mismatch ends the audio part (the refused jump of an unrecognised parser) rather
    // than refusing at once.
    bool Mismatch_Ends_Audio;
};

const Tagged_Audio_Frame& Tagged_Audio_Frame_Of(Tagged_Audio_Kind kind);

class File__Tagged_Audio : public File__Analyze, public File__Tags_Helper {
public:
    explicit File__Tagged_Audio(Tagged_Audio_Kind kind);

    // Shared bodies.
    bool Check_File_Header() override;
    void On_Raw_Buffer() override;
    void On_Conclude() override;

    // At a sound header whose values pass the format's checks: recognised, the tag kept
    // from before recognition merged, and an Audio stream.
    void Recognise_Audio();

protected:
    // Where the signature lies after the leading tags (FLAC in Ogg: 9 bytes on).
    std::uint64_t Signature_Offset = 0;

private:
    const Tagged_Audio_Frame& Frame;
};

} // namespace QuorvintaLib
