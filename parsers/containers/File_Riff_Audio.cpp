// File_Riff: the audio stream format (WAVEFORMATEX and its extensions) of an AVI strf
// chunk or a WAVE fmt chunk: one Audio stream with its fields, and the parsers that may
// read the stream's payload, chosen from the format name the codec table gives.
#include "parsers/containers/File_Riff.h"

#include <array>
#include <memory>

#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "parsers/containers/Riff_Codec_Makers.h"
#include "parsers/containers/Riff_Wave_Extensible.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

constexpr std::uint16_t Tag_Pcm = 0x0001;
constexpr std::uint16_t Tag_Ms_Adpcm = 0x0002;
constexpr std::uint16_t Tag_Ima_Adpcm = 0x0011;
constexpr std::uint16_t Tag_Vorbis_Packets = 0x566F;
constexpr std::uint16_t Tag_Vorbis_Pages = 0x6750;
constexpr std::uint16_t Tag_Extensible = 0xFFFE;

constexpr std::uint64_t Mp3_Extension_Size = 12;
constexpr std::uint64_t Vorbis_Pages_Header = 8;

// The fixed part of a format: tag, channels, rate, byte rate, block align.
struct Audio_Format {
    std::uint16_t Tag = 0;
    std::uint16_t Channels = 0;
    std::uint32_t Samples_Per_Second = 0;
    std::uint32_t Bytes_Per_Second = 0;
    WideText Codec;  // the tag in upper-case hexadecimal
    WideText Format; // column 1 of the RIFF audio codec table
};


} // namespace

void File_Riff::Run_Temporary_Parser(File__Analyze* parser, std::uint32_t audio)
{
    Riff_Run_Temporary_Parser(*this, parser, audio);
}

void File_Riff::Avi_Strf_Auds()
{
    // 1. The fixed part.
    Bits_Per_Sample = 0;
    Samples_Per_Block = 0;
    Audio_Format format;
    Take_U16_LE(format.Tag);
    Take_U16_LE(format.Channels);
    Take_U32_LE(Sampling_Rate);
    Take_U32_LE(Byte_Rate);
    Take_U16_LE(Block_Align);
    format.Samples_Per_Second = Sampling_Rate;
    format.Bytes_Per_Second = Byte_Rate;
    if (Element_Cursor + 2 <= Element_Length)
        Take_U16_LE(Bits_Per_Sample);

    // 2. A short format, no channel or no rate describes nothing. A byte rate of 0 (as
    //    some writers give for compressed audio) leaves the stream without a bit rate.
    if (!Current_Element_Is_Sound() || format.Channels == 0 || format.Samples_Per_Second == 0)
        return;

    // 3. The stream and its codec.
    Riff_StreamRecord& record = Stream_At(Current_Stream_Id);
    const std::uint32_t audio = std::uint32_t(Create_Stream(Stream_Audio));
    record.Compression = format.Tag;
    format.Codec.Format_U16(format.Tag, 16);
    Expand_Codec_Id(Stream_Audio, audio, CodecId_Riff, format.Codec);
    Put_Field(Stream_Audio, audio, I(Field_Audio::Codec), format.Codec);
    Put_Field(Stream_Audio, audio, I(Field_Audio::Codec_CC), format.Codec);

    // 4. The numbers. Five channels under a tag other than the extensible one are
    //    written as six (5.1 without its LFE counted).
    const std::uint16_t channels = format.Channels == 5 && format.Tag != Tag_Extensible ? 6 : format.Channels;
    Put_Field_U16(Stream_Audio, audio, I(Field_Audio::Channel_s_), channels);
    Put_Field_U32(Stream_Audio, audio, I(Field_Audio::SamplingRate), format.Samples_Per_Second);
    if (format.Bytes_Per_Second != 0)
        Put_Field_U64(Stream_Audio, audio, I(Field_Audio::BitRate), std::uint64_t(format.Bytes_Per_Second) * 8);
    if (Bits_Per_Sample != 0)
        Put_Field_U16(Stream_Audio, audio, I(Field_Audio::BitDepth), Bits_Per_Sample);
    record.Avg_Bytes_Per_Sec = format.Bytes_Per_Second;

    // 5. A broadcast extension read before the format.
    if (Bext_Time_Reference != All_Ones) {
        const std::uint64_t delay =
            Round_Half_Up(double(Bext_Time_Reference) * 1000 / double(format.Samples_Per_Second));
        Put_Field_U64(Stream_Audio, 0, I(Field_Audio::Delay), delay);
        Put_Field(Stream_Audio, 0, I(Field_Audio::Delay_Source), u"Container (bext)");
    }

    // 6. The stream's parsers, by format name: the first row that matches.
    format.Format = Global_Options().Lookup_CodecId(CodecId_Riff, Stream_Audio, format.Codec, 1);
    const bool wave_pcm = format.Tag == Tag_Pcm && Read_Field(Stream_General, 0, I(Field_General::Format)) == u"Wave";
    if (File_Kind == Kind_Wave && format.Format == u"PCM")
        Wave_Pcm_Byte_Order(audio);
    if (format.Format == u"PCM" || format.Format == u"ADPCM") {
        Riff_Codec_Settings settings;
        settings.Codec_Id = format.Codec;
        if (format.Format == u"PCM") {
            settings.Bit_Depth = Bits_Per_Sample;
            // WAVE PCM samples may carry DTS or SMPTE 337M bursts: the PCM description
            // holds until one of the candidates below takes the stream over.
            static constexpr const char* Pcm_Fields[] = {
                "Format", "Codec", "Codec/String", "Codec/Family", "Format_Settings", "Format_Settings_Endianness",
                "Format_Settings_Sign", "Codec_Settings", "Codec_Settings_Endianness", "Codec_Settings_Sign",
                "BitRate_Mode", "BitDepth"};
            if (wave_pcm)
                for (const char* name : Pcm_Fields)
                    record.Pcm_Replaced.emplace_back(name, Read_Field_Named(Stream_Audio, audio, name));
            Run_Temporary_Parser(Make_Riff_Codec_Parser(Riff_Codec::Pcm, settings), audio);
        } else {
            Run_Temporary_Parser(Make_Riff_Codec_Parser(Riff_Codec::Adpcm, settings), audio);
        }
    }
    if (wave_pcm || (format.Format != u"PCM" && format.Format != u"ADPCM"
                     && (format.Format != u"Vorbis" || format.Tag != Tag_Vorbis_Packets)))
        Add_Audio_Candidates(record, format.Format, wave_pcm, format.Channels);

    // 7. The candidates start now.
    for (const auto& parser : record.Parsers)
        if (parser && !parser->Input_Started)
            Feed_Start_Child(parser.get(), this, Input_Size);

    // 8. The extension.
    if (Element_Cursor + 2 > Element_Length)
        return;
    std::uint16_t extension_size;
    Take_U16_LE(extension_size);
    if (extension_size == 0)
        return;
    if (format.Format == u"MPEG Audio") {
        if (extension_size == Mp3_Extension_Size)
            Avi_Strf_Auds_Mp3();
        else
            Pass_Bytes(extension_size);
    } else if (format.Codec == u"AAC" || format.Codec == u"FF" || format.Codec == u"8180") {
        Avi_Strf_Auds_Aac();
    } else if (format.Tag == Tag_Vorbis_Packets) {
        Avi_Strf_Auds_Vorbis_Packets();
    } else if (format.Tag == Tag_Vorbis_Pages) {
        Avi_Strf_Auds_Vorbis_Pages();
    } else if (format.Tag == Tag_Extensible) {
        Avi_Strf_Auds_Extensible(format.Channels);
    } else if ((format.Tag == Tag_Ms_Adpcm || format.Tag == Tag_Ima_Adpcm) && extension_size >= 2) {
        // ADPCMWAVEFORMAT and IMAADPCMWAVEFORMAT begin with wSamplesPerBlock; the
        // coefficients of MS ADPCM follow.
        std::uint16_t samples_per_block;
        Take_U16_LE(samples_per_block);
        if (Current_Element_Is_Sound())
            Samples_Per_Block = samples_per_block;
        if (Element_Cursor < Element_Length)
            Pass_Bytes(std::min<std::uint64_t>(extension_size - 2u, Element_Length - Element_Cursor));
    } else if (Element_Cursor < Element_Length) {
        Pass_Bytes(std::min<std::uint64_t>(extension_size, Element_Length - Element_Cursor));
    }
}

void File_Riff::Wave_Pcm_Byte_Order(std::uint32_t audio)
{
    // WAVE stores samples of more than one byte little-endian; a byte has no order, and
    // a coded format (ADPCM, MPEG audio, DTS) says its own, or none.
    if (Bits_Per_Sample > 8 && Read_Field(Stream_Audio, audio, I(Field_Audio::Format_Settings_Endianness)).empty())
        Put_Field(Stream_Audio, audio, I(Field_Audio::Format_Settings_Endianness), u"Little");
}

void File_Riff::Avi_Strf_Auds_Mp3()
{
    // MPEGLAYER3WAVEFORMAT: id, flags, block size, frames per block, codec delay.
    Push_Element();
    Pass_Bytes(2);
    Pass_Bytes(4);
    Pass_Bytes(2);
    Pass_Bytes(2);
    Pass_Bytes(2);
    Pop_Element();
}

void File_Riff::Avi_Strf_Auds_Aac()
{
    // The extension is an AudioSpecificConfig (ISO/IEC 14496-3 1.6.2.1).
    Push_Element();
    Riff_Codec_Settings settings;
    settings.Aac_Mode = 1;
    std::unique_ptr<File__Analyze> config(Make_Riff_Codec_Parser(Riff_Codec::Aac, settings));
    if (config) {
        Feed_Start_Child(config.get(), this, Input_Size);
        Feed_Child_Rest_Of_Element(config.get());
        Conclude_Child(this, config.get());
        if (Last_Position >= 0)
            Absorb_Parser_Stream(0, config.get(), Stream_Audio, std::uint32_t(Last_Position));
    }
    Pop_Element();
}

void File_Riff::Avi_Strf_Auds_Vorbis_Packets()
{
    // The three Vorbis header packets: a count minus one, the sizes of all packets but
    // the last (one byte each), then the packets back to back, the last one running to
    // the end of the chunk.
    Push_Element();
    std::unique_ptr<File__Analyze> headers(Make_Riff_Codec_Parser(Riff_Codec::Ogg_Packets, {}));
    if (!headers) {
        Pop_Element();
        return;
    }
    Feed_Start_Child(headers.get(), this, Input_Size);

    Push_Element();
    std::uint8_t count;
    Take_U8(count);
    std::array<std::uint8_t, 255> sizes{};
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        Take_U8(sizes[i]);
        sum += sizes[i];
    }
    Pop_Element();

    // A table larger than the chunk (or cut by it) feeds nothing.
    if (!Current_Element_Is_Sound() || Element_Cursor > Element_Length || sum > Element_Length - Element_Cursor) {
        Pop_Element();
        return;
    }
    const std::uint64_t last = Element_Length - Element_Cursor - sum;
    for (std::uint32_t i = 0; i <= count; ++i) {
        const std::uint64_t size = i < count ? sizes[i] : last;
        Feed_Bytes_Child(headers.get(), this, Buffer + Parse_Offset + Element_Cursor, std::size_t(size));
        Element_Cursor += size;
        Feed_Bytes_Child(headers.get(), this, Buffer + Parse_Offset + Element_Cursor, 0);
    }
    Conclude_Child(this, headers.get());
    if (Last_Position >= 0) {
        Absorb_Parser_Stream(0, headers.get(), Stream_Audio, std::uint32_t(Last_Position));
        Erase_Field(Stream_Audio, std::uint32_t(Last_Position), I(Field_Audio::BitDepth));
    }
    Pop_Element();
}

void File_Riff::Avi_Strf_Auds_Vorbis_Pages()
{
    Pass_Bytes(Vorbis_Pages_Header);
    Push_Element();
    Riff_StreamRecord& record = Stream_At(Current_Stream_Id);
    File__Analyze* ogg = record.Parsers.empty() ? nullptr : record.Parsers.front().get();
    if (ogg) {
        Feed_Child_Rest_Of_Element(ogg);
        Feed_Bytes_Child(ogg, this, Buffer + Parse_Offset + Element_Cursor, 0);
        Conclude_Child(this, ogg);
        if (Last_Position >= 0)
            Absorb_Parser_Stream(0, ogg, Stream_Audio, std::uint32_t(Last_Position));
    }
    Pop_Element();
}

void File_Riff::Avi_Strf_Auds_Extensible(std::uint16_t channels)
{
    if (Last_Position < 0) {
        Pass_Bytes(22);
        return;
    }
    const std::uint16_t bits = Bits_Per_Sample;
    Riff_Read_Wave_Format_Extensible(*this, std::uint32_t(Last_Position), [bits](const WideText& codec) {
        Riff_Codec_Settings settings;
        settings.Codec_Id = codec;
        settings.Bit_Depth = bits;
        return Make_Riff_Codec_Parser(Riff_Codec::Pcm, settings);
    });
    if (File_Kind == Kind_Wave && Read_Field(Stream_Audio, std::uint32_t(Last_Position), I(Field_Audio::Format)) == u"PCM")
        Wave_Pcm_Byte_Order(std::uint32_t(Last_Position));

    // The format tag 0xFFFE names no coded stream: the sub-format does. Without its
    // parsers a coded stream (DTS or AC-3 as ffmpeg writes them) would be described from
    // the format chunk alone.
    Riff_StreamRecord& record = Stream_At(Current_Stream_Id);
    if (!record.Parsers.empty() || !Current_Element_Is_Sound())
        return;
    const WideText format = Read_Field(Stream_Audio, std::uint32_t(Last_Position), I(Field_Audio::Format));
    if (format == u"Vorbis")
        return; // its carriage is told by the format tag alone
    Add_Audio_Candidates(record, format, false, channels);
    for (const auto& parser : record.Parsers)
        if (parser && !parser->Input_Started)
            Feed_Start_Child(parser.get(), this, Input_Size);
}

void File_Riff::Add_Audio_Candidates(Riff_StreamRecord& record, const WideText& format, bool wave_pcm,
                                     std::uint16_t channels)
{
    const auto candidate = [&](Riff_Codec codec, const Riff_Codec_Settings& settings, std::uint64_t budget) {
        File__Analyze* parser = Make_Riff_Codec_Parser(codec, settings);
        if (!parser)
            return;
        parser->Keep_Parsing = true;
        if (budget != 0)
            parser->Frame_Budget = budget;
        record.Parsers.emplace_back(parser);
    };
    Riff_Codec_Settings settings;
    if (format == u"MPEG Audio") {
        settings.Delay_From_Leading_Bytes = true;
        candidate(Riff_Codec::Mpega, settings, 0);
    } else if (format == u"AC-3") {
        settings.Delay_From_Leading_Bytes = true;
        candidate(Riff_Codec::Ac3, settings, 2);
    } else if (format == u"DTS" || wave_pcm) {
        // PCM samples of a WAVE file may carry DTS or SMPTE 337M data.
        candidate(Riff_Codec::Dts, settings, 2);
        if (Sampling_Rate != 0 && channels != 0) {
            settings.Container_Sampling_Rate = Sampling_Rate;
            settings.Container_Frame_Size = Byte_Rate / Sampling_Rate;
            settings.Container_Bits_Per_Sample =
                std::uint32_t(std::uint64_t(Byte_Rate) * 8 / Sampling_Rate / channels);
        }
        candidate(Riff_Codec::Aes3, settings, 0);
    } else if (format == u"AAC") {
        settings.Aac_Mode = 4;
        candidate(Riff_Codec::Aac, settings, 1);
    } else if (format == u"Vorbis") {
        candidate(Riff_Codec::Ogg, settings, 0);
    }
}

} // namespace QuorvintaLib
