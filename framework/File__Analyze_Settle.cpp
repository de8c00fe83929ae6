// End-of-parse completion: the global step and the per-stream rules.
#include "framework/File__Analyze_Settle.h"

#include <algorithm>
#include <string>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"
#include "framework/File__Analyze_Settle_Helpers.h"
#include "framework/Frame_Index.h"

namespace QuorvintaLib {

using namespace Settle_Detail;

namespace {

bool Is_One_Of(StreamCategory kind, std::initializer_list<StreamCategory> kinds)
{
    for (StreamCategory k : kinds)
        if (k == kind)
            return true;
    return false;
}

// The frame count of a parser holding one Video stream and no Audio stream: the frames
// the parser counted up to the end of the input, else one frame per file of a
// sequence, else the last continuous entry of the frame index.
void Settle_Lone_Video_Frame_Count(File__Analyze& p)
{
    if (Count(p, Stream_Video) != 1 || Count(p, Stream_Audio) != 0 || !Empty(p, Stream_Video, 0, "FrameCount"))
        return;

    if (p.Frame_Number != All_Ones && Input_End_Reached(p)) {
        Write_U64(p, Stream_Video, 0, "FrameCount", p.Frame_Number);
        return;
    }
    if (p.Config && p.Config->File_Names.size() >= 2) {
        Write_U64(p, Stream_Video, 0, "FrameCount", p.Config->File_Names.size());
        return;
    }

    // Index bytes given with the options replace what the parser indexed itself.
    const std::string index_bytes = p.Config ? p.Config->Read_Ibi() : std::string();
    if (!index_bytes.empty()) {
        if (!p.Index_Stream)
            p.Index_Stream = new Frame_Index_Stream;
        else
            p.Index_Stream->Entries.clear();
        if (Frame_Index_Codec* codec = Registered_Frame_Index_Codec()) {
            Frame_Index_Stream read;
            if (codec->Read_Index(reinterpret_cast<const std::uint8_t*>(index_bytes.data()), index_bytes.size(),
                                  read))
                p.Index_Stream->Assign(read);
        }
    }
    if (p.Index_Stream && !p.Index_Stream->Entries.empty()) {
        const Frame_Index_Entry& last = p.Index_Stream->Entries.back();
        if (last.Continuous && last.FrameNumber != All_Ones)
            Write_U64(p, Stream_Video, 0, "FrameCount", last.FrameNumber);
    }
}

// A size derived from a rounded duration and a rate may pass what the input holds: a
// stream holds at most the input less the other streams and the tags (the General
// size a parser wrote).
std::uint64_t Within_Input(const File__Analyze& p, StreamCategory kind, std::uint32_t pos, std::uint64_t size)
{
    if (p.Input_Size == All_Ones)
        return size;
    std::uint64_t others = 0;
    for (std::uint32_t k = Stream_General; k < Stream_Kind_Count; ++k)
        for (std::uint32_t q = 0; q < Count(p, StreamCategory(k)); ++q)
            if (StreamCategory(k) != kind || q != pos)
                others = File__Analyze::Sat_Add(others, U64(p, StreamCategory(k), q, "StreamSize"));
    return std::min(size, File__Analyze::Sat_Sub(p.Input_Size, others));
}

} // namespace

void File__Analyze::Settle_Streams_Global()
{
    // A child's fields reach its container's streams by merging; the container's
    // completion covers them.
    if (Is_Child)
        return;
    Settle_Lone_Video_Frame_Count(*this);

    // Each pass reads what the earlier ones wrote: a stream duration becomes the
    // General duration across streams, from which the next per-stream pass derives
    // another stream's frame or sampling count.
    Settle_Each_Stream();
    Settle_Each_Stream();
    Settle_Across_Streams(*this);
    Settle_Each_Stream();
    Settle_Across_Streams(*this);
    Settle_Each_Stream();
    Settle_Across_Streams(*this);
    Settle_Each_Stream();
}

void File__Analyze::Settle_Each_Stream()
{
    // Stream counts are read anew before each call: a rule may not add streams, but the
    // writes go through the field rules, which are free to.
    for (std::uint32_t kind = Stream_General; kind < Stream_Kind_Count; ++kind)
        for (std::uint32_t position = 0; position < Count(*this, StreamCategory(kind)); ++position)
            Settle_Stream_Values(*this, StreamCategory(kind), position);
    for (std::uint32_t position = 0; position < Count(*this, Stream_Video); ++position)
        Settle_Video_Values(*this, position);
    for (std::uint32_t position = 0; position < Count(*this, Stream_Audio); ++position)
        Settle_Audio_Values(*this, position);
}

void Settle_Stream_Values(File__Analyze& p, StreamCategory kind, std::uint32_t pos)
{
    const bool media = Is_One_Of(kind, {Stream_Video, Stream_Audio, Stream_Text});
    const bool media_or_general = media || kind == Stream_General;

    // 1 and 2: bit rate from size and duration.
    if (media) {
        static constexpr const char* Pairs[2][2] = {{"BitRate", "StreamSize"},
                                                    {"BitRate_Encoded", "StreamSize_Encoded"}};
        for (const auto& pair : Pairs) {
            if (!Empty(p, kind, pos, pair[0]) || Empty(p, kind, pos, pair[1]) || Empty(p, kind, pos, "Duration"))
                continue;
            const std::uint64_t size = U64(p, kind, pos, pair[1]);
            const std::optional<double> duration = Effective_Duration(p, kind, pos);
            if (!duration || !(*duration > 0) || size == 0)
                continue;
            if (const std::optional<std::uint64_t> bits = Checked_Mul(size, 8000))
                Write_Whole(p, kind, pos, pair[0], double(*bits) / *duration);
        }
    }

    // 3: duration from size and bit rate, only where several Video and Audio streams
    // share the file (a lone stream's size and bit rate often describe the same guess).
    if (media_or_general && Count(p, Stream_Video) + Count(p, Stream_Audio) >= 2 && Empty(p, kind, pos, "Duration")
        && !Empty(p, kind, pos, "StreamSize") && !Empty(p, kind, pos, "BitRate")) {
        const std::uint64_t bit_rate = U64(p, kind, pos, "BitRate");
        const std::uint64_t size = U64(p, kind, pos, "StreamSize");
        if (bit_rate != 0 && size != 0)
            if (const std::optional<std::uint64_t> bits = Checked_Mul(size, 8000))
                Write_U64(p, kind, pos, "Duration", *bits / bit_rate);
    }

    // 4: size from bit rate and duration; not from a list of several bit rates.
    if (media_or_general && Empty(p, kind, pos, "StreamSize") && !Empty(p, kind, pos, "Duration")) {
        const WideText bit_rate_text = Text(p, kind, pos, "BitRate");
        if (!bit_rate_text.empty() && bit_rate_text.find(u" / ") == WideText::npos) {
            const std::uint64_t bit_rate = bit_rate_text.Parse_U64();
            const std::uint64_t duration = U64(p, kind, pos, "Duration");
            if (bit_rate != 0 && duration != 0)
                if (const std::optional<std::uint64_t> product = Checked_Mul(duration, bit_rate))
                    if (const std::uint64_t size = Within_Input(p, kind, pos, (*product >> 3) / 1000))
                        Write_U64(p, kind, pos, "StreamSize", size);
        }
    }

    // 5: a maximum equal to the bit rate says the rate is constant.
    if (media) {
        const WideText bit_rate = Text(p, kind, pos, "BitRate");
        if (!bit_rate.empty() && Text(p, kind, pos, "BitRate_Maximum") == bit_rate) {
            p.Erase_Field_Named(kind, pos, "BitRate_Maximum");
            if (Empty(p, kind, pos, "BitRate_Mode"))
                Write(p, kind, pos, "BitRate_Mode", u"CBR");
        }
    }
}

namespace {

struct Standard_Row {
    const char16_t* Width;
    const char16_t* Height;
    const char16_t* Standard;
};

// Picture sizes of the 625-line and 525-line systems (ITU-R BT.601 and its CIF and SIF
// derivatives). Two groups, each tried only while "Standard" is still empty.
constexpr Standard_Row Full_Size_Standards[] = {
    {u"720", u"576", u"PAL"},  {u"704", u"576", u"PAL"},  {u"720", u"486", u"NTSC"},
    {u"720", u"480", u"NTSC"}, {u"704", u"486", u"NTSC"}, {u"704", u"480", u"NTSC"},
};
constexpr Standard_Row Half_Width_Standards[] = {
    {u"352", u"576", u"PAL"},  {u"352", u"288", u"PAL"},  {u"352", u"486", u"NTSC"},
    {u"352", u"480", u"NTSC"}, {u"352", u"243", u"NTSC"}, {u"352", u"240", u"NTSC"},
};

template <std::size_t N>
void Standard_From_Size(File__Analyze& p, std::uint32_t pos, const Standard_Row (&rows)[N])
{
    if (!Empty(p, Stream_Video, pos, "Standard"))
        return;
    const WideText width = Text(p, Stream_Video, pos, "Width");
    const WideText height = Text(p, Stream_Video, pos, "Height");
    for (const Standard_Row& row : rows)
        if (width == row.Width && height == row.Height) {
            Write(p, Stream_Video, pos, "Standard", row.Standard);
            return;
        }
}

// Formats that only store progressive pictures.
constexpr const char16_t* Progressive_Formats[] = {u"RED", u"CineForm", u"DPX", u"EXR"};

// The duration a frame or sampling count is derived over: the stream's own, else the
// General one.
std::int64_t Duration_Or_General(const File__Analyze& p, StreamCategory kind, std::uint32_t pos)
{
    std::int64_t duration = S64(p, kind, pos, "Duration");
    if (duration == 0)
        duration = S64(p, Stream_General, 0, "Duration");
    return duration;
}

} // namespace

void Settle_Video_Values(File__Analyze& p, std::uint32_t pos)
{
    // V1: the frames a lone video stream's parser counted to the end of the input.
    if (Empty(p, Stream_Video, pos, "FrameCount") && p.Frame_Number != All_Ones && Input_End_Reached(p)
        && Count(p, Stream_Video) == 1 && Count(p, Stream_Audio) == 0)
        Write_U64(p, Stream_Video, 0, "FrameCount", p.Frame_Number);

    // V2: frame count from duration and frame rate. A negative duration or rate gives
    // no count.
    if (Empty(p, Stream_Video, pos, "FrameCount")) {
        const std::int64_t duration = Duration_Or_General(p, Stream_Video, pos);
        const double frame_rate = F64(p, Stream_Video, pos, "FrameRate");
        if (duration > 0 && frame_rate > 0)
            Write_Whole(p, Stream_Video, pos, "FrameCount", frame_rate * double(duration) / 1000);
    }

    // V3: duration from frame count and frame rate.
    if (Empty(p, Stream_Video, pos, "Duration")) {
        const std::uint64_t frame_count = U64(p, Stream_Video, pos, "FrameCount");
        const double frame_rate = F64(p, Stream_Video, pos, "FrameRate");
        if (frame_count != 0 && frame_rate > 0)
            Write_Whole(p, Stream_Video, pos, "Duration", double(frame_count) / frame_rate * 1000);
    }

    // V4: square pixels unless told otherwise.
    if (Empty(p, Stream_Video, pos, "PixelAspectRatio"))
        Write(p, Stream_Video, pos, "PixelAspectRatio", WideText::Text_Of_F64(1.0, 3));

    // V5, V6: television standard from the picture size.
    Standard_From_Size(p, pos, Full_Size_Standards);
    Standard_From_Size(p, pos, Half_Width_Standards);

    // V7.
    if (Empty(p, Stream_Video, pos, "ScanType")) {
        const WideText format = Text(p, Stream_Video, pos, "Format");
        for (const char16_t* progressive : Progressive_Formats)
            if (format == progressive) {
                Write(p, Stream_Video, pos, "ScanType", u"Progressive");
                break;
            }
    }
}

void Settle_Audio_Values(File__Analyze& p, std::uint32_t pos)
{
    // A1: sampling count from duration and sampling rate, computed in floating point so
    // that a duration that is not a whole number of seconds counts all its samples.
    if (Empty(p, Stream_Audio, pos, "SamplingCount")) {
        const std::int64_t duration = Duration_Or_General(p, Stream_Audio, pos);
        const float sampling_rate = Text(p, Stream_Audio, pos, "SamplingRate").Parse_F32();
        if (duration > 0 && sampling_rate > 0)
            Write_Whole(p, Stream_Audio, pos, "SamplingCount", double(duration) / 1000 * double(sampling_rate));
    }

    // A2: the frames a lone audio stream's parser counted to the end of the input.
    if (Empty(p, Stream_Audio, pos, "FrameCount") && p.Frame_Number != All_Ones && Input_End_Reached(p)
        && Count(p, Stream_Video) == 0 && Count(p, Stream_Audio) == 1)
        Write_U64(p, Stream_Audio, 0, "FrameCount", p.Frame_Number);

    // A3: duration from sampling count and rate.
    if (Empty(p, Stream_Audio, pos, "Duration")) {
        const std::uint64_t sampling_rate = U64(p, Stream_Audio, pos, "SamplingRate");
        if (sampling_rate != 0)
            if (const std::optional<std::uint64_t> product = Checked_Mul(U64(p, Stream_Audio, pos, "SamplingCount"), 1000))
                if (const std::uint64_t duration = *product / sampling_rate)
                    Write_U64(p, Stream_Audio, pos, "Duration", duration);
    }

    // A4: the size of a constant-rate stream.
    if (Empty(p, Stream_Audio, pos, "StreamSize") && !Empty(p, Stream_Audio, pos, "BitRate")
        && !Empty(p, Stream_Audio, pos, "Duration") && Text(p, Stream_Audio, pos, "BitRate_Mode") == u"CBR") {
        const std::uint64_t duration = U64(p, Stream_Audio, pos, "Duration");
        const std::uint64_t bit_rate = U64(p, Stream_Audio, pos, "BitRate");
        if (duration != 0 && bit_rate != 0)
            if (const std::optional<std::uint64_t> product = Checked_Mul(duration, bit_rate))
                if (const std::uint64_t size = Within_Input(p, Stream_Audio, pos, (*product >> 3) / 1000))
                    Write_U64(p, Stream_Audio, pos, "StreamSize", size);
    }

    // A5: the bit-rate mode the codec table gives for the audio codec.
    if (Empty(p, Stream_Audio, pos, "BitRate_Mode")) {
        const WideText codec = Text(p, Stream_Audio, pos, "Codec");
        if (!codec.empty()) {
            const WideText mode = Global_Options().Lookup_Codec_Of_Kind(Stream_Audio, codec, 5);
            if (!mode.empty())
                Write(p, Stream_Audio, pos, "BitRate_Mode", mode);
        }
    }
}

} // namespace QuorvintaLib
