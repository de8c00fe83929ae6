// File_Aac: the specific configurations of the MPEG-4 audio object types other than
// general audio (ISO/IEC 14496-3): most are walked so that what follows them is found
// at the right place; ALS describes its channels and rate (and its original WAVE header
// goes to the RIFF parser), SLS may carry a program config element.
#include "parsers/audio/File_Aac.h"

#include "parsers/audio/Aac_Tables.h"
#include "parsers/containers/File_Riff.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

// ---- Speech and synthesis (walked) -------------------------------------------------------

void File_Aac::HvxcSpecificConfig()
{
    Push_Element();
    bool base_layer;
    Take_Bit(base_layer);
    if (base_layer)
        HVXCconfig();
    Pop_Element();
}

void File_Aac::HVXCconfig() { Pass_Bits(4); } // HVXCvarMode, HVXCrateMode, extensionFlag

void File_Aac::ErrorResilientHvxcSpecificConfig()
{
    Push_Element();
    bool base_layer;
    Take_Bit(base_layer);
    if (base_layer)
        ErHVXCconfig();
    Pop_Element();
}

void File_Aac::ErHVXCconfig()
{
    Push_Element();
    Pass_Bits(3); // HVXCvarMode, HVXCrateMode
    bool extension_flag;
    Take_Bit(extension_flag);
    if (extension_flag)
        Pass_Bit(); // var_ScalableFlag
    Pop_Element();
}

void File_Aac::CelpSpecificConfig()
{
    Push_Element();
    bool base_layer;
    Take_Bit(base_layer);
    if (base_layer) {
        CelpHeader();
    } else {
        Pass_Bit();   // isBWSLayer
        Pass_Bits(2); // BWS_configuration or CELP-BRS-id
    }
    Pop_Element();
}

void File_Aac::CelpHeader()
{
    Push_Element();
    bool excitation_mode;
    Take_Bit(excitation_mode);
    Pass_Bits(2); // SampleRateMode, FineRateControl
    if (excitation_mode)
        Pass_Bits(3); // RPE_Configuration
    else
        Pass_Bits(8); // MPE_Configuration, NumEnhLayers, BandwidthScalabilityMode
    Pop_Element();
}

void File_Aac::ErrorResilientCelpSpecificConfig()
{
    Push_Element();
    bool base_layer;
    Take_Bit(base_layer);
    if (base_layer) {
        ER_SC_CelpHeader();
    } else {
        Pass_Bit();
        Pass_Bits(2);
    }
    Pop_Element();
}

void File_Aac::ER_SC_CelpHeader()
{
    Push_Element();
    bool excitation_mode;
    Take_Bit(excitation_mode);
    Pass_Bits(3); // SampleRateMode, FineRateControl, SilenceCompression
    if (excitation_mode)
        Pass_Bits(3);
    else
        Pass_Bits(8);
    Pop_Element();
}

void File_Aac::TTSSpecificConfig() { Pass_Bits_Long(5 + 18 + 7); }

void File_Aac::ParametricSpecificConfig()
{
    Push_Element();
    bool base_layer;
    Take_Bit(base_layer);
    if (base_layer)
        PARAconfig();
    else
        HILNenexConfig();
    Pop_Element();
}

void File_Aac::PARAconfig()
{
    Push_Element();
    std::uint8_t mode;
    Take_Bits_U8(2, mode);
    if (mode != 1)
        ErHVXCconfig();
    if (mode != 0)
        HILNconfig();
    Pass_Bit(); // PARAextensionFlag
    Pop_Element();
}

void File_Aac::HILNconfig() { Pass_Bits_Long(1 + 8 + 4 + 12 + 2); }

void File_Aac::HILNenexConfig()
{
    Push_Element();
    bool enhancement_layer;
    Take_Bit(enhancement_layer);
    if (enhancement_layer)
        Pass_Bits(2); // HILNenhaQuantMode
    Pop_Element();
}

void File_Aac::SSCSpecificConfig()
{
    Push_Element();
    Pass_Bits(8); // decoder_level, update_rate, synthesis_method
    if (Channel_Configuration != 1) {
        std::uint8_t mode_ext;
        Take_Bits_U8(2, mode_ext);
    }
    Pop_Element();
}

void File_Aac::MPEG_1_2_SpecificConfig() { Pass_Bit(); } // extension

void File_Aac::DSTSpecificConfig() { Pass_Bits(16); } // DSDDST_Coded, N_Channels, reserved

void File_Aac::SLSSpecificConfig()
{
    Push_Element();
    Pass_Bits(9); // pcmWordLength, aac_core_present, lle_main_stream, reserved_bit, frameLength
    if (Channel_Configuration == 0)
        program_config_element();
    Pop_Element();
}

// ---- Low delay -----------------------------------------------------------------------------

void File_Aac::ELDSpecificConfig()
{
    Push_Element();
    Pass_Bits(4); // frameLengthFlag and the three resilience flags
    bool ld_sbr_present;
    Take_Bit(ld_sbr_present);
    if (ld_sbr_present) {
        Pass_Bits(2); // ldSbrSamplingRate, ldSbrCrcFlag
        ld_sbr_header();
    }
    std::uint8_t type;
    Take_Bits_U8(4, type);
    while (type != 0 && Current_Element_Is_Sound()) { // ELDEXT_TERM
        std::uint8_t length;
        Take_Bits_U8(4, length);
        std::uint32_t bytes = length;
        if (length == 15) {
            std::uint8_t add;
            Take_Bits_U8(8, add);
            bytes += add;
            if (add == 255) {
                std::uint16_t add_add;
                Take_Bits_U16(16, add_add);
                bytes += add_add;
            }
        }
        Pass_Bits_Long(bytes * 8);
        Take_Bits_U8(4, type);
    }
    Pop_Element();
}

void File_Aac::ld_sbr_header()
{
    // The headers are counted by the channel configuration; their bits are read with the
    // SBR readers of the raw-data walk.
    std::uint8_t headers = 0;
    switch (Channel_Configuration) {
    case 1: case 2: headers = 1; break;
    case 3: headers = 2; break;
    case 4: case 5: case 6: headers = 3; break;
    case 7: headers = 4; break;
    default: break;
    }
    for (std::uint8_t i = 0; i < headers; ++i) {
        Push_Element();
        Pop_Element();
    }
}

// ---- Lossless ------------------------------------------------------------------------------

void File_Aac::ALSSpecificConfig()
{
    Push_Element();
    // The "ALS" identifier and a zero byte, looked for bit by bit.
    while (Bits->Bits_Left > 0) {
        if (Bits->Bits_Left < 32) {
            Distrust_Current_Element();
            break;
        }
        if (Bits->Look_Bits32(32) == 0x414C5300)
            break;
        Pass_Bit();
    }
    if (Bits->Bits_Left == 0) {
        Pop_Element();
        return;
    }

    std::uint32_t samp_freq, samples, header_size = 0, trailer_size = 0;
    std::uint16_t channels, frame_length;
    std::uint8_t file_type, random_access, ra_flag;
    bool chan_config, chan_sort, crc_enabled, aux_data_enabled;
    Push_Element();
    Pass_Bits_Long(32); // als_id
    Take_Bits_U32(32, samp_freq);
    Take_Bits_U32(32, samples);
    Take_Bits_U16(16, channels);
    Take_Bits_U8(3, file_type);
    Pass_Bits(5); // resolution, floating, msb_first
    Take_Bits_U16(16, frame_length);
    Take_Bits_U8(8, random_access);
    Take_Bits_U8(2, ra_flag);
    Pass_Bits_Long(20); // adapt_order to mc_coding
    Take_Bit(chan_config);
    Take_Bit(chan_sort);
    Take_Bit(crc_enabled);
    Pass_Bits(6); // RLSLMS, reserved
    Take_Bit(aux_data_enabled);
    if (chan_config)
        Pass_Bits(16); // chan_config_info
    if (chan_sort) {
        const std::uint32_t positions = std::uint32_t(channels) + 1;
        std::uint32_t width = 0;
        while ((1u << width) < positions)
            ++width;
        Pass_Bits_Long(positions * width);
    }
    Bits_Stop();

    Take_U32_BE(header_size);
    Take_U32_BE(trailer_size);
    // A skip of bytes that would pass the element's end distrusts it.
    const auto fits = [this](std::uint64_t bytes) {
        return Element_Cursor <= Element_Length && bytes <= Element_Length - Element_Cursor;
    };
    const auto skip = [&](std::uint64_t bytes) {
        if (fits(bytes))
            Element_Cursor += bytes;
        else
            Distrust_Current_Element();
    };
    if (file_type == 1 && Current_Element_Is_Sound()) {
        Push_Element();
        if (fits(header_size)) {
            // The original WAVE header: read by the RIFF parser, which adds nothing.
            File_Riff riff;
            Feed_Start_Child(&riff, this, header_size);
            Feed_Bytes_Child(&riff, this, Buffer + Parse_Offset + Element_Cursor, header_size, true);
            // Concluding a child at the input's end empties the element: the rest of
            // the configuration is still to be read.
            const std::uint64_t length = Element_Length;
            Conclude_Child(this, &riff);
            Element_Length = length;
            Element_Cursor += header_size;
        } else {
            Distrust_Current_Element();
        }
        Pop_Element();
    } else {
        skip(header_size);
    }
    skip(trailer_size);
    if (crc_enabled)
        skip(4);
    if (ra_flag == 2 && random_access != 0) {
        // One skip for every ra_unit_size, counted once in 64 bits.
        const std::uint64_t frames = samples == 0 ? 0 : (std::uint64_t(samples) - 1) / (std::uint64_t(frame_length) + 1) + 1;
        skip(frames > (All_Ones / 4) ? All_Ones : frames * 4);
    }
    if (aux_data_enabled) {
        std::uint32_t aux_size;
        Take_U32_BE(aux_size);
        skip(aux_size);
    }
    Pop_Element();
    Bits_Start();
    Pop_Element();

    if (!Current_Element_Is_Sound() || !Is_Recognised())
        return;
    const std::int32_t stream = Create_Stream(Stream_Audio);
    if (stream >= 0)
        Put_Field_Named(Stream_Audio, std::uint32_t(stream), "Channel(s)", WideText::Text_Of_U32(std::uint32_t(channels) + 1));
    Channel_Configuration = 0;
    Sampling_Index = 0xFF;
    Sampling_Rate = samp_freq;
}

} // namespace QuorvintaLib
