// File_Mpeg_Descriptors: the readers of the MPEG-2 systems descriptors (ISO/IEC 13818-1
// 2.6, tags 0x02 to 0x2F). Most describe one elementary stream of a program map and
// write texts into its PID record.
#include <iterator>

#include "parsers/mpeg4/File_Mpeg4_Descriptors.h"
#include "parsers/mpeg_systems/File_Mpeg_Descriptors.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"
#include "parsers/mpeg_systems/Mpeg_Descriptor_Names.h"
#include "parsers/video/AvcProfile_Name.h"

namespace QuorvintaLib {

namespace {

using Parser = File_Mpeg_Descriptors;

// ISO/IEC 13818-2 6.3.3: frame_rate_code 1 to 8; the reserved codes give 0.
constexpr float Frame_Rates[16] = {0, 24000.0f / 1001, 24, 25, 30000.0f / 1001, 30, 50, 60000.0f / 1001, 60};
// ISO/IEC 13818-2 8: profile and level of profile_and_level_indication.
constexpr const char* Profile_Names[8] = {"", "High", "Spatially Scalable", "SNR Scalable", "Main", "Simple", "6", "7"};
// Codes 4, 6, 8 and 10 are the levels with names: High, High 1440, Main and Low.
constexpr const char* Level_Names[16] = {"0",    "1", "2",         "3", "High", "4",  "High 1440", "5",
                                         "Main", "6", "Low",       "7", "8",    "9",  "10",        "11"};
constexpr const char16_t* Chroma_Formats[4] = {u"", u"4:2:0", u"4:2:2", u"4:4:4"};
// ISO/IEC 11172-3 layer codes: 1 is layer III.
constexpr const char16_t* Layer_Codes[4] = {u"", u"L3", u"L2", u"L1"};
// This table and Layer_Codes are indexed by the same 2-bit code and must stay in step: code 1 is
// "L3" in one and "Layer 3" in the other. Code 0 is reserved and gives an empty text in both.
constexpr const char16_t* Layer_Names[4] = {u"", u"Layer 3", u"Layer 2", u"Layer 1"};
constexpr const char16_t* Audio_Types[4] = {u"", u"Clean effects", u"Hearing impaired",
                                            u"Visual impaired commentary"};

WideText Utf8(const char* text) { return WideText::Text_Of_Utf8(text); }

// A PID that a CA descriptor names carries sections (EMM or ECM): it is no longer probed
// as PES, and no table is wanted on it yet. Only PIDs the state holds are touched.
void Mark_Ca_Pid(MpegTs_StreamState& state, std::uint16_t ca_pid)
{
    // A CA descriptor can carry any 13-bit PID, while the state may hold fewer, so the bound is
    // tested before the record is fetched.
    if (ca_pid >= state.Pids.size())
        return;
    MpegTs_PidRecord& record = state.Pid(ca_pid);
    // Only a PID without a role is claimed. One already known as something else keeps its kind,
    // and a CA descriptor that is repeated changes nothing.
    if (record.Kind != MpegTs_Kind_None)
        return;
    record.Kind = MpegTs_Kind_Psi;
    // The list is only ever grown, so table sets already present survive.
    if (record.Table_Sets.size() < MpegTs_PidRecord::Table_Id_Count)
        record.Table_Sets.resize(MpegTs_PidRecord::Table_Id_Count);
}

} // namespace

void File_Mpeg_Descriptors::Read_Video_Stream(Parser& parser)
{
    std::uint8_t frame_rate_code;
    // These values stand when mpeg_1_only_flag is set, since the descriptor then ends after its
    // first byte. Through the tables below they read as "Main@Low" and "4:2:0".
    std::uint8_t profile = 4;
    std::uint8_t level = 10;
    std::uint8_t chroma_format = 1;
    bool multiple_frame_rate_flag;
    bool mpeg_1_only_flag;
    bool frame_rate_extension_flag = false;
    parser.Bits_Start();
    parser.Take_Bit(multiple_frame_rate_flag);
    parser.Take_Bits_U8(4, frame_rate_code);
    parser.Take_Bit(mpeg_1_only_flag);
    parser.Pass_Bits(2); // constrained_parameter_flag, still_picture_flag
    // The first byte holds 1 + 4 + 1 + 2 bits. The part read here adds 1 + 3 + 4 + 2 + 1 + 5 = 16
    // bits, so the descriptor is either 1 or 3 bytes long.
    if (!mpeg_1_only_flag) {
        parser.Pass_Bit(); // escape bit
        parser.Take_Bits_U8(3, profile);
        parser.Take_Bits_U8(4, level);
        parser.Take_Bits_U8(2, chroma_format);
        parser.Take_Bit(frame_rate_extension_flag);
        parser.Pass_Bits(5);
    }
    parser.Bits_Stop();
    if (!parser.In_Program_Map_Es_Loop() || !parser.Can_Write())
        return;
    auto& infos = parser.Es_Record().Infos;
    // The code names one exact rate only when both flags are clear; with either set, the stream
    // may use other rates as well, and no rate is written. Code 3 gives 25, while code 0 stands
    // for no rate.
    if (!multiple_frame_rate_flag && !frame_rate_extension_flag && frame_rate_code != 0)
        infos[u"FrameRate"] = WideText::Text_Of_F32(Frame_Rates[frame_rate_code & 0x0F], 3);
    infos[u"Format_Version"] = mpeg_1_only_flag ? u"Version 1" : u"Version 2";
    infos[u"Colorimetry"] = Chroma_Formats[chroma_format & 3];
    // Profile 0 has no name, so no profile text is written for it. Profile 4 with level 8 gives
    // "Main@Main".
    if (profile != 0) {
        const WideText name = Utf8(Profile_Names[profile & 7]) + u"@" + Utf8(Level_Names[level & 0x0F]);
        infos[u"Format_Profile"] = name;
        infos[u"Codec_Profile"] = name;
    }
}

void File_Mpeg_Descriptors::Read_Audio_Stream(Parser& parser)
{
    bool id;
    std::uint8_t layer;
    bool variable_rate_audio_indicator;
    parser.Bits_Start();
    parser.Pass_Bit(); // free_format_flag
    parser.Take_Bit(id);
    parser.Take_Bits_U8(2, layer);
    parser.Take_Bit(variable_rate_audio_indicator);
    parser.Pass_Bits(3);
    parser.Bits_Stop();
    if (!parser.In_Es_Loop || !parser.Can_Write())
        return;
    auto& infos = parser.Es_Record().Infos;
    infos[u"BitRate_Mode"] = variable_rate_audio_indicator ? u"VBR" : u"CBR";
    // The id bit is 1 for MPEG-1 audio and 0 for MPEG-2, so id 1 with layer code 1 gives "MPA1L3".
    // The first operand is made a WideText because two character pointers cannot be added.
    infos[u"Codec"] = WideText(id ? u"MPA1" : u"MPA2") + Layer_Codes[layer & 3];
    infos[u"Format"] = u"MPEG Audio";
    infos[u"Format_Version"] = id ? u"Version 1" : u"Version 2";
    infos[u"Format_Profile"] = Layer_Names[layer & 3];
}

void File_Mpeg_Descriptors::Read_Registration(Parser& parser)
{
    std::uint32_t format_identifier;
    parser.Take_U32_BE(format_identifier);
    parser.Pass_Rest_Of_Element(); // additional_identification_info
    if (parser.Table_Id != 0x02 || !parser.Can_Write())
        return;
    // Before the stream loop of a program map the registration speaks for the whole program;
    // inside it, for one stream. Table 0x02 is the program map, and registrations in other tables
    // are not kept.
    if (!parser.In_Es_Loop) {
        parser.Map_Program().Registration = format_identifier;
        return;
    }
    MpegTs_PidRecord& record = parser.Es_Record();
    record.Es_Registration = format_identifier;
    // "KLVA" marks a stream of KLV metadata. The program collects the PIDs of such streams in one
    // text, so PIDs 497 and 498 appear as "497 / 498".
    if (format_identifier == Mpeg_Code4("KLVA")) {
        WideText& klva = parser.Map_Program().Infos[u"KLVA_PID"];
        if (!klva.empty())
            klva += u" / ";
        klva += WideText::Text_Of_U16(parser.Elementary_Pid);
    }
    // SMPTE 302M audio is announced by "BSSD" on stream_type 0x06, not on 0x81 (AC-3).
    if (parser.Stream_Type == 0x81 && record.Es_Registration == Mpeg_Code4("BSSD"))
        record.Es_Registration = 0;
}

// The fields of 14 + 14 + 4 bits make 4 bytes, which are consumed without storing anything.
void File_Mpeg_Descriptors::Read_Grid_Or_Window(Parser& parser)
{
    parser.Bits_Start();
    parser.Pass_Bits(14);
    parser.Pass_Bits(14);
    parser.Pass_Bits(4);
    parser.Bits_Stop();
}

void File_Mpeg_Descriptors::Read_Ca(Parser& parser)
{
    std::uint16_t ca_system_id;
    std::uint16_t pid_field;
    parser.Take_U16_BE(ca_system_id);
    parser.Take_U16_BE(pid_field);
    parser.Pass_Rest_Of_Element(); // private_data_byte
    // The PID is the low 13 bits, and the three bits above it are reserved: 0xE123 gives PID
    // 0x0123.
    const std::uint16_t ca_pid = pid_field & 0x1FFF;
    if (!parser.Can_Write())
        return;
    MpegTs_StreamState& state = *parser.Stream_State;
    // Table 0x01 is the conditional access table, whose descriptors name PIDs without belonging to
    // a stream, so only the PID is marked. In a program map's stream loop the descriptor also
    // describes the stream itself, whose record then takes the system id.
    if (parser.Table_Id == 0x01) {
        Mark_Ca_Pid(state, ca_pid);
    } else if (parser.In_Program_Map_Es_Loop()) {
        MpegTs_PidRecord& record = parser.Es_Record();
        record.Ca_System_Id = ca_system_id;
        // The flag is written both ways, so when a stream has several CA descriptors the last one
        // read decides both the system id and the flag.
        record.Payload_Encrypted = ca_system_id == 0x4B13 ? 1 : 0;
        Mark_Ca_Pid(state, ca_pid);
    }
}

void File_Mpeg_Descriptors::Read_Iso639_Language(Parser& parser)
{
    std::uint32_t code;
    std::uint8_t audio_type;
    parser.Take_U24_BE(code);
    parser.Take_U8(audio_type);
    parser.Pass_Rest_Of_Element(); // only the first entry is read
    if (!parser.In_Program_Map_Es_Loop() || !parser.Can_Write())
        return;
    auto& infos = parser.Es_Record().Infos;
    // A zero code names no language and is stored as an empty text, which also clears a language
    // written earlier.
    infos[u"Language"] = code == 0 ? WideText() : Language_Text(code);
    // Type 0 is undefined and leaves "Language_More" as it was. The field is a full byte while the
    // table has four entries, so a value of 4 or more is caught by the bound and written as
    // "Reserved".
    if (audio_type != 0)
        infos[u"Language_More"] = audio_type < std::size(Audio_Types) ? Audio_Types[audio_type] : u"Reserved";
}

void File_Mpeg_Descriptors::Read_System_Clock(Parser& parser)
{
    parser.Bits_Start();
    parser.Pass_Bits(1); // external_clock_reference_indicator
    parser.Pass_Bits(1);
    parser.Pass_Bits(6); // clock_accuracy_integer
    parser.Pass_Bits(3); // clock_accuracy_exponent
    parser.Pass_Bits(5);
    parser.Bits_Stop();
}

void File_Mpeg_Descriptors::Read_Copyright(Parser& parser)
{
    std::uint32_t copyright_identifier;
    parser.Take_U32_BE(copyright_identifier);
    parser.Pass_Rest_Of_Element();
    // One known identifier gives away the multiplexer that made the transport, so the result goes
    // to the transport and not to a program or stream.
    if (parser.Stream_State && copyright_identifier == Mpeg_Code4("MANZ"))
        parser.Current_Transport().Infos[u"Encoded_Library"] = u"Manzanita Systems";
}

void File_Mpeg_Descriptors::Read_Maximum_Bitrate(Parser& parser)
{
    std::uint32_t maximum_bitrate;
    parser.Bits_Start();
    parser.Pass_Bits(2);
    parser.Take_Bits_U32(22, maximum_bitrate);
    parser.Bits_Stop();
    if (parser.Table_Id != 0x02 || !parser.Can_Write())
        return;
    // The field counts units of 50 bytes per second, which is 400 bit/s: 37500 gives 15000000.
    // Inside the stream loop the limit belongs to the stream, before it to the program.
    const WideText text = WideText::Text_Of_U64(std::uint64_t(maximum_bitrate) * 400);
    if (parser.In_Es_Loop)
        parser.Es_Record().Infos[u"BitRate_Maximum"] = text;
    else
        parser.Map_Program().Infos[u"BitRate_Maximum"] = text;
}

void File_Mpeg_Descriptors::Read_Smoothing_Buffer(Parser& parser)
{
    parser.Bits_Start();
    parser.Pass_Bits(2);
    parser.Pass_Bits(22); // sb_leak_rate
    parser.Pass_Bits(2);
    parser.Pass_Bits(22); // sb_size
    parser.Bits_Stop();
}

void File_Mpeg_Descriptors::Read_Std(Parser& parser)
{
    parser.Bits_Start();
    parser.Pass_Bits(7);
    parser.Pass_Bit(); // leak_valid_flag
    parser.Bits_Stop();
}

void File_Mpeg_Descriptors::Read_Mpeg4_Audio(Parser& parser)
{
    std::uint8_t profile_and_level;
    parser.Take_U8(profile_and_level);
    // Only an ES_info loop of a program map names a stream.
    if (!parser.In_Program_Map_Es_Loop() || !parser.Can_Write())
        return;
    parser.Es_Record().Infos[u"Format_Profile"] = Utf8(Mpeg4Audio_ProfileLevelName(profile_and_level));
}

void File_Mpeg_Descriptors::Read_Iod(Parser& parser)
{
    std::uint8_t iod_label;
    parser.Pass_Bytes(1); // Scope_of_IOD_label
    parser.Take_U8(iod_label);
    // Without a state there is nowhere to keep the result, so the content is passed over and no
    // child parser is run.
    if (!parser.Stream_State) {
        parser.Pass_Rest_Of_Element();
        return;
    }
    // An IOD is parsed once per transport and label: a program map read again repeats it.
    MpegTs_TransportRecord& transport = parser.Current_Transport();
    // The insertion both tests and records the label. It happens before the content is parsed, so
    // an IOD that fails to parse is not tried again either.
    if (!transport.Iod_Labels.insert(iod_label).second) {
        parser.Pass_Rest_Of_Element();
        return;
    }
    File_Mpeg4_Descriptors descriptors;
    // Both flags must be set before the child is fed. They tell it that the Parser and SLConfig
    // objects it creates pass to another owner, which is the configuration filled in below.
    descriptors.Parser_HandedOver = true;
    descriptors.SLConfig_HandedOver = true;
    Feed_Start_Child(&descriptors, &parser, parser.Input_Size);
    parser.Feed_Child_Rest_Of_Element(&descriptors);
    Conclude_Child(&parser, &descriptors);
    // The pair is stored even when the child could not parse the content (empty
    // pointers); an earlier pair under the same ES_ID is deleted.
    MpegTs_EsIdConfig& config = parser.Current_Transport().Es_Id_Configs[descriptors.ES_ID];
    // The configuration takes over both objects here. It is filed under the ES_ID that the child
    // read, the same kind of id that Read_Fmc stores on a stream.
    config.Codec_Parser.reset(descriptors.Parser);
    config.Sl_Config.reset(descriptors.SLConfig);
    // The child is a local object and is destroyed when this method ends. Its pointers are cleared
    // so that the objects have the configuration as their only owner.
    descriptors.Parser = nullptr;
    descriptors.SLConfig = nullptr;
}

// Entries of 3 bytes pair an ES_ID with a FlexMux channel. The record has room for one id, so the
// last entry read stays.
void File_Mpeg_Descriptors::Read_Fmc(Parser& parser)
{
    while (parser.Element_Cursor < parser.Element_Length) {
        parser.Push_Element();
        std::uint16_t es_id;
        parser.Take_U16_BE(es_id);
        parser.Pass_Bytes(1); // FlexMuxChannel
        if (parser.In_Program_Map_Es_Loop() && parser.Can_Write()) {
            MpegTs_PidRecord& record = parser.Es_Record();
            record.Es_Id = es_id;
            // Zero is a possible value of the 16-bit field, so a separate mark records that an id
            // has been read.
            record.Es_Id_Known = 1;
        }
        parser.Pop_Element();
    }
}

void File_Mpeg_Descriptors::Read_Avc_Video(Parser& parser)
{
    std::uint8_t profile_idc;
    std::uint8_t level_idc;
    parser.Take_U8(profile_idc);
    parser.Pass_Bytes(1); // constraint_set flags and AVC_compatible_flags
    parser.Take_U8(level_idc);
    parser.Pass_Bytes(1); // AVC_still_present, AVC_24_hour_picture_flag, reserved
    if (!parser.In_Program_Map_Es_Loop() || !parser.Can_Write())
        return;
    auto& infos = parser.Es_Record().Infos;
    infos[u"Format"] = u"AVC";
    // level_idc is ten times the level, so 41 gives "@L4.1" after the profile name.
    infos[u"Format_Profile"] =
        Utf8(AvcProfile_Name(profile_idc)) + u"@L" + WideText::Text_Of_F32(float(level_idc) / 10, 1);
}

// The length depends on two flags. Without timing the descriptor takes 2 bytes, with timing on the
// 90 kHz clock 7, and with timing on another clock 15.
void File_Mpeg_Descriptors::Read_Avc_Timing_Hrd(Parser& parser)
{
    bool timing_present;
    parser.Bits_Start();
    parser.Pass_Bit(); // hrd_management_valid_flag
    parser.Pass_Bits(6);
    parser.Take_Bit(timing_present);
    if (timing_present) {
        bool clock_90khz;
        parser.Take_Bit(clock_90khz);
        parser.Pass_Bits(7);
        // N and K, 32 bits each, relate another clock to the system clock. They are absent when
        // the 90 kHz flag is set, and passing them then would run past the descriptor.
        if (!clock_90khz)
            parser.Pass_Bits_Long(64); // N, K
        parser.Pass_Bits_Long(32);     // num_units_in_tick
    }
    parser.Pass_Bits(8); // fixed_frame_rate_flag, temporal_poc_flag, conversion flag, reserved
    parser.Bits_Stop();
}

// The payload brings its own length byte, and exactly that many bytes are passed; nothing is
// stored.
void File_Mpeg_Descriptors::Read_Auxiliary_Video(Parser& parser)
{
    std::uint8_t length;
    parser.Pass_Bytes(1); // aux_video_codedstreamtype
    parser.Take_U8(length);
    parser.Pass_Bytes(length); // si_rbsp
}

} // namespace QuorvintaLib
