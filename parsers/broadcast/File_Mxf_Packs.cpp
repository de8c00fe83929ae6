// File_Mxf: partition packs, the primer pack, the random index pack and fill items
// (SMPTE 377M, 336M).
#include "parsers/broadcast/File_Mxf.h"

#include <algorithm>

#include "config/Field_Index.h"
#include "config/Instance_Settings.h"
#include "config/Options_Global.h"
#include "config/Options_PerFile.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

// Header partition status, byte 14 of the pack's key.
constexpr const char16_t* Partition_Status_Texts[] = {
    u"Open / Incomplete",
    u"Closed / Incomplete",
    u"Open / Complete",
    u"Closed / Complete",
};

} // namespace

bool File_Mxf::Pause_After_Header_Metadata()
{
    // A caller in pull mode gets control back once the header metadata are complete,
    // unless referenced files are still to be opened.
    if (!Config || !Config->Read_NextPacket() || !Config->Has_Event_Receiver() || !Locators.empty())
        return false;
    Config->Frame_Pending = true;
    return true;
}

void File_Mxf::Read_Partition_Pack()
{
    std::uint32_t kag_size;
    std::uint64_t previous_partition;
    std::uint64_t footer_partition;
    std::uint64_t header_byte_count;
    std::uint64_t index_byte_count;
    std::uint32_t index_sid;
    std::uint64_t body_offset;
    Pass_Bytes(2); // MajorVersion
    Pass_Bytes(2); // MinorVersion
    Take_U32_BE(kag_size);
    Pass_Bytes(8); // ThisPartition: the pack's own position is where it was read
    Take_U64_BE(previous_partition);
    Take_U64_BE(footer_partition);
    Take_U64_BE(header_byte_count);
    Take_U64_BE(index_byte_count);
    Take_U32_BE(index_sid);
    Take_U64_BE(body_offset);
    Pass_Bytes(4); // BodySID
    Unsigned128 pattern;
    Take_Ul(pattern);
    if (Current_Element_Is_Sound())
        OperationalPattern = pattern;

    // EssenceContainers: a batch of labels, read while the pack holds them.
    Push_Element();
    std::uint32_t count;
    std::uint32_t item_length;
    Take_U32_BE(count);
    Take_U32_BE(item_length);
    Unsigned128 first_label;
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        Unsigned128 label;
        Take_Ul(label);
        if (i == 0)
            first_label = label;
    }
    if (count == 1 && Current_Element_Is_Sound())
        Container_Ul = first_label;
    Pop_Element();

    // The rest does not depend on soundness: a pack cut short still makes its record
    // (from the zeros read) and still tells its status.
    const std::uint8_t kind = std::uint8_t(Current_Key[3] >> 16); // 02 header, 03 body, 04 footer
    const std::uint8_t status = std::uint8_t(Current_Key[3] >> 8);
    Partition_Seen = true;
    In_Footer_Partition = kind == 0x04;
    const std::uint64_t position = Element_Start();
    if (previous_partition != position)
        Previous_Partition = previous_partition;
    if (footer_partition != 0)
        Footer_Partition = footer_partition;

    const auto at = std::lower_bound(Partitions.begin(), Partitions.end(), position,
                                     [](const Partition& p, std::uint64_t value) { return p.Position < value; });
    if (at == Partitions.end() || at->Position != position) {
        Partitions_Pos = std::uint32_t(at - Partitions.begin());
        Partition record;
        record.Position = position;
        record.Footer_Position = footer_partition;
        record.Header_Byte_Count = header_byte_count;
        record.Index_Byte_Count = index_byte_count;
        record.Body_Offset = body_offset;
        Partitions.insert(at, record);
        ++Partition_Generation;
        Partition_Size_Pending = true;
    }

    if (kind == 0x02 && status >= 1 && status <= 4) {
        Put_Field(Stream_General, 0, I(Field_General::Format_Settings), Partition_Status_Texts[status - 1], true);
        // An open header partition: the file may still be growing.
        if ((status == 1 || status == 3) && Parse_Speed >= 1.0f && Config)
            Config->Growth_Seen = true;
    }
    Partition_Positions_Seen.insert(position);
}

void File_Mxf::Read_Body_Partition_Pack()
{
    Read_Partition_Pack();
    if (Header_End_Reached)
        return;
    Header_End_Reached = true;
    Clean_Locators();
    Pause_After_Header_Metadata();
}

void File_Mxf::Read_Primer_Pack()
{
    std::uint32_t count;
    std::uint32_t item_length;
    Take_U32_BE(count);
    Take_U32_BE(item_length);
    // Each item takes 18 bytes or ends the loop: a count larger than the pack stops at
    // the first short item, which distrusts the pack; the items before it stay.
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        Push_Element();
        std::uint16_t tag;
        Unsigned128 label;
        Take_U16_BE(tag);
        Take_Ul(label);
        Pop_Element();
        // Static tags are known by number; only dynamic ones need the primer.
        if (Current_Element_Is_Sound() && tag >= 0x8000)
            Primer[tag] = label;
    }
}

void File_Mxf::Read_Random_Index_Pack()
{
    while (Element_Cursor < Element_Length && Element_Length - Element_Cursor > 4) {
        Push_Element();
        std::uint32_t body_sid;
        std::uint64_t byte_offset;
        Take_U32_BE(body_sid);
        Take_U64_BE(byte_offset);
        Pop_Element();
        if (Current_Element_Is_Sound() && !Rip_Read && !Partition_Positions_Seen.count(byte_offset))
            Partitions_To_Visit.push_back({byte_offset, body_sid});
    }
    Pass_Bytes(4); // the pack's overall length
    if (!Current_Element_Is_Sound())
        return;

    if (Effective_Parse_Speed() < 1.0f && !Rip_Read && !Partitions_To_Visit.empty()) {
        Tail_Mode = true;
        Jumped_From_Rip = true;
        Jump_To_Offset(Partitions_To_Visit.front().Position);
        Partitions_To_Visit.erase(Partitions_To_Visit.begin());
        Reset_Position();
    }
    Rip_Read = true;
}

void File_Mxf::Read_Fill_Item() { Pass_Whole_Element(); }

} // namespace QuorvintaLib
