// File_Avc: supplemental enhancement information (ITU-T H.264 7.3.2.3 and Annex D): the
// HRD delays of the buffering period, the picture structure of the picture timing
// (frame doubling and tripling), ATSC A/53 user data with captions, and the texts that
// encoders write to name themselves and their settings.
#include <cstring>
#include <iterator>

#include "config/Options_Global.h"
#include "parsers/video/File_Avc.h"
#include "util/BitCursor.h"
#include "util/RowMap.h"

namespace QuorvintaLib {

namespace {

// The payload readers by payloadType; other types are passed over.
struct Sei_Reader_Row {
    std::uint32_t Payload_Type;
    void (File_Avc::*Read)(std::uint64_t payload_size);
};
constexpr Sei_Reader_Row Sei_Readers[] = {
    {0, &File_Avc::Read_Buffering_Period},
    {1, &File_Avc::Read_Pic_Timing},
    {4, &File_Avc::Read_User_Data_Registered},
    {5, &File_Avc::Read_User_Data_Unregistered},
    {6, &File_Avc::Read_Recovery_Point},
    {32, &File_Avc::Read_Encoder_Banner},
};

// Unregistered user data whose text names the encoder, by the first 8 bytes of its
// uuid_iso_iec_11578.
constexpr std::uint64_t Encoder_Text_Uuid_Prefixes[] = {
    0xFB574A60AC924E68ull,
    0xDC45E9BDE6D948B7ull,
};

// NumClockTS by pic_struct 0 to 8 (H.264 Table D-1).
constexpr std::uint8_t Clock_Timestamp_Counts[9] = {1, 1, 1, 2, 2, 3, 3, 2, 3};

constexpr std::uint8_t Country_United_States = 0xB5;
constexpr std::uint8_t Country_Extension = 0xFF;
constexpr std::uint16_t Provider_Atsc = 0x0031;
constexpr std::uint32_t Identifier_Dtg1 = 0x44544731; // "DTG1": active format description
constexpr std::uint32_t Identifier_Ga94 = 0x47413934; // "GA94": ATSC A/53 user data
constexpr std::uint8_t User_Data_Cc_Data = 3;
constexpr std::uint8_t User_Data_Bar_Data = 6;

// payloadType and payloadSize: a byte added while each is 0xFF, then the last.
std::uint64_t Read_Sei_Number(File__Analyze& parser)
{
    std::uint64_t value = 0;
    std::uint8_t byte = 0xFF;
    while (byte == 0xFF && parser.Current_Element_Is_Sound()) {
        parser.Take_U8(byte);
        value += byte;
    }
    return value;
}

} // namespace

bool File_Avc::Sps_Has_Hrd(const Avc_Seq_Parameter_Set& set)
{
    return set.Vui && (set.Vui->Nal_Hrd || set.Vui->Vcl_Hrd);
}

void File_Avc::Read_Sei()
{
    // The messages of one unit share the set a buffering period names; a later unit
    // starts again without one.
    Sei_Seq_Parameter_Set_Id = 0xFFFFFFFF;
    while (Element_Cursor < Element_Length && Element_Length - Element_Cursor >= 2 && Current_Element_Is_Sound()) {
        Push_Element();
        Read_Sei_Message();
        Pop_Element();
    }
    Bits_Start();
    Expect_Bit_One(); // rbsp_stop_one_bit
    Bits_Stop();
}

void File_Avc::Read_Sei_Message()
{
    const std::uint64_t payload_type = Read_Sei_Number(*this);
    const std::uint64_t payload_size = Read_Sei_Number(*this);
    if (!Current_Element_Is_Sound())
        return;
    if (payload_size > Element_Length - Element_Cursor) {
        Distrust_Current_Element(); // the messages before stay in effect
        return;
    }

    const std::uint64_t element_length = Element_Length;
    const std::uint64_t payload_end = Element_Cursor + payload_size;
    Element_Length = payload_end;
    for (const Sei_Reader_Row& row : Sei_Readers)
        if (row.Payload_Type == payload_type) {
            (this->*row.Read)(payload_size);
            break;
        }
    Bits->Bind_Buffer(nullptr, 0);
    Element_Cursor = payload_end;
    Element_Length = element_length;
}

// ---- HRD timing and picture structure --------------------------------------------------------

void File_Avc::Read_Buffering_Period(std::uint64_t payload_size)
{
    if (payload_size == 0)
        return;
    std::uint32_t seq_parameter_set_id = 0;
    Bits_Start();
    Take_ExpGolomb_Unsigned(seq_parameter_set_id);
    Sei_Seq_Parameter_Set_Id = seq_parameter_set_id;
    Avc_Seq_Parameter_Set* set = seq_parameter_set_id < Seq_Parameter_Sets.size()
                                     ? Seq_Parameter_Sets[seq_parameter_set_id].get()
                                     : nullptr;
    if (!set || !set->Valid || !Current_Element_Is_Sound()) {
        Bits_Stop();
        Pass_Rest_Of_Element();
        return;
    }
    if (set->Vui)
        for (Avc_Hrd_Parameters* hrd : {set->Vui->Nal_Hrd.get(), set->Vui->Vcl_Hrd.get()})
            if (hrd)
                Read_Initial_Cpb_Delays(*hrd);
    Bits_Stop();
}

void File_Avc::Read_Initial_Cpb_Delays(Avc_Hrd_Parameters& hrd)
{
    const std::uint8_t length = std::uint8_t(hrd.initial_cpb_removal_delay_length_minus1 + 1);
    for (Avc_Hrd_Schedule& schedule : hrd.Schedules) {
        Take_Bits_U32(length, schedule.initial_cpb_removal_delay);
        Take_Bits_U32(length, schedule.initial_cpb_removal_delay_offset);
    }
}

void File_Avc::Read_Pic_Timing(std::uint64_t)
{
    std::uint32_t seq_parameter_set_id = Sei_Seq_Parameter_Set_Id;
    if (seq_parameter_set_id == 0xFFFFFFFF && Seq_Parameter_Sets.size() == 1)
        seq_parameter_set_id = 0;
    const Avc_Seq_Parameter_Set* set =
        seq_parameter_set_id < Seq_Parameter_Sets.size() ? Seq_Parameter_Sets[seq_parameter_set_id].get() : nullptr;
    if (!set || !set->Valid) {
        Pass_Rest_Of_Element(); // a set not received yet
        return;
    }

    const bool has_hrd = Sps_Has_Hrd(*set);
    const Avc_Hrd_Parameters* hrd = has_hrd ? (set->Vui->Nal_Hrd ? set->Vui->Nal_Hrd.get() : set->Vui->Vcl_Hrd.get())
                                            : nullptr;
    Bits_Start();
    if (hrd) {
        Pass_Bits(std::uint8_t(hrd->cpb_removal_delay_length_minus1 + 1)); // cpb_removal_delay
        Pass_Bits(std::uint8_t(hrd->dpb_output_delay_length_minus1 + 1));  // dpb_output_delay
    }
    if (set->Vui && set->Vui->pic_struct_present_flag) {
        std::uint8_t pic_struct = 0;
        Take_Bits_U8(4, pic_struct);
        if (pic_struct >= std::size(Clock_Timestamp_Counts)) {
            Bits_Stop();
            return;
        }
        if (pic_struct == 7)
            Frame_Repeat = 2;
        else if (pic_struct == 8)
            Frame_Repeat = 3;
        // H.264 Table D-1: top field, bottom field (3, and 5 with the top repeated), or
        // bottom, top (4, and 6 with the bottom repeated).
        if (pic_struct == 3 || pic_struct == 5)
            ++Top_First_Pic_Structs;
        else if (pic_struct == 4 || pic_struct == 6)
            ++Bottom_First_Pic_Structs;
        for (std::uint8_t i = 0; i < Clock_Timestamp_Counts[pic_struct]; ++i) {
            bool clock_timestamp_flag = false;
            Take_Bit(clock_timestamp_flag);
            if (!clock_timestamp_flag)
                continue;
            Pass_Bits(2); // ct_type
            Pass_Bit();   // nuit_field_based_flag
            Pass_Bits(5); // counting_type
            bool full_timestamp_flag = false;
            Take_Bit(full_timestamp_flag);
            Pass_Bit();   // discontinuity_flag
            Pass_Bit();   // cnt_dropped_flag
            Pass_Bits(8); // n_frames
            if (full_timestamp_flag) {
                Pass_Bits(6 + 6 + 5); // seconds_value, minutes_value, hours_value
            } else {
                bool flag = false;
                Take_Bit(flag); // seconds_flag
                if (flag) {
                    Pass_Bits(6);
                    Take_Bit(flag); // minutes_flag
                    if (flag) {
                        Pass_Bits(6);
                        Take_Bit(flag); // hours_flag
                        if (flag)
                            Pass_Bits(5);
                    }
                }
            }
            if (hrd && hrd->time_offset_length != 0)
                Pass_Bits(hrd->time_offset_length); // time_offset
        }
    }
    Bits_Stop();
}

void File_Avc::Read_Recovery_Point(std::uint64_t)
{
    Bits_Start();
    Pass_ExpGolomb_Unsigned(); // recovery_frame_cnt
    Pass_Bit();                // exact_match_flag
    Pass_Bit();                // broken_link_flag
    Pass_Bits(2);              // changing_slice_group_idc
    Bits_Stop();
}

// ---- Registered user data: ATSC A/53 -------------------------------------------------------

void File_Avc::Read_User_Data_Registered(std::uint64_t)
{
    std::uint8_t itu_t_t35_country_code = 0;
    Take_U8(itu_t_t35_country_code);
    if (itu_t_t35_country_code == Country_Extension) {
        Pass_Bytes(1); // itu_t_t35_country_code_extension_byte
        Pass_Rest_Of_Element();
        return;
    }
    if (itu_t_t35_country_code == Country_United_States && Element_Length - Element_Cursor >= 3) {
        std::uint16_t itu_t_t35_provider_code = 0;
        Take_U16_BE(itu_t_t35_provider_code);
        if (itu_t_t35_provider_code == Provider_Atsc && Element_Length - Element_Cursor >= 5) {
            std::uint32_t identifier = 0;
            Look_U32_BE(identifier);
            if (identifier == Identifier_Dtg1) {
                // afd_data (ETSI TS 101 154 B.3): read, not kept.
                Pass_Bytes(4);
                bool active_format_flag = false;
                Bits_Start();
                Pass_Bit(); // 0
                Take_Bit(active_format_flag);
                Pass_Bits(6); // reserved
                if (active_format_flag)
                    Pass_Bits(4 + 4); // reserved, active_format
                Bits_Stop();
                return;
            }
            if (identifier == Identifier_Ga94) {
                Read_Atsc_User_Data();
                return;
            }
        }
    }
    Pass_Rest_Of_Element();
}

void File_Avc::Read_Atsc_User_Data()
{
    // ATSC A/53 Part 4 6.2.3: user_identifier, user_data_type_code, then the structure.
    Pass_Bytes(4);
    std::uint8_t user_data_type_code = 0;
    Take_U8(user_data_type_code);
    if (user_data_type_code == User_Data_Cc_Data) {
        Keep_Cc_Data();
    } else if (user_data_type_code == User_Data_Bar_Data) {
        // bar_data(): read, not kept.
        bool flags[4] = {};
        Bits_Start();
        for (bool& flag : flags) // top_bar_flag, bottom_bar_flag, left_bar_flag, right_bar_flag
            Take_Bit(flag);
        Pass_Bits(4); // reserved
        for (const bool flag : flags)
            if (flag) {
                Expect_Bit_One();
                Expect_Bit_One();
                Pass_Bits(14); // line or pixel number
            }
        for (int i = 0; i < 8; ++i)
            Expect_Bit_One(); // marker bits
        Bits_Stop();
    } else {
        Pass_Rest_Of_Element();
    }
}

void File_Avc::Keep_Cc_Data()
{
    // Captions make the container read more and keep this parser however long the
    // streams wait to be described.
    Captions_Seen = true;
    Wants_Longer_Parse = true;
    Give_Up_Limit = All_Ones;

    // The cc_data of the next picture; a second one before it replaces the first.
    auto block = std::make_unique<Avc_Caption_Block>();
    block->Size = std::uint32_t(Element_Length - Element_Cursor);
    block->Bytes = std::make_unique<std::uint8_t[]>(block->Size);
    if (block->Size)
        std::memcpy(block->Bytes.get(), Buffer + Parse_Offset + Element_Cursor, block->Size);
    auto pending = std::make_unique<Avc_Picture_Slot>();
    pending->Captions = std::move(block);
    Pending_Captions = std::move(pending);
    Element_Cursor = Element_Length;
}

// ---- Encoder identification ----------------------------------------------------------------

void File_Avc::Read_User_Data_Unregistered(std::uint64_t payload_size)
{
    std::uint64_t uuid_high = 0;
    std::uint64_t uuid_low = 0;
    Take_U64_BE(uuid_high);
    Take_U64_BE(uuid_low); // not compared
    if (!Current_Element_Is_Sound())
        return;
    for (const std::uint64_t prefix : Encoder_Text_Uuid_Prefixes)
        if (uuid_high == prefix) {
            Read_Encoder_Text(payload_size - 16);
            return;
        }
    Pass_Bytes(payload_size - 16);
}

void File_Avc::Read_Encoder_Text(std::uint64_t length)
{
    WideText text;
    Look_Text_Local(length, text);
    // The text fills its payload, but for a final NUL.
    if (text.size() != length && text.size() + 1 != length) {
        Pass_Bytes(length);
        return;
    }

    // Parts separated by " - ": the name, the version (x264), more texts, and the options.
    static constexpr std::u16string_view separator = u" - ";
    static constexpr std::u16string_view options_mark = u"options: ";
    std::size_t position = 0;
    for (std::size_t part = 0; position < text.size(); ++part) {
        if (text.compare(position, options_mark.size(), options_mark) == 0) {
            Push_Element();
            Encoded_Library_Settings.clear();
            while (position < text.size()) {
                while (position < text.size() && text[position] == u' ')
                    ++position;
                std::size_t end = text.find(u' ', position);
                if (end == WideText::npos)
                    end = text.size();
                const WideText token(text.substr(position, end - position));
                position = end;
                if (token.empty() || token == u"options:")
                    continue;
                if (!Encoded_Library_Settings.empty())
                    Encoded_Library_Settings += u" / ";
                Encoded_Library_Settings += token;
                if (token.starts_with(u"bitrate="))
                    Nominal_Bit_Rate = WideText(token.substr(8)) + u"000"; // kbit/s as bit/s
            }
            Pop_Element();
            break;
        }
        std::size_t end = text.find(separator, position);
        if (end == WideText::npos)
            end = text.size();
        WideText part_text(text.substr(position, end - position));
        if (part == 0) {
            // Without the punctuation and spaces around the name.
            std::size_t first = 0;
            std::size_t last = part_text.size();
            while (first < last && part_text[first] <= 0x2F)
                ++first;
            while (last > first && part_text[last - 1] <= 0x2F)
                --last;
            Encoded_Library = WideText(part_text.substr(first, last - first));
        } else if (part == 1 && Encoded_Library.starts_with(u"x264")) {
            Encoded_Library += u" - ";
            Encoded_Library += part_text;
        }
        position = end;
        if (text.size() - position >= 3)
            position += 3;
    }
    Pass_Bytes(length);

    static constexpr std::u16string_view eavc = u"eavc ";
    static constexpr std::u16string_view x264 = u"x264 - ";
    static constexpr std::u16string_view super = u"SUPER(C) by eRightSoft ";
    if (Encoded_Library.starts_with(eavc)) {
        Encoded_Library_Name = u"eavc";
        Encoded_Library_Version = WideText(Encoded_Library.substr(eavc.size()));
    } else if (Encoded_Library.starts_with(x264)) {
        Encoded_Library_Name = u"x264";
        Encoded_Library_Version = WideText(Encoded_Library.substr(x264.size()));
    } else if (Encoded_Library.starts_with(super)) {
        Encoded_Library_Name = WideText(super.substr(0, super.size() - 1));
        Encoded_Library_Version.clear();
        const WideText date = Encoded_Library.Between(u"2000-", u" ");
        Encoded_Library_Date = date.empty() ? WideText() : WideText(u"UTC ") + date;
    } else {
        Encoded_Library_Name = Encoded_Library;
        Encoded_Library_Version.clear();
    }
}

void File_Avc::Read_Encoder_Banner(std::uint64_t payload_size)
{
    WideText text;
    Take_Text_Local(payload_size, text);
    static constexpr std::u16string_view banner = u"produced by MainConcept H.264/AVC Codec v";
    if (text.find(banner) == WideText::npos)
        return;
    Encoded_Library = text.Between(u"produced by ", u" MainConcept AG");
    Encoded_Library_Name = u"MainConcept H.264/AVC Codec";
    Encoded_Library_Version = text.Between(banner, u" (c) ");
    const std::shared_ptr<const OrnLib::RowMap> builds = Global_Options().Encoder_Table_Of(Encoder_MainConcept_Avc);
    Encoded_Library_Date = builds ? builds->Item_Of(Encoded_Library_Version, 2) : WideText();
}

} // namespace QuorvintaLib
