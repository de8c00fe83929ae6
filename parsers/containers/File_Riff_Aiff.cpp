// File_Riff: the FORM files of type AIFF and AIFC (Audio Interchange File Format 1.3 and
// its compressed variant): the common chunk, comments, texts and the sound data chunk.
#include "parsers/containers/File_Riff.h"

#include <cmath>
#include <optional>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

// The text chunks and the General fields they fill.
constexpr struct {
    std::uint32_t Id;
    const char* Field;
} Text_Chunks[] = {
    {Riff_Code("NAME"), "Title"},
    {Riff_Code("AUTH"), "Performer"},
    {Riff_Code("(c) "), "Copyright"},
    {Riff_Code("ANNO"), "Comment"},
};

// AIFC compression types whose numSampleFrames counts sample frames: uncompressed and
// companded PCM, one sample frame a sample.
constexpr std::uint32_t Sample_Counted_Types[] = {
    Riff_Code("NONE"), Riff_Code("twos"), Riff_Code("sowt"), Riff_Code("raw "), Riff_Code("in24"),
    Riff_Code("in32"), Riff_Code("23ni"), Riff_Code("fl32"), Riff_Code("fl64"), Riff_Code("FL32"),
    Riff_Code("FL64"), Riff_Code("alaw"), Riff_Code("ulaw"), Riff_Code("ALAW"), Riff_Code("ULAW"),
};

// Compression types whose numSampleFrames counts packets, with the samples of a packet:
// IMA 4:1 (Apple Sound Manager: 34-byte packets of 64 samples a channel), MACE 3:1 and
// 6:1 (6 samples a packet) and GSM 06.10 (160 samples a 33-byte frame).
constexpr struct {
    std::uint32_t Type;
    std::uint32_t Samples_Per_Packet;
} Packet_Counted_Types[] = {
    {Riff_Code("ima4"), 64},
    {Riff_Code("MAC3"), 6},
    {Riff_Code("MAC6"), 6},
    {Riff_Code("GSM "), 160},
};

// The sample frames numSampleFrames stands for; none when the compression type does not
// say how many samples its packets hold.
std::optional<std::uint64_t> Sample_Frames_Of(std::uint32_t compression, std::uint32_t frames)
{
    for (std::uint32_t type : Sample_Counted_Types)
        if (type == compression)
            return frames;
    for (const auto& row : Packet_Counted_Types)
        if (row.Type == compression)
            return std::uint64_t(frames) * row.Samples_Per_Packet;
    return std::nullopt;
}

} // namespace

void File_Riff::Aiff_Form()
{
    Confirm_Format();
    Put_Field(Stream_General, 0, I(Field_General::Format), u"AIFF");
    File_Kind = Kind_Aiff;
}

void File_Riff::Aifc_Form()
{
    Confirm_Format();
    Put_Field(Stream_General, 0, I(Field_General::Format), u"AIFF");
}

void File_Riff::Aiff_Comm()
{
    const std::uint32_t audio = std::uint32_t(Create_Stream(Stream_Audio));
    std::uint16_t channels, sample_size;
    std::uint32_t frames;
    double rate;
    Take_U16_BE(channels);
    Take_U32_BE(frames);
    Take_U16_BE(sample_size);
    Take_F80_BE(rate);

    // Plain AIFF holds PCM, whose numSampleFrames counts sample frames.
    std::optional<std::uint64_t> sample_frames = frames;
    if (Element_Cursor >= Element_Length) {
        Put_Field(Stream_Audio, audio, I(Field_Audio::Format), u"PCM");
        Put_Field(Stream_Audio, audio, I(Field_Audio::Codec), u"PCM");
    } else {
        std::uint32_t compression;
        Take_U32_BE(compression);
        sample_frames = Sample_Frames_Of(compression, frames);
        Pass_Counted_Text_Even();
        WideText code;
        code.Format_Code4(compression);
        Expand_Codec_Id(Stream_Audio, audio, CodecId_Mpeg4, code);
        Put_Field(Stream_Audio, audio, I(Field_Audio::Codec), code);
        // Byte-swapped, little-endian PCM.
        Aifc_Little_Endian = compression == Riff_Code("sowt");
    }

    Put_Field(Stream_Audio, audio, I(Field_Audio::BitRate_Mode), u"CBR");
    Put_Field_U16(Stream_Audio, audio, I(Field_Audio::Channel_s_), channels);
    Put_Field_U16(Stream_Audio, audio, I(Field_Audio::BitDepth), sample_size);
    // The rate is an 80-bit float from the file: only a finite, positive one times
    // anything; a byte rate that does not fit 32 bits cuts nothing and seeks nowhere.
    const bool usable = std::isfinite(rate) && rate > 0;
    if (usable && sample_frames)
        Put_Field_F64(Stream_Audio, audio, I(Field_Audio::Duration), double(*sample_frames) / rate * 1000, 3);
    if (std::isfinite(rate))
        Put_Field_F64(Stream_Audio, audio, I(Field_Audio::SamplingRate), rate, 0);

    Block_Align = std::uint16_t(std::uint32_t(channels) * sample_size / 8);
    const double byte_rate = double(Block_Align) * rate;
    Byte_Rate = usable && byte_rate < 4294967295.5 ? std::uint32_t(Round_Half_Up(byte_rate)) : 0;
}

void File_Riff::Aiff_Comt()
{
    std::uint16_t count;
    Take_U16_BE(count);
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        Push_Element();
        std::uint16_t length;
        WideText text;
        Pass_Bytes(4); // timeStamp
        Pass_Bytes(2); // marker id
        Take_U16_BE(length);
        Take_Text_Local(length, text);
        if (length & 1)
            Pass_Bytes(1);
        Pop_Element();
        Put_Field(Stream_General, 0, I(Field_General::Comment), text);
    }
}

void File_Riff::Aiff_Ssnd()
{
    // The payload bounds come from the chunk header; the chunk passes over the offset
    // and block size fields (and the offset bytes) to where the samples begin.
    Put_Field_U64(Stream_Audio, 0, I(Field_Audio::StreamSize), Sat_Sub(Data_End, Data_Start));
    Put_Field(Stream_Audio, 0, I(Field_Audio::Format_Settings_Endianness), Aifc_Little_Endian ? u"Little" : u"Big");
    Frame_Delivered_If_Pulled();
}

void File_Riff::Aiff_Text_Chunk()
{
    const std::uint32_t id = std::uint32_t(Element_Id);
    for (const auto& chunk : Text_Chunks) {
        if (chunk.Id != id)
            continue;
        WideText text;
        Take_Text_Local(Element_Length, text);
        Put_Field_Named(Stream_General, 0, chunk.Field, text);
        return;
    }
    // Any other chunk is passed over.
}

} // namespace QuorvintaLib
