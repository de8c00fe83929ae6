// File_Aes3: audio carried as AES3 sample words (AES3-2009): plain PCM, or non-PCM data
// wrapped in SMPTE 337M bursts (preamble Pa Pb Pc Pd, then the payload, bursts separated
// by zero stuffing) in 16-, 20-, 24- or 32-bit words of either byte order. The payload of
// a burst goes to its own parser (AC-3, E-AC-3, MPEG audio, AAC, Dolby E); a burst in a
// word form other than native big-endian is repacked and read by a nested File_Aes3.
// Containers also give it SMPTE 331M AES3 elements (MXF) and SMPTE 302M payloads
// (MPEG systems), which it turns into PCM first.
//
// Modes: burst (default); plain PCM (chosen by the parser when no burst is in sight);
// MXF element (From_Mxf_Element); SMPTE 302M (From_Smpte302); nested (Is_Nested).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"
#include "parsers/audio/Held_Units.h"

namespace QuorvintaLib {

// One SMPTE 337M data type: the stream kind written when no payload parser supplies the
// stream, its Format text, and the payload parser it gets.
enum class Aes3_Payload : std::uint8_t { None, Ac3, Mpega, Aac_Adts, Aac_Default, DolbyE };
struct Aes3_Data_Type {
    StreamCategory Kind;  // Stream_None for none
    const char16_t* Format;
    Aes3_Payload Parser;
};
// Indexed by the 5-bit data type of Pc.
const Aes3_Data_Type& Aes3DataType_Table(std::uint8_t data_type);

// A burst preamble as it stands in a word form: the first bytes of Pa Pb and the form.
struct Aes3_Preamble_Form {
    std::uint8_t Block_Size;
    std::uint8_t Bytes[8];
    std::uint8_t Container_Bits;
    std::uint8_t Stream_Bits;
    char Endianness;
};

// SMPTE 302M channel layouts by number_channels code (0 to 3).
const char16_t* Aes3_PositionText(std::uint8_t channels_code);
const char16_t* Aes3_CountText(std::uint8_t channels_code);

class File_Aes3 : public File__Analyze {
public:
    File_Aes3();
    ~File_Aes3() override;

    // ---- Creation parameters ----------------------------------------------------------
    std::uint64_t Sampling_Rate = 0;     // Hz; 0 unknown
    std::uint32_t Block_Align = 0;       // bytes of one sample of all channels; 0 unknown
    std::uint32_t Quantization_Bits = 0; // container bits per sample
    std::uint32_t Channel_Count = 0;
    bool From_Mxf_Element = false;       // SMPTE 331M AES3 elements
    bool From_Smpte302 = false;          // SMPTE 302M payloads
    bool Is_Nested = false;              // bursts repacked to native big-endian words
    bool Demux_Under_Grouping = false;   // plain-PCM frames delivered under the channel grouping too
    char Endianness = 0;                 // 'B', 'L', or 0 unknown

    // ---- Found while parsing -------------------------------------------------------------
    double Burst_Rate = 0;               // bursts per second, from the payload's bit rate
    std::uint64_t Burst_Payload_Bytes = 0; // payload of the last native burst given to its parser
    std::uint64_t Frame_Size = All_Ones; // bytes of one frame (a top parser: the burst period)
    std::uint64_t Frame_Duration = All_Ones; // ns per frame, from the seek pre-pass
    std::uint64_t Unsynced_Buffers = 0;
    std::uint64_t Burst_Period = All_Ones;   // bytes from one burst to the next
    std::uint8_t Smpte302_Channels_Code = 0;
    std::uint8_t Smpte302_Bits_Code = 0;
    std::uint8_t Container_Bits = 0;
    std::uint8_t Stream_Bits = 0;
    std::uint8_t Data_Type = 255;        // of the first burst; 255 none
    bool Burst_Found = false;
    bool Plain_Pcm = false;
    // The parser of a native burst's data type, or a nested File_Aes3 of repacked words;
    // a burst of the other road is then passed over.
    std::unique_ptr<File__Analyze> Payload_Parser;
    bool Seek_Prepass_Done = false;

    // Levels of nested File_Aes3 above this one (0 for the parser a container made). A
    // parser two levels down takes native word forms only, so that bursts nested in
    // bursts cannot nest parsers without end.
    std::uint8_t Nesting_Depth = 0;
    static constexpr std::uint8_t Max_Nesting_Depth = 2;

    // ---- Operations ---------------------------------------------------------------------
    void On_Input_Start() override;
    void On_Position_Reset() override;
    void On_Raw_Buffer() override;
    void On_Format_Confirmed() override;
    void On_Populate_Streams() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_First_Sync() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // Payload side (File_Aes3_Payload.cpp).
    void Read_Burst_Payload();
    void Repack_Burst();
    void Feed_Nested(const std::uint8_t* bytes, std::size_t count);
    void Read_Mxf_Element();
    void Emit_Smpte302_Pcm(std::uint8_t bits_code);
    void Read_Smpte302();
    // Bursts per second from the payload parser's bit rate and the last payload size, or
    // a nested parser's own; kept once known.
    void Take_Burst_Rate(const File__Analyze& payload_parser);

private:
    // The bytes this parser has consumed of its stream, or for a top parser the file
    // position: word alignment counts from the start of the stream.
    std::uint64_t Stream_Offset() const;
    bool Form_Allowed(const Aes3_Preamble_Form& form) const;
    void Read_Plain_Pcm();
    // One PCM frame of `length` bytes (whole sample frames of it) at the element offset;
    // a held block is emitted at its own position.
    void Read_Pcm_Frame(std::uint64_t length, const Held_Unit* unit);
    void Switch_To_Plain_Pcm();
    void Skip_Leading_Stuffing();
    std::uint64_t Burst_Length_Code() const;
    bool Next_Burst_Matches(std::uint64_t burst_size);
    // The stuffing after a burst is followed again on every block until the next burst
    // comes (quadratic with small blocks): how far it was followed is kept for that burst.
    std::uint64_t Stuffing_Burst = All_Ones; // stream offset of the burst
    std::uint64_t Stuffing_Burst_Size = 0;
    std::uint64_t Stuffing_Reached = 0;      // from the burst's start: the burst, then zeros
    // The parser of the first burst's data type, or of the payload it begins (DTS).
    void Make_Payload_Parser(const std::uint8_t* payload, std::uint64_t length);
    // Step 5 of the payload: the child's times come back to this parser.
    void Take_Child_Times(const File__Analyze& child);
    void Emit_Whole_Payload(const std::uint8_t* bytes, std::uint64_t length);
    std::uint64_t Run_Seek_Prepass();
    void Populate_Smpte302_Rate(std::uint64_t& rate, std::uint64_t& bit_rate) const;

    const Aes3_Preamble_Form* Form = nullptr; // the form synchronised on
    std::uint64_t First_Burst_Offset = All_Ones;
    bool Header_Accepted = false;
    std::uint64_t Searched_Until = 0;         // stream offset the search for a first burst reached
    std::vector<std::uint8_t> Converted;      // repacked or converted bytes
    Held_Units Held;                          // blocks held while no burst is found
};

} // namespace QuorvintaLib
