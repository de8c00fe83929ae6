// File_Wm: the Data Object and its data packets. Each payload of a wanted stream is sent
// as a demux event under its stream number and fed to the stream's parser; the
// presentation times of video payloads are counted for the frame rate. The pass ends
// once no stream is wanted any more, or after 1000 packets below parse speed 1.
#include "parsers/containers/File_Wm.h"

#include "config/Field_Index.h"
#include "parsers/containers/Wm_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Start_Time_Extension_Key = Wm_Guid_Key(0x1135BEB7, 0x3A39, 0x478A);

// A streams stays wanted for its presentation-time statistics until it has counted this
// many intervals.
constexpr std::uint32_t Enough_Intervals = 300;
// Below parse speed 1 the data pass stops after this many packets.
constexpr std::uint32_t Packet_Limit = 1000;

// Bytes of a field of length type 0 (absent), 1, 2 or 3 (4 bytes).
constexpr std::uint64_t Size_Of_Type(std::uint8_t type) { return type == 3 ? 4 : type; }

} // namespace

// ---- Data Object -------------------------------------------------------------------------

void File_Wm::Parse_Data()
{
    Pass_Bytes(16); // File ID
    Pass_Bytes(8);  // Total Data Packets
    Pass_Bytes(2);  // Reserved
    if (!Current_Element_Is_Sound())
        return; // read again once buffered, or passed over when too short

    const std::uint64_t object_start = Sat_Sub(Input_Position(), Header_Length);
    const std::uint64_t object_end = Element_Stack[Level].End;
    Put_Field_U64(Stream_General, 0, std::int32_t(Field_General::HeaderSize), object_start);
    Put_Field_U64(Stream_General, 0, std::int32_t(Field_General::DataSize), Sat_Sub(object_end, object_start));

    Wanted_Count = 0;
    for (auto& [number, record] : Streams) {
        if (Dvr_Mode && !record.Parser && record.Bit_Rate >= 32768) {
            File__Analyze* parser = Make_Wm_Codec_Parser(Wm_Codec::Mpega, Wm_Codec_Settings{});
            if (parser)
                parser->Frame_Budget = 8;
            Attach_Parser(record, parser);
        }
        if (record.Parser || record.Stream_Kind == Stream_Video) {
            record.Wanted = true;
            ++Wanted_Count;
        }
    }
    Level_Closed = true; // packet mode until the end of the object
    Data_End = object_end;
}

// ---- Data packets ------------------------------------------------------------------------

// Reads a field by its length type: nothing for type 0.
static std::uint32_t Take_By_Type(File__Analyze& parser, std::uint8_t type)
{
    switch (type) {
    case 1: {
        std::uint8_t value = 0;
        parser.Take_U8(value);
        return value;
    }
    case 2: {
        std::uint16_t value = 0;
        parser.Take_U16_LE(value);
        return value;
    }
    case 3: {
        std::uint32_t value = 0;
        parser.Take_U32_LE(value);
        return value;
    }
    default:
        return 0;
    }
}

void File_Wm::Parse_Data_Packet()
{
    if (Packet_Count != 0xFFFFFFFF)
        ++Packet_Count;
    const std::uint64_t packet_size = Element_Length; // the whole packet is buffered

    // Error correction: present when bit 7 of the first byte is set.
    Push_Element();
    std::uint8_t first = 0;
    Look_U8(first);
    if (first & 0x80) {
        std::uint8_t error_correction = 0;
        Take_U8(error_correction);
        if (((error_correction >> 5) & 3) == 0 && (error_correction & 0x0F) == 2) {
            Pass_Bytes(1);
            Pass_Bytes(1);
        }
    }
    Pop_Element();

    // Payload parsing information.
    Push_Element();
    std::uint8_t length_type_flags = 0, property_flags = 0;
    Take_U8(length_type_flags);
    Take_U8(property_flags);
    Multiple_Payloads = length_type_flags & 1;
    Sequence_Type = (length_type_flags >> 1) & 3;
    Padding_Length_Type = (length_type_flags >> 3) & 3;
    Packet_Length_Type = (length_type_flags >> 5) & 3;
    Replicated_Length_Type = property_flags & 3;
    Offset_Length_Type = (property_flags >> 2) & 3;
    Object_Number_Length_Type = (property_flags >> 4) & 3;
    Take_By_Type(*this, Packet_Length_Type); // Packet Length, not used
    Pass_Bytes(Size_Of_Type(Sequence_Type));
    Padding_Length = Take_By_Type(*this, Padding_Length_Type);
    Pass_Bytes(4); // Send Time
    Pass_Bytes(2); // Duration
    Pop_Element();

    bool sound = Current_Element_Is_Sound();
    std::uint64_t expected_object_size = 0;
    if (sound && Multiple_Payloads) {
        std::uint8_t payload_flags = 0;
        Push_Element();
        Take_U8(payload_flags);
        Pop_Element();
        Payload_Count = payload_flags & 0x3F;
        Payload_Length_Type = payload_flags >> 6;
        sound = Current_Element_Is_Sound();
    } else if (sound) {
        Payload_Count = 1;
        expected_object_size = Sat_Sub(Sat_Sub(packet_size, Padding_Length), Element_Cursor);
    }

    for (std::uint8_t i = 0; sound && i < Payload_Count; ++i) {
        Push_Element();
        sound = Parse_Payload(expected_object_size);
        Pop_Element();
        sound = sound && Current_Element_Is_Sound();
    }
    if (sound)
        Pass_Bytes(Padding_Length); // distrusts the packet when it runs past it

    // End of the data pass.
    if (Wanted_Count == 0 || (Packet_Count >= Packet_Limit && Parse_Speed < 1.0f))
        Jump_To_Offset(Data_End);
}

bool File_Wm::Parse_Payload(std::uint64_t& expected_object_size)
{
    const std::uint64_t packet_size = Element_Length;
    std::uint8_t stream_number = 0;
    Take_U8(stream_number);
    Current_Stream = stream_number & 0x7F;
    if (Object_Number_Length_Type == 0 || Offset_Length_Type == 0 || Replicated_Length_Type == 0) {
        Distrust_Current_Element();
        return false;
    }
    Pass_Bytes(Size_Of_Type(Object_Number_Length_Type)); // Media Object Number
    Pass_Bytes(Size_Of_Type(Offset_Length_Type));        // Offset Into Media Object
    const std::uint32_t replicated_length = Take_By_Type(*this, Replicated_Length_Type);

    if (replicated_length >= 8) {
        std::uint32_t object_size = 0, presentation_time = 0;
        Take_U32_LE(object_size);
        Take_U32_LE(presentation_time);
        if (replicated_length > 8)
            Parse_Payload_Extensions(replicated_length - 8);
        if (!Current_Element_Is_Sound())
            return false;
        expected_object_size = object_size;
        const auto found = Streams.find(Current_Stream);
        if (found != Streams.end() && found->second.Stream_Kind == Stream_Video) {
            Wm_StreamRecord& record = found->second;
            if (record.Last_Presentation_Time == 0)
                record.Last_Presentation_Time = Preroll;
            if (presentation_time != record.Last_Presentation_Time) {
                ++record.Intervals[presentation_time - record.Last_Presentation_Time];
                record.Last_Presentation_Time = presentation_time;
                ++record.Interval_Count;
            }
        }
    } else if (replicated_length != 0) {
        Pass_Bytes(replicated_length);
    }

    std::uint64_t payload_length = 0;
    if (Multiple_Payloads) {
        if (Payload_Length_Type == 0) {
            Distrust_Current_Element();
            return false;
        }
        payload_length = Take_By_Type(*this, Payload_Length_Type);
    } else {
        const std::uint64_t left = Sat_Sub(packet_size, Element_Cursor);
        if (left <= Padding_Length) {
            Distrust_Current_Element();
            return false;
        }
        payload_length = left - Padding_Length;
    }
    if (!Current_Element_Is_Sound())
        return false;
    // The payload and the padding after it must lie inside the packet; each length is
    // tested against what the packet still holds, so that no sum can wrap.
    const std::uint64_t left = Sat_Sub(packet_size, Element_Cursor);
    if (Padding_Length > left || payload_length > left - Padding_Length) {
        Distrust_Current_Element();
        return false;
    }

    Wm_StreamRecord& record = Stream_Of(Current_Stream);
    if (!record.Parser || !record.Wanted) {
        Pass_Bytes(payload_length);
        if (record.Wanted && record.Stream_Kind == Stream_Video && record.Interval_Count >= Enough_Intervals) {
            record.Wanted = false;
            if (Wanted_Count > 0)
                --Wanted_Count;
        }
        return true;
    }
    Deliver_Payload(record, std::uint32_t(payload_length), expected_object_size);
    return true;
}

void File_Wm::Deliver_Payload(Wm_StreamRecord& record, std::uint32_t length, std::uint64_t expected_object_size)
{
    // Whether the payload completes its media object, which may come in several pieces.
    bool completes = length == expected_object_size;
    if (!completes) {
        if (record.Object_Remaining == 0)
            record.Object_Remaining = std::uint32_t(Sat_Sub(expected_object_size & 0xFFFFFFFF, length));
        else
            record.Object_Remaining = std::uint32_t(Sat_Sub(record.Object_Remaining, length));
        completes = record.Object_Remaining == 0;
    }
    File__Analyze& parser = *record.Parser;
    if (Read_Field_Named(record.Stream_Kind, record.Stream_Position, "Format") == u"VC-1")
        if (const auto set = Wm_Codec_Row_Slot(Wm_Codec::Vc1).Set_Frame_Per_Block)
            set(parser, completes);

    Element_Id = Current_Stream;
    Emit_Demux_Event(length, Buffer + Parse_Offset + Element_Cursor, 0);
    Feed_Child_Bytes(&parser, length);

    if (parser.Is_Done() || (record.Interval_Count >= Enough_Intervals && Parse_Speed < 1.0f)) {
        parser.Reset_Position();
        record.Wanted = false;
        if (Wanted_Count > 0)
            --Wanted_Count;
    }
}

// ---- Payload extensions -----------------------------------------------------------------

void File_Wm::Parse_Payload_Extensions(std::uint32_t length)
{
    const std::uint64_t start = Element_Cursor;
    Push_Element();
    const auto found = Streams.find(Current_Stream);
    if (found != Streams.end()) {
        for (const auto& [system, data_size] : found->second.Payload_Extensions) {
            if (system != Start_Time_Extension_Key)
                break;
            Push_Element();
            Parse_Start_Time_Extension();
            Pop_Element();
        }
    }
    const std::uint64_t read = Sat_Sub(Element_Cursor, start);
    if (read < length)
        Pass_Bytes(length - read);
    Pop_Element();
}

void File_Wm::Parse_Start_Time_Extension()
{
    std::uint64_t start_time = 0;
    Pass_Bytes(10);
    Take_U64_LE(start_time);
    Pass_Bytes(8);
    Pass_Bytes(16); // four 32-bit values
    if (!Current_Element_Is_Sound())
        return;
    Wm_StreamRecord& record = Stream_Of(Current_Stream);
    if (record.Start_Time == All_Ones && start_time != All_Ones)
        record.Start_Time = start_time / 10000;
}

} // namespace QuorvintaLib
