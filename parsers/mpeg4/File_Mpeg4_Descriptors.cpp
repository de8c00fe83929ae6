// File_Mpeg4_Descriptors: the descriptor header, the dispatch by tag, the object and ES
// descriptors, the decoder-specific information and the sync-layer configuration
// (ISO/IEC 14496-1 7.2.6 and 8.3.3).
#include "parsers/mpeg4/File_Mpeg4_Descriptors.h"

#include <string>

#include "config/Base64.h"
#include "config/Options_PerFile.h"
#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Event_Parser_Code = 0x71;
constexpr std::uint8_t Payload_Kind_Init_Data = 2;

using Handler = void (File_Mpeg4_Descriptors::*)();

struct Tag_Range {
    std::uint8_t First, Last;
    Handler Read;          // null: the descriptor is passed
    std::uint8_t Pass = 0; // bytes passed when there is no handler; 0: the whole descriptor
};

// ISO/IEC 14496-1 table 1, the tags this parser acts on; every other tag is passed.
constexpr Tag_Range Tags[] = {
    {0x01, 0x02, &File_Mpeg4_Descriptors::Read_Object_Descriptor},      // ObjectDescriptor, InitialObjectDescriptor
    {0x10, 0x11, &File_Mpeg4_Descriptors::Read_Object_Descriptor},      // MP4_IOD, MP4_OD (ISO/IEC 14496-14)
    {0x03, 0x03, &File_Mpeg4_Descriptors::Read_ES_Descriptor},          // ES_Descriptor
    {0x04, 0x04, &File_Mpeg4_Descriptors::Read_Decoder_Config},         // DecoderConfigDescriptor
    {0x05, 0x05, &File_Mpeg4_Descriptors::Read_Decoder_Specific_Info},  // DecoderSpecificInfo
    {0x06, 0x06, &File_Mpeg4_Descriptors::Read_SL_Config},              // SLConfigDescriptor
    {0x09, 0x09, nullptr, 2},                                           // IPI_DescrPointer
    {0x0F, 0x0F, nullptr, 2},                                           // ES_ID_Ref
    {0x0E, 0x0E, nullptr, 4},                                           // ES_ID_Inc
};

const Tag_Range* Range_Of(std::uint64_t tag)
{
    for (const Tag_Range& range : Tags)
        if (tag >= range.First && tag <= range.Last)
            return &range;
    return nullptr;
}

bool Is_Mpeg_Video_Object(std::uint8_t object_type)
{
    return (object_type >= 0x60 && object_type <= 0x65) || object_type == 0x6A;
}

} // namespace

File_Mpeg4_Descriptors::File_Mpeg4_Descriptors()
{
    Parser_Name = u"MPEG-4 Descriptor";
    Level_Source_Ids[0] = Event_Parser_Code;
    Level_Id_Digits[0] = 0; // the level carries no stream id
    Is_Elementary = true;
}

File_Mpeg4_Descriptors::~File_Mpeg4_Descriptors()
{
    if (!Parser_HandedOver)
        delete Parser;
    if (!SLConfig_HandedOver)
        delete SLConfig;
}

// ---- Header and dispatch ---------------------------------------------------------------

void File_Mpeg4_Descriptors::Read_Element_Header()
{
    std::uint8_t tag;
    Take_U8(tag);
    if (!Current_Element_Is_Sound())
        return;
    if (tag == 0) {
        // A padding byte: no size follows.
        Set_Element_Id(0);
        Set_Element_Total_Size(1);
        return;
    }
    // The expandable size: 7 bits a byte while the top bit is set (ISO/IEC 14496-1 8.3.3).
    std::uint64_t size = 0;
    std::uint8_t byte;
    do {
        Take_U8(byte);
        size = size >> 57 ? All_Ones : size << 7 | (byte & 0x7F);
    } while ((byte & 0x80) && Current_Element_Is_Sound());
    if (!Current_Element_Is_Sound())
        return;
    Set_Element_Id(tag);
    // A size past the enclosing data is cut to it (the framework keeps every element
    // inside its parent).
    Set_Element_Total_Size(Sat_Add(Element_Cursor, size));
}

void File_Mpeg4_Descriptors::Read_Element_Body()
{
    // Never a file parser: recognised at its first descriptor, without an event.
    Status |= Status_Recognised;
    const Tag_Range* range = Range_Of(Element_Id);
    if (range && range->Read)
        (this->*range->Read)();
    else if (range)
        Pass_Bytes(range->Pass);
    else
        Pass_Whole_Element();
}

// ---- Object and ES descriptors ---------------------------------------------------------

void File_Mpeg4_Descriptors::Read_Object_Descriptor()
{
    std::uint16_t id_and_flags;
    Take_U16_BE(id_and_flags); // ObjectDescriptorID 10, URL_Flag 1, includeInlineProfileLevelFlag 1, reserved 4
    if (id_and_flags & 0x20) {
        std::uint8_t url_length;
        Take_U8(url_length);
        Pass_Bytes(url_length);
    }
    if (Element_Id == 0x02 || Element_Id == 0x10)
        Pass_Bytes(5); // OD, scene, audio, visual and graphics profile-level indications
    if (Current_Element_Is_Sound())
        Stay_In_Element = true;
}

void File_Mpeg4_Descriptors::Read_ES_Descriptor()
{
    std::uint16_t es_id;
    std::uint8_t flags;
    Take_U16_BE(es_id);
    Take_U8(flags); // streamDependenceFlag, URL_Flag, OCRstreamFlag, streamPriority 5
    ES_ID = es_id;
    if (flags & 0x80)
        Pass_Bytes(2); // dependsOn_ES_ID
    if (flags & 0x40) {
        std::uint8_t url_length;
        Take_U8(url_length);
        Pass_Bytes(url_length);
    }
    if (flags & 0x20)
        Pass_Bytes(2); // OCR_ES_Id
    if (Current_Element_Is_Sound())
        Stay_In_Element = true;
}

// ---- Decoder-specific information ------------------------------------------------------

void File_Mpeg4_Descriptors::Start_Parser()
{
    // The new parser's level of the stream-id chain has no id.
    Element_Id = All_Ones;
    Feed_Start_Child(Parser, this, Input_Size);
}

void File_Mpeg4_Descriptors::Read_Decoder_Specific_Info()
{
    if (ObjectTypeId == 0 && !Parser) {
        // No decoder configuration came first: the kind of the stream tells the codec.
        Mpeg4_Codec_Settings settings;
        settings.Kind = KindOfStream;
        if (KindOfStream == Stream_Video) {
            settings.Whole_Frames = true;
            Parser = Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Mpeg4v, settings);
        } else if (KindOfStream == Stream_Audio) {
            settings.Aac_Mode = 1;
            Parser = Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Aac, settings);
        }
        if (Parser)
            Start_Parser();
    }
    if (!Parser) {
        Pass_Whole_Element();
        return;
    }

    const bool mpeg_video = Is_Mpeg_Video_Object(ObjectTypeId);
    if (mpeg_video)
        Set_Mpeg4_Codec_Flag(Mpeg4_Codec::Mpegv, *Parser, Mpeg4_Codec_Flag::Mpegv_Decoder_Specific_Info, true);
    const std::uint8_t* content = Buffer + Parse_Offset + Element_Cursor;
    const std::uint64_t length = Element_Length - Element_Cursor;
    Feed_Child_Rest_Of_Element(Parser);

    if (Config && Config->Read_Demux_InitData()) {
        if (KindOfStream < Stream_None) {
            const std::string base64 =
                Encode_Base64(std::string_view(reinterpret_cast<const char*>(content), std::size_t(length)));
            Parser->Put_Field_Named_Std_Text(KindOfStream, 0, "Demux_InitBytes", base64);
        }
    } else {
        Demux_Level = 2;
        Emit_Demux_Event(length, content, Payload_Kind_Init_Data);
    }
    if (mpeg_video)
        Set_Mpeg4_Codec_Flag(Mpeg4_Codec::Mpegv, *Parser, Mpeg4_Codec_Flag::Mpegv_Decoder_Specific_Info, false);
    Element_Cursor = Element_Length;
}

// ---- Sync-layer configuration -----------------------------------------------------------

void File_Mpeg4_Descriptors::Take_Bits_Wide(std::uint8_t bits, std::uint64_t& out)
{
    out = 0;
    if (bits > 64) {
        // More bits than the field holds: passed, the value unknown.
        if (Bits->Bits_Left < bits)
            Distrust_Current_Element();
        else
            Pass_Bits_Long(bits);
        return;
    }
    std::uint32_t high = 0, low = 0;
    if (bits > 32) {
        Take_Bits_U32(std::uint8_t(bits - 32), high);
        Take_Bits_U32(32, low);
    } else if (bits > 0) {
        Take_Bits_U32(bits, low);
    }
    out = std::uint64_t(high) << 32 | low;
}

void File_Mpeg4_Descriptors::Read_SL_Config()
{
    delete SLConfig;
    SLConfig = new Mpeg4_SLConfig;
    Mpeg4_SLConfig& sl = *SLConfig;

    std::uint8_t predefined;
    Take_U8(predefined);
    if (predefined == 1) {
        sl.timeStampResolution = 1000;
        sl.timeStampLength = 32;
    } else if (predefined == 2) {
        sl.useTimeStampsFlag = true;
    }

    Bits_Start();
    if (predefined == 0) {
        Take_Bit(sl.useAccessUnitStartFlag);
        Take_Bit(sl.useAccessUnitEndFlag);
        Take_Bit(sl.useRandomAccessPointFlag);
        Take_Bit(sl.hasRandomAccessUnitsOnlyFlag);
        Take_Bit(sl.usePaddingFlag);
        Take_Bit(sl.useTimeStampsFlag);
        Take_Bit(sl.useIdleFlag);
        Take_Bit(sl.durationFlag);
        Take_Bits_U32(32, sl.timeStampResolution);
        Take_Bits_U32(32, sl.OCRResolution);
        Take_Bits_U8(8, sl.timeStampLength);
        Take_Bits_U8(8, sl.OCRLength);
        Take_Bits_U8(8, sl.AU_Length);
        Take_Bits_U8(8, sl.instantBitrateLength);
        Take_Bits_U8(4, sl.degradationPriorityLength);
        Take_Bits_U8(5, sl.AU_seqNumLength);
        Take_Bits_U8(5, sl.packetSeqNumLength);
        Pass_Bits(2);
    }
    if (sl.durationFlag) {
        Take_Bits_U32(32, sl.timeScale);
        Take_Bits_U16(16, sl.accessUnitDuration);
        Take_Bits_U16(16, sl.compositionUnitDuration);
    }
    if (!sl.useTimeStampsFlag) {
        Take_Bits_Wide(sl.timeStampLength, sl.startDecodingTimeStamp);
        Take_Bits_Wide(sl.timeStampLength, sl.startCompositionTimeStamp);
    }
    Bits_Stop();
}

} // namespace QuorvintaLib
