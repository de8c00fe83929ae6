// End-of-parse completion: the rules that fill the General stream from the other
// streams and from the file size.
#include <cmath>
#include <limits>

#include "framework/File__Analyze.h"
#include "framework/File__Analyze_Settle.h"
#include "framework/File__Analyze_Settle_Helpers.h"

namespace QuorvintaLib {

using namespace Settle_Detail;

namespace {

constexpr StreamCategory Duration_Kinds[] = {Stream_Video, Stream_Audio, Stream_Text, Stream_Menu};
constexpr StreamCategory Sized_Kinds[] = {Stream_Video, Stream_Audio, Stream_Text, Stream_Image};
constexpr StreamCategory Remainder_Kinds[] = {Stream_Video, Stream_Audio, Stream_Text, Stream_Chapters, Stream_Image};

bool Input_Size_Known(const File__Analyze& p) { return p.Input_Size != All_Ones; }

// 1: the longest stream is the General duration.
void General_Duration_From_Streams(File__Analyze& p)
{
    if (!Empty(p, Stream_General, 0, "Duration"))
        return;
    std::uint64_t longest = 0;
    for (StreamCategory kind : Duration_Kinds)
        for (std::uint32_t pos = 0; pos < Count(p, kind); ++pos)
            if (!Empty(p, kind, pos, "Duration"))
                longest = std::max(longest, U64(p, kind, pos, "Duration"));
    if (longest != 0)
        Write_U64(p, Stream_General, 0, "Duration", longest);
}

// 2: what the streams do not account for is the container's overhead.
void General_Size_As_Overhead(File__Analyze& p)
{
    if (!Empty(p, Stream_General, 0, "StreamSize"))
        return;
    std::uint64_t sum = 0;
    for (StreamCategory kind : Sized_Kinds)
        for (std::uint32_t pos = 0; pos < Count(p, kind); ++pos) {
            std::uint64_t size;
            if (!Empty(p, kind, pos, "StreamSize_Encoded"))
                size = U64(p, kind, pos, "StreamSize_Encoded");
            else if (!Empty(p, kind, pos, "StreamSize"))
                size = U64(p, kind, pos, "StreamSize");
            else
                return; // a stream of unknown size: the overhead is unknown too
            if (__builtin_add_overflow(sum, size, &sum))
                return;
        }
    if (sum != 0 && Input_Size_Known(p) && sum < p.Input_Size)
        Write_U64(p, Stream_General, 0, "StreamSize", p.Input_Size - sum);
}

// 3: a file holding one audio stream and nothing else has that stream's bit rate.
void Overall_Bit_Rate_Of_Lone_Audio(File__Analyze& p)
{
    if (!Empty(p, Stream_General, 0, "Duration") || !Empty(p, Stream_General, 0, "OverallBitRate")
        || Count(p, Stream_Video) != 0 || Count(p, Stream_Audio) != 1 || U64(p, Stream_Audio, 0, "BitRate") == 0)
        return;
    if (Text(p, Stream_General, 0, "Format") == Text(p, Stream_Audio, 0, "Format")
        || !Empty(p, Stream_General, 0, "HeaderSize"))
        Write(p, Stream_General, 0, "OverallBitRate", Text(p, Stream_Audio, 0, "BitRate"));
}

// 4: overall bit rate from file size and duration; the duration of a lone video stream
// is taken exactly from its frames when it is what the General duration says.
void Overall_Bit_Rate_From_Size(File__Analyze& p)
{
    if (!Empty(p, Stream_General, 0, "OverallBitRate") || U64(p, Stream_General, 0, "Duration") == 0
        || Empty(p, Stream_General, 0, "FileSize"))
        return;
    double duration = F64(p, Stream_General, 0, "Duration");
    if (Count(p, Stream_Video) == 1 && Text(p, Stream_Video, 0, "Duration") == Text(p, Stream_General, 0, "Duration")
        && !Empty(p, Stream_Video, 0, "FrameCount") && !Empty(p, Stream_Video, 0, "FrameRate")) {
        const std::uint64_t frame_count = U64(p, Stream_Video, 0, "FrameCount");
        const double frame_rate = F64(p, Stream_Video, 0, "FrameRate");
        if (frame_count != 0 && frame_rate != 0) {
            const std::optional<std::uint64_t> product = Checked_Mul(frame_count, 1000);
            if (!product)
                return;
            const double exact = double(*product) / frame_rate;
            if (exact != 0)
                duration = exact;
        }
    }
    if (!(duration > 0))
        return;
    if (const std::optional<std::uint64_t> bits = Checked_Mul(U64(p, Stream_General, 0, "FileSize"), 8000))
        Write_Whole(p, Stream_General, 0, "OverallBitRate", double(*bits) / duration);
}

// 5: duration from file size and overall bit rate.
void General_Duration_From_Bit_Rate(File__Analyze& p)
{
    if (!Empty(p, Stream_General, 0, "Duration") || U64(p, Stream_General, 0, "OverallBitRate") == 0)
        return;
    const double duration =
        F64(p, Stream_General, 0, "FileSize") * 8 * 1000 / F64(p, Stream_General, 0, "OverallBitRate");
    // A file size of 0 or none says nothing about the duration.
    if (duration > 0)
        Write_Whole(p, Stream_General, 0, "Duration", duration);
}

// 6: a short video file's nominal bit rate stands for its bit rate.
void Nominal_Bit_Rate_Of_Short_Video(File__Analyze& p)
{
    if (Count(p, Stream_Video) != 1 || !Empty(p, Stream_Video, 0, "BitRate")
        || U64(p, Stream_General, 0, "Duration") >= 4000)
        return;
    const WideText nominal = Text(p, Stream_Video, 0, "BitRate_Nominal");
    if (!nominal.empty())
        Write(p, Stream_Video, 0, "BitRate", nominal);
    p.Erase_Field_Named(Stream_Video, 0, "BitRate_Nominal");
}

// Ratios and amounts (bit/s) of the video bit-rate estimate: r1, c1 take the container's
// overhead off the overall bit rate; r3, c3 and r4, c4 that of each audio and text
// stream; r2, c2 that of the video stream itself. `share` is the part of each packet
// that is the transport packet proper.
struct Estimate_Parameters {
    double r1, c1, r2, c2, r3, c3, r4, c4;
    double share;
};

Estimate_Parameters Estimate_Parameters_For(const File__Analyze& p)
{
    Estimate_Parameters e{0.98, 5000, 0.98, 2000, 0.98, 2000, 0.98, 2000, 1.0};
    if (p.Is_Elementary)
        e = {1.0, 0, 1.0, 0, 1.0, 0, 1.0, 0, 1.0};
    const WideText format = Text(p, Stream_General, 0, "Format");
    // Transport streams spend about 2% on packet headers, more on PES and tables for
    // the elementary streams; program streams and Matroska about 1%.
    // The 4-byte arrival-time prefix of BDAV and the 16 bytes after each packet of the
    // 188+16 form carry no stream: only the 188 bytes of a packet are shared out.
    if (format == u"MPEG-TS")
        e = {0.98, 0, 0.97, 0, 0.96, 0, 0.96, 0, 1.0};
    if (format == u"BDAV")
        e = {0.98, 0, 0.97, 0, 0.96, 0, 0.96, 0, 188.0 / 192.0};
    if (format == u"MPEG-TS 188+16")
        e = {0.98, 0, 0.97, 0, 0.96, 0, 0.96, 0, 188.0 / 204.0};
    if (format == u"MPEG-PS")
        e = {0.99, 0, 0.99, 0, 0.99, 0, 0.99, 0, 1.0};
    if (format == u"Matroska")
        e = {0.99, 0, 0.99, 0, 0.99, 0, 0.99, 0, 1.0};
    return e;
}

// A bit-rate text that reads as a number (not "Variable" or the like).
bool Numeric_Bit_Rate(const WideText& text) { return !text.empty() && text[0] <= u'9'; }

// 7: the bit rate of a lone video stream is what the overall bit rate leaves once the
// audio and text streams and the overheads are taken off.
void Video_Bit_Rate_Estimate(File__Analyze& p)
{
    if (p.No_Video_Bit_Rate_Estimate || Count(p, Stream_Video) != 1
        || Text(p, Stream_General, 0, "OverallBitRate").size() < 5
        || !Empty(p, Stream_Video, 0, "BitRate") || !Empty(p, Stream_Video, 0, "BitRate_Encoded")
        || U64(p, Stream_General, 0, "Duration") < 1000)
        return;
    const Estimate_Parameters e = Estimate_Parameters_For(p);

    double overall = F64(p, Stream_General, 0, "OverallBitRate");
    if (e.share != 1.0)
        overall = std::round(overall * e.share); // in whole bit/s, as an overall bit rate is written
    double rest = overall * e.r1 - e.c1;
    for (std::uint32_t pos = 0; pos < Count(p, Stream_Audio); ++pos) {
        const WideText bit_rate = Text(p, Stream_Audio, pos, "BitRate");
        const WideText encoded = Text(p, Stream_Audio, pos, "BitRate_Encoded");
        double audio;
        if (Numeric_Bit_Rate(bit_rate))
            audio = bit_rate.Parse_F64();
        else if (Numeric_Bit_Rate(encoded))
            audio = encoded.Parse_F64();
        else
            return; // an audio stream of unknown rate: no estimate
        rest -= e.c3 + audio / e.r3;
    }
    for (std::uint32_t pos = 0; pos < Count(p, Stream_Text); ++pos) {
        const double text = !Empty(p, Stream_Text, pos, "BitRate_Encoded") ? F64(p, Stream_Text, pos, "BitRate_Encoded")
                                                                           : F64(p, Stream_Text, pos, "BitRate");
        rest -= e.c4 + text / e.r4;
    }
    if (!(rest >= 10000))
        return;
    const double video = rest * e.r2 - e.c2;
    if (!Write_Whole(p, Stream_Video, 0, "BitRate", video))
        return;

    if (!Empty(p, Stream_Video, 0, "StreamSize") || Empty(p, Stream_Video, 0, "Duration"))
        return;
    const std::optional<double> duration = Effective_Duration(p, Stream_Video, 0);
    if (!duration || *duration == 0)
        return;
    double size = video * 0.125 * *duration / 1000;
    if (!Fits_Whole(size))
        return;
    const double whole = std::floor(size);
    size = size - whole >= 0.5 ? whole + 1 : whole;
    // An elementary stream is nearly all of the file: an estimate that close is the file.
    if (p.Is_Elementary && Input_Size_Known(p) && size >= 0.99 * double(p.Input_Size))
        size = double(p.Input_Size);
    if (Fits_Whole(size))
        Write_U64(p, Stream_Video, 0, "StreamSize", std::uint64_t(size));
}

// 8: the General size as what the streams leave of the input, once every stream but
// text has a size.
void General_Size_As_Remainder(File__Analyze& p)
{
    if (!Input_Size_Known(p) || !Empty(p, Stream_General, 0, "StreamSize")
        || p.Input_Size > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return;
    std::int64_t rest = std::int64_t(p.Input_Size);
    for (StreamCategory kind : Remainder_Kinds)
        for (std::uint32_t pos = 0; pos < Count(p, kind); ++pos) {
            const std::uint64_t size = U64(p, kind, pos, "StreamSize");
            if (size == 0 && kind != Stream_Text)
                return;
            if (size > std::uint64_t(std::numeric_limits<std::int64_t>::max())
                || __builtin_sub_overflow(rest, std::int64_t(size), &rest))
                return;
        }
    if (rest >= 0)
        Write_U64(p, Stream_General, 0, "StreamSize", std::uint64_t(rest));
}

// 9: the overall mode is constant only when every stream is.
void Overall_Bit_Rate_Mode(File__Analyze& p)
{
    if (!Empty(p, Stream_General, 0, "OverallBitRate_Mode"))
        return;
    bool any = false, all_cbr = true, some_vbr = false;
    for (StreamCategory kind : Remainder_Kinds)
        for (std::uint32_t pos = 0; pos < Count(p, kind); ++pos) {
            const WideText mode = Text(p, kind, pos, "BitRate_Mode");
            any = true;
            if (mode != u"CBR")
                all_cbr = false;
            if (mode == u"VBR")
                some_vbr = true;
        }
    if (!any)
        return;
    if (all_cbr)
        Write(p, Stream_General, 0, "OverallBitRate_Mode", u"CBR");
    else if (some_vbr)
        Write(p, Stream_General, 0, "OverallBitRate_Mode", u"VBR");
}

} // namespace

void Settle_Across_Streams(File__Analyze& p)
{
    // Without a General stream the writes below would wait for the next stream created.
    if (Count(p, Stream_General) != 0) {
        General_Duration_From_Streams(p);
        General_Size_As_Overhead(p);
        Overall_Bit_Rate_Of_Lone_Audio(p);
        Overall_Bit_Rate_From_Size(p);
        General_Duration_From_Bit_Rate(p);
        Nominal_Bit_Rate_Of_Short_Video(p);
        Video_Bit_Rate_Estimate(p);
        General_Size_As_Remainder(p);
        Overall_Bit_Rate_Mode(p);
    }
    p.Settle_Title_Fields();
}

} // namespace QuorvintaLib
