// File_VorbisCom: one Vorbis comment block (a vendor string and 'NAME=value' comments,
// all lengths 32-bit little-endian), as FLAC, Ogg Vorbis, Opus and Kate carry it. The
// vendor string gives the encoder's name, version and date; each comment becomes a
// field. It only runs as a child fed one whole block.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"
#include "util/TextList.h"

namespace QuorvintaLib {

class File_VorbisCom : public File__Analyze {
public:
    File_VorbisCom();

    // Set by the creator before feeding: where the encoder fields, language and track
    // gain go; where the per-track fields go; where everything else goes.
    StreamCategory Codec_Kind = Stream_General;
    StreamCategory Track_Kind = Stream_General;
    StreamCategory Tag_Kind = Stream_General;

    std::uint32_t Comments_Left = 0;
    WideText Chapter_Time;
    OrnLib::TextList Performers;
    OrnLib::TextList Artists;
    OrnLib::TextList Ensembles;
    OrnLib::TextList Album_Artists;

    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    void On_Populate_Streams() override;

private:
    void Write_Vendor(const WideText& vendor);
    void Apply_Comment(const WideText& key_as_written, const WideText& key, const WideText& value);
    void Apply_Cover_Art(const WideText& key, const WideText& value);
    void Apply_Chapter(const WideText& key, const WideText& value);
    void Apply_Channel_Mask(const WideText& value);
};

// Name, version and date ('UTC YYYY-MM-DD' when known) of the encoder that a Vorbis
// comment vendor string names; empty parts are unknown.
struct Vorbis_Vendor {
    WideText Name;
    WideText Version;
    WideText Date;
};
Vorbis_Vendor Vorbis_Vendor_Of(const WideText& vendor);

} // namespace QuorvintaLib
