// File_Aac: the self-describing carriages. LATM (AudioMuxElement and StreamMuxConfig,
// ISO/IEC 14496-3 1.7.3), ADIF (ISO/IEC 13818-7 Annex, 14496-3 1.A.2), ADTS (13818-7
// 6.2, 14496-3 1.A.3) and the error protection configuration (14496-3 1.8.2.1).
#include "parsers/audio/File_Aac.h"

#include <algorithm>

#include "parsers/audio/Aac_Tables.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

// ---- LATM ------------------------------------------------------------------------------------

std::uint32_t File_Aac::Read_LatmGetValue()
{
    std::uint8_t bytes;
    // The field holds the byte count less one, so one to four bytes follow and the result fits 32
    // bits. Field 1 with bytes 0x01 and 0x2C gives 1 << 8 | 0x2C = 300.
    Take_Bits_U8(2, bytes);
    std::uint32_t value = 0;
    for (std::uint8_t i = 0; i <= bytes; ++i) {
        std::uint8_t byte;
        Take_Bits_U8(8, byte);
        value = value << 8 | byte;
    }
    return value;
}

// Walks one element: an optional new configuration, then the sub-frames, then the other data. With
// the first bit set, the configuration kept in the members by an earlier element is used again.
void File_Aac::Read_AudioMuxElement()
{
    Bits_Start();
    // Cleared before the configuration is read, since that read may already pass the whole element
    // and set it.
    Latm_Passed = false;
    bool use_same_stream_mux;
    Take_Bit(use_same_stream_mux);
    if (!use_same_stream_mux)
        Read_StreamMuxConfig();
    if (Current_Element_Is_Sound() && !Latm_Passed) {
        if (Sampling_Index == 255 || Audio_Mux_Version_A) {
            // No configuration yet, or one this reader does not take: the element is passed.
            Pass_Remaining_Bits();
        } else {
            // Num_Sub_Frames is the count less one, so 0 still reads one sub-frame. The lengths
            // come first because Read_PayloadMux takes its slot sizes and chunk order from them.
            for (std::uint32_t i = 0; i <= Num_Sub_Frames && Current_Element_Is_Sound() && !Latm_Passed; ++i) {
                Read_PayloadLengthInfo();
                Read_PayloadMux();
            }
            if (Other_Data_Present && !Latm_Passed)
                Pass_Bits_Long(Other_Data_Len_Bits);
        }
    }
    Bits_Stop();
}

// Gives up on the element without distrusting it: the flag tells the loops up in
// Read_AudioMuxElement to stop. A caller that has pushed an element must still pop it and return.
void File_Aac::Pass_Rest_Of_Latm_Element()
{
    Pass_Remaining_Bits();
    Latm_Passed = true;
}

// Fills the members that this and later elements are read with: the stream map, the frame length
// types and the other data length. The early returns pop the element themselves and leave
// Latm_Config_Seen as it was.
void File_Aac::Read_StreamMuxConfig()
{
    Push_Element();
    bool version, version_a = false;
    Take_Bit(version);
    if (version)
        Take_Bit(version_a);
    // Stored before the early return below, so that later elements reusing this configuration are
    // passed as well.
    Audio_Mux_Version_A = version_a;
    if (version_a) {
        Pass_Rest_Of_Latm_Element();
        Pop_Element();
        return;
    }
    if (version)
        Read_LatmGetValue(); // taraBufferFullness
    Take_Bit(All_Streams_Same_Time_Framing);
    Take_Bits_U8(6, Num_Sub_Frames);
    Take_Bits_U8(4, Num_Program);

    // The old map is emptied first, so that no stream of an earlier configuration outlives it.
    // Streams are then numbered in reading order: two layers in program 0 and one in program 1
    // give streams 0, 1 and 2.
    Latm_Stream_Map_Tables& map = Latm_Stream_Map;
    for (auto& layers : map.Stream_Of)
        layers.fill(No_Stream);
    map.Stream_Count = 0;
    for (std::uint8_t program = 0; program <= Num_Program && Current_Element_Is_Sound(); ++program) {
        Take_Bits_U8(3, Num_Layer);
        for (std::uint8_t layer = 0; layer <= Num_Layer && Current_Element_Is_Sound(); ++layer) {
            // 16 programs of 8 layers: every index the fields can give has its entry.
            const std::uint8_t stream = std::uint8_t(map.Stream_Count++);
            map.Stream_Of[program][layer] = stream;
            map.Program_Of[stream] = program;
            map.Layer_Of[stream] = layer;
            bool use_same_config = false;
            // The very first layer has no earlier configuration to share, so its flag is absent
            // from the bits and a configuration is read for it.
            if (program != 0 || layer != 0)
                Take_Bit(use_same_config);
            if (!use_same_config) {
                // The marker is the number of bits left where the configuration ends: with 200
                // left and a length of 40 it is 160. A length past the data gives 0, and all ones
                // stands for a length that was not sent.
                std::uint32_t end_marker = 0xFFFFFFFF;
                if (version) {
                    const std::uint32_t asc_length = Read_LatmGetValue();
                    end_marker = Bits_Remaining() > asc_length ? Bits_Remaining() - asc_length : 0;
                }
                Read_AudioSpecificConfig(end_marker);
            }
            // Kept per stream, because both payload readers choose by it what to read.
            Take_Bits_U8(3, Frame_Length_Type[stream]);
            switch (Frame_Length_Type[stream]) {
            case 0:
                Pass_Bits(8); // latmBufferFullness
                if (!All_Streams_Same_Time_Framing) {
                    // coreFrameOffset is not read: the rest is passed.
                    Pass_Rest_Of_Latm_Element();
                    Pop_Element();
                    return;
                }
                break;
            case 1:
                Take_Bits_U16(9, Latm_Frame_Length[stream]);
                break;
            // Types 3 to 7 are walked here only to reach the fields behind them; Read_PayloadMux
            // passes the rest of the element when it meets one.
            case 3: case 4: case 5:
                Pass_Bits(6); // CELPframeLengthTableIndex
                break;
            case 6: case 7:
                Pass_Bit(); // HVXCframeLengthTableIndex
                break;
            // Only type 2 is left of the three-bit values. The size of its fields is not known
            // here, so nothing after it can be located.
            default:
                Pass_Rest_Of_Latm_Element();
                Pop_Element();
                return;
            }
        }
    }

    Take_Bit(Other_Data_Present);
    if (Other_Data_Present) {
        if (version) {
            Other_Data_Len_Bits = Read_LatmGetValue();
        } else {
            // Base 256 digits, most significant first, each behind a bit that says whether another
            // follows: 1, 1, 0, 44 gives 1 * 256 + 44 = 300. Capping at 32 bits on each turn keeps
            // the next multiplication within 64.
            std::uint64_t length = 0;
            bool escape;
            do {
                std::uint8_t byte;
                Take_Bit(escape);
                Take_Bits_U8(8, byte);
                length = std::min<std::uint64_t>(length * 256 + byte, 0xFFFFFFFF);
            } while (escape && Current_Element_Is_Sound());
            Other_Data_Len_Bits = std::uint32_t(length);
        }
    }
    bool crc_check_present;
    Take_Bit(crc_check_present);
    if (crc_check_present)
        Pass_Bits(8); // crcCheckSum
    Pop_Element();
    // Reached only when the walk got to the end of the configuration, and set only if the bits
    // sufficed.
    if (Current_Element_Is_Sound())
        Latm_Config_Seen = true;
}

void File_Aac::Read_PayloadLengthInfo()
{
    // The length is a sum of bytes that goes on while a byte is 255: 255, 255, 10 gives 520, and
    // exactly 255 is sent as 255, 0.
    const auto slot_length = [this](std::uint8_t stream) {
        std::uint64_t bytes = 0;
        std::uint8_t tmp;
        do {
            Take_Bits_U8(8, tmp);
            bytes += tmp;
        } while (tmp == 255);
        Mux_Slot_Length_Bytes[stream] = std::uint32_t(std::min<std::uint64_t>(bytes, 0xFFFFFFFF));
    };
    const auto coded_type = [](std::uint8_t type) { return type == 3 || type == 5 || type == 7; };
    // With common framing the lengths follow in stream order, without stream numbers. Types 1, 4
    // and 6 have no bits here.
    if (All_Streams_Same_Time_Framing) {
        for (std::uint32_t stream = 0; stream < Latm_Stream_Map.Stream_Count; ++stream) {
            if (Frame_Length_Type[stream] == 0)
                slot_length(std::uint8_t(stream));
            else if (coded_type(Frame_Length_Type[stream]))
                Pass_Bits(2); // MuxSlotLengthCoded
        }
        return;
    }
    // Also a count less one, so up to 16 chunks, each naming its stream in four bits.
    Take_Bits_U8(4, Num_Chunk);
    for (std::uint32_t chunk = 0; chunk <= Num_Chunk; ++chunk) {
        std::uint8_t stream;
        Take_Bits_U8(4, stream);
        // A stream no program and layer was given: the element cannot be read.
        if (stream >= Latm_Stream_Map.Stream_Count) {
            Distrust_Current_Element();
            return;
        }
        // Stored only after the check above, so Read_PayloadMux can use it as an index. After a
        // failed check the element is unsound and the chunk loop there does not start.
        Chunk_Stream[chunk] = stream;
        if (Frame_Length_Type[stream] == 0) {
            slot_length(stream);
            Pass_Bit(); // AuEndFlag
        } else if (coded_type(Frame_Length_Type[stream])) {
            Pass_Bits(2);
        }
    }
}

// Takes the payloads in the same order as Read_PayloadLengthInfo took their lengths. The lambda
// returns false once the rest of the element is passed, which ends the loop.
void File_Aac::Read_PayloadMux()
{
    const auto payload = [this](std::uint8_t stream) {
        switch (Frame_Length_Type[stream]) {
        case 0: {
            // Widened first, because a 32-bit byte count times 8 can overflow 32 bits.
            const std::uint64_t bits = std::uint64_t(Mux_Slot_Length_Bytes[stream]) * 8;
            if (Is_Scrambled) {
                Pass_Bits_Long(std::uint32_t(std::min<std::uint64_t>(bits, 0xFFFFFFFF)));
                Frame_Budget = 0;
                return true;
            }
            // The raw data block ends where the slot does.
            Raw_Block_End_Bits = Bits_Remaining() > bits ? std::uint32_t(Bits_Remaining() - bits) : 0;
            raw_data_block();
            // Reset so that a later block read without a slot, as in ADTS, does not inherit this
            // end.
            Raw_Block_End_Bits = 0;
            return true;
        }
        case 1:
            // The field is the frame length in bytes less 20: 0 means 160 bits and 511 means 4248.
            Pass_Bits_Long((std::uint32_t(Latm_Frame_Length[stream]) + 20) * 8);
            return true;
        default:
            Pass_Rest_Of_Latm_Element();
            return false;
        }
    };
    if (All_Streams_Same_Time_Framing) {
        for (std::uint32_t stream = 0; stream < Latm_Stream_Map.Stream_Count && Current_Element_Is_Sound(); ++stream)
            if (!payload(std::uint8_t(stream)))
                return;
        return;
    }
    for (std::uint32_t chunk = 0; chunk <= Num_Chunk && Current_Element_Is_Sound(); ++chunk)
        if (!payload(Chunk_Stream[chunk]))
            return;
}

// ---- Error protection ------------------------------------------------------------------------

void File_Aac::Read_ErrorProtectionSpecificConfig()
{
    // Expects the bit reader to be started already. Nothing is kept: the values read only decide
    // which later fields are present and how wide they are.
    Push_Element();
    std::uint8_t sets, interleave_type, concatenated_frames;
    Take_Bits_U8(8, sets);
    Take_Bits_U8(2, interleave_type);
    Pass_Bits(3); // bit_stuffing
    Take_Bits_U8(3, concatenated_frames);
    for (std::uint32_t set = 0; set < sets && Current_Element_Is_Sound(); ++set) {
        std::uint8_t classes;
        Take_Bits_U8(6, classes);
        // The size of a class depends on its flags. With no escapes, fec_type 0, interleave_type 0
        // and one concatenated frame it takes 3 + 2 + 1 + 1 + 16 + 5 + 5 = 33 bits.
        for (std::uint32_t c = 0; c < classes && Current_Element_Is_Sound(); ++c) {
            bool length_escape, rate_escape, crclen_escape;
            Take_Bit(length_escape);
            Take_Bit(rate_escape);
            Take_Bit(crclen_escape);
            if (concatenated_frames != 1)
                Pass_Bit(); // concatenate_flag
            std::uint8_t fec_type;
            Take_Bits_U8(2, fec_type);
            if (fec_type == 0)
                Pass_Bit(); // termination_switch
            if (interleave_type == 2)
                Pass_Bits(2); // interleave_switch
            Pass_Bit(); // class_optional
            Pass_Bits(length_escape ? 4 : 16); // number_of_bits_for_length or class_length
            if (!rate_escape)
                Pass_Bits(fec_type ? 7 : 5); // class_rate
            if (!crclen_escape)
                Pass_Bits(5); // class_crclen
        }
        bool reordered;
        Take_Bit(reordered);
        if (reordered)
            Pass_Bits_Long(6u * classes); // class_output_order
    }
    bool header_protection;
    Take_Bit(header_protection);
    if (header_protection)
        Pass_Bits(10); // header_rate, header_crclen
    Pop_Element();
}

// ---- ADIF ------------------------------------------------------------------------------------

void File_Aac::Read_Adif_Header()
{
    Push_Element();
    Pass_Bytes(4); // "ADIF"
    Bits_Start();
    bool copyright_id_present, variable_rate;
    Take_Bit(copyright_id_present);
    if (copyright_id_present)
        Pass_Bits_Long(72); // copyright_id
    Pass_Bits(2);           // original_copy, home
    Take_Bit(variable_rate); // bitstream_type
    std::uint32_t bitrate;
    Take_Bits_U32(23, bitrate);
    std::uint8_t programs;
    Take_Bits_U8(4, programs);
    if (!variable_rate)
        Pass_Bits(20); // adif_buffer_fullness
    // Cleared here so that only a refusal within this header counts below.
    Pce_Refused = false;
    // The field is the number of program config elements less one, so at least one is read.
    for (std::uint32_t i = 0; i <= programs && Current_Element_Is_Sound() && !Pce_Refused; ++i)
        program_config_element();
    Bits_Stop();
    // A refused element passed every bit at hand: where the header ends is not known.
    if (Pce_Refused)
        Element_Cursor = 4;
    Pop_Element();
    if (!Current_Element_Is_Sound())
        return;

    const WideText mode = variable_rate ? u"VBR" : u"CBR";
    Put_Field_Named(Stream_General, 0, "Format", u"ADIF", true);
    if (!Pce_Refused)
        Put_Field_Named_U64(Stream_General, 0, "HeaderSize", Element_Cursor, true);
    Put_Field_Named(Stream_General, 0, "OverallBitRate_Mode", mode, true);
    Audio_Fields["MuxingMode"] = u"ADIF";
    // The header's rate covers the whole stream, so it is given to the audio only when there is a
    // single program. At variable rate it is an upper limit, and 0 means no rate was stated.
    if (programs == 0) {
        Audio_Fields["BitRate_Mode"] = mode;
        if (bitrate != 0)
            Audio_Fields[variable_rate ? "BitRate_Maximum" : "BitRate"] = WideText::Text_Of_U32(bitrate);
    }
}

// ---- ADTS ------------------------------------------------------------------------------------

void File_Aac::Read_Adts_Frame()
{
    Bits_Start();
    // The fixed header goes first: the bit rate worked out in the variable header needs its
    // sampling rate.
    Read_Adts_Fixed_Header();
    Read_Adts_Variable_Header();
    if (Is_Scrambled) {
        Pass_Remaining_Bits();
        Frame_Budget = 0;
    } else if (Raw_Blocks_In_Frame == 0) {
        if (!Protection_Absent)
            Pass_Bits(16); // adts_error_check
        raw_data_block();
    } else {
        // Raw_Blocks_In_Frame is the block count less one. A value of 3 means four blocks, with
        // three 16-bit positions and one check, 64 bits, ahead of them, and another 16-bit check
        // after each block.
        if (!Protection_Absent)
            Pass_Bits_Long(16u * Raw_Blocks_In_Frame + 16); // raw_data_block_position, crc_check
        for (std::uint32_t i = 0; i <= Raw_Blocks_In_Frame && Current_Element_Is_Sound(); ++i) {
            raw_data_block();
            if (!Protection_Absent)
                Pass_Bits(16);
        }
    }
    Bits_Stop();
}

void File_Aac::Read_Adts_Fixed_Header()
{
    Push_Element();
    bool id;
    std::uint8_t profile, index, channels;
    Pass_Bits(12); // syncword
    Take_Bit(id);
    Pass_Bits(2); // layer
    Take_Bit(Protection_Absent);
    Take_Bits_U8(2, profile);
    Take_Bits_U8(4, index);
    Pass_Bit(); // private_bit
    Take_Bits_U8(3, channels);
    Pass_Bits(2); // original_copy, home
    Pop_Element();
    // A cut header leaves the stream's object type, rate and channels as they were.
    if (!Current_Element_Is_Sound())
        return;

    Audio_Object_Type = std::uint8_t(profile + 1);
    Sampling_Index = index;
    Sampling_Rate = Aac_Rate_Of_Index(index);
    Channel_Configuration = channels;
    // The values above follow each frame, but the fields are filled once, by the first frame; the
    // presence of "Format" marks that.
    if (Audio_Fields.count("Format"))
        return;
    General_Fields["Format"] = u"ADTS";
    Audio_Fields["Format"] = u"AAC";
    Audio_Fields["Format_Version"] = id ? u"Version 2" : u"Version 4";
    Audio_Fields["Format_Profile"] = WideText::Text_Of_Utf8(AacProfile_Name(Audio_Object_Type));
    Audio_Fields["Codec"] = WideText::Text_Of_Utf8(AacCodec_Name(Audio_Object_Type));
    if (Sampling_Rate != 0)
        Audio_Fields["SamplingRate"] = WideText::Text_Of_U32(Sampling_Rate);
    // Configuration 0 leaves the channels to a program config element.
    if (channels != 0)
        Audio_Fields["Channel(s)"] = WideText::Text_Of_U8(channels); // 7 gives 7, as the header says
    if (const Aac_Channel_Layout* layout = Aac_Channel_Layout_Of(channels)) {
        Audio_Fields["ChannelPositions"] = WideText::Text_Of_Utf8(layout->Positions);
        Audio_Fields["ChannelPositions/String2"] = WideText::Text_Of_Utf8(layout->Counts);
    }
    if (Is_Child)
        Audio_Fields["MuxingMode"] = u"ADTS";
}

void File_Aac::Read_Adts_Variable_Header()
{
    Push_Element();
    std::uint16_t length, fullness;
    Pass_Bits(2); // copyright_identification_bit, copyright_identification_start
    Take_Bits_U16(13, length);
    Take_Bits_U16(11, fullness);
    Take_Bits_U8(2, Raw_Blocks_In_Frame);
    Pop_Element();
    if (!Current_Element_Is_Sound())
        return;

    // Kept for the whole stream, so the rate below is a mean over the frames so far and is refined
    // with each new one.
    Adts_Frame_Lengths.push_back(length);
    if (fullness == 0x7FF) {
        Audio_Fields["BitRate_Mode"] = u"VBR";
        return;
    }
    Audio_Fields["BitRate_Mode"] = u"CBR";
    // Either value at zero would leave no meaningful rate, and zero samples would divide by zero.
    // The list itself cannot be empty after the push above.
    if (Sampling_Rate == 0 || Samples_Per_Frame == 0)
        return;
    // The mean frame x 8 x rate / samples per frame, in whole bits per second.
    std::uint64_t bytes = 0;
    for (const std::uint16_t frame : Adts_Frame_Lengths)
        bytes += frame;
    // Frames of 371 and 372 bytes at 44100 Hz with 1024 samples give 743 * 8 * 44100 / 2048 =
    // 127993, rounded down.
    const std::uint64_t bit_rate =
        bytes * 8 * Sampling_Rate / (std::uint64_t(Samples_Per_Frame) * Adts_Frame_Lengths.size());
    Audio_Fields["BitRate"] = WideText::Text_Of_U64(bit_rate);
}

} // namespace QuorvintaLib
