// File_Mpeg_Psi: SCTE 35 splice information sections. The command is walked so that
// the descriptor loop after it is found: its segmentation descriptors record the
// program's splice events. The commands themselves are not stored, and their 33-bit
// times are passed.
#include "parsers/mpeg_systems/File_Mpeg_Psi.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"

namespace QuorvintaLib {

void File_Mpeg_Psi::Parse_Splice_Info(File_Mpeg_Psi& parser)
{
    std::uint32_t tier_and_length;
    std::uint8_t splice_command_type;
    parser.Pass_Bytes(1); // protocol_version
    parser.Pass_Bytes(5); // encrypted_packet, encryption_algorithm, pts_adjustment
    parser.Pass_Bytes(1); // cw_index
    parser.Take_U24_BE(tier_and_length);
    parser.Take_U8(splice_command_type);
    std::uint64_t splice_command_length = tier_and_length & 0x0FFF;
    // 0xFFF: the length is not given; the command runs to the CRC_32 (never below 0).
    if (splice_command_length == 0x0FFF)
        splice_command_length = Sat_Sub(Sat_Sub(parser.Element_Length, parser.Element_Cursor), 4);

    parser.Push_Element();
    switch (splice_command_type) {
    case 0x00: // splice_null
    case 0x07: // bandwidth_reservation
        break;
    case 0x05: parser.Parse_Splice_Insert(); break;
    case 0x06: parser.Parse_Splice_Time(); break; // time_signal
    default: parser.Pass_Bytes(splice_command_length); break; // splice_schedule, private ...
    }
    parser.Pop_Element();

    if (Sat_Sub(parser.Element_Length, parser.Element_Cursor) > 4) {
        std::uint16_t descriptor_loop_length;
        parser.Take_U16_BE(descriptor_loop_length);
        parser.Descriptors_Length = descriptor_loop_length;
        if (parser.Stream_State)
            parser.Transport_Stream_Id = parser.Stream_State->Transport_Stream_Id;
        parser.Run_Descriptor_Loop();
    }
    // Alignment stuffing, E_CRC_32 when encrypted, CRC_32.
    parser.Pass_Rest_Of_Element();
}

void File_Mpeg_Psi::Parse_Splice_Insert()
{
    std::uint8_t flags;
    Pass_Bytes(4); // splice_event_id
    Take_U8(flags);
    if (flags & 0x80)
        return; // splice_event_cancel_indicator: nothing follows
    Take_U8(flags);
    const bool program_splice_flag = flags & 0x40;
    const bool duration_flag = flags & 0x20;
    const bool splice_immediate_flag = flags & 0x10;
    if (!program_splice_flag) {
        std::uint8_t component_count;
        Take_U8(component_count);
        for (unsigned i = 0; i < component_count && Current_Element_Is_Sound(); ++i) {
            Pass_Bytes(1); // component_tag
            if (!splice_immediate_flag)
                Parse_Splice_Time();
        }
    } else if (!splice_immediate_flag) {
        Parse_Splice_Time();
    }
    if (duration_flag)
        Parse_Break_Duration();
    Pass_Bytes(4); // unique_program_id, avail_num, avails_expected
}

void File_Mpeg_Psi::Parse_Splice_Time()
{
    Push_Element();
    std::uint8_t flags;
    Take_U8(flags);
    if (flags & 0x80)
        Pass_Bytes(4); // time_specified_flag: reserved and pts_time (33 bits)
    Pop_Element();
}

void File_Mpeg_Psi::Parse_Break_Duration()
{
    Push_Element();
    Pass_Bytes(5); // auto_return, reserved, duration (33 bits)
    Pop_Element();
}

} // namespace QuorvintaLib
