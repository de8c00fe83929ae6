// File_Avc: the AVCDecoderConfigurationRecord (ISO/IEC 14496-15 5.2.4.1) that MP4,
// Matroska, FLV and AVI keep in their track headers, and the duplicate output: a copy
// of the stream in blocks, a rebuilt configuration record first, then one block per
// access unit with its NAL units behind 4-byte sizes.
#include <algorithm>
#include <cstring>

#include "config/Options_Global.h"
#include "parsers/video/Avc_Nal_Unit_Types.h"
#include "parsers/video/AvcProfile_Name.h"
#include "parsers/video/File_Avc.h"
#include "util/ByteOrder.h"
#include "util/TextList.h"

namespace QuorvintaLib {

namespace {

constexpr std::size_t Block_Header_Size = 32;
constexpr std::uint32_t No_Picture = 0xFFFFFFFF;

bool Starts_With(const WideText& text, std::u16string_view prefix)
{
    return std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

} // namespace

// ---- Configuration record ---------------------------------------------------------------

void File_Avc::Read_Configuration_Record()
{
    // In the length-prefixed form the record comes whole; the MPEG-4 'avcC' box hands it
    // without its version byte, which the box reader took.
    if (Length_Prefixed)
        Pass_Bytes(1); // configurationVersion
    std::uint8_t profile_indication = 0, level_indication = 0, sequence_sets = 0;
    Take_U8(profile_indication);
    Pass_Bytes(1); // profile_compatibility
    Take_U8(level_indication);
    Bits_Start();
    Pass_Bits(6);
    Take_Bits_U8(2, Length_Size_Minus_One);
    Pass_Bits(3);
    Take_Bits_U8(5, sequence_sets);
    Bits_Stop();

    bool whole = true;
    for (std::uint8_t i = 0; i < sequence_sets && whole && Current_Element_Is_Sound(); ++i)
        whole = Read_Record_Entry(Avc_Nal::Sps);
    if (!whole) {
        // A sequence parameter set cut by the record's end: the record is not sound.
        Distrust_Current_Element();
    } else {
        std::uint8_t picture_sets = 0;
        if (Element_Cursor < Element_Length)
            Take_U8(picture_sets);
        for (std::uint8_t i = 0; i < picture_sets && Current_Element_Is_Sound(); ++i)
            if (!Read_Record_Entry(Avc_Nal::Pps))
                break;
    }
    // The extensions of the high profiles (chroma format, bit depths, SPS extensions)
    // add nothing here.
    Pass_Rest_Of_Element();

    if (!Current_Element_Is_Sound())
        return; // read as a record again with the next element
    const Avc_Seq_Parameter_Set* first = Seq_Parameter_Sets.empty() ? nullptr : Seq_Parameter_Sets[0].get();
    if (first && (first->profile_idc != profile_indication || first->level_idc != level_indication))
        Muxing_Mode = u"Container profile=" + WideText::Text_Of_Utf8(AvcProfile_Name(profile_indication)) + u"@"
                      + WideText::Text_Of_U32(level_indication / 10u) + u"." + WideText::Text_Of_U32(level_indication % 10u);
    Configuration_Record_First = false;
    if (!Is_Recognised())
        Confirm_Format();
}

bool File_Avc::Read_Record_Entry(std::uint8_t nal_unit_type)
{
    std::uint16_t length = 0;
    Take_U16_BE(length);
    if (!Current_Element_Is_Sound())
        return false;
    // An empty entry has no header byte: it cannot be a parameter set.
    if (length == 0 || length > Element_Length - Element_Cursor)
        return false;
    Bits_Start();
    Expect_Bit_Zero(); // forbidden_zero_bit
    Pass_Bits(2);      // nal_ref_idc
    Pass_Bits(5);      // nal_unit_type: the record's place gives it
    Bits_Stop();
    if (!Current_Element_Is_Sound())
        return true;

    // The unit is read as if it were an element of its own, with the unit's bytes after
    // its header byte as the buffer's element.
    Push_Element();
    const std::uint64_t parse_offset = Parse_Offset;
    const std::uint64_t cursor = Element_Cursor;
    const std::uint64_t element_length = Element_Length;
    const std::uint64_t element_id = Element_Id;
    const std::uint64_t header_length = Header_Length;
    Parse_Offset = Sat_Add(Parse_Offset, Element_Cursor);
    Element_Cursor = 0;
    Element_Length = length - 1u;
    Element_Id = nal_unit_type;
    Header_Length = 1;
    Current_Entry().End = Sat_Add(Input_Position(), Element_Length);
    Read_Element_Body();
    Parse_Offset = parse_offset;
    Element_Cursor = cursor + (length - 1u);
    Element_Length = element_length;
    Element_Id = element_id;
    Header_Length = header_length;
    Pop_Element();
    return true;
}

// ---- Duplicate requests -----------------------------------------------------------------

bool File_Avc::Take_Duplicate_Request(const WideText& request)
{
    const TextList items(request);
    bool addressed = false;
    bool flv_form = false;
    std::vector<WideText> targets;
    for (WideText item : items) {
        const bool removal = !item.empty() && item[0] == u'-';
        if (removal)
            item.erase(0, 1);
        if (Starts_With(item, u"file:") || Starts_With(item, u"memory:")) {
            if (!removal)
                targets.push_back(item);
        } else if (Starts_With(item, u"parser=Avc")) {
            addressed = true;
        } else if (!removal && item == u"format=Flv") {
            flv_form = true;
        }
    }
    if (!addressed)
        return false;

    Duplicate_Length = 0;
    Duplicate_Picture = No_Picture;
    Duplicate_Started = false;
    Duplicate_Dropping = false;
    Duplicate_Flv_Form = flv_form;
    for (const WideText& target : targets)
        Duplicate_Output.Set_Destination(target); // the last one stays
    if (Duplicate_Buffer.size() < Duplicate_Buffer_Size)
        Duplicate_Buffer.resize(Duplicate_Buffer_Size);
    return true;
}

std::uint64_t File_Avc::Take_Duplicate_Bytes_At(std::uint32_t)
{
    const std::uint64_t written = Duplicate_Output.Write_Offset;
    Duplicate_Output.Write_Offset = 0;
    return written;
}

std::uint64_t File_Avc::Take_Duplicate_Bytes_Named(const WideText&) { return Take_Duplicate_Bytes_At(0); }

// ---- Duplicate writer -------------------------------------------------------------------

bool File_Avc::Make_Duplicate_Room(std::size_t more)
{
    const std::size_t used = Duplicate_Length;
    if (more > Duplicate_Buffer_Limit - used)
        return false;
    if (used + more > Duplicate_Buffer.size())
        Duplicate_Buffer.resize(std::min(Duplicate_Buffer_Limit, std::max(used + more, Duplicate_Buffer.size() * 2)));
    return true;
}

void File_Avc::Emit_Duplicate_Block(bool configuration, const std::uint8_t* payload, std::size_t length)
{
    std::uint8_t header[Block_Header_Size] = {};
    OrnLib::Store_U64_BE(header, Frame_Info.Show_Time);
    OrnLib::Store_U64_BE(header + 8, Frame_Info.Decode_Time);
    OrnLib::Store_U64_BE(header + 16, length);
    header[24] = configuration ? 1 : 0;
    Duplicate_Output.Emit_Bytes(header, sizeof header);
    Duplicate_Output.Emit_Bytes(payload, length);
}

void File_Avc::Flush_Duplicate_Access_Unit()
{
    if (Duplicate_Started && Duplicate_Picture != No_Picture && !Duplicate_Dropping)
        Emit_Duplicate_Block(false, Duplicate_Buffer.data(), Duplicate_Length);
    Duplicate_Length = 0;
    Duplicate_Picture = No_Picture;
    Duplicate_Dropping = false;
}

void File_Avc::Write_Duplicate(std::uint8_t nal_unit_type, std::uint32_t upper_id, std::uint32_t picture)
{
    const std::uint8_t* const unit = Duplicate_Unit;
    const std::size_t size = Duplicate_Unit_Size;
    if (!unit)
        return;

    if (!Duplicate_Started) {
        if (upper_id != 0)
            return;
        // Only a parameter set the readers kept, and one its 16-bit length can tell: an
        // unsound one would replace the good one in the record.
        const bool kept = Parameter_Set_Stored && Current_Element_Is_Sound() && size <= 0xFFFF;
        if (nal_unit_type == Avc_Nal::Sps && kept) {
            Duplicate_Length = 0;
            if (!Make_Duplicate_Room(size))
                return;
            std::memcpy(Duplicate_Buffer.data(), unit, size);
            Duplicate_Length = std::uint32_t(size);
        } else if (nal_unit_type == Avc_Nal::Pps && kept && Duplicate_Length != 0) {
            const Avc_Seq_Parameter_Set* first = Seq_Parameter_Sets.empty() ? nullptr : Seq_Parameter_Sets[0].get();
            std::vector<std::uint8_t> record;
            record.reserve(std::size_t(Duplicate_Length) + size + 11);
            if (Duplicate_Flv_Form)
                record.push_back(0x01); // configurationVersion
            record.push_back(first ? first->profile_idc : 0);
            record.push_back(0x00); // profile_compatibility
            record.push_back(first ? first->level_idc : 0);
            record.push_back(0xFF); // 4-byte lengths
            record.push_back(0xE1); // one sequence parameter set
            record.push_back(std::uint8_t(Duplicate_Length >> 8));
            record.push_back(std::uint8_t(Duplicate_Length));
            record.insert(record.end(), Duplicate_Buffer.data(), Duplicate_Buffer.data() + Duplicate_Length);
            record.push_back(0x01); // one picture parameter set
            record.push_back(std::uint8_t(size >> 8));
            record.push_back(std::uint8_t(size));
            record.insert(record.end(), unit, unit + size);
            Emit_Duplicate_Block(true, record.data(), record.size());
            Duplicate_Length = 0;
            Duplicate_Started = true;
        }
        return;
    }

    if (picture == No_Picture)
        return;
    if (picture != Duplicate_Picture && Duplicate_Picture != No_Picture)
        Flush_Duplicate_Access_Unit();
    Duplicate_Picture = picture;
    if (Duplicate_Dropping)
        return;
    if (size > 0xFFFFFFFFu || !Make_Duplicate_Room(size + 4)) {
        // Never a partial block: the whole access unit is left out.
        Duplicate_Dropping = true;
        Duplicate_Length = 0;
        Global_Options().Deliver_Log_Text(u"AVC duplicate: an access unit larger than "
                                              + WideText::Text_Of_U32(std::uint32_t(Duplicate_Buffer_Limit))
                                              + u" bytes is left out of the output",
                                          Log_Code_Plain);
        return;
    }
    std::uint8_t* out = Duplicate_Buffer.data() + Duplicate_Length;
    out[0] = std::uint8_t(size >> 24);
    out[1] = std::uint8_t(size >> 16);
    out[2] = std::uint8_t(size >> 8);
    out[3] = std::uint8_t(size);
    std::memcpy(out + 4, unit, size);
    Duplicate_Length += std::uint32_t(size + 4);
}

} // namespace QuorvintaLib
