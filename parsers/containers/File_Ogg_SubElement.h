// File_Ogg_SubElement: one logical stream of an Ogg file, or the Xiph header packets
// that another container carries. Its first packet is identified by its magic; the
// stream is then described directly (a few image and raw formats, the OGM headers) or
// handed to the codec's header parser, and the comment headers go to a Vorbis-comment
// parser whose tags land in the file, the stream or its menu.
//
// Input: one packet per element. The creator feeds the bytes of a packet (in several
// feeds when the packet spans pages) and then a feed of 0 bytes, which marks the end of
// the packet: a packet is parsed only when the feed that follows it brings no byte.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/File__Analyze.h"
#include "parsers/containers/Ogg_Codec_Makers.h"

namespace QuorvintaLib {

class File_Ogg_SubElement : public File__Analyze {
public:
    File_Ogg_SubElement();
    ~File_Ogg_SubElement() override;

    // One row of the identification table (File_Ogg_SubElement_Identify.cpp).
    struct Magic_Row;

    // ---- Framework operations ------------------------------------------------------------
    void On_Populate_Streams() override;
    void On_Conclude() override;
    void Read_File_Header() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // ---- Steps of the element body ------------------------------------------------------
    void Identify();
    void Parse_Comment();
    void Feed_Packet();
    // Set-ups of the identification table: a codec parser, a stream described at once,
    // the OGM headers, and the skeleton packets, which describe nothing.
    void Setup_Codec(const Magic_Row& row);
    void Setup_Described(const Magic_Row& row);
    void Setup_Ogm_Video(const Magic_Row& row);
    void Setup_Ogm_Audio(const Magic_Row& row);
    void Skip_Skeleton_Head(const Magic_Row& row);
    void Skip_Skeleton_Bone(const Magic_Row& row);
    // Merges the codec parser's first streams into this parser's (population, conclusion).
    void Absorb_Codec_Streams();

    // ---- State ----------------------------------------------------------------------------
    StreamCategory Stream_Kind = Stream_None; // set when the first packet is identified
    bool Multiple_Streams = false;            // set by File_Ogg before each page
    bool In_Container = false;                // set by File_Ogg: it is itself a child parser
    std::uint64_t Granule_Rate = 0;           // granules per second, 0 when not given
    std::unique_ptr<File__Analyze> Parser;    // the codec parser
    std::uint64_t Last_Buffer_Size = 0;       // buffer size at the previous element check
    bool Identified = false;
    bool Packet_Type_Byte = true;             // Vorbis, Theora, Kate, OGM
};

} // namespace QuorvintaLib
