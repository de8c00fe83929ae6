// File_Mpeg4_Descriptors: the descriptors of MPEG-4 Systems (ISO/IEC 14496-1 7.2.6): a
// tree of tagged descriptors, each with a one-byte tag and an expandable size. It is
// never chosen as a file parser: its creator (the MPEG-4 parser for "esds" and "iods"
// atoms, the MPEG descriptor loops of transport streams) makes it on its stack, starts
// it as a child, feeds it the descriptor bytes, concludes it and then takes what it
// found: the description of the elementary stream in its stream table, the codec parser
// it made for that stream (already fed the decoder-specific information), the ES_ID and
// the sync-layer configuration.
//
// File_Mpeg4_Descriptors_Decoder_Config.cpp holds the decoder configuration and its
// table of object types.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/File__Analyze.h"
#include "parsers/mpeg4/Mpeg4_SLConfig.h"

namespace QuorvintaLib {

class File_Mpeg4_Descriptors : public File__Analyze {
public:
    File_Mpeg4_Descriptors();
    ~File_Mpeg4_Descriptors() override;

    // ---- Framework operations ------------------------------------------------------------
    void Read_Element_Header() override; // the descriptor header
    void Read_Element_Body() override;   // the descriptor

    void Read_Descriptor_Header() { Read_Element_Header(); }
    void Read_Descriptor() { Read_Element_Body(); }

    // ---- Descriptors ---------------------------------------------------------------------
    void Read_Object_Descriptor();
    void Read_ES_Descriptor();
    void Read_Decoder_Config(); // File_Mpeg4_Descriptors_Decoder_Config.cpp
    void Read_Decoder_Specific_Info();
    void Read_SL_Config();

    // `bits` bits of the bit reader into a 64-bit value; a length above 64 passes the
    // bits and gives 0.
    void Take_Bits_Wide(std::uint8_t bits, std::uint64_t& out);
    // The codec parser is started as a child for the stream this parser describes.
    void Start_Parser();

    // ---- State ----------------------------------------------------------------------------
    // The kind of the stream described: set by the creator, or by the decoder
    // configuration when still none.
    StreamCategory KindOfStream = Stream_None;
    bool Parser_HandedOver = false;   // the creator takes Parser
    bool SLConfig_HandedOver = false; // the creator takes SLConfig
    File__Analyze* Parser = nullptr;  // owned unless handed over
    std::uint16_t ES_ID = 0;
    Mpeg4_SLConfig* SLConfig = nullptr; // owned unless handed over
    std::uint8_t ObjectTypeId = 0;

    // How many descriptor parsers enclose this one (an object descriptor of a system
    // stream is described by another): a parser this deep makes no other.
    static constexpr std::uint8_t Nesting_Limit = 4;
    std::uint8_t Nesting_Depth = 0;
};

} // namespace QuorvintaLib
