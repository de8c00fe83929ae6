// File_Lxf: the parts of the video packets and the channel blocks of the audio packets,
// each delivered as a frame and fed to its parser, and the streams built from those
// parsers with durations, frame counts and sizes.
#include "parsers/broadcast/File_Lxf.h"

#include <algorithm>

#include "config/Options_PerFile.h"
#include "parsers/broadcast/File_DvDif.h"
#include "parsers/text/File_Ancillary.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/File_Mpegv.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Video_Stream_Id = 0x100;
constexpr std::uint64_t Audio_Stream_Id = 0x200;
// Frames read before the streams are described and, below parse speed 1, before the
// rest of the file is skipped up to its end.
constexpr std::uint64_t Frames_Before_End = 7;
// The header bytes counted per packet for the stream sizes.
constexpr std::uint64_t Packet_Header_Bytes = 72;

// The parser of part 2 for a video format; null for the formats without one.
File__Analyze* Make_Essence_Parser(std::uint8_t video_format)
{
    switch (video_format) {
    case 1:
    case 2:
    case 3:
    case 9: {
        auto* mpegv = new File_Mpegv;
        mpegv->Whole_Buffer_Elements = true; // each fed buffer a whole frame
        return mpegv;
    }
    case 4:
    case 5:
    case 6: {
        auto* dv = new File_DvDif;
        dv->Ignore_Audio = 1; // the audio comes from the LXF channels
        return dv;
    }
    case 10:
    case 11:
    case 12:
    case 13: {
        auto* avc = new File_Avc;
        avc->Whole_Buffer_Elements = true;
        return avc;
    }
    default:
        return nullptr;
    }
}

// Part 1 is a run of packets, each after the ancillary data flag and with its checksum
// word; the pictures' rate is not known to the ancillary parser, captions go at once.
File__Analyze* Make_Ancillary_Parser()
{
    auto* ancillary = new File_Ancillary;
    ancillary->With_Checksum = 1;
    ancillary->Feed_At_Once = 1;
    ancillary->Needs_Sync = true;
    return ancillary;
}

// A sub-parser counted as wanting data no longer counts once it is populated; it counts
// off once, whatever the later feeds.
void Settle_Pending(Lxf_Stream& stream, std::uint64_t& pending)
{
    if (stream.Pending && stream.Parser && stream.Parser->Is_Populated()) {
        stream.Pending = false;
        if (pending > 0)
            --pending;
    }
}

std::uint64_t Sat_Mul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? All_Ones : product;
}

} // namespace

std::uint64_t File_Lxf::Frame_Ordinal(const Lxf_Times& times) const
{
    if (times.End == All_Ones || times.Duration == All_Ones)
        return 0;
    return Round_Half_Up(double(Sat_Sub(times.End, times.Duration)) / Time_Base * Frame_Rate);
}


// ---- Video parts -----------------------------------------------------------------------

void File_Lxf::Read_Video_Part(std::uint32_t part)
{
    Element_Id = Video_Stream_Id + part;
    if (Delivering()) {
        Frame_Number = Frame_Ordinal(Video_Time);
        Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, 0);
    }
    // Once the streams are described below parse speed 1, what is read of the parts is
    // still delivered, and no longer parsed.
    if (Video_Parts_Done)
        return;
    if (Video_Streams.size() < std::size_t(part) + 1)
        Video_Streams.resize(std::size_t(part) + 1);
    if (part == 1)
        Read_Ancillary_Part();
    else if (part == 2)
        Read_Video_Essence();
    if (part != 2 || !Current_Element_Is_Sound())
        return;

    ++Frame_Count;
    if (Frame_Count < Frames_Before_End || Pending_Parser_Count != 0 || Is_Populated())
        return;
    Populate_Streams();
    if (Parse_Speed >= 1.0f)
        return;
    Video_Parts_Done = true;
    // The durations come from the last time stamps: the rest is read near the end.
    const std::uint64_t position = Sat_Add(Input_Position(), Element_Length);
    if (Input_Size != All_Ones && position <= Input_Size / 3) {
        Jump_To_Offset_From_End(2 * position);
        Reset_Position();
        Start_End_Read(position, Input_Size - 2 * position);
    }
}

// ---- The read near the end ------------------------------------------------------------

void File_Lxf::Return_At_End_To(std::uint64_t position)
{
    Resume_Level = 0;
    Resume_Ids.assign(1, Element_Stack[0].Id);
    Resume_Ends.assign(1, Element_Stack[0].End);
    Resume_Position = position;
}

void File_Lxf::Start_End_Read(std::uint64_t floor, std::uint64_t start)
{
    End_Read.Floor = floor;
    End_Read.Start = start;
    End_Read.Limit = All_Ones;
    End_Read.Video_Seen = false;
    Return_At_End_To(start);
}

void File_Lxf::Stop_End_Read()
{
    End_Read.Start = All_Ones;
    End_Read.Limit = All_Ones;
    Resume_Ids.clear();
    Resume_Ends.clear();
}

bool File_Lxf::Return_After_End()
{
    if (End_Read.Start == All_Ones)
        return false;
    // The first stretch ran to the end of the file: its audio times are the last ones.
    if (End_Read.Limit == All_Ones)
        End_Read.Audio = Audio_Time;
    if (!End_Read.Video_Seen && End_Read.Floor != All_Ones && End_Read.Start > End_Read.Floor
        && Input_Size != All_Ones) {
        const std::uint64_t distance = Input_Size - End_Read.Start;
        const std::uint64_t start = std::max(End_Read.Floor, Sat_Sub(End_Read.Start, distance));
        End_Read.Limit = End_Read.Start;
        End_Read.Start = start;
        Reset_Position();
        Jump_To_Offset(start);
        return true;
    }
    // The audio ran on past every stretch read again.
    if (End_Read.Limit != All_Ones && End_Read.Audio.End != All_Ones) {
        Audio_Time.End = End_Read.Audio.End;
        Audio_Time.Duration = End_Read.Audio.Duration;
    }
    Stop_End_Read();
    return false;
}

void File_Lxf::Read_Ancillary_Part()
{
    Lxf_Stream& stream = Video_Streams[1];
    stream.Frame_Size = Element_Length;
    Pass_Bytes(3);
    if (!stream.Parser) {
        stream.Parser.reset(Make_Ancillary_Parser());
        Feed_Start_Child(stream.Parser.get(), this, Input_Size);
        stream.Pending = true;
        ++Pending_Parser_Count;
    }
    stream.Parser->Frame_Info_Next = Frame_Info;
    Feed_Child_Rest_Of_Element(stream.Parser.get());
    Settle_Pending(stream, Pending_Parser_Count);
}

void File_Lxf::Read_Video_Essence()
{
    Lxf_Stream& stream = Video_Streams[2];
    if (!stream.Parser) {
        stream.Parser.reset(Make_Essence_Parser(Video_Format));
        if (!stream.Parser)
            return;
        Feed_Start_Child(stream.Parser.get(), this, Input_Size);
        stream.Pending = true;
        ++Pending_Parser_Count;
    }
    Feed_Child_Rest_Of_Element(stream.Parser.get());
    Settle_Pending(stream, Pending_Parser_Count);
}

// ---- Audio channels --------------------------------------------------------------------

void File_Lxf::Convert_20_To_16_Bits(const std::uint8_t* in, std::uint64_t length, std::vector<std::uint8_t>& out)
{
    // b0 b1 b2 b3 b4 hold two samples, low bits first: b0, b1 and the low half of b2,
    // then the high half of b2, b3 and b4. Their top 16 bits are b2:b1 shifted by 4,
    // and b4:b3. A last group of fewer than 5 bytes holds no whole pair and is dropped.
    out.clear();
    out.reserve(std::size_t(length / 5 * 4));
    for (std::uint64_t i = 0; i + 5 <= length; i += 5) {
        out.push_back(std::uint8_t(in[i + 1] << 4 | in[i] >> 4));
        out.push_back(std::uint8_t(in[i + 2] << 4 | in[i + 1] >> 4));
        out.push_back(in[i + 3]);
        out.push_back(in[i + 4]);
    }
}

void File_Lxf::Read_Audio_Channel(std::uint32_t channel)
{
    const std::uint64_t block = Element_Length;
    if (Delivering()) {
        Element_Id = Audio_Stream_Id + channel;
        Frame_Number = Frame_Ordinal(Audio_Time);
        const std::uint8_t* payload = Buffer + Parse_Offset;
        if (Audio_Sample_Bits == 20 && Config && Config->Read_Demux_PCM_20bitTo16bit()) {
            Convert_20_To_16_Bits(payload, block, Converted);
            Emit_Demux_Event(Converted.size(), Converted.data(), 0);
        } else {
            Emit_Demux_Event(block, payload, 0);
        }
    }
    Pass_Whole_Element();
    if (Audio_Streams.size() < std::size_t(channel) + 1)
        Audio_Streams.resize(std::size_t(channel) + 1);
    Lxf_Stream& stream = Audio_Streams[channel];
    if (stream.Parser)
        return;

    // A channel is one PCM stream, described from its first block.
    stream.Frame_Size = block;
    stream.Parser = std::make_unique<File__Analyze>();
    File__Analyze& pcm = *stream.Parser;
    Feed_Start_Child(&pcm, this, Input_Size);
    pcm.Confirm_Format();
    pcm.Create_Stream(Stream_Audio);
    // The first packet's span; a packet without duration gives no rate.
    if (Audio_Time.First != All_Ones && Audio_Time.End != All_Ones && Audio_Time.End > Audio_Time.First) {
        const double rate = double(block) * Time_Base * 8 / double(Audio_Time.End - Audio_Time.First);
        pcm.Put_Field_Named_U64(Stream_Audio, 0, "BitRate", Round_Half_Up(rate));
    }
    pcm.Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", u"CBR");
    pcm.Put_Field_Named(Stream_Audio, 0, "Format", u"PCM");
    pcm.Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", 48000);
    pcm.Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", 1);
    pcm.Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", Audio_Sample_Bits);
    pcm.Populate_Streams();
}

// ---- Streams ---------------------------------------------------------------------------

void File_Lxf::On_Populate_Streams()
{
    Put_Field_Named(Stream_General, 0, "Format_Version", u"Version " + WideText::Text_Of_U32(Lxf_Version));
    for (std::size_t i = 0; i < Video_Streams.size(); ++i)
        Fill_Sub_Streams(std::uint32_t(i), Video_Streams[i].Parser.get(), 1);
    for (std::size_t i = 0; i < Audio_Streams.size(); ++i)
        Fill_Sub_Streams(std::uint32_t(i), Audio_Streams[i].Parser.get(), 2);
    if (!Video_Streams.empty() && Count_Items(Stream_Video) > 0)
        Put_Field_Named_U32(Stream_Video, 0, "CodecID", Video_Format);
}

void File_Lxf::Fill_Sub_Streams(std::uint32_t index, File__Analyze* parser, std::uint32_t kind)
{
    if (!parser)
        return;
    parser->Populate_Streams();
    const bool force_ids = Config && Config->Read_Demux_ForceIds();

    if (parser->Count_Items(Stream_Audio) > 0 && Config && Config->Read_Audio_MergeMonoStreams()) {
        // The one-channel streams become one stream of all channels.
        if (Count_Items(Stream_Audio) > 0)
            return;
        Absorb_Parser_Streams(parser);
        const std::uint64_t channels = Audio_Channel_Sizes.size();
        const std::uint64_t rate = Read_Field_Named(Stream_Audio, 0, "BitRate").Parse_U64();
        Put_Field_Named_U64(Stream_Audio, 0, "Channel(s)", channels, true);
        Put_Field_Named_U64(Stream_Audio, 0, "BitRate", Sat_Mul(channels, rate), true);
        if (force_ids) {
            const std::uint32_t last = Count_Items(Stream_Audio) - 1;
            for (std::uint64_t n = 0; n < channels; ++n)
                Put_Field_Named_U64(Stream_Audio, last, "ID", Audio_Stream_Id + n);
        }
        return;
    }

    Absorb_Parser_Streams(parser);
    if (!force_ids)
        return;
    for (std::size_t k = Stream_Video; k < Stream_Kind_Count; ++k) {
        const auto kind_of = StreamCategory(k);
        const std::uint32_t theirs = parser->Count_Items(kind_of);
        const std::uint32_t ours = Count_Items(kind_of);
        for (std::uint32_t j = 0; j < theirs && j < ours; ++j) {
            WideText id = WideText::Text_Of_U64(std::uint64_t(kind) * 256 + index);
            const WideText their_id = parser->Read_Field_Named(kind_of, j, "ID");
            if (!their_id.empty())
                id += u"-" + their_id;
            Put_Field_Named(kind_of, ours - theirs + j, "ID", id, true);
        }
    }
}

void File_Lxf::On_Conclude()
{
    if (Video_Streams.size() > 1 && Video_Streams[1].Parser && Count_Items(Stream_Text) == 0) {
        Conclude_Child(this, Video_Streams[1].Parser.get());
        Fill_Sub_Streams(1, Video_Streams[1].Parser.get(), 1);
    }

    if (Audio_Time.End != All_Ones && Audio_Time.First != All_Ones && Audio_Time.Frame_Duration != All_Ones) {
        const std::uint64_t span = Sat_Sub(Audio_Time.End, Audio_Time.First);
        const std::uint64_t frames = Round_Half_Up(double(span) / double(Audio_Time.Frame_Duration));
        for (std::uint32_t i = 0; i < Count_Items(Stream_Audio); ++i) {
            Put_Field_Named_U64(Stream_Audio, i, "Duration", Round_Half_Up(double(span) / Time_Base * 1000));
            Put_Field_Named_U64(Stream_Audio, i, "FrameCount", frames);
        }
        Header_Bytes = Sat_Add(Header_Bytes, Sat_Mul(Packet_Header_Bytes, frames));
    }

    if (Video_Time.End == All_Ones || Video_Time.First == All_Ones)
        return;
    const std::uint64_t span = Sat_Sub(Video_Time.End, Video_Time.First);
    const std::uint64_t milliseconds = Round_Half_Up(double(span) / Time_Base * 1000);
    if (milliseconds != 0)
        for (std::uint32_t i = 0; i < Count_Items(Stream_Video); ++i)
            Put_Field_Named_U64(Stream_Video, i, "Duration", milliseconds, true);
    // A last packet without duration gives no frame count, and so no stream sizes.
    if (Video_Time.Duration == 0 || Video_Time.Duration == All_Ones)
        return;
    const std::uint64_t frames = Round_Half_Up(double(span) / double(Video_Time.Duration));
    Header_Bytes = Sat_Add(Header_Bytes, Sat_Mul(Packet_Header_Bytes, frames));

    if (Count_Items(Stream_Video) != 1 || !Read_Field_Named(Stream_Video, 0, "BitRate").empty())
        return;
    unsigned __int128 total = Header_Bytes;
    for (const Lxf_Stream& stream : Video_Streams)
        if (stream.Frame_Size != All_Ones)
            total += static_cast<unsigned __int128>(stream.Frame_Size) * frames;
    for (std::size_t n = 0; n < Audio_Streams.size(); ++n)
        if (Audio_Streams[n].Frame_Size != All_Ones)
            total += static_cast<unsigned __int128>(Audio_Streams[n].Frame_Size)
                     * Read_Field_Named(Stream_Audio, std::uint32_t(n), "FrameCount").Parse_U64();
    const std::uint64_t size = total > All_Ones ? All_Ones : std::uint64_t(total);
    Put_Field_Named_U64(Stream_General, 0, "StreamSize", size);
    if (Input_Size != All_Ones && size < Input_Size)
        Put_Field_Named_U64(Stream_Video, 0, "StreamSize", Input_Size - size);
}

} // namespace QuorvintaLib
