// File_Aac: MPEG-2 and MPEG-4 AAC (ISO/IEC 13818-7, ISO/IEC 14496-3) in its carriages:
// an AudioSpecificConfig followed by raw access units (as MP4, Matroska, FLV and RIFF
// hand them over), ADIF files, ADTS streams, LATM/LOAS streams, and streams of unknown
// carriage tried as LATM and then as ADTS. Tags around ADTS and ADIF files are read by
// the tags helper.
//
// Its parts: modes, synchronisation, framing, the frame bookkeeping and the stream
// description (File_Aac.cpp); the AudioSpecificConfig and the description it gives
// (File_Aac_Config.cpp); the general-audio configuration and the program config element
// (File_Aac_Ga.cpp); the configurations of the other object types (File_Aac_Others.cpp);
// the LATM, ADIF and ADTS headers (File_Aac_Headers.cpp); the raw data block
// (File_Aac_Raw.cpp) and its codeword readers (File_Aac_Huffman.cpp); spectral band
// replication (File_Aac_Sbr.cpp, its frequency band tables in File_Aac_Sbr_Bands.cpp)
// and parametric stereo (File_Aac_Ps.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/File__Analyze.h"
#include "parsers/audio/Aac_Sbr_Header_Record.h"
#include "parsers/audio/File__Tags_Helper.h"

namespace QuorvintaLib {

struct Aac_Huffman_Book;
struct Aac_Sbr_Huffman_Tree;

class File_Aac : public File__Analyze, public File__Tags_Helper {
public:
    File_Aac();
    ~File_Aac() override;

    // The length of the ADTS frame that `bytes` begin with, 0 when they hold no whole
    // ADTS header (its aac_frame_length field, which may exceed `size`).
    static std::uint64_t Adts_Frame_Length(const std::uint8_t* bytes, std::uint64_t size);

    // ---- Set by the creators -----------------------------------------------------------
    // 0 carriage unknown (LATM, else ADTS), 1 an AudioSpecificConfig first (then 2),
    // 2 raw access units, 3 ADIF, 4 ADTS, 5 LATM/LOAS.
    std::uint32_t Input_Mode = 0;
    bool Skip_Rest_After_Block = false; // mode 2: what follows the raw_data_block is skipped

    // ---- Configuration -----------------------------------------------------------------
    std::uint8_t Audio_Object_Type = 255;
    std::uint8_t Extension_Object_Type = 0;
    std::uint8_t Channel_Configuration = 255;
    std::uint16_t Samples_Per_Frame = 1024;
    std::uint8_t Sampling_Index = 255;
    std::uint32_t Sampling_Rate = 0xFFFFFFFF;
    std::uint8_t Extension_Sampling_Index = 255;
    std::uint32_t Extension_Sampling_Rate = 0xFFFFFFFF;

    std::uint64_t Frame_Size_Min = All_Ones;
    std::uint64_t Frame_Size_Max = 0;

    // Fields collected while parsing, written when the streams are populated.
    std::map<std::string, WideText> General_Fields;
    std::map<std::string, WideText> Audio_Fields;

    // ---- ADTS ----------------------------------------------------------------------------
    bool Protection_Absent = false;
    std::uint8_t Raw_Blocks_In_Frame = 0;
    std::vector<std::uint16_t> Adts_Frame_Lengths;
    // Every ADTS frame met, parsed or passed, and their bytes: the frame count when they
    // run to the end of the audio, else the mean length of a frame.
    std::uint64_t Adts_Frames_Seen = 0;
    std::uint64_t Adts_Bytes_Seen = 0;
    // The end of the frames met one after the other from the first; all ones once a
    // frame was met elsewhere (a jump, a lost sync).
    std::uint64_t Adts_Run_End = 0;
    // The length the header of the frame being read says.
    std::uint64_t Adts_Declared_Length = 0;

    // ---- LATM ----------------------------------------------------------------------------
    // numProgram is 4 bits and numLayer 3 bits: 16 programs of 8 layers, 128 streams.
    static constexpr std::size_t Latm_Programs = 16;
    static constexpr std::size_t Latm_Layers = 8;
    static constexpr std::size_t Latm_Streams = Latm_Programs * Latm_Layers;
    static constexpr std::uint8_t No_Stream = 255;
    struct Latm_Stream_Map_Tables {
        std::array<std::array<std::uint8_t, Latm_Layers>, Latm_Programs> Stream_Of{}; // No_Stream: none
        std::array<std::uint8_t, Latm_Streams> Program_Of{};
        std::array<std::uint8_t, Latm_Streams> Layer_Of{};
        std::uint32_t Stream_Count = 0;
    };
    bool Audio_Mux_Version_A = false;
    bool All_Streams_Same_Time_Framing = false;
    std::uint8_t Num_Sub_Frames = 0;
    std::uint8_t Num_Program = 0;
    std::uint8_t Num_Layer = 0;
    Latm_Stream_Map_Tables Latm_Stream_Map;
    std::array<std::uint8_t, Latm_Streams> Frame_Length_Type{};
    std::array<std::uint16_t, Latm_Streams> Latm_Frame_Length{};
    std::array<std::uint32_t, Latm_Streams> Mux_Slot_Length_Bytes{};
    std::uint8_t Num_Chunk = 0;
    std::array<std::uint8_t, 16> Chunk_Stream{};
    bool Other_Data_Present = false;
    std::uint32_t Other_Data_Len_Bits = 0;
    bool Latm_Config_Seen = false;
    bool End_Of_Audio_Asked = false;     // the audio ended: the jump to the end tags is due
    bool Pce_Refused = false;            // the last program config element was refused
    bool Latm_Passed = false;            // the rest of the current element was passed over
    std::uint32_t Raw_Block_End_Bits = 0; // bits after the raw data block being read (LATM slots)
    // Where the ADIF header last waited for bytes (counted in the bytes consumed before
    // it), and with how many at hand.
    std::uint64_t Adif_Wait_Start = All_Ones;
    std::uint64_t Adif_Wait_Bytes = 0;

    // ---- Configuration readers (File_Aac_Config.cpp) ------------------------------------
    void Read_Audio_Object_Type(std::uint8_t& object_type);
    // `end_marker`: bits that must stay unread when the configuration ends; all ones for
    // none (which also turns the backward-compatible extension search off).
    void Read_AudioSpecificConfig(std::uint32_t end_marker);
    void Audio_Config_Fill(std::uint8_t object_type, std::uint32_t sampling_rate, bool sbr_signalled,
                           bool ps_signalled, bool sbr_present, bool ps_present);

    // ---- General audio and the program config element (File_Aac_Ga.cpp) ----------------
    void GASpecificConfig();
    void program_config_element();

    // ---- The other object types (File_Aac_Others.cpp) -----------------------------------
    void HvxcSpecificConfig();
    void HVXCconfig();
    void ErrorResilientHvxcSpecificConfig();
    void ErHVXCconfig();
    void CelpSpecificConfig();
    void CelpHeader();
    void ErrorResilientCelpSpecificConfig();
    void ER_SC_CelpHeader();
    void TTSSpecificConfig();
    void ParametricSpecificConfig();
    void PARAconfig();
    void HILNconfig();
    void HILNenexConfig();
    void SSCSpecificConfig();
    void MPEG_1_2_SpecificConfig();
    void DSTSpecificConfig();
    void ALSSpecificConfig();
    void SLSSpecificConfig();
    void ELDSpecificConfig();
    void ld_sbr_header();

    // ---- Carriages (File_Aac_Headers.cpp) -------------------------------------------------
    void Read_AudioMuxElement();
    void Read_StreamMuxConfig();
    std::uint32_t Read_LatmGetValue();
    void Read_PayloadLengthInfo();
    void Read_PayloadMux();
    void Read_Adif_Header();
    void Read_Adif_Header_And_First_Block();
    void Read_Adts_Frame();
    void Read_Adts_Fixed_Header();
    void Read_Adts_Variable_Header();
    void Read_ErrorProtectionSpecificConfig();

    // ---- Raw data block (File_Aac_Raw.cpp) ------------------------------------------------
    void raw_data_block();
    void data_stream_element();
    void fill_element(std::uint8_t previous_id);
    void single_channel_element();
    void channel_pair_element();
    void coupling_channel_element();
    void individual_channel_stream(std::uint8_t common);
    void ics_info();
    void section_data();
    void scale_factor_data();
    void pulse_data();
    void tns_data();
    void gain_control_data();
    void ltp_data();
    void spectral_data();
    // `end`: the bits left in the reader where the fill element ends.
    void extension_payload(std::uint32_t end, std::uint8_t previous_id);
    void dynamic_range_info();
    void sac_extension_data(std::uint32_t end);

    // Per channel stream (ISO/IEC 14496-3 4.5.2.3), overwritten by each.
    static constexpr std::size_t Max_Groups = 8;
    static constexpr std::size_t Max_Bands = 64;
    std::uint8_t common_window = 0;
    std::uint8_t window_sequence = 0;
    std::uint8_t max_sfb = 0;
    std::uint8_t scale_factor_grouping = 0;
    std::uint8_t num_windows = 1;
    std::uint8_t num_window_groups = 1;
    std::array<std::uint8_t, Max_Groups> window_group_length{};
    std::uint8_t num_swb = 0;
    std::array<std::uint16_t, Max_Bands> swb_offset{};
    std::array<std::array<std::uint16_t, Max_Bands + 1>, Max_Groups> sect_sfb_offset{};
    std::array<std::uint8_t, Max_Groups> num_sec{};
    std::array<std::array<std::uint8_t, Max_Bands>, Max_Groups> sect_cb{};
    std::array<std::array<std::uint16_t, Max_Bands>, Max_Groups> sect_start{};
    std::array<std::array<std::uint16_t, Max_Bands>, Max_Groups> sect_end{};
    std::array<std::array<std::uint8_t, Max_Bands>, Max_Groups> sfb_cb{};
    std::uint16_t ltp_lag = 0;
    // What the walk met, for the tests and the extension readers.
    std::uint64_t Window_Sequence_Count[4] = {};
    std::uint64_t Grouped_Short_Blocks = 0; // eight-short sequences with fewer than 8 groups
    std::uint64_t Blocks_Ended_At_End = 0;  // blocks whose END element was reached soundly
    std::uint32_t Most_Bits_Left_At_End = 0; // after END, before the byte alignment

    // ---- Huffman codeword readers (File_Aac_Huffman.cpp) ---------------------------------
    void hcod_sf();
    void hcod(std::uint8_t codebook);
    // The spectral codewords of lines first to last (exclusive), one per `step` lines,
    // while the element stays sound.
    void hcod_lines(std::uint8_t codebook, std::uint32_t first, std::uint32_t last, std::uint8_t step);
    // One codeword of a codebook tree; its index, or -1 when the walk left the tree.
    std::int32_t hcod_tree(std::uint8_t codebook); // 0: the scalefactor codebook

    // ---- Spectral band replication (File_Aac_Sbr.cpp, File_Aac_Sbr_Bands.cpp) -----------
    // The last SBR header whose band tables could be built; null before the first.
    std::unique_ptr<Sbr_Header_Record> Sbr_Header;
    std::uint64_t Sbr_Data_Read = 0;  // SBR data read to their end soundly, for the tests
    std::uint32_t Sbr_End_Bits = 0;   // bits left where the SBR payload being read ends
    // `end`: the bits left in the reader where the fill element's payload ends;
    // `previous_id`: the syntax element before the fill element (0 SCE, 1 CPE).
    void sbr_extension_data(std::uint32_t end, std::uint8_t previous_id, bool crc);
    void sbr_header();
    void sbr_data(std::uint8_t id);
    void sbr_single_channel_element();
    void sbr_channel_pair_element();
    void sbr_extended_data();
    void sbr_grid(std::uint8_t ch);
    void sbr_dtdf(std::uint8_t ch);
    void sbr_invf(std::uint8_t ch);
    void sbr_envelope(std::uint8_t ch, bool coupling);
    void sbr_noise(std::uint8_t ch, bool coupling);
    void sbr_sinusoidal_coding(std::uint8_t ch);
    void sbr_huff_dec(const Aac_Sbr_Huffman_Tree& table);
    // True when the header's frequency band tables (ISO/IEC 14496-3 4.6.18.3) can be
    // built at the SBR rate of `rate_index`; N_Q, N_low and N_high are then set.
    static bool Sbr_Frequency_Tables(Sbr_Header_Record& record, std::uint8_t rate_index);
    static std::uint8_t Sbr_Stop_Frequency(const Sbr_Header_Record& record, std::uint8_t rate_index, std::uint8_t k0);
    // The master frequency band table; its band count, 0 when it cannot be built.
    static std::uint8_t Sbr_Master_Linear(const Sbr_Header_Record& record, std::uint8_t k0, std::uint8_t k2,
                                          std::uint8_t (&master)[65]);
    static std::uint8_t Sbr_Master_Log(const Sbr_Header_Record& record, std::uint8_t k0, std::uint8_t k2,
                                       std::uint8_t (&master)[65]);
    static bool Sbr_Derived_Counts(Sbr_Header_Record& record, const std::uint8_t (&master)[65], std::uint8_t bands,
                                   std::uint8_t k2);
    // `end`: the bits left in the reader where the SBR extension ends (File_Aac_Ps.cpp).
    void ps_data(std::uint32_t end);

    // ---- Framework operations --------------------------------------------------------------
    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    bool Check_File_Header() override;
    void Read_File_Header() override;
    void On_Position_Reset() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Cut_Demux_Frame() override;
    void On_First_Sync() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;

    // `resume`: where the byte search may go on, the bytes before it known to start no
    // frame (the start of the search is still checked for a tag).
    bool Find_Adts_Sync(std::uint64_t resume = 0);
    bool Find_Latm_Sync(std::uint64_t resume = 0);

private:
    // Without a known carriage both searches run from the same start, and each stops
    // where it waits for more bytes; the other one would search the same bytes again on
    // every block (quadratic with small blocks). Each remembers the bytes it passed over,
    // by position in the input, while the end of the audio stays where it was.
    struct Searched_Span {
        std::uint64_t From = All_Ones;
        std::uint64_t To = 0;
        std::uint64_t Input = 0;
        std::uint64_t Tags = 0;
    };
    Searched_Span Adts_Searched;
    Searched_Span Latm_Searched;
    std::uint64_t Resume_Offset(const Searched_Span& span, std::uint64_t start) const;
    void Note_Searched(Searched_Span& span, std::uint64_t start, std::uint64_t tags_before) const;
    // The end of the audio: the jump to the end tags, made before the next element.
    void Finish_Audio();
    // False while that jump waits (for the end-tag search, or for the reader).
    bool Serve_End_Of_Audio();
    bool Adts_Carriage() const { return Input_Mode == 4; }
    bool Latm_Carriage() const { return Input_Mode == 5; }
    // Every bit left in the bit reader is passed over.
    void Pass_Remaining_Bits();
    void Pass_Rest_Of_Latm_Element();
    // Bits left in the bit reader.
    std::uint32_t Bits_Remaining() const;
    // A frame whose elements were read: counted, and the budget checked.
    void Count_Frame();
    // The duration of a frame at the known rate; 0 when the rate is unknown.
    std::uint64_t Frame_Duration_Ns() const;
    // The frame count and duration of an ADTS file, from its size.
    void Conclude_Adts_Length();
    // Ends the configuration of an object type that is not walked further.
    void End_After_Configuration(bool ended_early);
    // The SBR rate of the HE-AAC rewrites: the extension rate, or twice the base rate.
    std::uint32_t Sbr_Rate() const;
    // The HE-AAC and HE-AACv2 rewrites of the fields when SBR or PS is present.
    void Rewrite_For_Sbr();
    void Rewrite_For_Ps(bool codec_too);
    bool Legacy_Display() const;
};

} // namespace QuorvintaLib
