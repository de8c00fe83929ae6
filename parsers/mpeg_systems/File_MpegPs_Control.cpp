// File_MpegPs: the dispatch of a packet by its stream_id, the control packets of a
// program stream (pack header, system header, program_stream_map, private_stream_2 with
// the DVD navigation packets and the TSHV recorder packets), and the end-of-pass
// decision to describe the streams or jump to the end of the file.
#include "parsers/mpeg_systems/File_MpegPs.h"

#include <array>

#include "config/Options_PerFile.h"
#include "parsers/mpeg_systems/File_Mpeg_Psi.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Registration_Tshv = 0x54534856; // "TSHV"
constexpr std::uint64_t Read_Hint_Floor = 0x200000;     // 2 MiB
constexpr std::uint64_t Read_Hint_Ceiling = 0x1000000;  // 16 MiB
constexpr std::uint64_t Read_Hint_Ceiling_With_Streams = 0x800000; // 8 MiB

using Packet_Reader = void (File_MpegPs::*)();

void Distrust(File_MpegPs& parser) { parser.Distrust_Current_Element(); }

// stream_id ranges and their readers (ISO/IEC 13818-1 table 2-22).
struct Dispatch_Row {
    std::uint8_t First;
    std::uint8_t Last;
    Packet_Reader Read; // null: the payload is passed over
    bool Distrusted;
};
constexpr Dispatch_Row Dispatch[] = {
    {0x00, 0xB8, nullptr, true},
    {0xB9, 0xB9, nullptr, false}, // MPEG_program_end_code: handled below
    {0xBA, 0xBA, &File_MpegPs::Read_Pack_Header, false},
    {0xBB, 0xBB, &File_MpegPs::Read_System_Header, false},
    {0xBC, 0xBC, &File_MpegPs::Read_Program_Stream_Map, false},
    {0xBD, 0xBD, &File_MpegPs::Read_Private_Stream_1, false},
    {0xBE, 0xBE, nullptr, false}, // padding_stream
    {0xBF, 0xBF, &File_MpegPs::Read_Private_Stream_2, false},
    {0xC0, 0xDF, &File_MpegPs::Read_Audio_Stream, false},
    {0xE0, 0xEF, &File_MpegPs::Read_Video_Stream, false},
    {0xF0, 0xF9, nullptr, false},
    {0xFA, 0xFA, &File_MpegPs::Read_Sl_Stream, false},
    {0xFB, 0xFC, nullptr, false},
    {0xFD, 0xFD, &File_MpegPs::Read_Extension_Stream, false},
    {0xFE, 0xFE, nullptr, true},
    {0xFF, 0xFF, nullptr, false},
};

// The row of each stream_id, looked up once per packet instead of searched.
constexpr auto Dispatch_Row_Of = [] {
    std::array<std::uint8_t, 256> rows{};
    for (std::size_t i = 0; i < std::size(Dispatch); ++i)
        for (unsigned id = Dispatch[i].First; id <= Dispatch[i].Last; ++id)
            rows[id] = std::uint8_t(i);
    return rows;
}();

} // namespace

void File_MpegPs::Confirm_Program_Stream()
{
    if (Is_Recognised())
        return;
    Confirm_Format();
    if (!Is_Child)
        Put_Field_Named(Stream_General, 0, "Format", u"MPEG-PS");
}

// ---- Dispatch ----------------------------------------------------------------------------

void File_MpegPs::Read_Element_Body()
{
    if (!Header_Read)
        return;
    Header_Read = false;
    if (!In_Continuation)
        ++Frame_Count;
    if (!Tables || !Tables->Streams.Want_Payload[Stream_Id]) {
        Pass_Whole_Element();
        return;
    }
    if (From_Ts)
        Confirm_Program_Stream();

    if (Stream_Id == 0xB9) {
        In_Sync = false; // the next packet is searched for again
        return;
    }
    const Dispatch_Row& row = Dispatch[Dispatch_Row_Of[Stream_Id]];
    if (row.Distrusted)
        Distrust(*this);
    else if (row.Read)
        (this->*row.Read)();
    else
        Pass_Whole_Element();
}

// ---- Pack header (ISO/IEC 13818-1 2.5.3.3, ISO/IEC 11172-1 2.4.3.2) ----------------------

void File_MpegPs::Read_Pack_Header()
{
    std::uint8_t first;
    Look_U8(first);
    std::uint32_t mux_rate = 0;
    const bool mpeg2 = (first >> 6) == 1;
    if (mpeg2) {
        // system_clock_reference (6 bytes), program_mux_rate (22 bits), marker bits,
        // 5 reserved bits and pack_stuffing_length.
        std::uint32_t rate_bytes;
        std::uint8_t stuffing;
        Pass_Bytes(6);
        Take_U24_BE(rate_bytes);
        Take_U8(stuffing);
        mux_rate = rate_bytes >> 2;
        Pass_Bytes(stuffing & 0x07);
    } else {
        Bits_Start();
        std::uint32_t prefix;
        std::uint32_t rate;
        Take_Bits_U32(4, prefix);
        if (Current_Element_Is_Sound() && prefix != 0x2)
            Distrust_Whole_Element();
        Pass_Bits(3); // system_clock_reference_base [32..30]
        Expect_Bit_One();
        Pass_Bits(15);
        Expect_Bit_One();
        Pass_Bits(15);
        Expect_Bit_One();
        Expect_Bit_One();
        Take_Bits_U32(22, rate);
        Expect_Bit_One();
        Bits_Stop();
        mux_rate = rate;
    }
    // The pack runs to the next start code: anything else after it is not a pack.
    if (Current_Element_Is_Sound() && Element_Cursor != Element_Length) {
        Distrust_Whole_Element();
        return;
    }
    if (!Current_Element_Is_Sound())
        return;

    if (!Is_Recognised()) {
        // The first good pack.
        Mux_Rate = mux_rate;
        Confirm_Program_Stream();
        MpegPs_StreamTable& streams = Tables->Streams;
        for (std::uint8_t stream_id : {0xB9, 0xBB, 0xBF})
            streams.Want_Payload.set(stream_id);
        streams.Want_All(0xBD);
        streams.Want_All(0xFD);
        for (unsigned stream_id = 0xC0; stream_id <= 0xEF; ++stream_id)
            streams.Want_All(std::uint8_t(stream_id));
        Mpeg_Version = mpeg2 ? 2 : 1;
        // program_mux_rate counts 50 bytes per second: about four seconds of the stream.
        std::uint64_t hint = std::uint64_t(Mux_Rate) * 200;
        if (Wants_Large_Reads)
            hint *= 4;
        Read_Hint = std::clamp(hint, Read_Hint_Floor, Read_Hint_Ceiling);
    }
    if (!Is_Child)
        Index_Position = Sat_Sub(Input_Position(), Header_Length);
}

// ---- System header (ISO/IEC 13818-1 2.5.3.5) ---------------------------------------------

void File_MpegPs::Read_System_Header()
{
    Expected_Private1 = 0;
    Expected_Private2 = 0;
    Expected_Sl = 0;
    Expected_Extension = 0;

    std::uint32_t audio_bound = 0;
    std::uint32_t video_bound = 0;
    Bits_Start();
    Expect_Bit_One();
    Pass_Bits(22); // rate_bound
    Expect_Bit_One();
    Take_Bits_U32(6, audio_bound);
    Pass_Bits(4); // fixed_flag, CSPS_flag, system_audio_lock_flag, system_video_lock_flag
    Expect_Bit_One();
    Take_Bits_U32(5, video_bound);
    Pass_Bits(8); // packet_rate_restriction_flag, reserved_bits

    for (;;) {
        bool more;
        Look_Bit_Quiet(more);
        if (!more || !Current_Element_Is_Sound())
            break;
        Push_Element();
        std::uint32_t stream_id;
        Take_Bits_U32(8, stream_id);
        if (stream_id == 0xB7) {
            // An entry for an extended stream_id: '11', seven 0 bits, the extension,
            // then '10110110'.
            static constexpr std::uint8_t fixed[] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
            for (std::uint8_t bit : fixed)
                bit ? Expect_Bit_One() : Expect_Bit_Zero();
            Pass_Bits(7); // stream_id_extension
            static constexpr std::uint8_t tail[] = {1, 0, 1, 1, 0, 1, 1, 0};
            for (std::uint8_t bit : tail)
                bit ? Expect_Bit_One() : Expect_Bit_Zero();
        }
        Expect_Bit_One();
        Expect_Bit_One();
        Pass_Bits(14); // P-STD_buffer_bound_scale, P-STD_buffer_size_bound
        const bool sound = Current_Element_Is_Sound();
        Pop_Element();
        if (!sound)
            break;
        switch (stream_id) {
        case 0xBD:
            Expected_Private1 = 0xFF;
            break;
        case 0xBF:
            Expected_Private2 = 0xFF;
            break;
        case 0xFA:
            Expected_Sl = 0xFF;
            break;
        case 0xFD:
            Expected_Extension = 0xFF;
            break;
        default:
            break;
        }
    }
    Bits_Stop();

    // The bounds count once, from the first system header: a stream of one kind repeats
    // its system header, and the counts must not grow past the streams that can report.
    if (Expected_Audio == 0xFF)
        Expected_Audio = std::uint8_t(audio_bound);
    if (Expected_Video == 0xFF)
        Expected_Video = std::uint8_t(video_bound);

    if (Expected_Private1 != 0 && Read_Hint == std::uint64_t(Mux_Rate) * 50)
        Read_Hint *= 32;
    Read_Hint = std::min(Read_Hint, Read_Hint_Ceiling_With_Streams);

    // The program_stream_map is parsed from now on; once the bounds are known, no other
    // system header is.
    Tables->Streams.Want_Payload.set(0xBC);
    if ((Expected_Private1 != 0 || Expected_Audio > 0) && Expected_Video > 0)
        Tables->Streams.Want_Payload.reset(0xBB);
}

// ---- Program stream map (ISO/IEC 13818-1 2.5.4) ------------------------------------------

void File_MpegPs::Read_Program_Stream_Map()
{
    Mpeg_Version = 2;

    MpegTs_StreamState state;
    state.Create_Pid_Records(256); // one record per elementary_stream_id
    File_Mpeg_Psi map;
    map.From_Transport_Stream = false;
    map.Stream_State = &state;
    Feed_Start_Child(&map, this, Input_Size);
    Feed_Bytes_Child(&map, this, Buffer + Parse_Offset + Element_Cursor,
                     std::size_t(Element_Length - Element_Cursor));
    Conclude_Child(this, &map);
    Element_Cursor = Element_Length;
    if (!Current_Element_Is_Sound())
        return;

    std::uint32_t program_registration = 0;
    if (!state.Transports.empty() && !state.Transports.begin()->second.Programs.empty())
        program_registration = state.Transports.begin()->second.Programs.begin()->second.Registration;
    // The entries the map wrote (a record never made has no stream_type either).
    for (unsigned stream_id = 0; stream_id < 255; ++stream_id) {
        const MpegTs_PidRecord* entry = state.Made_Pid(stream_id);
        if (!entry || entry->Stream_Type == 0xFF)
            continue;
        MpegPs_StreamRecord& record = Tables->Streams[std::uint8_t(stream_id)];
        record.Program_Registration = program_registration;
        record.Es_Registration = entry->Es_Registration;
        record.Stream_Type = entry->Stream_Type;
    }
}

// ---- Private stream 2 --------------------------------------------------------------------

void File_MpegPs::Read_Private_Stream_2()
{
    if (From_Ts) {
        if (Ts_Program_Registration == Registration_Tshv) {
            if (Ts_Stream_Type == 0xA0)
                Read_Tshv_A0();
            else if (Ts_Stream_Type == 0xA1)
                Read_Tshv_A1();
        }
        Pass_Rest_Of_Element();
        Confirm_Format();
        return;
    }
    // DVD navigation packets (presentation control and data search information): one
    // Menu stream, however many there are.
    Create_Stream(Stream_Menu);
    Put_Field_Named(Stream_Menu, Count_Items(Stream_Menu) - 1, "Format", u"DVD-Video");
    Put_Field_Named(Stream_Menu, Count_Items(Stream_Menu) - 1, "Codec", u"DVD-Video");
    Tables->Streams.Want_Payload.reset(0xBF);
    Expected_Private2 = 0;
    Pass_Whole_Element();
}

void File_MpegPs::Read_Tshv_A0()
{
    Pass_Whole_Element();
    Confirm_Format();
    Enough_Seen();
}

void File_MpegPs::Read_Tshv_A1()
{
    // The recording date and time of the camera, as BCD digits.
    Pass_Bytes(31);
    std::uint32_t day = 0, month = 0, year = 0, second = 0, minute = 0, hour = 0;
    Bits_Start();
    Pass_Bits(8);
    Pass_Bits(8);
    Pass_Bits(8);
    Pass_Bits(8);
    Pass_Bits(8);
    Pass_Bits(2);
    Take_Bits_U32(6, day);
    Pass_Bits(3);
    Take_Bits_U32(5, month);
    Take_Bits_U32(8, year);
    Pass_Bits(8);
    Pass_Bits(1);
    Take_Bits_U32(7, second);
    Pass_Bits(1);
    Take_Bits_U32(7, minute);
    Pass_Bits(2);
    Take_Bits_U32(6, hour);
    Pass_Bits(2);
    Pass_Bits(1);
    Pass_Bits(5);
    Bits_Stop();
    Element_Cursor = Element_Length;
    if (!Current_Element_Is_Sound())
        return;
    auto bcd = [](std::uint32_t value) { return std::uint8_t((value >> 4) * 10 + (value & 0x0F)); };
    WideText date;
    date.Format_Date_Fields(bcd(year), bcd(month), bcd(day), bcd(hour), bcd(minute), bcd(second));
    if (Read_Field_Named(Stream_General, 0, "Encoded_Date").empty()) {
        Put_Field_Named(Stream_General, 0, "Encoded_Date", date);
        Put_Field_Named(Stream_General, 0, "Duration_Start", date);
    }
    Put_Field_Named(Stream_General, 0, "Duration_End", date, true);
}

// ---- End of a pass and of the file -------------------------------------------------------

void File_MpegPs::On_Pass_Done()
{
    if (Is_Populated())
        return;
    if (Sat_Sub(Bytes_Parsed, Bytes_Before_Sync) > Read_Hint && First_Sync_Position != All_Ones) {
        if (!Is_Recognised()) {
            Refuse_Format();
            return;
        }
        Expected_Video = Expected_Audio = Expected_Private1 = Expected_Private2 = Expected_Extension = Expected_Sl = 0;
    }
    if (!Tables || Expected_Video || Expected_Audio || Expected_Private1 || Expected_Private2 || Expected_Extension
        || Expected_Sl)
        return;
    Confirm_Program_Stream();
    Populate_Streams();
    // The last time stamps of every stream are read at the end of the file.
    if (!Keep_Parsing && Parse_Speed < 1.0f && Input_Size != All_Ones
        && Sat_Add(Sat_Add(Buffer_Start, Buffer_Length), Read_Hint) < Input_Size) {
        Jump_To_Offset_From_End(Read_Hint);
        Reset_Position();
    }
}

bool File_MpegPs::Return_After_End()
{
    if (!Is_Child && Parse_Speed < 1.0f && Tables) {
        for (std::uint8_t number = 0; number < 3; ++number) {
            MpegPs_StreamTable& table = Tables->Table(number);
            for (const auto& [index, record] : table.Records)
                if (record.Last_Pts_Offset != None || record.Last_Dts_Offset != None)
                    table.Want_Payload.set(index);
        }
    }
    return false;
}

} // namespace QuorvintaLib
