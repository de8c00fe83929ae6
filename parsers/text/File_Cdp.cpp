/*
 * Checks a caption distribution packet, walks its sections and feeds its caption pairs to the
 * decoders of Caption_Carrier. On_Raw_Buffer steps over the atom if there is one, drops a packet
 * whose bytes do not sum to 0, reads the header, which confirms or refuses the format, and then
 * picks a reader by the id byte of each section. Read_Ccdata_Section is where pairs reach a
 * decoder; the other section readers just move the cursor onward. Slot_Seen and Populated_Decoders
 * carry over between packets.
 */
#include "parsers/text/File_Cdp.h"

#include <cmath>

#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_Eia708.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint16_t Cdp_Identifier = 0x9669;
constexpr std::uint32_t Atom_Ccdp = 0x63636470; // "ccdp"
constexpr std::uint64_t Atom_Header_Size = 8;

} // namespace

File_Cdp::File_Cdp()
{
    Parser_Name = u"CDP";
    Level_Source_Ids[0] = 0xF3;
    Level_Id_Digits[0] = 1;
    Takes_Container_Times = 1;
}

std::unique_ptr<File__Analyze> File_Cdp::Make_Decoder(std::size_t slot) { return Make_Cea_Decoder(slot); }

const char16_t* File_Cdp::Muxing_Mode() const { return u"CDP"; }

void File_Cdp::Put_Muxing_Mode(std::uint32_t position)
{
    // Both names, joined by the tag separator.
    if (Final_Cut)
        Put_Field_Named(Stream_Text, position, "MuxingMode", WideText(u"Final Cut"));
    Put_Field_Named(Stream_Text, position, "MuxingMode", WideText(Muxing_Mode()));
}

void File_Cdp::On_Format_Confirmed()
{
    Put_Field_Named(Stream_General, 0, "Format", WideText(Final_Cut ? u"Final Cut CDP" : u"CDP"));
}

void File_Cdp::On_Raw_Buffer()
{
    if (Element_Length == 0)
        return;
    Start_Payload();
    std::uint64_t start = 0;
    if (Final_Cut) {
        std::uint32_t atom_size = 0;
        std::uint32_t atom_type = 0;
        Take_U32_BE(atom_size);
        Take_U32_BE(atom_type);
        if (!Current_Element_Is_Sound()) {
            Pass_Rest_Of_Element();
            return;
        }
        if (atom_type != Atom_Ccdp) {
            Refuse_Format();
            Pass_Rest_Of_Element();
            return;
        }
        start = Atom_Header_Size;
    }

    // SMPTE 334-2 5.5: packet_checksum makes the bytes of the packet sum to 0 modulo 256.
    const std::uint8_t* packet = Buffer + Parse_Offset;
    std::uint8_t sum = 0;
    // The sum starts after the atom header, which the checksum does not cover. If the other bytes
    // sum to 0x1F4, a checksum of 0x0C gives 0x200, and the low byte is 0. A packet that fails is
    // passed over without confirming or refusing the format.
    for (std::uint64_t i = start; i < Element_Length; ++i)
        sum = std::uint8_t(sum + packet[i]);
    if (sum != 0) {
        Pass_Rest_Of_Element();
        return;
    }

    Read_Cdp_Header();
    // Look_U8 leaves the cursor on the id byte, so each reader passes it itself. Every branch
    // moves on by at least one byte, which ends the loop; an id below 0x71 or from 0xF0 to 0xFE
    // drops the rest of the packet.
    while (Element_Cursor < Element_Length && Current_Element_Is_Sound() && !Is_Done()) {
        std::uint8_t section = 0;
        Look_U8(section);
        switch (section) {
        case 0x71: Read_Time_Code_Section(); break;
        case 0x72: Read_Ccdata_Section(); break;
        case 0x73: Read_Service_Info_Section(); break;
        case 0x74: Read_Footer(); break;
        case 0xFF: Pass_Bytes(1); break;
        default:
            if (section >= 0x75 && section <= 0xEF)
                Pass_Future_Section();
            else
                Pass_Rest_Of_Element();
            break;
        }
    }
    Pass_Rest_Of_Element();
}

void File_Cdp::Read_Cdp_Header()
{
    std::uint16_t identifier = 0;
    Take_U16_BE(identifier);
    Pass_Bytes(1); // cdp_length
    Pass_Bytes(1); // cdp_frame_rate, reserved
    Pass_Bytes(1); // time_code_present ... reserved
    Pass_Bytes(2); // cdp_hdr_sequence_cntr
    // Once the format is confirmed, the identifier is no longer compared, so a later packet with
    // another one is still read.
    if (!Current_Element_Is_Sound() || Is_Recognised())
        return;
    if (identifier == Cdp_Identifier)
        Confirm_Format();
    else
        Refuse_Format();
}

void File_Cdp::Read_Time_Code_Section()
{
    // With its id and the 32 bits below, the section is 5 bytes long; the time itself is not kept.
    Pass_Bytes(1); // time_code_section_id
    Bits_Start();
    Expect_Bit_One();
    Expect_Bit_One();
    Pass_Bits(2 + 4); // tc_10hrs, tc_1hrs
    Expect_Bit_One();
    Pass_Bits(3 + 4); // tc_10min, tc_1min
    Pass_Bits(1 + 3 + 4); // tc_field_flag, tc_10sec, tc_1sec
    Pass_Bits(1); // drop_frame_flag
    Expect_Bit_Zero();
    Pass_Bits(2 + 4); // tc_10fr, tc_1fr
    Bits_Stop();
}

void File_Cdp::Read_Ccdata_Section()
{
    Pass_Bytes(1); // ccdata_id
    std::uint8_t cc_count = 0;
    Bits_Start();
    Expect_Bit_One();
    Expect_Bit_One();
    Expect_Bit_One();
    Take_Bits_U8(5, cc_count);
    Bits_Stop();
    for (std::uint8_t entry = 0; entry < cc_count && Current_Element_Is_Sound(); ++entry) {
        std::uint8_t flags = 0;
        std::uint8_t pair[2] = {0, 0};
        Take_U8(flags);
        Take_U8(pair[0]);
        Take_U8(pair[1]);
        if (!Current_Element_Is_Sound())
            break;
        // FC is a valid entry of cc_type 0, FF one of cc_type 3, and F8 one to skip. Pairs fed
        // before a bad marker stay fed.
        if ((flags & 0xF8) != 0xF8) {
            Distrust_Whole_Element(); // marker_bits
            break;
        }
        if (!(flags & 0x04))
            continue; // cc_valid 0
        const std::uint8_t cc_type = flags & 0x03;
        const std::size_t slot = cc_type == 3 ? Slot_708 : cc_type;
        File__Analyze& decoder = Decoder_Of(slot);
        if (slot == Slot_708 && !decoder.Is_Done()) {
            auto& eia708 = static_cast<File_Eia708&>(decoder);
            // The one CEA-708 decoder gets pairs of both types, so the type must be set before
            // each Feed_Pair.
            eia708.Cc_Type = cc_type;
            if (Aspect_Ratio != 0 && std::isfinite(Aspect_Ratio))
                eia708.Aspect_Ratio = File_Eia708::Usable_Ratio(Aspect_Ratio);
        }
        Feed_Pair(slot, pair);
        // Slot_Seen lets a decoder be counted once, however many pairs follow. The streams are
        // populated when all three slots have been counted.
        if (!Slot_Seen[slot] && decoder.Is_Populated()) {
            Slot_Seen[slot] = true;
            if (Count_Items(Stream_General) == 0)
                Confirm_Format();
            if (++Populated_Decoders == Slot_Count)
                Populate_Streams();
        }
    }
    Frame_Count = Sat_Add(Frame_Count, 1);
    Frame_Count_This_Block = Sat_Add(Frame_Count_This_Block, 1);
    if (Frame_Number != All_Ones)
        Frame_Number = Sat_Add(Frame_Number, 1);
}

void File_Cdp::Read_Service_Info_Section()
{
    Pass_Bytes(1); // ccsvcinfo_id
    std::uint8_t svc_count = 0;
    Bits_Start();
    Pass_Bits(4); // reserved, svc_info_start, svc_info_change, svc_info_complete
    Take_Bits_U8(4, svc_count);
    Bits_Stop();
    // Per service: csn_size and the service number (1 byte), the language (3 bytes),
    // the caption service descriptor's flags (3 bytes).
    for (std::uint8_t service = 0; service < svc_count && Current_Element_Is_Sound(); ++service)
        Pass_Bytes(7);
}

void File_Cdp::Read_Footer()
{
    Pass_Bytes(1); // cdp_footer_id
    Pass_Bytes(2); // cdp_ftr_sequence_cntr
    Pass_Bytes(1); // packet_checksum
}

void File_Cdp::Pass_Future_Section()
{
    Pass_Bytes(1); // section id
    // The length leaves out the id and itself: a length of 5 moves 7 bytes in all.
    std::uint8_t length = 0;
    Take_U8(length);
    Pass_Bytes(length);
}

} // namespace QuorvintaLib
